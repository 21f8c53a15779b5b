"""One demo run, start to report: its processes (a private master on a free
loopback port, the bag recorder, the setup's launch file) started in order
and stopped in reverse by their process ids, the drive until the goal or
the time limit, and the report from the recorded bag."""
import json
import os
import time
from dataclasses import dataclass, field
from typing import List

from stack_tools import ros_processes as procs
from stack_tools import track_geometry as geometry
from stack_tools.demo.outcome import launch_outcome
from stack_tools.demo.progress import Progress
from stack_tools.report import make_report

STARTUP_TIMEOUT_S = 60.0     # longest wait for the simulator's first true state
# Every topic but the two road paths the on-vehicle node republishes whole
# every tick: "/real_road" grows by a pose each time, so it alone makes the
# bag grow with the square of the run time (1.5 GB in two minutes), and
# "/ref_road" is the track file's spline again at 1.5 MB/s. The poses of
# both are in the bag and the track file anyway.
NOT_RECORDED = "/real_road|/ref_road"


@dataclass(kw_only=True)
class Session:
    """Where one run keeps its master, logs and bag, and what it started."""
    port: int
    log_dir: str
    bag_path: str
    started: List[procs.Process] = field(default_factory=list)

    @property
    def env(self):
        return procs.loopback_env(self.port)


def new_session(run, out_dir):
    log_dir = os.path.join(out_dir, "logs", run.name)
    os.makedirs(log_dir, exist_ok=True)
    return Session(port=procs.free_port(), log_dir=log_dir, bag_path=os.path.join(out_dir, "%s.bag" % run.label))


def start_processes(run, session, rviz, stop):
    """Master, recorder, launch file; each appended to session.started as
    soon as it runs, so that a stop request at any point leaves nothing."""
    session.started.append(procs.start_master(session.port, session.log_dir, sleep=stop.sleep))
    session.started.append(procs.Process(
        "rosbag", ["rosbag", "record", "-a", "-x", NOT_RECORDED, "-O", session.bag_path, "__name:=demo_recorder"],
        session.env, os.path.join(session.log_dir, "rosbag.log")))
    stop.sleep(1.0)
    argv = ["roslaunch", "vehicle_sim", "%s.launch" % run.setup] + list(run.launch_args)
    if rviz:
        argv.append("rviz:=true")
    launch = procs.Process("roslaunch", argv, session.env, os.path.join(session.log_dir, "roslaunch.log"),
                           cwd=session.log_dir)
    session.started.append(launch)
    return launch


def stop_processes(session):
    """Everything the run started, in reverse order; then the master's port
    free and the bag closed and indexed."""
    for process in reversed(session.started):
        process.stop()
    deadline = time.time() + 10.0
    while not procs.port_is_free(session.port) and time.time() < deadline:
        time.sleep(0.1)
    if not procs.port_is_free(session.port):
        print("   warning: port %d still in use after shutdown" % session.port)
    return procs.close_bag(session.bag_path)


def drive(run, launch, stop):
    """Follow the run until the goal node ends, a node dies, the launch
    ends or the time is up: ("yes"|"no"|"timed", node that died or None)."""
    import rospy
    rospy.init_node("demo_progress", anonymous=True, disable_signals=True)
    points = geometry.read_track(run.track, run.scale)
    # The simulator MPC node drives a closed track as a loop (see loop_spline).
    polyline = geometry.dense_spline(points, loop=run.setup == "sim")
    progress = Progress(run, geometry.TrackPolyline(polyline), geometry.is_closed(points))
    progress.subscribe()
    # The run's clock starts with the simulator's first true state, so a
    # slow start-up (a loaded machine) does not eat into the run.
    t_launch = time.time()
    t_start = None
    try:
        while True:
            now = time.time()
            if t_start is None and progress.has_state():
                t_start = now
            elapsed = now - t_start if t_start is not None else 0.0
            if t_start is not None:
                progress.show(elapsed)
            outcome, died = launch_outcome(launch.log_path, run.goal_nodes)
            if outcome is not None or not launch.running() or elapsed > run.max_seconds:
                break
            if t_start is None and now - t_launch > STARTUP_TIMEOUT_S:
                raise RuntimeError("no true state from the simulator within %.0f s of the launch; see %s"
                                   % (STARTUP_TIMEOUT_S, launch.log_path))
            stop.sleep(0.2)
    finally:
        progress.finish()
        rospy.signal_shutdown("demo run over")
    if outcome is None:
        outcome = "no" if run.goal_nodes else "timed"
    if died:
        print("   the node %s died; see %s" % (died, launch.log_path))
    return outcome, died


def write_run_report(run, session, outcome, out_dir):
    metrics, text = make_report(session.bag_path, run.setup, run.track, run.scale, out_dir,
                                outcome if run.goal_nodes else "timed", run.label)
    metrics["master_port"] = session.port
    metrics["master_port_free_after"] = procs.port_is_free(session.port)
    metrics["started_pids"] = [p.pid for p in session.started]
    metrics["launch_args"] = list(run.launch_args)
    with open(os.path.join(out_dir, "%s_metrics.json" % run.label), "w") as handle:
        json.dump(metrics, handle, indent=2, sort_keys=True)
    print(text)
    return metrics


def run_one(run, out_dir, rviz, stop):
    """Drive one run and write its report. A stop request (Interrupted)
    propagates once everything is stopped and the bag is closed."""
    session = new_session(run, out_dir)
    os.environ.update({"ROS_MASTER_URI": session.env["ROS_MASTER_URI"], "ROS_HOSTNAME": "localhost"})
    print("== %s: master on port %d, launch %s.launch %s"
          % (run.label, session.port, run.setup, " ".join(run.launch_args)), flush=True)
    try:
        launch = start_processes(run, session, rviz, stop)
        outcome, _ = drive(run, launch, stop)
    finally:
        stop_processes(session)
    return write_run_report(run, session, outcome, out_dir)
