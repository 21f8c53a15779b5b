"""Reading a scenario matrix: what it expands to, which files its runs are
tied to, and the refusals that name what is wrong instead of running a
sweep on a default."""
import dataclasses
import os
import shutil
import tempfile
import unittest

from stack_tools.evaluate import matrix
from stack_tools.evaluate.scenario import command_line

TRACK = "vehicle_work/tracks/test_c.txt"


def scratch_file(test, name, text):
    folder = tempfile.mkdtemp(prefix="matrix_")
    test.addCleanup(shutil.rmtree, folder, True)
    path = os.path.join(folder, name)
    with open(path, "w") as handle:
        handle.write(text)
    return path


def base(**changes):
    data = {"tracks": [TRACK], "profiles": ["builtin", "tracking"], "speeds": [0.6, 1.0], "seeds": [1, 2, 3]}
    data.update(changes)
    return data


class MatrixExpansion(unittest.TestCase):
    def test_every_combination_once_in_a_fixed_order(self):
        m = matrix.from_data(base(cars=["default", "conservative"]), "m")
        self.assertEqual(2 * 2 * 2 * 3, len(m))
        first = m.scenarios[0]
        self.assertEqual(("builtin", "default", "speed", 0.6, 1), (first.profile, first.car, first.axis, first.value,
                                                                    first.seed))
        self.assertIsNone(first.profile_file)
        tracking = [s for s in m.scenarios if s.profile == "tracking"]
        self.assertEqual({"vehicle_work/config/nmpc_vehicle_node/tracking.yaml"}, {s.profile_file for s in tracking})
        self.assertEqual(len(m), len({s.key for s in m.scenarios}))

    def test_a_profile_with_its_own_axis_and_overrides(self):
        m = matrix.from_data(base(set={"goal_distance": 0.5, "steer_change_cost": True},
                                  profiles={"builtin": "builtin",
                                            "fast": {"file": "vehicle_work/config/nmpc_vehicle_node/tracking.yaml",
                                                     "set": {"goal_distance": 0.3}, "grip_fractions": [0.8]}}), "m")
        fast = [s for s in m.scenarios if s.profile == "fast"]
        self.assertEqual({("grip_fraction", 0.8)}, {(s.axis, s.value) for s in fast})
        self.assertEqual((("goal_distance", "0.3"), ("steer_change_cost", "true")), fast[0].sets)
        args = command_line(fast[0], "closed_loop_run", lambda p: "/ws/" + p)
        self.assertEqual(["--set", "goal_distance=0.3", "--set", "steer_change_cost=true", "--grip-fraction", "0.8",
                          "--seed", "1"], args[7:15])
        self.assertNotIn("--car", args)  # the program's default car
        conservative = dataclasses.replace(fast[0], car="conservative")
        self.assertEqual(["--car", "conservative"], command_line(conservative, "p", str)[-2:])
        self.assertEqual({("speed", 0.6), ("speed", 1.0)}, {(s.axis, s.value) for s in m.scenarios
                                                            if s.profile == "builtin"})

    def test_a_track_with_laps_and_time_of_its_own(self):
        m = matrix.from_data(base(seconds=30, tracks=[TRACK, {"file": "tracks/lap_1m_bends_closed.txt", "laps": 2,
                                                              "seconds": 90}]), "m")
        self.assertEqual({(TRACK, None, 30.0), ("tracks/lap_1m_bends_closed.txt", 2, 90.0)},
                         {(s.track, s.laps, s.seconds) for s in m.scenarios})

    def test_only_one_profile_or_the_setups_profile_by_name(self):
        m = matrix.from_data(base(), "m", only_profile="tracking")
        self.assertEqual({"tracking"}, {s.profile for s in m.scenarios})
        m = matrix.from_data(base(profiles=["builtin"]), "m", only_profile="tracking", add_missing=True)
        self.assertEqual({"tracking"}, {s.profile for s in m.scenarios})
        with self.assertRaisesRegex(matrix.MatrixError, "has no profile 'racing_x'"):
            matrix.from_data(base(), "m", only_profile="racing_x")

    def test_a_run_is_tied_to_the_content_of_its_files(self):
        track = scratch_file(self, "t.txt", "0 0\n1 0\n2 0\n")
        before = matrix.from_data(base(tracks=[track]), "m").scenarios[0]
        self.assertEqual(os.path.abspath(track), before.track)  # outside the repository: kept absolute
        with open(track, "a") as handle:
            handle.write("3 0\n")
        after = matrix.from_data(base(tracks=[track]), "m").scenarios[0]
        self.assertNotEqual(before.key, after.key)


