#!/usr/bin/python3
"""Floods: each node alone on a private loopback master, its input topics fed
at 50 Hz (5 s), then at 2 kHz (20 s), then at 50 Hz again (5 s). Measured:
the rate of the node's output (its loop rate, or for the relay its
throughput) in each phase, second by second; its resident memory before and
after the flood; how many messages the flooders really sent; non-finite
outputs; whether the node is still running.

    floods.py [--nodes a,b,...] [--rate 2000] [--seconds 20] [--out DIR]

Needs a sourced workspace (./run faults). Exit status 1 if a node died,
published a non-finite value, or its output rate fell under 90 % of its
quiet rate during the flood.
"""
import argparse
import json
import math
import os
import subprocess
import sys
import threading
import time

from stack_tools import ros_processes as procs

START_POSE = (6.0, 3.5, 1.6346073395508895)   # start of test_c.txt
QUIET_HZ = 50.0

# node: (package, executable, input kinds, output topic, output kind)
NODES = {
    "nmpc_vehicle_node": ("vehicle_work", "nmpc_vehicle_node", ["x", "y", "yaw", "speed", "angle"],
                          "/desired_status", "twist_stamped"),
    "status_node": ("brisko_status", "status_node", ["x", "y", "yaw"], "/vehicle_speed", "twist_stamped"),
    "relay_node": ("control_deliver", "relay_node", ["desired"], "/vehicle/steering_control", "float64"),
    "nmpc_bench_node": ("vehicle_work", "nmpc_bench_node", ["x", "y", "yaw", "path"], "/steering_angle", "float32"),
    "pursuit_node": ("vehicle_work", "pursuit_node", ["x", "y", "yaw"], "/mpc/path_input", "path"),
    "mpc_sim_node": ("car_model", "mpc_sim_node", ["car_state"], "/cmd_vel", "twist"),
}


# -- the flooder: one process per input topic ------------------------------
def make_message(kind):
    x, y, yaw = START_POSE
    if kind in ("x", "y", "yaw"):
        from std_msgs.msg import Float32
        return {"x": "/the_x", "y": "/the_y", "yaw": "/yaw"}[kind], Float32(data={"x": x, "y": y, "yaw": yaw}[kind])
    if kind in ("speed", "angle", "desired"):
        from geometry_msgs.msg import TwistStamped
        m = TwistStamped()
        if kind == "speed":
            m.twist.linear.x = 0.6
        elif kind == "desired":
            m.twist.linear.x = 0.6
            m.twist.angular.x = 5.0
        return {"speed": "/vehicle_speed", "angle": "/vehicle_angle", "desired": "/desired_status"}[kind], m
    if kind == "path":
        from geometry_msgs.msg import PoseStamped
        from nav_msgs.msg import Path
        path = Path()
        path.header.frame_id = "map"
        for k in range(10):
            p = PoseStamped()
            p.header.frame_id = "map"
            p.pose.position.x = x + 0.05 * k * math.cos(yaw)
            p.pose.position.y = y + 0.05 * k * math.sin(yaw)
            p.pose.orientation.z = math.sin(yaw / 2.0)
            p.pose.orientation.w = math.cos(yaw / 2.0)
            path.poses.append(p)
        return "/mpc/path_input", path
    if kind == "car_state":
        from car_model.msg import car_state
        return "/car_state", car_state(x=0.0, y=0.0, v_x=1.0, v_y=0.0, phi=0.0, r=0.0)
    raise ValueError(kind)


def flood(kind, schedule, start):
    """Publish at the rates of schedule [(hz, seconds), ...] from the wall
    time start on; print the count sent in each phase as one JSON line."""
    import rospy
    rospy.init_node("flood_%s" % kind, anonymous=True, disable_signals=True)
    topic, msg = make_message(kind)
    pub = rospy.Publisher(topic, type(msg), queue_size=100)
    time.sleep(max(0.0, start - time.time()))  # the subscriber connects meanwhile
    sent = []
    for hz, seconds in schedule:
        count = 0
        t0 = time.time()
        while True:
            now = time.time()
            if now - t0 >= seconds:
                break
            due = int((now - t0) * hz) + 1
            while count < due:
                pub.publish(msg)
                count += 1
            time.sleep(max(0.0, t0 + count / hz - time.time()))
        sent.append(count)
    print(json.dumps({"kind": kind, "sent": sent}), flush=True)


