"""The sweep's machinery on a stand-in for closed_loop_run (fake_closed_loop_run.py,
whose figures are made from its arguments): the results file as the only
record, the endings that stop a sweep and those that are kept as failed
runs, and what the report makes of records."""
import os
import signal
import sys
import unittest

from stack_tools.evaluate import criteria, matrix, report, runner
from stack_tools.evaluate.progress import Progress
from stack_tools.evaluate.results_file import ResultsFile, ResultsFileError

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))  # the fixtures beside this file (nose runs with -P)
from sweep_fixture import FAKE_PROGRAM, TRACK, Scratch, environment, logging_wrapper, start_sweep, sweep, \
    wait_for_lines


def small(**changes):
    data = {"name": "small", "tracks": [TRACK], "profiles": ["tracking"], "speeds": [0.5, 1.0, 1.5, 2.0],
            "seeds": [1, 2, 3]}
    data.update(changes)
    return data


class SweepEndings(unittest.TestCase):
    def setUp(self):
        self.scratch = Scratch(self, "sweep_")

    def test_a_sweep_reports_every_run_and_the_frontier(self):
        status, out, err = sweep([self.scratch.matrix(small()), "--out", self.scratch.out, "--jobs", "3"],
                                 environment(FAKE_PROGRAM), cwd=self.scratch.dir)
        self.assertEqual(0, status, err)
        self.assertEqual(["m.yaml", "out"], sorted(os.listdir(self.scratch.dir)))  # no run's cur.txt here
        records = self.scratch.records()
        self.assertEqual(12, len(records))
        self.assertEqual(12, len({r["key"] for r in records}))
        self.assertIn("| default | 1.5 | 3/3 |", out)  # 0.02 * 1.5^2 * (1.05..1.1) < 0.05
        self.assertIn("| default | 2 | 0/3 |", out)
        self.assertIn("| test_c | tracking | default | 1.5 m/s | — |", out)
        self.assertIn("12/12 runs, 3 failed", err)  # the progress bar's last line
        for name in ("report.md", "report.json", "frontier.png", "distance.png"):
            self.assertTrue(os.path.getsize(os.path.join(self.scratch.out, name)) > 0, name)
        # Started again: nothing to run, the same report.
        status, again, err = sweep([self.scratch.matrix(small()), "--out", self.scratch.out],
                                   environment(FAKE_PROGRAM))
        self.assertEqual(0, status, err)
        self.assertIn("12 of 12 runs already in", again)
        self.assertEqual(12, len(self.scratch.records()))

    def test_an_interrupted_sweep_goes_on_where_it_stopped(self):
        program, calls = logging_wrapper(self.scratch.dir, FAKE_PROGRAM)
        env = environment(program, FAKE_RUN_SLEEP=0.2)
        args = [self.scratch.matrix(small(seeds=[1, 2, 3, 4, 5])), "--out", self.scratch.out, "--jobs", "2"]
        first = start_sweep(self, args, env)
        self.assertTrue(wait_for_lines(self.scratch.results, 4))
        first.send_signal(signal.SIGINT)
        _, err = first.communicate(timeout=30)
        self.assertEqual(130, first.returncode, err)
        self.assertIn("interrupted;", err)
        before = {r["key"] for r in self.scratch.records()}
        self.assertLess(len(before), 20)
        with open(calls) as handle:
            calls_before = len(handle.readlines())
        status, _, err = sweep(args, env)
        self.assertEqual(0, status, err)
        records = self.scratch.records()
        self.assertEqual(20, len(records))
        self.assertEqual(20, len({r["key"] for r in records}))
        self.assertTrue(before <= {r["key"] for r in records})
        with open(calls) as handle:
            calls_after = handle.readlines()[calls_before:]
        # The second start ran exactly the runs without a record (those cut off included).
        self.assertEqual(20 - len(before), len(calls_after))

    def test_a_refused_run_stops_the_sweep_and_leaves_no_record(self):
        status, _, err = sweep([self.scratch.matrix(small(cars=["refused"])), "--out", self.scratch.out, "--jobs",
                                "2"], environment(FAKE_PROGRAM))
        self.assertEqual(2, status)
        self.assertIn("closed_loop_run refused the run", err)
        self.assertIn("unknown car 'refused'", err)
        self.assertEqual([], self.scratch.records())

    def test_a_crashed_run_is_a_failed_record(self):
        data = small(cars=["default", "crashing"], speeds=[0.5], seeds=[1])
        status, out, err = sweep([self.scratch.matrix(data), "--out", self.scratch.out], environment(FAKE_PROGRAM))
        self.assertEqual(0, status, err)
        crashed = [r for r in self.scratch.records() if r["scenario"]["car"] == "crashing"]
        self.assertEqual(1, len(crashed))
        self.assertIsNone(crashed[0]["figures"])
        self.assertIn("ended with status 3: fake_closed_loop_run: segmentation fault", crashed[0]["error"])
        self.assertIn("| crashing | 0.5 | 0/1 |", out)
        status, _, _ = sweep([self.scratch.matrix(data), "--out", self.scratch.out, "--check"],
                             environment(FAKE_PROGRAM))
        self.assertEqual(1, status)

    def test_one_sweep_at_a_time_writes_a_results_file(self):
        os.makedirs(self.scratch.out)
        with ResultsFile(self.scratch.results):
            status, _, err = sweep([self.scratch.matrix(small()), "--out", self.scratch.out],
                                   environment(FAKE_PROGRAM))
        self.assertEqual(1, status)
        self.assertIn("is being written by another sweep", err)

    def test_bad_options_exit_2(self):
        for args, message in ((["--jobs", "0"], "--jobs is at least 1"),
                              (["--timeout", "-1"], "--timeout is a positive"),
                              (["--jobs", "2", "--scheduler", "tcp://127.0.0.1:1"], "--jobs is for local runs")):
            with self.subTest(args=args):
                status, _, err = sweep([self.scratch.matrix(small())] + args, environment(FAKE_PROGRAM))
                self.assertEqual(2, status)
                self.assertIn(message, err)


