"""The programs memcheck runs: planner_selfcheck as a user runs it, and each
setup of vehicle_sim/launch with every node under valgrind, for a time once
every watched topic delivered."""
import json
import os
import shutil
import signal
import subprocess
import sys
import time
import xml.etree.ElementTree as ET

from stack_tools.memcheck.valgrind import ROOT, read_report, valgrind_command
from stack_tools.ros_processes import free_port

# The topics that show a setup at work: the stand-in's pose or state, and
# what each node under test publishes from it.
SETUPS = {
    "vehicle": {
        "launch": "vehicle_sim/launch/vehicle.launch",
        "args": [],
        # vehicle_car_node, nmpc_vehicle_node, status_node, relay_node
        "topics": ["/the_x", "/desired_status", "/vehicle_speed", "/vehicle/steering_control"],
    },
    "bench": {
        "launch": "vehicle_sim/launch/bench.launch",
        "args": ["controller:=nmpc"],
        # bench_sim_node, pursuit_node, nmpc_bench_node
        "topics": ["/the_x", "/mpc/path_input", "/steering_angle"],
    },
    "sim": {
        "launch": "vehicle_sim/launch/sim.launch",
        "args": [],
        # car_sim_node, mpc_sim_node
        "topics": ["/car_state", "/cmd_vel"],
    },
}
ALL_CASES = ["selfcheck", "vehicle", "bench", "sim"]
STARTUP_LIMIT_S = 180.0   # until every watched topic delivered, under valgrind
SHUTDOWN_LIMIT_S = 300.0  # roslaunch stops node after node, each with its leak check
SIGINT_TIMEOUT_S = 120    # per node, before roslaunch escalates to SIGTERM



def run_selfcheck(devel, out):
    program = os.path.join(devel, "lib", "car_model", "planner_selfcheck")
    work = os.path.join(out, "selfcheck")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    xml_file = os.path.join(work, "planner_selfcheck.xml")
    if not os.access(program, os.X_OK):
        return [{"program": "planner_selfcheck", "complete": False, "errors": [],
                 "problem": "not built: %s" % program}], []
    with open(os.path.join(work, "output.txt"), "w") as log:
        done = subprocess.run(valgrind_command(xml_file) + [program], cwd=work, stdout=log,
                              stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, check=False)
    report = read_report(xml_file)
    report["program"] = "planner_selfcheck"
    report["exit_status"] = done.returncode
    if done.returncode != 0:
        report["problem"] = "exit status %d (output: %s)" % (done.returncode, os.path.join(work, "output.txt"))
    return [report], []


def prefixed_launch(source, target, xml_dir):
    """A copy of the launch file whose every node runs under valgrind."""
    tree = ET.parse(source)
    names = []
    for node in tree.getroot().iter("node"):
        if node.get("pkg") == "rviz":
            continue
        name = node.get("name")
        names.append(name)
        xml_file = os.path.join(xml_dir, "%s.%%p.xml" % name)
        node.set("launch-prefix", " ".join(valgrind_command(xml_file)))
    tree.write(target)
    return names


def listen(topics, seconds, result_file):
    """Child process: counts messages on the topics (any type) and writes them as JSON."""
    import rospy
    counts = {t: 0 for t in topics}

    def counter(topic):
        def cb(_msg):
            counts[topic] += 1
        return cb

    rospy.init_node("memcheck_listener", anonymous=True, disable_signals=True)
    subs = [rospy.Subscriber(t, rospy.AnyMsg, counter(t)) for t in topics]
    start = time.monotonic()
    all_up = None
    while time.monotonic() - start < STARTUP_LIMIT_S + seconds:
        if all_up is None and all(counts[t] > 0 for t in topics):
            all_up = time.monotonic()
        if all_up is not None and time.monotonic() - all_up >= seconds:
            break
        time.sleep(0.2)
    for s in subs:
        s.unregister()
    with open(result_file, "w") as f:
        json.dump({"counts": counts, "startup_s": None if all_up is None else all_up - start,
                   "listened_s": time.monotonic() - (all_up or start)}, f)
    rospy.signal_shutdown("done")