class MatrixRefusals(unittest.TestCase):
    def test_what_cannot_be_run_is_refused_by_name(self):
        cases = [
            (base(speds=[1.0]), "unknown key 'speds'"),
            (base(setup="car"), "setup 'car' is none of"),
            (base(tracks=None), "tracks is missing"),
            (base(tracks=[{"file": TRACK, "lap": 2}]), "unknown key 'lap'"),
            (base(tracks=[{"file": TRACK, "laps": 0}]), "laps is 0"),
            (base(tracks=[{"laps": 2}]), "not a track file"),
            (base(tracks=["no/such/track.txt"]), "no file no/such/track.txt"),
            (base(profiles=None), "no profiles"),
            (base(profiles=["nosuch"]), "profile 'nosuch': no file"),
            (base(profiles={"x": {"fil": "a.yaml"}}), "unknown key 'fil'"),
            (dict(base(), grip_fractions=[0.8]), "speeds or grip_fractions, not both"),
            (base(speeds=[1.0, -0.5]), "every value is a positive number"),
            (base(speeds=[1.0, float("nan")]), "every value is a positive number"),
            ({k: v for k, v in base().items() if k != "speeds"}, "has neither speeds nor grip_fractions"),
            (base(seeds=[1, 1.5]), "not a whole number"),
            (base(seeds=[1, 1]), "listed twice"),
            (base(seconds=0), "seconds is 0"),
            (base(laps=1.5), "laps is 1.5"),
            (base(pose_noise=-0.1), "pose_noise is -0.1"),
            (base(set={"w_steer": [1, 2]}), "set: w_steer is \\[1, 2\\]"),
            (base(set={"w_steer": float("inf")}), "not a finite number"),
            (base(**{"pass": {"largest_distance_m": {"below": 0.05}}}), "a bound is at_most and/or at_least"),
            (base(**{"pass": {"largest_distance_m": {"at_most": "small"}}}), "at_most is 'small'"),
            (base(**{"pass": {"largest_distance_m": 0.05}}), "neither true/false nor a bound"),
            ([1, 2], "a matrix is a mapping"),
        ]
        for data, message in cases:
            with self.subTest(message=message):
                with self.assertRaisesRegex(matrix.MatrixError, message):
                    matrix.from_data(data, "m")

    def test_a_file_that_is_not_yaml(self):
        path = scratch_file(self, "bad.yaml", "tracks: [a\n")
        with self.assertRaisesRegex(matrix.MatrixError, "bad.yaml: not YAML"):
            matrix.load(path)
        with self.assertRaisesRegex(matrix.MatrixError, "cannot read the matrix"):
            matrix.load(os.path.join(os.path.dirname(path), "missing.yaml"))


class ShippedMatrices(unittest.TestCase):
    def test_every_matrix_of_the_repository_reads(self):
        folder = os.path.join(matrix.REPOSITORY, "evaluation")
        names = sorted(n for n in os.listdir(folder) if n.endswith(".yaml"))
        self.assertIn("quick.yaml", names)
        for name in names:
            with self.subTest(matrix=name):
                self.assertGreater(len(matrix.load(os.path.join(folder, name))), 0)


if __name__ == "__main__":
    unittest.main()
