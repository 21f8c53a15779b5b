"""What a demo command line drives: the runs, the launch arguments each gets
(only those its launch file declares, unless the command asked for one it
lacks), the start pose on a track of the user's, and the demo's own report
folder."""
import math
import os
import shutil
import tempfile
import threading
import unittest

from stack_tools.demo import cli, launch_args, plan

# The arguments the launch files had before the profiles, and with them.
BEFORE = {
    "vehicle": {"track_file", "initial_x", "initial_y", "initial_yaw", "pose_noise", "rviz"},
    "bench": {"controller", "track_file", "initial_x", "initial_y", "initial_yaw", "pose_noise", "rviz"},
    "sim": {"track_file", "pose_noise", "rviz"},
}
WITH_PROFILES = {name: args | {"profile", "track_filename", "v_target"} for name, args in BEFORE.items()}


def args_of(run):
    return dict(a.split(":=", 1) for a in run.launch_args)


class DemoPlan(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="demo_plan_")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.track = os.path.join(self.dir, "north.txt")
        with open(self.track, "w") as handle:
            handle.write("".join("2 %d\n" % i for i in range(12)))  # straight north from (2, 0)

    def plan(self, setup, profile=None, compare=False, declared=WITH_PROFILES, own_track=True, **opts):
        return plan.plan_runs(setup, profile, compare, plan.Options(track=self.track if own_track else None, **opts),
                              declared_of=lambda s: declared[s])

    def test_which_runs_each_command_drives(self):
        # The car's launch file with profiles, the bench's not yet.
        mixed = dict(WITH_PROFILES, bench=BEFORE["bench"])
        cases = [
            (None, None, False, WITH_PROFILES, ["vehicle_nmpc", "vehicle_nmpc_tracking", "vehicle_nmpc_racing"], 0),
            (None, None, False, BEFORE, ["vehicle_nmpc"], 1),
            ("vehicle", None, False, WITH_PROFILES, ["vehicle_nmpc"], 0),
            ("vehicle", "tracking", False, WITH_PROFILES, ["vehicle_nmpc_tracking"], 0),
            ("vehicle", "racing", False, WITH_PROFILES, ["vehicle_nmpc_racing"], 0),
            ("bench", None, True, WITH_PROFILES, ["bench_nmpc", "bench_pursuit"], 0),
            ("all", None, False, WITH_PROFILES, ["vehicle_nmpc", "vehicle_nmpc_tracking", "vehicle_nmpc_racing",
                                                 "bench_nmpc", "bench_nmpc_tracking", "bench_pursuit", "sim_mpc"], 0),
            ("all", None, False, mixed, ["vehicle_nmpc", "vehicle_nmpc_tracking", "vehicle_nmpc_racing", "bench_nmpc",
                                         "bench_pursuit", "sim_mpc"], 1),
            ("all", None, False, BEFORE, ["vehicle_nmpc", "bench_nmpc", "bench_pursuit", "sim_mpc"], 2),
        ]
        for setup, profile, compare, declared, names, notes_expected in cases:
            with self.subTest(setup=setup, profile=profile, names=names):
                runs, notes = self.plan(setup, profile, compare, declared, own_track=False)
                self.assertEqual(names, [r.name for r in runs])
                self.assertEqual(notes_expected, len(notes), notes)

    def test_profile_track_and_speed_reach_the_launch_file(self):
        runs, _ = self.plan("vehicle", "tracking", speed=1.5)
        args = args_of(runs[0])
        self.assertEqual({"profile": "tracking", "track_file": self.track, "track_filename": self.track,
                          "v_target": "1.5"}, {k: args[k] for k in ("profile", "track_file", "track_filename",
                                                                    "v_target")})
        # The car starts at the track's first point, heading along it.
        self.assertEqual((2.0, 0.0), (float(args["initial_x"]), float(args["initial_y"])))
        self.assertAlmostEqual(math.pi / 2, float(args["initial_yaw"]), places=9)
        # Time enough to drive 11 m at 1.5 m/s.
        self.assertEqual(30.0, runs[0].max_seconds)

    def test_the_builtin_default_passes_nothing_a_launch_file_does_not_know(self):
        for declared in (BEFORE, WITH_PROFILES):
            runs, _ = plan.plan_runs(None, None, False, plan.Options(), declared_of=lambda s: declared[s])
            for run in runs:
                self.assertLessEqual(set(args_of(run)), declared[run.setup], run.name)

    def test_what_a_launch_file_cannot_do_is_refused_with_its_name(self):
        cases = [
            dict(setup="vehicle", profile="tracking"),
            dict(setup="vehicle", speed=1.0),
            dict(setup="vehicle"),  # a track of its own needs the node's track_filename
            dict(setup="bench", profile="tracking"),
        ]
        for case in cases:
            with self.subTest(**case):
                with self.assertRaisesRegex(ValueError, r"\.launch has no argument"):
                    self.plan(declared=BEFORE, **case)
        with self.assertRaisesRegex(ValueError, "no profiles"):
            self.plan("sim", "tracking")
        with self.assertRaisesRegex(ValueError, "no racing profile"):
            self.plan("bench", "racing")
        with self.assertRaisesRegex(ValueError, "racing profile only"):
            self.plan("vehicle", "tracking", laps=2)
        with self.assertRaisesRegex(ValueError, r"vehicle\.launch has no argument laps"):
            self.plan("vehicle", "racing", laps=2)

    def test_racing_options_reach_the_launch_file(self):
        declared = dict(WITH_PROFILES, vehicle=WITH_PROFILES["vehicle"] | {"laps", "grip_fraction"})
        runs, _ = self.plan("vehicle", "racing", declared=declared, laps=3, grip_fraction=0.85)
        args = args_of(runs[0])
        self.assertEqual(("racing", "3", "0.85"), (args["profile"], args["laps"], args["grip_fraction"]))
        # Three laps of the 11 m track at no less than 0.6 m/s, with room to spare.
        self.assertAlmostEqual(2.5 * 11.0 * 3 / 0.6, runs[0].max_seconds, delta=2.0)
        # The default demo hands them to its racing run alone.
        runs, _ = self.plan(None, None, declared=declared, own_track=False, laps=2)
        self.assertEqual(["vehicle_nmpc", "vehicle_nmpc_tracking", "vehicle_nmpc_racing"], [r.name for r in runs])
        self.assertEqual([None, None, "2"], [args_of(r).get("laps") for r in runs])

    def test_a_speed_the_controller_would_refuse_is_refused(self):
        for setup, speed in (("vehicle", 100.0), ("vehicle", 5.5), ("vehicle", 0.0), ("bench", -1.0)):
            with self.subTest(setup=setup, speed=speed):
                with self.assertRaisesRegex(ValueError, r"--speed .*v_target must"):
                    self.plan(setup, speed=speed)
        runs, _ = self.plan("vehicle", speed=5.0)  # the drive's top speed
        self.assertEqual(5.0, float(args_of(runs[0])["v_target"]))

    def test_declared_args_are_read_from_the_launch_file(self):
        path = os.path.join(self.dir, "x.launch")
        with open(path, "w") as handle:
            handle.write('<launch><arg name="a" default="1"/><arg name="b"/>'
                         '<group><arg name="inner"/></group><node pkg="p" type="t" name="n"/></launch>')
        self.assertEqual({"a", "b"}, launch_args.declared_args(path))
        with open(path, "w") as handle:
            handle.write("<launch><arg")
        with self.assertRaisesRegex(ValueError, "cannot read the launch file"):
            launch_args.declared_args(path)


class ReportFolders(unittest.TestCase):
    def test_demos_started_in_the_same_second_get_folders_of_their_own(self):
        base = tempfile.mkdtemp(prefix="demo_folders_")
        self.addCleanup(shutil.rmtree, base, True)
        got = []
        threads = [threading.Thread(target=lambda: got.append(cli.new_report_folder(base))) for _ in range(8)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.assertEqual(8, len(set(got)))
        self.assertTrue(all(os.path.isdir(p) and os.path.dirname(p) == base for p in got))


if __name__ == "__main__":
    unittest.main()