def _launch_and_listen(setup, launch, port, work, log, counts_file, seconds):
    """roslaunch of the valgrind launch file and the topic listener beside it,
    until the listener is done; then roslaunch stopped with SIGINT (so every
    node runs its leak check). Returns the problems seen."""
    env = dict(os.environ, ROS_MASTER_URI="http://localhost:%d" % port, ROS_HOSTNAME="localhost",
               ROS_HOME=os.path.join(work, "ros_home"), ROS_LOG_DIR=os.path.join(work, "ros_home", "log"))
    env.pop("ROS_IP", None)
    problems = []
    launcher = subprocess.Popen(["roslaunch", "-p", str(port), "--sigint-timeout", str(SIGINT_TIMEOUT_S),
                                 launch] + setup["args"], env=env, stdout=log, stderr=subprocess.STDOUT,
                                stdin=subprocess.DEVNULL, start_new_session=True)
    try:
        listener = subprocess.run([sys.executable, "-m", "stack_tools.memcheck", "--listen", counts_file,
                                   "--seconds", str(seconds)] + setup["topics"], env=env,
                                  stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                  timeout=STARTUP_LIMIT_S + seconds + 60, check=False)
        if listener.returncode != 0:
            problems.append("topic listener failed (status %d)" % listener.returncode)
    except subprocess.TimeoutExpired:
        problems.append("topic listener did not finish")
    finally:
        if launcher.poll() is None:
            launcher.send_signal(signal.SIGINT)
        try:
            launcher.wait(timeout=SHUTDOWN_LIMIT_S)
        except subprocess.TimeoutExpired:
            problems.append("roslaunch did not stop within %ds; its process group was killed" % SHUTDOWN_LIMIT_S)
            os.killpg(launcher.pid, signal.SIGKILL)
            launcher.wait()
    return problems


def _node_reports(name, nodes, xml_dir):
    reports = []
    for node in nodes:
        files = sorted(f for f in os.listdir(xml_dir) if f.startswith(node + "."))
        if not files:
            reports.append({"program": "%s/%s" % (name, node), "complete": False, "errors": [],
                            "problem": "no valgrind report (the node did not start?)"})
        for f in files:
            report = read_report(os.path.join(xml_dir, f))
            report["program"] = "%s/%s" % (name, node)
            reports.append(report)
    return reports


def run_setup(name, seconds, out):
    setup = SETUPS[name]
    work = os.path.join(out, name)
    shutil.rmtree(work, ignore_errors=True)
    xml_dir = os.path.join(work, "valgrind")
    os.makedirs(xml_dir)
    launch = os.path.join(work, "memcheck.launch")
    nodes = prefixed_launch(os.path.join(ROOT, setup["launch"]), launch, xml_dir)
    log_path = os.path.join(work, "roslaunch.txt")
    counts_file = os.path.join(work, "topics.json")
    with open(log_path, "w") as log:
        problems = _launch_and_listen(setup, launch, free_port(), work, log, counts_file, seconds)
    topics = {}
    try:
        with open(counts_file) as f:
            topics = json.load(f)
    except (OSError, ValueError):
        problems.append("no topic counts")
    counts = topics.get("counts", {})
    silent = [t for t in setup["topics"] if counts.get(t, 0) == 0]
    if silent:
        problems.append("no message on %s within %ds: the nodes were not exercised" %
                        (", ".join(silent), STARTUP_LIMIT_S))
    with open(log_path) as f:
        problems.extend(line.strip() for line in f if "has died" in line)
    setup_result = {"setup": name, "topics": counts, "startup_s": topics.get("startup_s"),
                    "listened_s": topics.get("listened_s"), "problems": problems, "log": log_path}
    return _node_reports(name, nodes, xml_dir), [setup_result]
