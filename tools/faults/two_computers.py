#!/usr/bin/python3
"""The car's setup across two computers, as it runs in real use: the car's
programs (vehicle_work's car.launch: on-vehicle NMPC node, status node,
relay node) in the network
namespace "car", the development PC's (master, simulated car, recording) in
the namespace "pc", joined by a wire that this script makes in a third
namespace, clean, delayed with jitter, or lossy.

    two_computers.py [--cases clean,delay,loss] [--delay-ms 10] [--jitter-ms 5]
                     [--loss-percent 5] [--seconds 150] [--out DIR]

Needs root (ip netns) and a sourced workspace (./run faults does both).
Each case drives test_c.txt until the NMPC node ends at the goal (or the
time runs out), then reports from the recorded true state whether and when
the goal was reached, the RMS and largest distance from the track, the
round trip of the wire idle and while driving, and what crossed the wire:
controller ticks, "/desired_status" messages and actuator commands seen on
the PC. Exit status 1 if a program died or a command was not finite.
"""
import argparse
import json
import os
import re
import signal
import sys
import time

import numpy as np

from stack_tools import ros_processes as procs
from stack_tools import track_geometry as geometry
from stack_tools.faults import network
from stack_tools.demo.outcome import launch_outcome
from stack_tools.report.metrics import compute_metrics
from stack_tools.report.recording import read_bag

HERE = os.path.dirname(os.path.abspath(__file__))

MASTER_PORT = 11311
RECORDED = ["/sim/true_state", "/vehicle/motor_speed_control", "/vehicle/steering_control",
            "/desired_status", "/vehicle_state", "/vehicle_speed", "/vehicle_angle"]


def host_env(own_address, log_dir):
    env = dict(os.environ)
    env.pop("ROS_HOSTNAME", None)
    env["ROS_IP"] = own_address
    env["ROS_MASTER_URI"] = "http://%s:%d" % (network.PC_ADDRESS, MASTER_PORT)
    env["ROS_HOME"] = log_dir
    return env


def in_ns(ns, argv):
    return ["ip", "netns", "exec", ns] + argv


def wait_for_master(net, timeout_s=30.0):
    probe = ("import socket,sys\ns=socket.socket()\ns.settimeout(0.5)\n"
             "sys.exit(s.connect_ex(('%s',%d)))" % (network.PC_ADDRESS, MASTER_PORT))
    deadline = time.time() + timeout_s
    while time.time() < deadline:
        # Asked from the car: the master must be reachable across the wire.
        if net.ns(net.car, "/usr/bin/python3", "-c", probe, check=False).returncode == 0:
            time.sleep(1.0)
            return
        time.sleep(0.2)
    raise RuntimeError("the master on the pc did not answer from the car within %.0f s" % timeout_s)


REQUIRED_ENDED = re.compile(r"REQUIRED process \[controller_nmpc-\d+\] has died!\s*\n(process has [^\n]*)")


def car_outcome(log_path):
    """("yes"|"no"|None, name of a node that died or None) from the log of
    car.launch, where the NMPC node is required: its end at the goal (status
    0) shuts the launch down."""
    try:
        text = open(log_path, errors="replace").read()
    except OSError:
        return None, None
    ended = REQUIRED_ENDED.search(text)
    if ended:
        if ended.group(1).startswith("process has finished cleanly"):
            return "yes", None
        return "no", "controller_nmpc"
    return launch_outcome(log_path, [])


def drive(net, case, out_dir, max_seconds):
    """One run to the goal; returns (outcome, died node, bag path, round trip
    under load)."""
    log_dir = os.path.join(out_dir, "logs", case)
    os.makedirs(log_dir, exist_ok=True)
    pc_env = host_env(network.PC_ADDRESS, log_dir)
    car_env = host_env(network.CAR_ADDRESS, log_dir)
    bag = os.path.join(out_dir, "%s.bag" % case)
    started = []
    # The recorder itself (rosrun execs it), not the rosbag wrapper: the
    # wrapper's SIGINT forwarding can fail and leave the bag unclosed.
    try:
        master = procs.Process("roscore", in_ns(net.pc, ["roscore", "-p", str(MASTER_PORT)]), pc_env,
                               os.path.join(log_dir, "roscore.log"))
        started.append(master)
        wait_for_master(net)
        started.append(procs.Process("rosbag", in_ns(net.pc, ["rosrun", "rosbag", "record", "-O", bag,
                                                               "__name:=faults_recorder"] + RECORDED),
                                     pc_env, os.path.join(log_dir, "rosbag.log")))
        time.sleep(1.0)
        started.append(procs.Process("pc_side", in_ns(net.pc, ["roslaunch", os.path.join(HERE, "launch", "pc_side.launch")]),
                                     pc_env, os.path.join(log_dir, "pc_side.log"), cwd=log_dir))
        # The car's programs as the car starts them: its own launch file.
        car = procs.Process("car_side", in_ns(net.car, ["roslaunch", "vehicle_work", "car.launch"]),
                            car_env, os.path.join(log_dir, "car_side.log"), cwd=log_dir)
        started.append(car)
        ping_log = os.path.join(log_dir, "ping.log")
        ping = net.start_ping(150, ping_log)  # the first 30 s of the drive
        t0 = time.time()
        outcome, died = None, None
        while time.time() - t0 < max_seconds:
            outcome, died = car_outcome(car.log_path)
            if outcome is None:
                pc_outcome, pc_died = launch_outcome(started[2].log_path, [])
                if pc_died:
                    outcome, died = "no", pc_died
            if outcome is not None or not car.running():
                break
            time.sleep(0.2)
        time.sleep(1.0)  # the goal's stop command reaches the car and the bag
        if ping.poll() is None:
            ping.send_signal(signal.SIGINT)  # ping prints its summary on SIGINT
        ping.wait()
        with open(ping_log) as handle:
            loaded = network.parse_ping(handle.read())
        return outcome or "no", died, bag, loaded
    finally:
        for p in reversed(started):
            p.stop()


