#!/usr/bin/python3
"""Drive one or all setups in simulation and report how well the car tracked.

    run_demo.py [vehicle|bench|sim|all] [--track FILE] [--noise STD]
                [--seconds S] [--compare] [--out DIR]

Each run gets a private ROS master on a free loopback port, starts the
setup's launch file, records every topic to a bag, ends when the controller
reaches the goal (vehicle and bench setups) or after the given time
(simulator setup: one lap at 2 m/s by default), stops everything it started
by process id and writes a report folder. Nothing here hides, smooths or
retries a bad run: the figures are those of the one run that was recorded.
"""
import argparse
import json
import math
import os
import re
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import report  # noqa: E402
import ros_processes as procs  # noqa: E402
import track_geometry as geometry  # noqa: E402

SIM_SPEED_M_S = 2.0          # the simulator MPC node's reference speed
VEHICLE_SPEED_M_S = 0.6      # the on-vehicle node's reference speed
BENCH_SPEED_M_S = 1.0        # the bench node's reference speed
STARTUP_TIMEOUT_S = 60.0     # longest wait for the simulator's first true state


class Run:
    """What one demo run is: which launch file, with which arguments, which
    track, how long at most, and which process ending means the goal."""

    def __init__(self, name, setup, launch_args, track, scale, max_seconds, goal_nodes, label):
        self.name = name
        self.setup = setup
        self.launch_args = launch_args
        self.track = track
        self.scale = scale
        self.max_seconds = max_seconds
        self.goal_nodes = goal_nodes
        self.label = label


def package_path(package):
    import rospkg
    return rospkg.RosPack().get_path(package)


def plan_runs(args):
    if args.track and args.setup in ("vehicle", "all"):
        raise ValueError("the on-vehicle node drives the test_c.txt of its build-time track folder "
                         "(VEHICLE_WORK_TRACK_DIR); --track applies to the bench and sim setups")
    vehicle_track = args.track or os.path.join(package_path("vehicle_work"), "tracks", "test_c.txt")
    sim_track = args.track or os.path.join(package_path("car_model"), "tracks", "racetrack01.txt")
    noise = ["pose_noise:=%g" % args.noise] if args.noise is not None else []
    vehicle_len = geometry.TrackPolyline(geometry.dense_spline(geometry.read_track(vehicle_track))).length
    sim_len = geometry.TrackPolyline(geometry.dense_spline(geometry.read_track(sim_track, 0.0025))).length

    def driving_limit(length, speed):
        # Time to drive the track at the reference speed, with room to spare.
        return args.seconds or max(30.0, 2.5 * length / speed)

    vehicle = Run("vehicle", "vehicle", ["track_file:=%s" % vehicle_track] + noise, vehicle_track, 1.0,
                  driving_limit(vehicle_len, VEHICLE_SPEED_M_S), ["controller_nmpc"], "vehicle_nmpc")
    bench = Run("bench", "bench", ["track_file:=%s" % vehicle_track, "controller:=nmpc"] + noise, vehicle_track,
                1.0, driving_limit(vehicle_len, BENCH_SPEED_M_S), ["controller_nmpc"], "bench_nmpc")
    pursuit = Run("bench_pursuit", "bench", ["track_file:=%s" % vehicle_track, "controller:=pursuit"] + noise,
                  vehicle_track, 1.0, driving_limit(vehicle_len, BENCH_SPEED_M_S),
                  ["controller_pure_tracking"], "bench_pursuit")
    sim = Run("sim", "sim", ["track_file:=%s" % sim_track] + noise, sim_track, 0.0025,
              args.seconds or sim_len / SIM_SPEED_M_S, [], "sim_mpc")
    if args.setup == "all":
        return [vehicle, bench, pursuit, sim]
    if args.setup == "bench" and args.compare:
        return [bench, pursuit]
    return {"vehicle": [vehicle], "bench": [bench], "sim": [sim]}[args.setup]