# -- the measurer ----------------------------------------------------------
def output_type(kind):
    from geometry_msgs.msg import Twist, TwistStamped
    from nav_msgs.msg import Path
    from std_msgs.msg import Float32, Float64
    return {"twist_stamped": TwistStamped, "float64": Float64, "float32": Float32, "path": Path, "twist": Twist}[kind]


def values_of(kind, msg):
    if kind == "twist_stamped":
        return [msg.twist.linear.x, msg.twist.angular.x]
    if kind == "twist":
        return [msg.linear.x, msg.angular.z]
    if kind == "path":
        return [v for p in msg.poses for v in (p.pose.position.x, p.pose.position.y)]
    return [msg.data]


class Output:
    def __init__(self, topic, kind):
        import rospy
        self.kind = kind
        self.times = []
        self.non_finite = 0
        self.lock = threading.Lock()
        self.sub = rospy.Subscriber(topic, output_type(kind), self.on, queue_size=10000)

    def on(self, msg):
        bad = not all(math.isfinite(v) for v in values_of(self.kind, msg))
        with self.lock:
            self.times.append(time.time())
            self.non_finite += bad

    def per_second(self, t0, t1):
        with self.lock:
            times = [t for t in self.times if t0 <= t < t1]
        bins = [0] * int(t1 - t0)
        for t in times:
            k = int(t - t0)
            if k < len(bins):
                bins[k] += 1
        return bins


def reset_service():
    """The car simulator's reset service, answered at once (mpc_sim_node
    waits for it before its loop starts)."""
    import rospy
    from car_model.srv import simulator_reset, simulator_resetResponse
    return rospy.Service("/simulator_reset", simulator_reset, lambda req: simulator_resetResponse())