def figures(bag, track):
    rec = read_bag(bag, "vehicle")
    speed = rec.commands.get("speed", (np.array([]), np.array([])))
    moving = np.nonzero(speed[1] > 0)[0]
    if len(moving) == 0:
        raise ValueError("no speed command reached the pc")
    t_start = float(speed[0][moving[0]])
    t_end = float(speed[0][-1])
    keep = rec.t <= t_end
    for name in ("t", "x", "y", "yaw", "speed"):
        setattr(rec, name, getattr(rec, name)[keep])
    points = geometry.read_track(track)
    metrics, _, _ = compute_metrics(rec, points, "vehicle")
    counts = {"ticks": len(rec.log_lines), "actuator_speed_commands": int(len(speed[1])),
              "actuator_steer_commands": int(len(rec.commands.get("steer", ([], []))[1]))}
    import rosbag
    with rosbag.Bag(bag) as b:
        info = b.get_type_and_topic_info().topics
    counts["desired_status"] = int(info["/desired_status"].message_count) if "/desired_status" in info else 0
    metrics.update(counts)
    metrics["goal_time_s"] = t_end - t_start
    return metrics


def make_wire(net, case, args):
    """Lays the case's wire; its description, or None for an unknown case."""
    if case == "clean":
        net.clean_wire()
        return "clean veth link"
    if case == "delay":
        net.delayed_wire(args.delay_ms, args.jitter_ms)
        return "%g ms +- %g ms each way (vde_switch + wirefilter)" % (args.delay_ms, args.jitter_ms)
    if case == "loss":
        net.clean_wire()
        net.drop_share(args.loss_percent)
        return "%g %% of IP frames dropped (nftables)" % args.loss_percent
    return None


def print_case(m):
    loaded = (m["round_trip_loaded_ms"], m["ping_lost_loaded"])
    print("   round trip while driving min/avg/max %s ms, pings lost %.1f %%" % (loaded[0], 100.0 * (loaded[1] or 0.0)),
          flush=True)
    print("   goal %s after %.1f s, distance from the track RMS %.3f m, largest %.3f m; ticks %d, "
          "desired_status %d, actuator commands %d/%d; non-finite %d%s%s"
          % (m["goal_reached"], m["goal_time_s"], m["rms_distance_m"], m["max_distance_m"], m["ticks"],
             m["desired_status"], m["actuator_speed_commands"], m["actuator_steer_commands"],
             m["non_finite_commands"], "; frames dropped %d" % m["frames_dropped"]
             if m["frames_dropped"] is not None else "", "; DIED: %s" % m["died"] if m["died"] else ""), flush=True)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--cases", default="clean,delay,loss")
    parser.add_argument("--delay-ms", type=float, default=10.0)
    parser.add_argument("--jitter-ms", type=float, default=5.0)
    parser.add_argument("--loss-percent", type=float, default=5.0)
    parser.add_argument("--seconds", type=float, default=150.0, help="longest run of one case")
    parser.add_argument("--repeat", type=int, default=1, help="runs of each case")
    parser.add_argument("--out", default=os.path.join(os.getcwd(), "faults-two-computers"))
    args = parser.parse_args(argv)
    if os.geteuid() != 0:
        print("two_computers: needs root for network namespaces", file=sys.stderr)
        return 2
    import rospkg
    track = os.path.join(rospkg.RosPack().get_path("vehicle_work"), "tracks", "test_c.txt")
    out_dir = os.path.abspath(args.out)
    os.makedirs(out_dir, exist_ok=True)
    results = []
    failed = False
    for case in [c for c in args.cases.split(",") for _ in range(args.repeat)]:
        run_name = "%s-%d" % (case, sum(1 for r in results if r["case"] == case) + 1)
        with network.TestNetwork() as net:
            net.create()
            wire = make_wire(net, case, args)
            if wire is None:
                print("two_computers: unknown case %s" % case, file=sys.stderr)
                return 2
            net.round_trip_ms(5)  # wakes the wire up (ARP, the filter's first frames)
            rtt = net.round_trip_ms()
            print("== %s: %s, idle round trip min/avg/max %s ms, pings lost %.1f %%"
                  % (run_name, wire, rtt[0], 100.0 * (rtt[1] or 0.0)), flush=True)
            outcome, died, bag, loaded = drive(net, run_name, out_dir, args.seconds)
            dropped = net.dropped_frames() if case == "loss" else None
        m = figures(bag, track)
        m.update({"case": case, "run": run_name, "wire": wire, "round_trip_idle_ms": rtt[0],
                  "round_trip_loaded_ms": loaded[0], "ping_lost_loaded": loaded[1], "goal_reached": outcome,
                  "died": died, "frames_dropped": dropped})
        results.append(m)
        # Held: every program stays up and every command is finite. Measured,
        # not held: the goal, the distance from the track, and commands that
        # did not reach the PC (TCP retransmits a lost frame after 200 ms or
        # more, and a publisher queue of 10 at 50 Hz overflows meanwhile).
        ok = not died and m["non_finite_commands"] == 0
        failed = failed or not ok
        print_case(m)
    with open(os.path.join(out_dir, "two_computers.json"), "w") as handle:
        json.dump(results, handle, indent=2, sort_keys=True, default=str)
    print("report: %s" % os.path.join(out_dir, "two_computers.json"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
