"""The tuner on the stand-in closed_loop_run (fake_closed_loop_run.py: the
largest distance grows with w_lateral_error's distance from 5000): the
search space from the node's ranges, the staging and pruning of a trial,
a study that goes on after an interrupt without running a run twice, the
best profile beside it, and two tuners on one PostgreSQL study."""
import os
import signal
import sys
import unittest

import optuna
import yaml

from stack_tools.evaluate import matrix
from stack_tools.tune import space, study as studies
from stack_tools.tune.score import Summary

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))  # the fixtures beside this file (nose runs with -P)
from dask_fixture import loopback_cluster
from postgres_fixture import Server
from sweep_fixture import FAKE_PROGRAM, TRACK, Scratch, environment, logging_wrapper, start_sweep, sweep, \
    wait_for_lines

TUNE = "stack_tools.tune"
optuna.logging.set_verbosity(optuna.logging.WARNING)


def tiny(**changes):
    data = {"name": "tiny", "tracks": [TRACK], "profiles": ["tracking"], "speeds": [1.0, 1.5], "seeds": [1, 2]}
    data.update(changes)
    return data


class SearchSpace(unittest.TestCase):
    def test_ranges_of_the_node_and_narrower_ones(self):
        ranges, source = space.tunable_ranges("vehicle")
        kind, lo, hi, _, _ = ranges["w_lateral_error"]
        self.assertEqual(("double", 0.0, 1e9), (kind, lo, hi), source)
        dims = space.parse_params("w_lateral_error,w_steer_change=10:1000:log,dt", ranges, source)
        self.assertEqual([("w_lateral_error", 1.0, 1e9, True), ("w_steer_change", 10.0, 1000.0, True)],
                         [(d.name, d.low, d.high, d.log) for d in dims[:2]])
        dt = dims[2]
        self.assertTrue(0 < dt.low <= 0.01 and dt.high == 1.0 and dt.log, dt.describe())  # a step is never 0
        for text, message in (("w_lateral_error=-1:10", "outside the range"), ("dt=0:0.5", "outside the range"),
                              ("nosuch", "not a tunable parameter"),
                              ("w_steer=5:1", "LO < HI"), ("w_steer=0:5:log", "a log range starts above 0"),
                              ("w_steer=1:2:lin", "LO:HI or LO:HI:log"), ("w_steer,w_steer", "twice"), ("", "no")):
            with self.subTest(text=text):
                with self.assertRaisesRegex(space.SpaceError, message):
                    space.parse_params(text, ranges, source)


class StagedExecutor:
    """Runs scenarios in this process from a table of figures; notes each call."""

    def __init__(self, failing_speeds):
        self.failing = failing_speeds
        self.calls = []

    def execute(self, scenarios, take):
        self.calls.append([s.value for s in scenarios])
        for s in scenarios:
            bad = s.value in self.failing
            take({"key": s.key, "error": None, "figures": {
                "goal_reached": not bad, "largest_distance_m": 0.2 if bad else 0.01, "non_finite_commands": 0,
                "safety_stops": 0}})


class Cache:
    def __init__(self):
        self.records = {}

    def __contains__(self, key):
        return key in self.records

    def append(self, record):
        self.records[record["key"]] = record


class TrialStages(unittest.TestCase):
    def setUp(self):
        self.matrix = matrix.from_data(tiny(speeds=[0.5, 1.0, 1.5, 2.0], seeds=[1]), "tiny")

    def test_a_trial_runs_hardest_first_and_stops_where_told(self):
        executor = StagedExecutor(failing_speeds={2.0, 1.5})
        tuning = studies.Tuning(self.matrix, executor, Cache(), stage_size=1)
        seen = []
        summary = tuning.evaluate({"w_steer": "1"}, lambda step, failed: seen.append((step, failed)))
        self.assertEqual([[2.0], [1.5], [1.0], [0.5]], executor.calls)
        self.assertEqual([(0, 1), (1, 2), (2, 2)], seen)
        self.assertEqual(2, summary.failed)
        self.assertAlmostEqual(2 + 0.9 * 0.2 / 0.25 + 0.09 * 0.5, summary.score)

        class Stop(Exception):
            pass

        def stop_at_two(step, failed):
            if failed >= 2:
                raise Stop()

        executor.calls.clear()
        with self.assertRaises(Stop):
            tuning.evaluate({"w_steer": "2"}, stop_at_two)
        self.assertEqual([[2.0], [1.5]], executor.calls)
        # What ran is kept: the same values again run nothing.
        executor.calls.clear()
        tuning.evaluate({"w_steer": "1"})
        self.assertEqual([], executor.calls)

    def test_a_trial_is_pruned_once_its_failures_exceed_the_best_score(self):
        s = optuna.create_study(pruner=studies.HopelessPruner())
        first = s.ask()
        first.report(0, 0)
        self.assertFalse(first.should_prune())  # nothing finished to compare with
        s.tell(first, 1.4)
        for failed, pruned in ((1, False), (2, True)):
            with self.subTest(failed=failed):
                t = s.ask()
                t.report(failed, 0)
                self.assertEqual(pruned, t.should_prune())
                s.tell(t, state=optuna.trial.TrialState.PRUNED)

    def test_the_score_orders_by_failures_then_distance(self):
        def summary(rows):
            records = [(s, {"figures": dict(goal_reached=ok, largest_distance_m=d, non_finite_commands=0,
                                            safety_stops=0), "error": None})
                       for s, (ok, d) in zip(self.matrix.scenarios, rows)]
            return Summary(self.matrix, records).score

        clean_far = summary([(True, 0.049)] * 4)
        clean_near = summary([(True, 0.01)] * 4)
        one_fail_near = summary([(True, 0.01)] * 3 + [(False, 0.01)])
        self.assertLess(clean_near, clean_far)
        self.assertLess(clean_far, one_fail_near)
        no_figures = Summary(self.matrix, [(s, {"figures": None, "error": "crashed"}) for s in self.matrix.scenarios])
        self.assertEqual(4, no_figures.failed)
        self.assertAlmostEqual(4 + 0.9 + 0.045, no_figures.score)


