"""./run tune MATRIX.yaml --profile P --params a,b,... --trials N [options]:
tune a profile's parameters on a matrix with Optuna.

The starting profile is the profile file with the --start values over it;
it is run first, as the mark the best trial is held against. The study,
its runs (runs.jsonl), the best profile (<profile>_tuned.yaml), the report
(tune_report.md, .json) and the plots (history.png, importances.png) go
into --out (default reports/tune/<matrix>-<profile>). The same command
started again goes on with the same study until it has N trials.

Exit status: 0 done, 2 bad arguments (or a starting profile the runs
refuse), 1 when the study could not go on, 130 (143) when interrupted.
"""
import argparse
import hashlib
import os
import signal
import sys

import yaml

from stack_tools.evaluate import executors, matrix as matrix_file, runner
from stack_tools.evaluate.results_file import ResultsFile, ResultsFileError
from stack_tools.evaluate.scenario import number_text
from stack_tools.tune import outcome, space, study as studies

DEFAULT_OUT = os.path.join(matrix_file.REPOSITORY, "reports", "tune")


class Terminated(KeyboardInterrupt):
    pass


def parser():
    p = argparse.ArgumentParser(prog="./run tune", description="Tune a profile's parameters on a scenario matrix.")
    p.add_argument("matrix")
    p.add_argument("--profile", required=True, help="the profile to start from (a profile of the matrix, or the "
                   "setup's profile of that name)")
    p.add_argument("--params", required=True, metavar="a,b=LO:HI,c=LO:HI:log",
                   help="the tunable parameters to search, each within its schema range or a narrower one")
    p.add_argument("--trials", type=int, required=True, help="trials the study has when done (finished + pruned)")
    p.add_argument("--start", action="append", default=[], metavar="NAME=VALUE",
                   help="a value of the starting profile other than its file's (repeatable)")
    p.add_argument("--study", help="the study's name (default <matrix>-<profile>)")
    p.add_argument("--storage", help="an Optuna RDB URL (default sqlite:///<out>/study.db); "
                   "postgresql://... for several tuners on one study")
    p.add_argument("--out", help="folder of the study's files (default reports/tune/<matrix>-<profile>)")
    p.add_argument("--jobs", type=int, help="local runs at a time (default: every core this process may use)")
    p.add_argument("--scheduler", metavar="tcp://HOST:8786", help="run the trials' runs on this Dask cluster")
    p.add_argument("--stage", type=int, help="runs per stage, after which a hopeless trial is pruned "
                   "(default: the runs that run at a time)")
    p.add_argument("--seed", type=int, default=1, help="seed of the sampler (default %(default)s)")
    p.add_argument("--timeout", type=float, default=runner.DEFAULT_TIMEOUT_S, help="seconds a run may take")
    return p


def refuse(message):
    print("tune: " + message, file=sys.stderr)
    return 2


def say(text):
    print(text, flush=True)


def start_values(items):
    sets = {}
    for item in items:
        name, sep, value = item.partition("=")
        if not sep or not name or not value:
            raise ValueError("--start %s: give NAME=VALUE" % item)
        parsed = yaml.safe_load(value)
        if not isinstance(parsed, (bool, int, float, str)):
            raise ValueError("--start %s: a number, true/false or a word" % item)
        sets[name] = number_text(parsed)
    return sets


