#!/usr/bin/python3
"""valgrind memcheck over the programs of a built workspace.

Usage: memcheck.py --devel DEVEL --out DIR [--seconds S] [--junit FILE] [CASE...]

CASE is one of: selfcheck (planner_selfcheck, run as a user runs it, in a
scratch folder), vehicle, bench, sim (the setup of that name from
vehicle_sim/launch, every node of it under valgrind, for S seconds once every
watched topic has delivered). Default: all of them.

Every program's valgrind report (XML) is read for its errors: invalid reads
and writes, other memcheck errors (invalid frees, uses of uninitialised
values, ...) and definitely lost blocks. A program passes when it has none of
them, exited on its own or on the SIGINT of the shutdown (so that its leak
check ran), and, for planner_selfcheck, exited with status 0. A setup passes
only when every watched topic delivered (so that the run did exercise the
nodes). The environment must have the workspace sourced (ROS_PACKAGE_PATH).
Exit status 1 when anything failed.
"""

import argparse
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import time
import xml.etree.ElementTree as ET
from xml.sax.saxutils import quoteattr

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SUPPRESSIONS = os.path.join(ROOT, "tools", "memcheck", "ros.supp")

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


def valgrind_command(xml_file):
    cmd = ["valgrind", "--tool=memcheck", "--leak-check=full", "--show-leak-kinds=definite",
           "--errors-for-leak-kinds=definite", "--num-callers=24", "--xml=yes", "--xml-file=" + xml_file]
    if os.path.exists(SUPPRESSIONS):
        cmd.append("--suppressions=" + SUPPRESSIONS)
    return cmd


def frame_text(frame):
    fn = frame.findtext("fn") or frame.findtext("obj") or frame.findtext("ip") or "?"
    where = frame.findtext("file")
    if where:
        fn += " (%s:%s)" % (where, frame.findtext("line") or "?")
    return fn


def read_report(xml_file):
    """The errors of one valgrind XML report, and whether the run completed."""
    result = {"xml": xml_file, "complete": False, "invalid_read": 0, "invalid_write": 0, "other_errors": 0,
              "definite_leak_blocks": 0, "definite_leak_bytes": 0, "errors": []}
    try:
        root = ET.parse(xml_file).getroot()
    except (ET.ParseError, OSError) as err:
        result["problem"] = "valgrind report unreadable or cut short (%s): the program was killed before " \
                            "its leak check" % err
        return result
    if "FINISHED" not in [s.findtext("state") for s in root.findall("status")]:
        result["problem"] = "valgrind report has no end: the program did not finish"
        return result
    result["complete"] = True
    for error in root.findall("error"):
        kind = error.findtext("kind") or "?"
        what = error.findtext("what") or error.findtext("xwhat/text") or ""
        first_stack = error.find("stack")
        stack = [] if first_stack is None else [frame_text(f) for f in first_stack.findall("frame")[:8]]
        if kind == "InvalidRead":
            result["invalid_read"] += 1
        elif kind == "InvalidWrite":
            result["invalid_write"] += 1
        elif kind == "Leak_DefinitelyLost":
            result["definite_leak_blocks"] += int(error.findtext("xwhat/leakedblocks") or 0)
            result["definite_leak_bytes"] += int(error.findtext("xwhat/leakedbytes") or 0)
        elif kind.startswith("Leak_"):
            continue  # only definite leaks are reported (--show-leak-kinds=definite)
        else:
            result["other_errors"] += 1
        result["errors"].append({"kind": kind, "what": what, "stack": stack})
    return result


def clean(report):
    return (report["complete"] and not report["errors"] and report.get("exit_status", 0) == 0
            and not report.get("problem"))


# A program with one invalid read, one invalid write and one definite leak:
# every run first checks that valgrind and the reading of its reports still
# find them, so that a clean table cannot come from a check that saw nothing.
PLANTED = r"""
#include <stdlib.h>
int main(void)
{
  volatile int* p = malloc(4 * sizeof(int));
  int v = p[4];
  p[5] = v;
  free((void*)p);
  p = malloc(100);
  p = 0;
  return 0;
}
"""


def check_harness(out):
    work = os.path.join(out, "harness")
    os.makedirs(work, exist_ok=True)
    source, program = os.path.join(work, "planted.c"), os.path.join(work, "planted")
    with open(source, "w") as f:
        f.write(PLANTED)
    built = subprocess.run(["cc", "-g", "-O0", "-o", program, source], stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, text=True, check=False)
    if built.returncode != 0:
        return "cannot build the planted program: %s" % built.stdout.strip()
    xml_file = os.path.join(work, "planted.xml")
    subprocess.run(valgrind_command(xml_file) + [program], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   stdin=subprocess.DEVNULL, check=False)
    r = read_report(xml_file)
    if not (r["complete"] and r["invalid_read"] == 1 and r["invalid_write"] == 1 and r["definite_leak_bytes"] == 100):
        return "valgrind or the report reader missed planted errors (read %s, write %s, leak %s bytes; %s)" % (
            r["invalid_read"], r["invalid_write"], r["definite_leak_bytes"], r.get("problem", xml_file))
    return None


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


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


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


