"""python3 -m stack_tools.report BAG --setup vehicle|bench|sim --track FILE
   [--scale S] [--out DIR] [--goal-reached yes|no|timed|unknown] [--label TEXT]

The tracking report of a recorded run (see stack_tools.report)."""
import argparse
import sys

from stack_tools.report import make_report
from stack_tools.report.recording import COMMAND_TOPICS


def main(argv):
    parser = argparse.ArgumentParser(prog="python3 -m stack_tools.report",
                                     description="tracking report of a recorded run")
    parser.add_argument("bag")
    parser.add_argument("--setup", required=True, choices=sorted(COMMAND_TOPICS))
    parser.add_argument("--track", required=True)
    parser.add_argument("--scale", type=float, default=1.0)
    parser.add_argument("--out", default=".")
    parser.add_argument("--goal-reached", default="unknown", choices=["yes", "no", "timed", "unknown"])
    parser.add_argument("--label", default=None)
    args = parser.parse_args(argv)
    try:
        _, text = make_report(args.bag, args.setup, args.track, args.scale, args.out,
                              args.goal_reached, args.label)
    except (OSError, ValueError) as err:
        print("report: %s" % err, file=sys.stderr)
        return 1
    print(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
