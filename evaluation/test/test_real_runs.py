"""Sweeps of real closed-loop runs (the workspace's closed_loop_run): a
sweep interrupted by SIGINT in the middle goes on where it stopped and
ends with every run recorded once, and the same matrix on a Dask cluster
of a scheduler and two workers on loopback gives the figures of the local
run (the controller's wall-clock tick times aside)."""
import json
import os
import signal
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))  # the fixtures beside this file (nose runs with -P)
from dask_fixture import loopback_cluster
from sweep_fixture import Scratch, environment, logging_wrapper, real_program, start_sweep, sweep, wait_for_lines

# Two profiles, two speeds and three seeds of a short track: a few seconds of
# runs, enough to be stopped in the middle.
MATRIX = {"name": "real", "setup": "vehicle", "tracks": ["tracks/lap_1m_bends.txt"],
          "profiles": ["builtin", "tracking"], "speeds": [1.0, 1.5], "seeds": [1, 2, 3], "pose_noise": 0.01,
          "seconds": 20}
RUNS = 12
TIMING = "tick_"  # the controller's wall-clock times per tick (tick_median_ms, ...), not deterministic


def figures_by_key(records):
    return {r["key"]: ({k: v for k, v in (r["figures"] or {}).items() if not k.startswith(TIMING)}, r["error"])
            for r in records}


def report_without_timing(folder):
    with open(os.path.join(folder, "report.json")) as handle:
        report = json.load(handle)
    for table in report["tables"]:
        for row in table["rows"]:
            for name in [k for k in row if k.startswith(TIMING)]:
                del row[name]
    return report


class InterruptedSweep(unittest.TestCase):
    def test_sigint_in_the_middle_then_each_run_exactly_once(self):
        scratch = Scratch(self, "real_sweep_")
        program, calls = logging_wrapper(scratch.dir, real_program())
        env = environment(program)
        args = [scratch.matrix(MATRIX), "--out", scratch.out, "--jobs", "2", "--no-plots"]
        first = start_sweep(self, args, env, cwd=scratch.dir)
        self.assertTrue(wait_for_lines(scratch.results, 3, timeout=120))
        first.send_signal(signal.SIGINT)
        _, err = first.communicate(timeout=60)
        self.assertEqual(130, first.returncode, err)
        before = {r["key"] for r in scratch.records()}
        self.assertLess(len(before), RUNS, "the sweep ended before the interrupt; make the matrix longer")
        with open(calls) as handle:
            first_calls = handle.read().splitlines()
        status, out, err = sweep(args, env, cwd=scratch.dir)
        self.assertEqual(0, status, err)
        # The planner's tables stay in each run's own folder, gone with it.
        self.assertEqual(["calls.log", "logged_run.sh", "m.yaml", "out"], sorted(os.listdir(scratch.dir)))
        records = scratch.records()
        self.assertEqual(RUNS, len(records))
        self.assertEqual(RUNS, len({r["key"] for r in records}))
        self.assertEqual([], [r["error"] for r in records if r["error"]])
        with open(calls) as handle:
            second_calls = handle.read().splitlines()[len(first_calls):]
        # Each call line is a run's arguments: none of the runs recorded at the
        # first start was started again, and every other run was, once.
        self.assertEqual(RUNS - len(before), len(second_calls))
        self.assertEqual(len(second_calls), len(set(second_calls)))
        self.assertIn("%d of %d runs already in" % (len(before), RUNS), out)


class DaskLoopback(unittest.TestCase):
    def test_a_loopback_cluster_gives_the_local_figures(self):
        scratch = Scratch(self, "dask_")
        env = environment(real_program())
        address = loopback_cluster(self, scratch.dir, env)
        path = scratch.matrix(MATRIX)
        status, cluster_out, err = sweep([path, "--out", scratch.path("cluster"), "--scheduler", address,
                                          "--no-plots"], env)
        self.assertEqual(0, status, err)
        self.assertIn("2 workers, 4 threads", cluster_out)
        status, local_out, err = sweep([path, "--out", scratch.path("local"), "--jobs", "2", "--no-plots"], env)
        self.assertEqual(0, status, err)
        cluster = scratch.records(os.path.join(scratch.path("cluster"), "results.jsonl"))
        local = scratch.records(os.path.join(scratch.path("local"), "results.jsonl"))
        self.assertEqual(RUNS, len(cluster))
        self.assertEqual(figures_by_key(local), figures_by_key(cluster))
        self.assertGreater(len({r["worker"] for r in cluster}), 0)
        # The reports agree but for the tick times.
        local_report, cluster_report = (report_without_timing(scratch.path(side)) for side in ("local", "cluster"))
        self.assertEqual(local_report, cluster_report)
        self.assertEqual(RUNS, sum(row["ran"] for table in local_report["tables"] for row in table["rows"]))


if __name__ == "__main__":
    unittest.main()