def run_setup(name, seconds, out):
    setup = SETUPS[name]
    work = os.path.join(out, name)
    shutil.rmtree(work, ignore_errors=True)
    xml_dir = os.path.join(work, "valgrind")
    os.makedirs(xml_dir)
    launch = os.path.join(work, "memcheck.launch")
    nodes = prefixed_launch(os.path.join(ROOT, setup["launch"]), launch, xml_dir)
    port = free_port()
    env = dict(os.environ, ROS_MASTER_URI="http://localhost:%d" % port, ROS_HOSTNAME="localhost",
               ROS_HOME=os.path.join(work, "ros_home"), ROS_LOG_DIR=os.path.join(work, "ros_home", "log"))
    env.pop("ROS_IP", None)
    log_path = os.path.join(work, "roslaunch.txt")
    counts_file = os.path.join(work, "topics.json")
    problems = []
    with open(log_path, "w") as log:
        launcher = subprocess.Popen(["roslaunch", "-p", str(port), "--sigint-timeout", str(SIGINT_TIMEOUT_S),
                                     launch] + setup["args"], env=env, stdout=log, stderr=subprocess.STDOUT,
                                    stdin=subprocess.DEVNULL, start_new_session=True)
        try:
            listener = subprocess.run([sys.executable, os.path.abspath(__file__), "--listen", counts_file,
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
        died = [line.strip() for line in f if "has died" in line]
    problems.extend(died)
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
    setup_result = {"setup": name, "topics": counts, "startup_s": topics.get("startup_s"),
                    "listened_s": topics.get("listened_s"), "problems": problems, "log": log_path}
    return reports, [setup_result]


def describe(report):
    lines = []
    if report.get("problem"):
        lines.append(report["problem"])
    for e in report["errors"][:10]:
        lines.append("%s: %s" % (e["kind"], e["what"]))
        lines.extend("    at " + s for s in e["stack"])
    if len(report["errors"]) > 10:
        lines.append("... %d more errors in %s" % (len(report["errors"]) - 10, report.get("xml")))
    return lines


def write_junit(path, reports, setups):
    cases = []
    for r in reports:
        body = "" if clean(r) else "<failure message=%s/>" % quoteattr("\n".join(describe(r)))
        cases.append('<testcase classname="memcheck" name=%s>%s</testcase>' % (quoteattr(r["program"]), body))
    for s in setups:
        body = "" if not s["problems"] else "<failure message=%s/>" % quoteattr("\n".join(s["problems"]))
        cases.append('<testcase classname="memcheck" name=%s>%s</testcase>' %
                     (quoteattr(s["setup"] + " exercised"), body))
    failures = sum(1 for c in cases if "<failure" in c)
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "w") as f:
        f.write('<?xml version="1.0" encoding="utf-8"?>\n<testsuite name="memcheck" tests="%d" failures="%d">\n%s\n'
                '</testsuite>\n' % (len(cases), failures, "\n".join(cases)))


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.strip().splitlines()[0])
    parser.add_argument("--devel")
    parser.add_argument("--out")
    parser.add_argument("--seconds", type=float, default=20.0)
    parser.add_argument("--junit")
    parser.add_argument("--listen", help=argparse.SUPPRESS)
    parser.add_argument("cases", nargs="*")
    args = parser.parse_args(argv)
    if args.listen:
        listen(args.cases, args.seconds, args.listen)
        return 0
    if not args.devel or not args.out:
        parser.error("--devel and --out are required")
    cases = args.cases or ALL_CASES
    unknown = [c for c in cases if c not in ALL_CASES]
    if unknown:
        parser.error("unknown case %s (known: %s)" % (", ".join(unknown), ", ".join(ALL_CASES)))
    if not (args.seconds > 0):
        parser.error("--seconds must be positive")
    os.makedirs(args.out, exist_ok=True)
    harness_problem = check_harness(args.out)
    if harness_problem:
        print("memcheck: %s" % harness_problem, file=sys.stderr)
        if args.junit:
            write_junit(args.junit, [{"program": "memcheck harness", "complete": False, "errors": [],
                                      "problem": harness_problem}], [])
        return 1
    reports, setups = [], []
    for case in cases:
        print("memcheck: %s" % case, file=sys.stderr, flush=True)
        started = time.monotonic()
        r, s = run_selfcheck(args.devel, args.out) if case == "selfcheck" else run_setup(case, args.seconds, args.out)
        reports.extend(r)
        setups.extend(s)
        print("memcheck: %s took %.0fs" % (case, time.monotonic() - started), file=sys.stderr, flush=True)

    header = ["program", "invalid reads", "invalid writes", "other errors", "definite leaks", "result"]
    rows = [[r["program"], str(r.get("invalid_read", "-")), str(r.get("invalid_write", "-")),
             str(r.get("other_errors", "-")),
             "%d blocks / %d bytes" % (r.get("definite_leak_blocks", 0), r.get("definite_leak_bytes", 0)),
             "clean" if clean(r) else "FAILED"] for r in reports]
    widths = [max(len(h), *(len(row[i]) for row in rows)) if rows else len(h) for i, h in enumerate(header)]
    print("  ".join(h.ljust(w) for h, w in zip(header, widths)))
    print("  ".join("-" * w for w in widths))
    for row in rows:
        print("  ".join(c.ljust(w) for c, w in zip(row, widths)))
    for s in setups:
        print("setup %s: %s; first messages after %s s, then %.0f s listened%s" % (
            s["setup"], ", ".join("%s %d" % kv for kv in s["topics"].items()) or "no topic counts",
            "%.0f" % s["startup_s"] if s["startup_s"] is not None else "-", s["listened_s"] or 0,
            "" if not s["problems"] else "; FAILED: " + "; ".join(s["problems"])))
    for r in reports:
        if not clean(r):
            print("\n%s FAILED:" % r["program"])
            print("\n".join("  " + line for line in describe(r)))
    with open(os.path.join(args.out, "summary.json"), "w") as f:
        json.dump({"reports": reports, "setups": setups}, f, indent=2)
    if args.junit:
        write_junit(args.junit, reports, setups)
    failed = [r for r in reports if not clean(r)] + [s for s in setups if s["problems"]]
    print("memcheck: %d programs, %s (reports in %s)" % (
        len(reports), "%d FAILED" % len(failed) if failed else "all clean", args.out), file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