class Progress:
    """Listens to the true state and the steering command and prints one
    line updated in place (or a plain line per 10 % when not on a terminal)."""

    def __init__(self, run, poly, closed):
        self.run = run
        self.poly = poly
        self.closed = closed
        self.arcs = []
        self.on_track = []
        self.distance = float("nan")
        self.steer = float("nan")
        self.lock = threading.Lock()
        self.tty = sys.stdout.isatty()
        self.last_decile = -1

    def subscribe(self):
        import rospy
        from nav_msgs.msg import Odometry
        rospy.Subscriber("/sim/true_state", Odometry, self.on_state, queue_size=10)
        topic, path = report.COMMAND_TOPICS[self.run.setup]["steer"]
        msg_type = self._command_type(topic)
        if msg_type is not None:
            rospy.Subscriber(topic, msg_type, lambda m: self.on_steer(report.field(m, path)), queue_size=10)

    @staticmethod
    def _command_type(topic):
        from geometry_msgs.msg import Twist
        from std_msgs.msg import Float32, Float64
        return {"/vehicle/steering_control": Float64, "/steering_angle": Float32, "/cmd_vel": Twist}.get(topic)

    def on_state(self, msg):
        d, s = self.poly.nearest(msg.pose.pose.position.x, msg.pose.pose.position.y)
        with self.lock:
            self.distance = d
            self.arcs.append(s)
            self.on_track.append(d <= report.LEFT_TRACK_DISTANCE_M)

    def has_state(self):
        with self.lock:
            return len(self.arcs) > 0

    def on_steer(self, value):
        with self.lock:
            self.steer = value

    def share(self):
        with self.lock:
            arcs = list(self.arcs)
            on_track = list(self.on_track)
        if len(arcs) < 2:
            return 0.0
        return geometry.covered_share(arcs, self.poly.length, self.closed, on_track=on_track)

    def show(self, elapsed):
        share = self.share()
        with self.lock:
            d, steer = self.distance, self.steer
        text = "%-14s %5.1f %% of the track  %6.1f s  off track %6.3f m  steering %7.2f deg" % (
            self.run.label, 100 * share, elapsed, d, math.degrees(steer) if math.isfinite(steer) else float("nan"))
        if self.tty:
            sys.stdout.write("\r" + text)
            sys.stdout.flush()
        else:
            decile = int(10 * share + 1e-9)
            if decile > self.last_decile:
                self.last_decile = decile
                print(text, flush=True)

    def finish(self):
        if self.tty:
            sys.stdout.write("\n")
            sys.stdout.flush()


FINISHED = re.compile(r"\[([A-Za-z0-9_]+)-\d+\] process has finished cleanly")
DIED = re.compile(r"\[([A-Za-z0-9_]+)-\d+\] process has died")


def launch_outcome(log_path, goal_nodes):
    """("yes"|"no"|None, name of a node that died or None) from the launch log."""
    try:
        text = open(log_path, errors="replace").read()
    except OSError:
        return None, None
    for name in DIED.findall(text):
        return "no", name
    for name in FINISHED.findall(text):
        if name in goal_nodes:
            return "yes", None
    return None, None


def run_one(run, out_dir, rviz):
    log_dir = os.path.join(out_dir, "logs", run.name)
    os.makedirs(log_dir, exist_ok=True)
    port = procs.free_port()
    env = procs.loopback_env(port)
    os.environ.update({"ROS_MASTER_URI": env["ROS_MASTER_URI"], "ROS_HOSTNAME": "localhost"})
    print("== %s: master on port %d, launch %s.launch %s" % (run.label, port, run.setup, " ".join(run.launch_args)))
    started = []
    master = procs.start_master(port, log_dir)
    started.append(master)
    bag_path = os.path.join(out_dir, "%s.bag" % run.label)
    outcome, died = None, None
    try:
        # Every topic but the two road paths the on-vehicle node republishes
        # whole every tick: "/real_road" grows by a pose each time, so it
        # alone makes the bag grow with the square of the run time (1.5 GB in
        # two minutes), and "/ref_road" is the track file's spline again at
        # 1.5 MB/s. The poses of both are in the bag and the track file anyway.
        bag = procs.Process("rosbag", ["rosbag", "record", "-a", "-x", "/real_road|/ref_road", "-O", bag_path,
                                       "__name:=demo_recorder"],
                            env, os.path.join(log_dir, "rosbag.log"))
        started.append(bag)
        time.sleep(1.0)
        launch_argv = ["roslaunch", "vehicle_sim", "%s.launch" % run.setup] + run.launch_args
        if rviz:
            launch_argv.append("rviz:=true")
        launch = procs.Process("roslaunch", launch_argv, env, os.path.join(log_dir, "roslaunch.log"),
                               cwd=log_dir)
        started.append(launch)
        import rospy
        rospy.init_node("demo_progress", anonymous=True, disable_signals=True)
        points = geometry.read_track(run.track, run.scale)
        progress = Progress(run, geometry.TrackPolyline(geometry.dense_spline(points)), geometry.is_closed(points))
        progress.subscribe()
        # The run's clock starts with the simulator's first true state, so a
        # slow start-up (a loaded machine) does not eat into the run.
        t_launch = time.time()
        t_start = None
        while True:
            now = time.time()
            if t_start is None and progress.has_state():
                t_start = now
            elapsed = now - t_start if t_start is not None else 0.0
            progress.show(elapsed)
            outcome, died = launch_outcome(launch.log_path, run.goal_nodes)
            if outcome is not None or not launch.running() or elapsed > run.max_seconds:
                break
            if t_start is None and now - t_launch > STARTUP_TIMEOUT_S:
                raise RuntimeError("no true state from the simulator within %.0f s of the launch; see %s"
                                   % (STARTUP_TIMEOUT_S, launch.log_path))
            time.sleep(0.2)
        progress.finish()
        if outcome is None:
            outcome = "no" if run.goal_nodes else "timed"
        if died:
            print("   the node %s died; see %s" % (died, launch.log_path))
        rospy.signal_shutdown("demo run over")
    finally:
        for p in reversed(started):
            p.stop()
    deadline = time.time() + 10.0
    while not procs.port_is_free(port) and time.time() < deadline:
        time.sleep(0.1)
    if not procs.port_is_free(port):
        print("   warning: port %d still in use after shutdown" % port)
    metrics, text = report.make_report(bag_path, run.setup, run.track, run.scale, out_dir,
                                       outcome if run.goal_nodes else "timed", run.label)
    metrics["master_port"] = port
    metrics["master_port_free_after"] = procs.port_is_free(port)
    metrics["started_pids"] = [p.pid for p in started]
    with open(os.path.join(out_dir, "%s_metrics.json" % run.label), "w") as handle:
        json.dump(metrics, handle, indent=2, sort_keys=True)
    print(text)
    return metrics


