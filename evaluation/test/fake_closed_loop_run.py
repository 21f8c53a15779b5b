#!/usr/bin/env python3
"""A stand-in for closed_loop_run in the tests of the sweep machinery: it
takes the same arguments and prints one JSON line of figures made from them
(the largest distance grows with the speed and a little with the seed), so
that what a sweep does with runs can be tested without driving a car.

Car names steer its endings: "refused" exits 2 with a message, "crashing"
exits 3. FAKE_RUN_SLEEP (seconds) makes each run take that long;
FAKE_RUN_LOG names a file that gets one line per run (its arguments). Like
the real program it leaves a file (cur.txt) in its working folder."""
import json
import os
import sys
import time


def main(argv):
    opts, sets, faults = {}, [], []
    i = 0
    while i < len(argv):
        name = argv[i]
        if not name.startswith("--") or i + 1 >= len(argv):
            print("fake_closed_loop_run: bad argument %r" % name, file=sys.stderr)
            return 2
        value = argv[i + 1]
        if name == "--set":
            sets.append(value)
        elif name == "--fault":
            faults.append(value)
        else:
            opts[name[2:]] = value
        i += 2
    log = os.environ.get("FAKE_RUN_LOG")
    if log:
        with open(log, "a") as handle:
            handle.write(" ".join(argv) + "\n")
    with open("cur.txt", "a") as table:  # as the planner leaves its tables in the working folder
        table.write("0 0\n")
    time.sleep(float(os.environ.get("FAKE_RUN_SLEEP", "0")))
    car = opts.get("car", "default")
    if car == "refused":
        print("fake_closed_loop_run: unknown car 'refused'", file=sys.stderr)
        return 2
    if car == "crashing":
        print("fake_closed_loop_run: segmentation fault", file=sys.stderr)
        return 3
    speed = float(opts.get("speed", opts.get("grip-fraction", "1")))
    seed = int(opts.get("seed", "1"))
    gain = 1.0
    for item in sets:
        name, value = item.split("=", 1)
        if name == "w_lateral_error":
            gain *= 1.0 + abs(float(value) - 5000.0) / 5000.0
    largest = 0.02 * speed * speed * gain * (1.0 + 0.05 * (seed % 3))
    figures = {
        "setup": opts.get("setup"), "track": opts.get("track"), "profile": opts.get("profile"), "car": car,
        "seed": seed, "goal_reached": largest < 0.2, "rms_distance_m": largest / 3, "largest_distance_m": largest,
        "share_of_track_driven": 1.0, "time_to_goal_s": 20.0 / speed, "lap_times_s": [],
        "non_finite_commands": 0, "safety_stops": 0, "solver_status_counts": {"1": 100},
        "tick_median_ms": 0.1, "tick_p99_ms": 0.2, "sets": sets,
    }
    if "grip-fraction" in opts:
        figures["grip_fraction"] = speed
        figures["ideal_time_s"] = 18.0
    else:
        figures["speed"] = speed
    print("some noise the program printed before its result")
    print(json.dumps(figures))
    return 0


sys.exit(main(sys.argv[1:]))