class ResultsFileRecovery(unittest.TestCase):
    def test_a_line_cut_short_is_set_aside_and_the_file_goes_on(self):
        scratch = Scratch(self, "results_")
        os.makedirs(scratch.out)
        with open(scratch.results, "w") as handle:
            handle.write('{"key": "a", "figures": {}}\nnot json\n{"key": "b", "fig')
        with ResultsFile(scratch.results) as store:
            self.assertEqual({"a"}, set(store.records))
            self.assertEqual(2, len(store.notes))
            store.append({"key": "b", "figures": {}})
            with self.assertRaises(ResultsFileError):
                store.append({"key": "a", "figures": {}})
        with open(scratch.results + ".partial") as handle:
            self.assertEqual('{"key": "b", "fig\n', handle.read())
        with open(scratch.results) as handle:
            self.assertEqual(['{"key": "a", "figures": {}}', "not json", '{"figures": {}, "key": "b"}'],
                             handle.read().splitlines())


class RunEndings(unittest.TestCase):
    def test_a_file_changed_since_the_plan_stops_the_sweep(self):
        scratch = Scratch(self, "changed_")
        track = scratch.path("t.txt")
        with open(track, "w") as handle:
            handle.write("0 0\n1 0\n2 0\n")
        scenario = matrix.from_data(small(tracks=[track]), "m").scenarios[0]
        with open(track, "a") as handle:
            handle.write("3 0\n")
        with self.assertRaisesRegex(runner.FileChanged, "not the file the sweep was planned with"):
            runner.run_scenario(scenario, FAKE_PROGRAM)

    def test_what_a_run_printed_is_read_or_refused(self):
        self.assertEqual({"a": 1}, runner.parse_figures("noise\n{\"a\": 1}\n\n"))
        for out, message in (("", "printed no result line"), ("{\"a\": ", "not JSON"), ("[1]", "not a JSON object")):
            with self.subTest(out=out):
                with self.assertRaisesRegex(ValueError, message):
                    runner.parse_figures(out)


def record(scenario, **figures):
    base = {"goal_reached": True, "largest_distance_m": 0.01, "non_finite_commands": 0, "safety_stops": 0}
    base.update(figures)
    return {"key": scenario.key, "figures": base, "error": None}


class ReportFigures(unittest.TestCase):
    def test_the_frontier_is_the_highest_speed_below_every_failure(self):
        m = matrix.from_data(small(speeds=[0.5, 1.0, 1.5, 2.0], seeds=[1, 2]), "m")
        cases = [
            ("every run passes", {}, 2.0, []),
            ("one seed fails at 1.5", {(1.5, 2): {"largest_distance_m": 0.06}}, 1.0, [2.0]),
            ("a lucky pass above a failure", {(1.0, 1): {"goal_reached": False}}, 0.5, [1.5, 2.0]),
            ("a failure at the lowest speed", {(0.5, 1): {"non_finite_commands": 3}}, None, [1.0, 1.5, 2.0]),
            ("a run not yet made", {(1.5, 1): None}, 1.0, [2.0]),
            ("a figure missing", {(2.0, 2): {"safety_stops": None}}, 1.5, []),
        ]
        for name, changes, frontier, above in cases:
            with self.subTest(name):
                records = {}
                for s in m.scenarios:
                    change = changes.get((s.value, s.seed), {})
                    if change is not None:
                        records[s.key] = record(s, **change)
                r = report.Report(m, records)
                self.assertEqual([(TRACK, "tracking", "default", "speed", frontier, above)], r.frontier_rows())

    def test_the_time_against_the_ideal_profile(self):
        cases = [({"time_over_ideal": 0.05, "time_to_goal_s": 30.0, "ideal_time_s": 20.0}, 1.05),
                 ({"time_over_ideal": None, "time_to_goal_s": 21.0, "ideal_time_s": 20.0}, 1.05),
                 ({"time_to_goal_s": None, "ideal_time_s": 20.0}, None),
                 ({"time_to_goal_s": 21.0, "ideal_time_s": float("nan")}, None)]
        for figures, expected in cases:
            with self.subTest(figures=figures):
                self.assertAlmostEqual(expected, criteria.derive(dict(figures)).get("time_vs_ideal"))

    def test_a_run_without_figures_fails_every_criterion(self):
        c = criteria.from_data(None, "pass")
        self.assertEqual(["no figures (the run failed)"], c.failures(None))
        self.assertEqual(["largest_distance_m is nan, not a number"],
                         c.failures({"goal_reached": True, "largest_distance_m": float("nan"),
                                     "non_finite_commands": 0, "safety_stops": 0}))


class ProgressLine(unittest.TestCase):
    def test_the_time_still_to_go_at_the_pace_so_far(self):
        now = [100.0]

        class Log:
            lines = []

            def write(self, text):
                self.lines.append(text)

            def flush(self):
                pass

        log = Log()
        p = Progress(8, log, now=lambda: now[0])
        p.show()
        now[0] = 130.0
        p.advance(True)
        p.advance(False)
        self.assertEqual("[.......] 0/8 runs, 0 failed, 0:00 elapsed, ETA --:--".replace(".......", "." * 30),
                         log.lines[0].strip())
        self.assertIn("2/8 runs, 1 failed, 0:30 elapsed, ETA 1:30", log.lines[-1])


if __name__ == "__main__":
    unittest.main()