def median(values):
    s = sorted(values)
    return float(s[len(s) // 2]) if s else 0.0


def flood_figures(node, out, out_topic, phases, sent, rss, t0):
    """What one flood measured: output rates per phase, memory, non-finite outputs."""
    rates = [out.per_second(a, b) for a, b in phases]
    flood_rss = [kib for s, kib in rss if kib is not None and phases[1][0] - t0 <= s <= phases[1][1] - t0]
    return {
        "alive": node.running(),
        "sent": sent,
        "output_topic": out_topic,
        "output_hz_per_second": {"before": rates[0], "flood": rates[1], "after": rates[2]},
        "output_hz_median": {k: median(v) for k, v in zip(("before", "flood", "after"), rates)},
        "output_hz_min_flood": min(rates[1][1:]) if len(rates[1]) > 1 else 0,
        "non_finite_outputs": out.non_finite,
        "rss_kib": rss,
        "rss_flood_start_kib": flood_rss[0] if flood_rss else None,
        "rss_flood_end_kib": flood_rss[-1] if flood_rss else None,
    }


def flood_one(name, args, out_dir):
    from stack_tools.faults import probe  # needs the sourced workspace: imported here, not by the flooders
    package, executable, inputs, out_topic, out_kind = NODES[name]
    log_dir = os.path.join(out_dir, name)
    os.makedirs(log_dir, exist_ok=True)
    port = procs.free_port()
    env = procs.loopback_env(port)
    env["ROS_HOME"] = log_dir
    os.environ.update({"ROS_MASTER_URI": env["ROS_MASTER_URI"], "ROS_HOSTNAME": "localhost"})
    started = []
    schedule = [(QUIET_HZ, 5.0), (args.rate, args.seconds), (QUIET_HZ, 5.0)]
    result = {"node": name, "flood_hz": args.rate, "flood_s": args.seconds}
    master = procs.start_master(port, log_dir)
    started.append(master)
    try:
        import rospy
        rospy.init_node("flood_probe", anonymous=True, disable_signals=True)
        service = reset_service() if name == "mpc_sim_node" else None
        node = procs.Process(name, ["rosrun", package, executable], env, os.path.join(log_dir, "node.log"),
                             cwd=log_dir)
        started.append(node)
        out = Output(out_topic, out_kind)
        time.sleep(3.0)  # start-up: track loading, the 0.5 s pause
        t0 = time.time() + 3.0
        flooders = [subprocess.Popen([sys.executable, os.path.abspath(__file__), "--flood", kind,
                                      "--rate", str(args.rate), "--seconds", str(args.seconds), "--start", repr(t0)],
                                     env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                                     start_new_session=True) for kind in inputs]
        time.sleep(max(0.0, t0 - time.time()))
        phases = []
        rss = []
        t = t0
        for hz, seconds in schedule:
            phases.append((t, t + seconds))
            t += seconds
        while time.time() < t + 0.5:
            rss.append((time.time() - t0, probe.rss_kib(node.pid)))
            if not node.running():
                break
            time.sleep(1.0)
        sent = []
        for f in flooders:
            text, _ = f.communicate(timeout=30)
            sent.append(json.loads(text.strip().splitlines()[-1]))
        result.update(flood_figures(node, out, out_topic, phases, sent, rss, t0))
        if service is not None:
            service.shutdown()
        rospy.signal_shutdown("flood over")
    finally:
        for p in reversed(started):
            p.stop()
    return result


def verdict(r):
    problems = []
    if not r["alive"]:
        problems.append("died")
    if r["non_finite_outputs"]:
        problems.append("%d non-finite outputs" % r["non_finite_outputs"])
    quiet = r["output_hz_median"]["before"]
    if name_is_relay(r):
        # The relay's output follows its input message by message; behind a
        # queue of 10 a flood it cannot keep up with loses the oldest
        # commands, never the newest (the share is reported). It fails when
        # it relays less than the controller's 50 Hz.
        if r["output_hz_median"]["flood"] < QUIET_HZ:
            problems.append("relayed %.0f Hz, under the controller's %.0f Hz" % (r["output_hz_median"]["flood"], QUIET_HZ))
    elif r["output_hz_median"]["flood"] < 0.9 * quiet:
        problems.append("loop rate %.1f Hz in the flood against %.1f Hz before" % (r["output_hz_median"]["flood"], quiet))
    return problems


def name_is_relay(r):
    return r["node"] == "relay_node"


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--nodes", default=",".join(NODES))
    parser.add_argument("--rate", type=float, default=2000.0)
    parser.add_argument("--seconds", type=float, default=20.0)
    parser.add_argument("--out", default=os.path.join(os.getcwd(), "faults-floods"))
    parser.add_argument("--flood", help=argparse.SUPPRESS)   # one flooder process
    parser.add_argument("--start", type=float, help=argparse.SUPPRESS)
    parser.add_argument("--run-one", help=argparse.SUPPRESS)  # one node, in a process of its own
    args = parser.parse_args(argv)
    if args.flood:
        flood(args.flood, [(QUIET_HZ, 5.0), (args.rate, args.seconds), (QUIET_HZ, 5.0)], args.start)
        return 0
    out_dir = os.path.abspath(args.out)
    os.makedirs(out_dir, exist_ok=True)
    if args.run_one:
        # rospy talks to one master for its life: a process per node.
        result = flood_one(args.run_one, args, out_dir)
        with open(os.path.join(out_dir, "%s.json" % args.run_one), "w") as handle:
            json.dump(result, handle, indent=2)
        return 0
    failed = False
    results = []
    for name in args.nodes.split(","):
        if name not in NODES:
            print("floods: unknown node %s" % name, file=sys.stderr)
            return 2
        code = subprocess.call([sys.executable, os.path.abspath(__file__), "--run-one", name, "--rate", str(args.rate),
                                "--seconds", str(args.seconds), "--out", out_dir])
        path = os.path.join(out_dir, "%s.json" % name)
        if code != 0 or not os.path.exists(path):
            print("%-18s run failed (status %d)" % (name, code))
            failed = True
            continue
        with open(path) as handle:
            r = json.load(handle)
        results.append(r)
        problems = verdict(r)
        failed = failed or bool(problems)
        sent = ", ".join("%s %.0f Hz" % (s["kind"], s["sent"][1] / args.seconds) for s in r["sent"])
        grow = (r["rss_flood_end_kib"] or 0) - (r["rss_flood_start_kib"] or 0)
        if name_is_relay(r):
            sent_total = sum(r["sent"][0]["sent"])
            relayed = sum(sum(v) for v in r["output_hz_per_second"].values())
            print("%-18s relayed %d of %d commands (%.1f %%)" % (name, relayed, sent_total, 100.0 * relayed / sent_total))
        print("%-18s %s: output %s median %.1f Hz before, %.1f Hz in the flood (lowest second %d), %.1f Hz after; "
              "RSS %s -> %s KiB (%+d KiB); sent %s%s"
              % (name, "alive" if r["alive"] else "DIED", r["output_topic"], r["output_hz_median"]["before"],
                 r["output_hz_median"]["flood"], r["output_hz_min_flood"], r["output_hz_median"]["after"],
                 r["rss_flood_start_kib"], r["rss_flood_end_kib"], grow, sent,
                 "; PROBLEM: " + "; ".join(problems) if problems else ""), flush=True)
    with open(os.path.join(out_dir, "floods.json"), "w") as handle:
        json.dump(results, handle, indent=2)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
