"""./run evaluate MATRIX.yaml [options]: run a scenario matrix and report.

Exit status: 0 when every run of the matrix is in the results (whatever
they show; --check makes a run that did not pass exit 1), 2 for a matrix or
an option that cannot be run, 1 when the sweep could not go on (the program
is missing, a file changed under it, the cluster is unreachable), 130 (143)
when interrupted by SIGINT (SIGTERM): the runs that ended are in the
results, and the same command goes on from there.
"""
import argparse
import datetime
import os
import signal
import sys

from stack_tools.evaluate import executors, matrix as matrix_file, runner, sweep
from stack_tools.evaluate.results_file import ResultsFileError, read_records

DEFAULT_OUT = os.path.join(matrix_file.REPOSITORY, "reports", "evaluate")


class Terminated(KeyboardInterrupt):
    pass


def parser():
    p = argparse.ArgumentParser(prog="./run evaluate", description="Run a scenario matrix of closed-loop runs and "
                                "report pass shares, figures and the speed frontier per track.")
    p.add_argument("matrix", help="the matrix file (YAML; see evaluation/README.md)")
    p.add_argument("--out", help="folder of the results and report (default reports/evaluate/<matrix name>); "
                   "a sweep started again with the same folder runs only what is not in it yet")
    p.add_argument("--jobs", type=int, help="local runs at a time (default: every core this process may use)")
    p.add_argument("--scheduler", metavar="tcp://HOST:8786", help="run on this Dask cluster instead")
    p.add_argument("--timeout", type=float, default=runner.DEFAULT_TIMEOUT_S,
                   help="seconds of wall-clock time a run may take before it is ended (default %(default)g)")
    p.add_argument("--profile", help="only this profile of the matrix")
    p.add_argument("--fresh", action="store_true", help="set the folder's results aside and run everything again")
    p.add_argument("--report-only", action="store_true", help="run nothing; report what the results hold")
    p.add_argument("--no-plots", action="store_true", help="leave the pictures out")
    p.add_argument("--check", action="store_true", help="exit 1 when a run did not pass")
    return p


def refuse(message):
    print("evaluate: " + message, file=sys.stderr)
    return 2


def make_executor(args):
    if args.scheduler:
        return executors.DaskCluster(args.scheduler, timeout_s=args.timeout)
    return executors.LocalProcesses(jobs=args.jobs, timeout_s=args.timeout)


def set_aside(path):
    if os.path.exists(path):
        stamp = datetime.datetime.now(datetime.timezone.utc).strftime("%Y%m%dT%H%M%SZ")
        aside = path[:-len(".jsonl")] + "-" + stamp + ".jsonl"
        os.rename(path, aside)
        print("evaluate: the earlier results are set aside in %s" % aside)


def main(argv):
    args = parser().parse_args(argv)
    if args.jobs is not None and args.jobs < 1:
        return refuse("--jobs is at least 1")
    if args.jobs is not None and args.scheduler:
        return refuse("--jobs is for local runs; a cluster's workers have their own threads")
    if not args.timeout > 0:
        return refuse("--timeout is a positive number of seconds")
    try:
        matrix = matrix_file.load(args.matrix, args.profile)
    except matrix_file.MatrixError as error:
        return refuse(str(error))
    out = args.out or os.path.join(DEFAULT_OUT, matrix.name)
    os.makedirs(out, exist_ok=True)
    results = os.path.join(out, sweep.RESULTS_NAME)
    if args.fresh and not args.report_only:
        set_aside(results)
    signal.signal(signal.SIGTERM, _terminate)
    status = 0
    try:
        if args.report_only:
            records = read_records(results)
        else:
            executor = make_executor(args)
            try:
                records, _ = sweep.run_missing(matrix, results, executor)
            finally:
                getattr(executor, "close", lambda: None)()
    except KeyboardInterrupt as stop:
        done = len(read_records(results).keys() & {s.key for s in matrix.scenarios})
        print("evaluate: interrupted; %d of %d runs are in %s, and the same command goes on from there" % (
            done, len(matrix), results), file=sys.stderr)
        return 143 if isinstance(stop, Terminated) else 130
    except runner.SweepStop as error:
        print("evaluate: stopped: %s" % error, file=sys.stderr)
        return 2 if isinstance(error, runner.BadArguments) else 1
    except (ResultsFileError, FileNotFoundError, RuntimeError) as error:
        print("evaluate: %s" % error, file=sys.stderr)
        return 1
    report, text = sweep.write_report(matrix, records, out, draw=not args.no_plots)
    print(text)
    print("evaluate: report in %s (report.md, report.json%s)" % (out, "" if args.no_plots else ", frontier.png, "
                                                                  "distance.png"))
    if report.missing:
        status = 1
    elif args.check and report.passed < report.runs:
        status = 1
    return status


def _terminate(signum, frame):
    raise Terminated()