class TuneRuns(unittest.TestCase):
    def setUp(self):
        self.scratch = Scratch(self, "tune_")
        self.program, self.calls = logging_wrapper(self.scratch.dir, FAKE_PROGRAM)

    def args(self, trials, out=None, jobs=2, *extra):
        return [self.scratch.matrix(tiny()), "--profile", "tracking", "--params", "w_lateral_error=100:100000",
                "--trials", str(trials), "--start", "w_lateral_error=50", "--start", "w_steer_change=0",
                "--out", out or self.scratch.out] + (["--jobs", str(jobs)] if jobs else []) + list(extra)

    def calls_made(self):
        with open(self.calls) as handle:
            return handle.read().splitlines()

    def test_a_study_goes_on_after_an_interrupt_and_runs_nothing_twice(self):
        env = environment(self.program, FAKE_RUN_SLEEP=0.15)
        first = start_sweep(self, self.args(6), env, module=TUNE)
        runs = os.path.join(self.scratch.out, "runs.jsonl")
        self.assertTrue(wait_for_lines(runs, 14))  # start, shipped profile, then into the trials
        first.send_signal(signal.SIGINT)
        _, err = first.communicate(timeout=30)
        self.assertEqual(130, first.returncode, err)
        status, out, err = sweep(self.args(6), environment(self.program), module=TUNE)
        self.assertEqual(0, status, err + out)
        keys = [r["key"] for r in self.scratch.records(runs)]
        self.assertEqual(len(keys), len(set(keys)))
        calls = self.calls_made()
        self.assertEqual(len(keys), len(set(calls)))
        # Called twice: only what the interrupt cut off (at most the two running then).
        self.assertLessEqual(len(calls) - len(set(calls)), 2)
        s = optuna.load_study(study_name="tiny-tracking",
                              storage="sqlite:///" + os.path.join(self.scratch.out, "study.db"))
        finished = [t for t in s.trials if t.state in (optuna.trial.TrialState.COMPLETE,
                                                       optuna.trial.TrialState.PRUNED)]
        self.assertEqual(6, len(finished))
        with open(os.path.join(self.scratch.out, "tracking_tuned.yaml")) as handle:
            tuned = yaml.safe_load(handle)
        self.assertEqual(s.best_params["w_lateral_error"], tuned["w_lateral_error"])
        self.assertIsInstance(tuned["w_steer_change"], float)  # 0.0 from the start: a double
        self.assertEqual(0.0, tuned["w_steer_change"])
        self.assertTrue(tuned["steer_change_cost"])  # from the profile file
        self.assertIn("| tracking as shipped | 4/4 |", out)
        self.assertIn("| start | 2/4 |", out)
        values = [t.params["w_lateral_error"] for t in s.trials if t.state != optuna.trial.TrialState.FAIL]
        self.assertEqual(len(values), len(set(values)))  # a study taken up again draws new values
        for name in ("history.png", "importances.png", "tune_report.md"):
            self.assertTrue(os.path.exists(os.path.join(self.scratch.out, name)), name)

    def test_a_start_the_runs_refuse_exits_2(self):
        data = tiny(cars=["refused"])
        status, _, err = sweep([self.scratch.matrix(data, "r.yaml"), "--profile", "tracking", "--params",
                                "w_lateral_error", "--trials", "2", "--out", self.scratch.path("r")],
                               environment(self.program), module=TUNE)
        self.assertEqual(2, status)
        self.assertIn("the starting profile's runs are refused", err)

    def test_two_tuners_on_one_postgresql_study_one_on_a_dask_cluster(self):
        server = Server(self)
        env = environment(self.program)
        address = loopback_cluster(self, self.scratch.dir, env, workers=1)
        on_cluster = self.args(6, self.scratch.path("out1"), None, "--storage", server.url(), "--scheduler", address)
        local = self.args(6, self.scratch.path("out2"), 1, "--storage", server.url())
        tuners = [start_sweep(self, args, env, module=TUNE) for args in (on_cluster, local)]
        out_of = []
        for t in tuners:
            out, err = t.communicate(timeout=200)
            self.assertEqual(0, t.returncode, err + out)
            out_of.append(out)
        s = optuna.load_study(study_name="tiny-tracking", storage=server.url())
        finished = [t for t in s.trials if t.state in (optuna.trial.TrialState.COMPLETE,
                                                       optuna.trial.TrialState.PRUNED)]
        self.assertGreaterEqual(len(finished), 6)
        self.assertLessEqual(len(finished), 7)  # the other tuner may finish the trial it had begun
        self.assertEqual(2, len({t.user_attrs["tuner"] for t in s.trials}))
        cluster_runs = self.scratch.records(os.path.join(self.scratch.path("out1"), "runs.jsonl"))
        self.assertTrue(cluster_runs)
        self.assertIn("Dask cluster", out_of[0])


if __name__ == "__main__":
    unittest.main()
