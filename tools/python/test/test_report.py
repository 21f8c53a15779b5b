"""The demo's report tool on a recorded run made here: a bag written with the
rosbag API (no master needed) in which the car drives beside a straight track
at known offsets, so every figure has a closed form to compare with."""
import math
import os
import shutil
import struct
import tempfile
import unittest

import numpy as np
import rosbag
import rospy
from nav_msgs.msg import Odometry
from std_msgs.msg import Float64, String

from stack_tools import log_line as log_schema
from stack_tools import report
from stack_tools import track_geometry as geometry
from stack_tools.demo.compare import compare
from stack_tools.report.metrics import compute_metrics, verdict
from stack_tools.report.recording import Recording
from stack_tools.report.summary import summary_text


def png_size(path):
    with open(path, "rb") as handle:
        head = handle.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG file"
    return struct.unpack(">II", head[16:24])


def log_line(reject_count, controller_s):
    return log_schema.format_line(steer_reject_count=reject_count, t_ctrl=controller_s)


class RecordedRunReport(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="demo_report_")
        cls.track = os.path.join(cls.dir, "straight.txt")
        with open(cls.track, "w") as handle:
            for i in range(11):
                handle.write("%d 0\n" % i)
        # The car drives along x from 1 to 9 m at 0.5 m/s, 0.1 m left of the
        # track, except for one sample 0.3 m to the right.
        cls.offsets = []
        cls.bag = os.path.join(cls.dir, "run.bag")
        with rosbag.Bag(cls.bag, "w") as bag:
            for k in range(801):
                t = rospy.Time(100.0 + 0.02 * k)
                y = -0.3 if k == 400 else 0.1
                cls.offsets.append(y)
                odom = Odometry()
                odom.header.stamp = t
                odom.pose.pose.position.x = 1.0 + 0.01 * k
                odom.pose.pose.position.y = y
                odom.pose.pose.orientation.w = 1.0
                odom.twist.twist.linear.x = 0.5
                bag.write("/sim/true_state", odom, t)
                steer = Float64(float("nan") if k == 10 else 0.05 * math.sin(0.01 * k))
                bag.write("/vehicle/steering_control", steer, t)
                bag.write("/vehicle/motor_speed_control", Float64(0.6), t)
                bag.write("/vehicle_state", String(log_line(k // 100, 0.001 * (1 + k % 10))), t)
        cls.metrics, cls.text = report.make_report(cls.bag, "vehicle", cls.track, 1.0, cls.dir, "yes", "unit")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def test_distance_figures_match_the_offsets(self):
        offsets = np.array(self.offsets)
        self.assertAlmostEqual(math.sqrt(np.mean(offsets ** 2)), self.metrics["rms_distance_m"], places=6)
        self.assertAlmostEqual(0.3, self.metrics["max_distance_m"], places=6)
        self.assertAlmostEqual(8.0, self.metrics["max_distance_at_s"], places=6)
        self.assertIsNone(self.metrics["left_track_at_s"])  # 0.3 m is still on the track
        self.assertAlmostEqual(16.0, self.metrics["duration_s"], places=6)

    def test_share_driven_is_the_forward_progress(self):
        self.assertAlmostEqual(8.0 / 10.0, self.metrics["share_of_track_driven"], places=3)

    def test_commands_and_log_line_figures(self):
        steer = np.array([0.05 * math.sin(0.01 * k) for k in range(801) if k != 10])
        self.assertEqual(1, self.metrics["non_finite_commands"])
        self.assertAlmostEqual(float(np.max(np.abs(steer))), self.metrics["max_abs_steer_rad"], places=9)
        self.assertEqual(8, self.metrics["steer_reject_count"])
        self.assertEqual("/vehicle_state", self.metrics["controller_figures_from"])
        times = [0.001 * (1 + k % 10) for k in range(801)]
        self.assertAlmostEqual(1000 * float(np.median(times)), self.metrics["controller_time_median_ms"], places=6)

    def test_picture_is_a_real_png_of_the_expected_size(self):
        self.assertEqual((1200, 800), png_size(self.metrics["picture"]))
        self.assertGreater(os.path.getsize(self.metrics["picture"]), 20000)

    def test_two_runs_side_by_side(self):
        # As the demo shows the built-in constants and the tracking profile.
        runs = []
        for label, goal in (("vehicle_nmpc", "no"), ("vehicle_nmpc_tracking", "yes")):
            metrics, _ = report.make_report(self.bag, "vehicle", self.track, 1.0, self.dir, goal, label)
            metrics["label"] = label
            runs.append(metrics)
        table = compare(runs, self.dir).splitlines()
        self.assertEqual(3, len(table))
        self.assertIn("driven % (within 0.5 m)", table[0])
        self.assertEqual(["vehicle_nmpc", "no", "16.0"], table[1].split()[:3])
        self.assertEqual(["vehicle_nmpc_tracking", "yes", "16.0"], table[2].split()[:3])
        self.assertEqual("80", table[2].split()[5])
        with open(os.path.join(self.dir, "comparison.txt")) as handle:
            self.assertEqual(table, handle.read().splitlines())
        self.assertEqual((1800, 640), png_size(os.path.join(self.dir, "comparison.png")))

    def test_summary_says_what_happened(self):
        # The controller ended at its goal, but the car drove only 8 of the
        # 10 m: the summary keeps the two apart.
        self.assertIn("the controller ended at its goal after 16.0 s", self.text)
        self.assertIn("goal declared, but only 80 % of the track driven", self.text)
        self.assertIn("the car drove 80 % of the 10.0 m track within 0.5 m of it", self.text)
        self.assertFalse(self.metrics["drove_track"])
        self.assertIn("not finite: 1", self.text)


class TypedRecords(unittest.TestCase):
    """Where the bag holds the on-vehicle node's typed records, the report
    reads the controller's figures from them by field name."""

    def test_records_are_preferred_to_the_log_line(self):
        from tracking_msgs.msg import TickRecord
        out = tempfile.mkdtemp(prefix="demo_records_")
        self.addCleanup(shutil.rmtree, out, True)
        bag_path = os.path.join(out, "run.bag")
        with rosbag.Bag(bag_path, "w") as bag:
            for k in range(100):
                t = rospy.Time(10.0 + 0.02 * k)
                odom = Odometry()
                odom.pose.pose.position.x = 0.01 * k
                odom.pose.pose.orientation.w = 1.0
                bag.write("/sim/true_state", odom, t)
                bag.write("/vehicle_state", String(log_line(1, 0.001)), t)
                bag.write("/vehicle_record", TickRecord(reject_count=5, t_ctrl=0.002 + 0.001 * (k % 2),
                                                        t_tick=0.004), t)
        metrics, _, _ = compute_metrics(report.read_bag(bag_path, "vehicle"),
                                        np.array([[float(i), 0.0] for i in range(3)]), "vehicle")
        self.assertEqual("/vehicle_record", metrics["controller_figures_from"])
        self.assertEqual(5, metrics["steer_reject_count"])
        self.assertAlmostEqual(2.5, metrics["controller_time_median_ms"], places=9)
        self.assertAlmostEqual(4.0, metrics["tick_time_p99_ms"], places=9)


class LeavingTheTrack(unittest.TestCase):
    def test_a_car_that_leaves_is_reported_with_the_time(self):
        rec = Recording()
        for k in range(100):
            rec.t.append(0.1 * k)
            rec.x.append(0.05 * k)
            rec.y.append(0.0 if k < 50 else 0.02 * (k - 50))
            rec.yaw.append(0.0)
            rec.speed.append(0.5)
        rec.arrays()
        points = np.array([[float(i), 0.0] for i in range(11)])
        metrics, _, _ = compute_metrics(rec, points, "bench", "no")
        # y passes 0.5 m at k = 76 (0.52 m).
        self.assertAlmostEqual(7.6, metrics["left_track_at_s"], places=6)
        self.assertIn("LEFT the track", summary_text(metrics, "x"))


class GoalAndTrackDriven(unittest.TestCase):
    """The controller's goal and the share driven within 0.5 m are two
    figures; the verdict says when they disagree."""

    def circling_near_the_end(self):
        # Drives the first 3 m of a 10 m track, then circles 2 m off it
        # near the end (where a goal test by distance to the end fires).
        rec = Recording()
        for k in range(300):
            rec.t.append(0.1 * k)
            if k < 30:
                rec.x.append(0.1 * k)
                rec.y.append(0.0)
            else:
                a = 0.2 * k
                rec.x.append(9.0 + 0.5 * math.cos(a))
                rec.y.append(2.0 + 0.5 * math.sin(a))
            rec.yaw.append(0.0)
            rec.speed.append(1.0)
        rec.arrays()
        return rec

    def test_a_goal_after_circling_off_the_track_is_no_success(self):
        points = np.array([[float(i), 0.0] for i in range(11)])
        metrics, _, _ = compute_metrics(self.circling_near_the_end(), points, "vehicle", "yes")
        self.assertAlmostEqual(0.29, metrics["share_of_track_driven"], places=2)
        self.assertFalse(metrics["drove_track"])
        self.assertEqual("goal declared, but only 29 % of the track driven", metrics["verdict"])

    def test_verdicts(self):
        cases = [("yes", 0.96, "goal reached, 96 % of the track driven"),
                 ("yes", 0.40, "goal declared, but only 40 % of the track driven"),
                 ("no", 0.95, "goal NOT declared, though 95 % of the track driven"),
                 ("no", 0.10, "goal NOT reached, 10 % of the track driven"),
                 ("timed", 0.50, "timed run (this setup has no goal), 50 % of the track driven")]
        for goal, share, text in cases:
            with self.subTest(goal=goal, share=share):
                self.assertEqual(text, verdict(goal, share))


class LogLineSchema(unittest.TestCase):
    def test_columns_by_name_and_lines_that_are_not_log_lines(self):
        self.assertEqual(18, len(log_schema.COLUMNS))
        line = log_schema.format_line(steer_deg=-12.5, t_ctrl=0.004)
        lines = log_schema.LogLines([line, "not a line", ",1,2,3", line.replace("-12.5", "x")])
        self.assertEqual(1, len(lines))
        self.assertEqual(-12.5, lines.last("steer_deg"))
        self.assertEqual(0.004, lines.last("t_ctrl"))
        self.assertEqual(0.0, lines.last("e_y"))
        with self.assertRaises(ValueError):
            log_schema.format_line(no_such_column=1.0)


class TrackGeometry(unittest.TestCase):
    def write(self, text):
        handle = tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False)
        handle.write(text)
        handle.close()
        self.addCleanup(os.unlink, handle.name)
        return handle.name

    def test_reads_both_formats_and_stops_at_text(self):
        self.assertEqual([[1.5, 2.5], [3.0, 4.0]], geometry.read_track(self.write("1.5 2.5\n3 4\n")).tolist())
        self.assertEqual([[2.0, 4.0], [6.0, 8.0]], geometry.read_track(self.write("1,2\n3,4\n"), 2.0).tolist())
        self.assertEqual([[1.0, 2.0], [3.0, 4.0]], geometry.read_track(self.write("1 2\n3 4\n5 x 6\n")).tolist())
        with self.assertRaises(ValueError):
            geometry.read_track(self.write("1 2\n3\n"))

    def test_only_a_regular_file_is_read(self):
        # A FIFO without a writer held open() for ever.
        folder = tempfile.mkdtemp()
        fifo = os.path.join(folder, "track.txt")
        os.mkfifo(fifo)
        self.addCleanup(os.rmdir, folder)
        self.addCleanup(os.unlink, fifo)
        with self.assertRaisesRegex(ValueError, "track.txt is a FIFO, not a track file"):
            geometry.read_track(fifo)
        with self.assertRaisesRegex(ValueError, "/dev/null is a character device, not a track file"):
            geometry.read_track("/dev/null")

    def test_nearest_point_equals_the_search_over_every_segment(self):
        # The k-d tree only narrows the search: the answers are those of
        # measuring every segment, also far from the track and on uneven
        # segment lengths.
        points = np.array([[0.0, 0.0], [0.2, 0.1], [5.0, 1.0], [5.5, 4.0], [1.0, 6.0], [0.9, 6.1]])
        poly = geometry.TrackPolyline(geometry.dense_spline(points, 7))
        rng = np.random.default_rng(3)
        for x, y in rng.uniform(-4.0, 10.0, size=(400, 2)):
            rel = np.array([x, y]) - poly.points[:-1]
            u = np.clip((rel * poly.seg).sum(axis=1) / poly.seg_len2, 0.0, 1.0)
            d2 = ((poly.points[:-1] + poly.seg * u[:, None] - [x, y]) ** 2).sum(axis=1)
            i = int(np.argmin(d2))
            d, s = poly.nearest(x, y)
            self.assertAlmostEqual(math.sqrt(d2[i]), d, places=12)
            self.assertAlmostEqual(poly.cum[i] + u[i] * math.sqrt(poly.seg_len2[i]), s, places=9)

    def test_start_pose_heads_along_the_track(self):
        x, y, yaw = geometry.start_pose(np.array([[1.0, 2.0], [1.0, 3.0], [1.0, 4.0]]))
        self.assertEqual((1.0, 2.0), (x, y))
        self.assertAlmostEqual(math.pi / 2, yaw, places=12)
        x, y, yaw = geometry.start_pose(np.array([[0.0, 0.0], [-1.0, -1.0]]))
        self.assertAlmostEqual(-3 * math.pi / 4, yaw, places=12)

    def test_huge_points_are_refused(self):
        with self.assertRaises(ValueError):
            geometry.read_track(self.write("0 0\n1 1\n"), 1e308 * 10)
        with self.assertRaises(ValueError):
            geometry.dense_spline(np.array([[0.0, 0.0], [1e308, 1e308], [0.0, 1e308]]))

    def test_loop_spline_closes_a_closed_track_without_a_corner(self):
        # As the simulator MPC node's planner: one heading and one curvature
        # on both sides of the join, through every point; open tracks keep
        # the natural spline.
        phi = np.linspace(0.0, 2.0 * math.pi, 25)
        r = 10.0 * (1.0 + 0.25 * np.sin(3.0 * phi))
        loop = np.column_stack([r * np.cos(phi), r * np.sin(phi)])
        loop[-1] = loop[0]
        spline = geometry.track_spline(loop, loop=True)
        end = len(loop) - 1.0
        d0, d1 = spline(0.0, 1), spline(end, 1)
        self.assertAlmostEqual(math.atan2(d0[1], d0[0]), math.atan2(d1[1], d1[0]), places=10)

        def curvature(t):
            (dx, dy), (ddx, ddy) = spline(t, 1), spline(t, 2)
            return (dx * ddy - dy * ddx) / (dx * dx + dy * dy) ** 1.5
        self.assertAlmostEqual(curvature(0.0), curvature(end), places=8)
        np.testing.assert_allclose(loop, spline(np.arange(len(loop), dtype=float)), atol=1e-9)
        open_track = loop[:-3]
        np.testing.assert_allclose(geometry.dense_spline(open_track, 5), geometry.dense_spline(open_track, 5, loop=True))

    def test_spline_passes_through_the_points(self):
        points = np.array([[0.0, 0.0], [1.0, 2.0], [3.0, 1.0], [4.0, 4.0]])
        dense = geometry.dense_spline(points, 10)
        np.testing.assert_allclose(points, dense[::10], atol=1e-12)

    def test_progress_ignores_jumps_and_wraps_on_a_closed_track(self):
        self.assertAlmostEqual(0.5, geometry.covered_share([0, 1, 2, 3, 4, 5, 9.5], 10.0))
        self.assertAlmostEqual(0.3, geometry.covered_share([8.5, 9.5, 0.5, 1.5], 10.0, closed=True))
        # Steps to or from a position off the track add nothing.
        self.assertAlmostEqual(0.2, geometry.covered_share([0, 1, 2, 3, 4], 10.0,
                                                           on_track=[True, True, True, False, False]))


if __name__ == "__main__":
    unittest.main()