def main(argv):
    args = parser().parse_args(argv)
    import warnings

    import optuna
    optuna.logging.set_verbosity(optuna.logging.WARNING)  # each trial's line is ours
    warnings.simplefilter("ignore", optuna.exceptions.ExperimentalWarning)  # heartbeat and plots are marked so
    if args.trials < 1:
        return refuse("--trials is at least 1")
    if args.jobs is not None and (args.jobs < 1 or args.scheduler):
        return refuse("--jobs is a number of local runs, at least 1, and not with --scheduler")
    if args.stage is not None and args.stage < 1:
        return refuse("--stage is at least 1")
    try:
        matrix = matrix_file.load(args.matrix, args.profile, add_missing=True)
        ranges, source = space.tunable_ranges(matrix.scenarios[0].setup)
        dims = space.parse_params(args.params, ranges, source)
        start = start_values(args.start)
    except (matrix_file.MatrixError, space.SpaceError, ValueError) as error:
        return refuse(str(error))
    out = args.out or os.path.join(DEFAULT_OUT, "%s-%s" % (matrix.name, args.profile))
    os.makedirs(out, exist_ok=True)
    url = args.storage or "sqlite:///" + os.path.abspath(os.path.join(out, "study.db"))
    name = args.study or "%s-%s" % (matrix.name, args.profile)
    profile_file = matrix.profiles[args.profile][0]
    config = {"matrix": hashlib.sha256(" ".join(s.key for s in matrix.scenarios).encode()).hexdigest()[:20],
              "profile": args.profile, "start": start, "space": [d.as_dict() for d in dims]}
    signal.signal(signal.SIGTERM, _terminate)
    executor = None
    try:
        executor = (executors.DaskCluster(args.scheduler, timeout_s=args.timeout) if args.scheduler else
                    executors.LocalProcesses(jobs=args.jobs, timeout_s=args.timeout))
        stage = args.stage or (executor.jobs if hasattr(executor, "jobs") else executor.threads())
        with ResultsFile(os.path.join(out, "runs.jsonl")) as cache:
            for note in cache.notes:
                say("tune: " + note)
            tuning = studies.Tuning(matrix, executor, cache, stage)
            say("tune: %s on %d runs of %s (%s), searching %s; ranges from %s" % (
                args.profile, len(matrix), matrix.name, executor.describe(), "; ".join(d.describe() for d in dims),
                source))
            try:
                start_summary = tuning.evaluate(start)
            except runner.BadArguments as error:
                print("tune: the starting profile's runs are refused: %s" % error, file=sys.stderr)
                return 2
            say("tune: the starting profile scores %.4f (%d of %d runs failed)" % (
                start_summary.score, start_summary.failed, start_summary.runs))
            study = studies.open_study(name, url, config, args.seed)
            studies.optimise(study, tuning, dims, start, args.trials, say)
            return finish(study, tuning, matrix, args, dims, ranges, start, start_summary, profile_file, out)
    except KeyboardInterrupt as stop:
        print("tune: interrupted; the finished runs and trials are kept, and the same command goes on from "
              "there", file=sys.stderr)
        return 143 if isinstance(stop, Terminated) else 130
    except runner.SweepStop as error:
        print("tune: stopped: %s" % error, file=sys.stderr)
        return 1
    except (ResultsFileError, FileNotFoundError, RuntimeError, ValueError) as error:
        print("tune: %s" % error, file=sys.stderr)
        return 1
    finally:
        if executor is not None:
            getattr(executor, "close", lambda: None)()


def finish(study, tuning, matrix, args, dims, ranges, start, start_summary, profile_file, out):
    import optuna
    if not study.get_trials(deepcopy=False, states=(optuna.trial.TrialState.COMPLETE,)):
        print("tune: no trial finished; no best profile", file=sys.stderr)
        return 1
    best = study.best_trial
    best_sets = dict(start)
    best_sets.update({k: number_text(v) for k, v in best.params.items()})
    best_summary = tuning.evaluate(best_sets)
    rows = []
    if start:
        rows.append(("%s as shipped" % args.profile, tuning.evaluate({})))
    rows += [("start" if start else "%s (start)" % args.profile, start_summary),
             ("best, trial %d" % best.number, best_summary)]
    path = os.path.join(out, "%s_tuned.yaml" % args.profile)
    figures = best_summary.as_dict()
    header = ["%s profile tuned by ./run tune on %s (study %s, trial %d of %d):" % (
        args.profile, matrix.name, study.study_name, best.number, len(study.trials)),
        "%s; score %.4f, %d of %d runs passed, largest distance %s m." % (
            ", ".join("%s %s" % (k, number_text(v)) for k, v in best.params.items()), best_summary.score,
            best_summary.runs - best_summary.failed, best_summary.runs,
            "%.4f" % figures["largest_distance_m"] if figures["largest_distance_m"] is not None else "none")]
    outcome.write_profile(path, profile_file, best_sets, {n: r[0] for n, r in ranges.items()}, header)
    plots = outcome.draw(study, out, say)
    say(outcome.write_report(out, study, rows, dict(best.params), path, dims, plots))
    say("tune: best profile %s; report %s" % (path, os.path.join(out, "tune_report.md")))
    return 0


def _terminate(signum, frame):
    raise Terminated()