def compare(all_metrics, out_dir):
    rows = [("run", "goal", "time s", "RMS m", "max m", "driven %", "max steer deg", "non-finite")]
    for m in all_metrics:
        steer = m.get("max_abs_steer_rad")
        rows.append((m["label"], m["goal_reached"], "%.1f" % m["duration_s"], "%.3f" % m["rms_distance_m"],
                     "%.3f" % m["max_distance_m"], "%.0f" % (100 * m["share_of_track_driven"]),
                     "%.1f" % math.degrees(steer) if steer is not None else "-", str(m["non_finite_commands"])))
    widths = [max(len(r[i]) for r in rows) for i in range(len(rows[0]))]
    table = "\n".join("  ".join(c.ljust(w) for c, w in zip(r, widths)) for r in rows)
    with open(os.path.join(out_dir, "comparison.txt"), "w") as handle:
        handle.write(table + "\n")
    with open(os.path.join(out_dir, "comparison.json"), "w") as handle:
        json.dump(all_metrics, handle, indent=2, sort_keys=True)
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.image as mpimg
        import matplotlib.pyplot as plt
        cols = min(2, len(all_metrics))
        rows = (len(all_metrics) + cols - 1) // cols
        fig, axes = plt.subplots(rows, cols, figsize=(9 * cols, 6 * rows), dpi=100, squeeze=False)
        for ax in axes.flat:
            ax.set_axis_off()
        for ax, m in zip(axes.flat, all_metrics):
            ax.imshow(mpimg.imread(m["picture"]))
            goal = "timed run" if m["goal_reached"] == "timed" else "goal %s" % m["goal_reached"]
            ax.set_title("%s: %s, RMS %.3f m, largest %.3f m"
                         % (m["label"], goal, m["rms_distance_m"], m["max_distance_m"]))
        fig.tight_layout()
        fig.savefig(os.path.join(out_dir, "comparison.png"))
        plt.close(fig)
    except (OSError, ValueError) as err:
        print("comparison picture not written: %s" % err)
    return table


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("setup", nargs="?", default="vehicle", choices=["vehicle", "bench", "sim", "all"])
    parser.add_argument("--track", help="track file (default: the setup's shipped track)")
    parser.add_argument("--noise", type=float, help="pose noise standard deviation of the simulator, m")
    parser.add_argument("--seconds", type=float, help="run length limit, s")
    parser.add_argument("--compare", action="store_true", help="bench: NMPC and pure pursuit side by side")
    parser.add_argument("--rviz", action="store_true", help="open rviz (needs a display)")
    parser.add_argument("--out", help="report folder (default reports/demo/<UTC time>)")
    parser.add_argument("--run-one", help=argparse.SUPPRESS)  # one run, in a process of its own
    args = parser.parse_args(argv)
    if args.seconds is not None and not (args.seconds > 0 and math.isfinite(args.seconds)):
        parser.error("--seconds must be a positive number")
    if args.noise is not None and not (args.noise >= 0 and math.isfinite(args.noise)):
        parser.error("--noise must be a non-negative number")
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
    out_dir = os.path.abspath(args.out or os.path.join(root, "reports", "demo", time.strftime("%Y%m%dT%H%M%SZ", time.gmtime())))
    os.makedirs(out_dir, exist_ok=True)
    try:
        runs = plan_runs(args)
    except (OSError, ValueError) as err:
        print("demo: %s" % err, file=sys.stderr)
        return 2
    if args.run_one:
        # rospy connects a process to one master for its life: every run gets
        # a process of its own.
        run = next(r for r in runs if r.name == args.run_one)
        try:
            metrics = run_one(run, out_dir, args.rviz)
        except (OSError, ValueError, RuntimeError) as err:
            print("demo: run %s failed: %s" % (run.label, err), file=sys.stderr)
            return 1
        return 0
    results = []
    for run in runs:
        child = [sys.executable, os.path.abspath(__file__), args.setup, "--out", out_dir, "--run-one", run.name]
        for flag, value in (("--track", args.track), ("--noise", args.noise), ("--seconds", args.seconds)):
            if value is not None:
                child += [flag, str(value)]
        if args.compare:
            child.append("--compare")
        if args.rviz:
            child.append("--rviz")
        if subprocess.call(child) != 0:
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


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
