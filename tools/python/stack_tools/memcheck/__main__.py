"""valgrind memcheck over the programs of a built workspace.

Usage: python3 -m stack_tools.memcheck --devel DEVEL --out DIR [--seconds S] [--junit FILE] [CASE...]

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
import os
import sys
import time

from stack_tools.memcheck.programs import ALL_CASES, listen, run_selfcheck, run_setup
from stack_tools.memcheck.results import write_junit, write_results
from stack_tools.memcheck.valgrind import check_harness


def parse_args(argv):
    parser = argparse.ArgumentParser(prog="python3 -m stack_tools.memcheck",
                                     description=__doc__.strip().splitlines()[0])
    parser.add_argument("--devel")
    parser.add_argument("--out")
    parser.add_argument("--seconds", type=float, default=20.0)
    parser.add_argument("--junit")
    parser.add_argument("--listen", help=argparse.SUPPRESS)
    parser.add_argument("cases", nargs="*")
    args = parser.parse_args(argv)
    if args.listen:
        return args
    if not args.devel or not args.out:
        parser.error("--devel and --out are required")
    args.cases = args.cases or ALL_CASES
    unknown = [c for c in args.cases if c not in ALL_CASES]
    if unknown:
        parser.error("unknown case %s (known: %s)" % (", ".join(unknown), ", ".join(ALL_CASES)))
    if not (args.seconds > 0):
        parser.error("--seconds must be positive")
    return args


def run_cases(args):
    reports, setups = [], []
    for case in args.cases:
        print("memcheck: %s" % case, file=sys.stderr, flush=True)
        started = time.monotonic()
        r, s = run_selfcheck(args.devel, args.out) if case == "selfcheck" else run_setup(case, args.seconds, args.out)
        reports.extend(r)
        setups.extend(s)
        print("memcheck: %s took %.0fs" % (case, time.monotonic() - started), file=sys.stderr, flush=True)
    return reports, setups


def main(argv):
    args = parse_args(argv)
    if args.listen:
        listen(args.cases, args.seconds, args.listen)
        return 0
    os.makedirs(args.out, exist_ok=True)
    harness_problem = check_harness(args.out)
    if harness_problem:
        print("memcheck: %s" % harness_problem, file=sys.stderr)
        if args.junit:
            write_junit(args.junit, [{"program": "memcheck harness", "complete": False, "errors": [],
                                      "problem": harness_problem}], [])
        return 1
    reports, setups = run_cases(args)
    failed = write_results(args.out, args.junit, reports, setups)
    print("memcheck: %d programs, %s (reports in %s)" % (
        len(reports), "%d FAILED" % len(failed) if failed else "all clean", args.out), file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
