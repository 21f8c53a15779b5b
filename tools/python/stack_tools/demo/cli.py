"""Drive one or all setups in simulation and report how well the car tracked.

    python3 -m stack_tools.demo [vehicle|bench|sim|all] [--profile builtin|tracking|racing]
        [--track FILE] [--speed V] [--noise STD] [--seconds S] [--compare] [--out DIR]
        [--grip-fraction F] [--laps N]

Without a setup the car's setup is driven three times, with the built-in
constants, the tracking profile and the racing profile, side by side; "all"
adds the bench with its two profiles, pure pursuit alone and the simulator
setup. The racing profile drives the track's speed profile (--grip-fraction:
the share of the tyres' grip it asks for; --laps: laps of a closed track). Each run gets a private
ROS master on a free loopback port, starts the setup's launch file, records
every topic to a bag, ends when the controller reaches the goal (vehicle and
bench setups) or after the given time (simulator setup: one lap at 2 m/s by
default), stops everything it started by process id and writes its report
into the demo's own folder. Nothing here hides, smooths or retries a bad
run: the figures are those of the one run that was recorded.

Ctrl-C (SIGINT) or SIGTERM stops everything the demo started, closes and
indexes the bag and ends with one line (exit status 130 or 143).
"""
import argparse
import json
import math
import os
import subprocess
import sys
import time

from stack_tools.demo import plan
from stack_tools.demo.compare import compare
from stack_tools.demo.stop_request import Interrupted

REPORTS = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__)))))), "reports", "demo")


def parse_args(argv):
    parser = argparse.ArgumentParser(prog="./run demo", description=__doc__.split("\n")[0])
    parser.add_argument("setup", nargs="?", default=None, choices=["vehicle", "bench", "sim", "all"])
    parser.add_argument("--profile", choices=plan.PROFILES,
                        help="controller profile (default: the car's setup with both, a named setup builtin)")
    parser.add_argument("--track", help="track file (default: the setup's shipped track)")
    parser.add_argument("--speed", type=float, help="target speed of the controller, m/s")
    parser.add_argument("--noise", type=float, help="pose noise standard deviation of the simulator, m")
    parser.add_argument("--seconds", type=float, help="run length limit, s")
    parser.add_argument("--compare", action="store_true", help="bench: NMPC and pure pursuit side by side")
    parser.add_argument("--grip-fraction", type=float, help="racing: share of the tyres' grip, in (0, 1]")
    parser.add_argument("--laps", type=int, help="racing: laps of a closed track (goal after the last)")
    parser.add_argument("--rviz", action="store_true", help="open rviz (needs a display)")
    parser.add_argument("--out", help="report folder (default: a new reports/demo/<UTC time>)")
    parser.add_argument("--run-one", help=argparse.SUPPRESS)  # one run, in a process of its own
    args = parser.parse_args(argv)
    for name, low_ok in (("seconds", False), ("speed", False), ("noise", True)):
        value = getattr(args, name)
        if value is not None and not (math.isfinite(value) and (value >= 0 if low_ok else value > 0)):
            parser.error("--%s must be a %s number" % (name, "non-negative" if low_ok else "positive"))
    if args.grip_fraction is not None and not (math.isfinite(args.grip_fraction) and 0 < args.grip_fraction <= 1):
        parser.error("--grip-fraction must lie in (0, 1]")
    if args.laps is not None and args.laps < 1:
        parser.error("--laps must be a positive whole number")
    if args.track and not os.path.isfile(args.track):
        parser.error("--track: no such file: %s" % args.track)
    return args


def new_report_folder(base=REPORTS):
    """A folder of this demo's own: the UTC time, with a suffix when another
    demo took that name (mkdir is atomic, so two demos never share one)."""
    os.makedirs(base, exist_ok=True)
    stem = os.path.join(base, time.strftime("%Y%m%dT%H%M%SZ", time.gmtime()))
    for n in range(1, 1000):
        path = stem if n == 1 else "%s-%d" % (stem, n)
        try:
            os.mkdir(path)
            return path
        except FileExistsError:
            continue
    raise OSError("no free report folder name under %s" % base)


def child_argv(args, out_dir, run):
    argv = [sys.executable, "-m", "stack_tools.demo"] + ([args.setup] if args.setup else [])
    argv += ["--out", out_dir, "--run-one", run.name]
    for flag in ("profile", "track", "speed", "noise", "seconds", "grip_fraction", "laps"):
        value = getattr(args, flag)
        if value is not None:
            argv += ["--" + flag.replace("_", "-"), str(value)]
    argv += ["--compare"] if args.compare else []
    argv += ["--rviz"] if args.rviz else []
    return argv


def run_in_child(argv, stop):
    """One run in a process of its own (rospy connects a process to one
    master for its life); a stop request is passed on to it."""
    child = subprocess.Popen(argv)
    stop.on_first = child.send_signal
    if stop.requested:
        child.send_signal(stop.signum)
    while child.poll() is None:
        time.sleep(0.1)
    stop.on_first = None
    return child.returncode


def drive_one(args, runs, stop):
    from stack_tools.demo.session import run_one
    run = next((r for r in runs if r.name == args.run_one), None)
    if run is None:
        print("demo: no run %s in this plan" % args.run_one, file=sys.stderr)
        return 2
    try:
        run_one(run, os.path.abspath(args.out), args.rviz, stop)
    except Interrupted as stopped:
        bag = os.path.join(os.path.abspath(args.out), run.label + ".bag")
        print("\ndemo: stopped by %s: every process of run %s stopped, %s"
              % (stopped, run.label, "its bag closed (%s)" % bag if os.path.exists(bag) else "nothing recorded yet"),
              file=sys.stderr)
        return 128 + stopped.signum
    except (OSError, ValueError, RuntimeError) as err:
        print("demo: run %s failed: %s" % (run.label, err), file=sys.stderr)
        return 1
    return 0


def main(argv, stop):
    args = parse_args(argv)
    opts = plan.Options(track=args.track, speed=args.speed, noise=args.noise, seconds=args.seconds,
                        grip_fraction=args.grip_fraction, laps=args.laps)
    try:
        runs, notes = plan.plan_runs(args.setup, args.profile, args.compare, opts)
    except (OSError, ValueError) as err:
        print("demo: %s" % err, file=sys.stderr)
        return 2
    if args.run_one:
        return drive_one(args, runs, stop)
    for note in notes:
        print("demo: %s" % note)
    out_dir = os.path.abspath(args.out) if args.out else new_report_folder()
    os.makedirs(out_dir, exist_ok=True)
    results = []
    for run in runs:
        status = run_in_child(child_argv(args, out_dir, run), stop)
        if stop.requested:
            if status != stop.exit_status():  # the child did not say it
                print("demo: stopped by %s; nothing of it is left running" % stop.name, file=sys.stderr)
            return stop.exit_status()
        if status != 0:
            print("demo: run %s failed" % run.label, file=sys.stderr)
            return 1
        with open(os.path.join(out_dir, "%s_metrics.json" % run.label)) as handle:
            metrics = json.load(handle)
        metrics["label"] = run.label
        results.append(metrics)
    if len(results) > 1:
        print(compare(results, out_dir))
    print("report folder: %s" % out_dir)
    return 0
