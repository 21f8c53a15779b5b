"""The racing part of the report on a recorded run made here: the car drives
two laps of a circle of 1 m radius at 1.5 m/s (2.25 m/s^2 of lateral
acceleration) with the on-vehicle node's racing records, so the laps, the
time against the ideal profile and the lateral acceleration have closed
forms; a run without racing records gets no racing part; a hairpin tighter
than the car turns is said to be."""
import math
import os
import shutil
import tempfile
import unittest

import numpy as np
import rosbag
import rospy
from nav_msgs.msg import Odometry

from stack_tools import report
from stack_tools.report import racing

LOOP = 2.0 * math.pi  # m, the circle's length
SPEED = 1.5  # m/s


def circle_track(path, radius=1.0, n=120):
    with open(path, "w") as handle:
        for i in range(n + 1):
            a = 2.0 * math.pi * i / n
            handle.write("%.6f %.6f\n" % (radius * math.sin(a), radius * (1.0 - math.cos(a))))


class RacingReport(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        from tracking_msgs.msg import TickRecord
        cls.dir = tempfile.mkdtemp(prefix="racing_report_")
        cls.track = os.path.join(cls.dir, "circle.txt")
        circle_track(cls.track)
        cls.bag = os.path.join(cls.dir, "run.bag")
        lap_time = LOOP / SPEED
        ticks = int(round(2 * lap_time / 0.02))
        with rosbag.Bag(cls.bag, "w") as bag:
            for k in range(ticks + 1):
                t = 0.02 * k
                stamp = rospy.Time(50.0 + t)
                s = SPEED * t
                a = s  # radius 1 m: the angle is the arc length
                odom = Odometry()
                odom.pose.pose.position.x = math.sin(a)
                odom.pose.pose.position.y = 1.0 - math.cos(a)
                odom.pose.pose.orientation.z = math.sin(a / 2.0)
                odom.pose.pose.orientation.w = math.cos(a / 2.0)
                odom.twist.twist.linear.x = SPEED
                bag.write("/sim/true_state", odom, stamp)
                lap = 1 if k == int(round(lap_time / 0.02)) else 2 if k == ticks else 0
                bag.write("/vehicle_record", TickRecord(track_s=math.fmod(s, LOOP), profile_speed=SPEED,
                                                        speed_command=SPEED, lap=lap,
                                                        lap_time_s=lap_time if lap else 0.0,
                                                        ideal_time_s=2 * lap_time / 1.1), stamp)
        cls.metrics, cls.text = report.make_report(cls.bag, "vehicle", cls.track, 1.0, cls.dir, "yes", "race")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def test_laps_time_against_ideal_and_lateral_acceleration(self):
        f = self.metrics["racing"]
        self.assertEqual(2, len(f["lap_times_s"]))
        self.assertAlmostEqual(LOOP / SPEED, f["lap_times_s"][0], places=9)
        self.assertAlmostEqual(0.1, f["time_over_ideal"], delta=0.01)
        self.assertAlmostEqual(SPEED ** 2, f["largest_lateral_acceleration_m_s2"], delta=0.05)
        self.assertFalse(f["tighter_than_the_car_turns"])
        self.assertAlmostEqual(1.0, f["tightest_bend_radius_m"], delta=0.01)
        self.assertIn("against the ideal profile", self.text)
        self.assertIn("laps: 4.19 s, 4.19 s", self.text)
        self.assertTrue(os.path.getsize(self.metrics["racing_picture"]) > 10000)

    def test_distance_driven_runs_on_across_the_join(self):
        d = racing.distance_driven(np.array([5.8, 6.1, 0.1, 0.4]))
        np.testing.assert_allclose(d, [5.8, 6.1, 6.1 + 0.1, 6.1 + 0.4])

    def test_tighter_than_the_car_turns(self):
        hairpin = np.array([[0.37 * math.sin(a), 0.37 * (1 - math.cos(a))] for a in np.linspace(0, math.pi, 40)])
        self.assertLess(racing.tightest_radius(hairpin), racing.STAND_IN_TURNING_RADIUS_M)
        lines = racing.summary_lines(dict(tighter_than_the_car_turns=True, tightest_bend_radius_m=0.37,
                                          turning_radius_m=0.457, driven_time_s=None, ideal_time_s=4.0,
                                          lap_times_s=[], largest_lateral_acceleration_m_s2=None))
        self.assertIn("tighter than the car can turn", lines[0])

    def test_a_run_without_racing_records_has_no_racing_part(self):
        rec = report.read_bag(self.bag, "vehicle")
        rec.tick_records = []
        metrics = {}
        self.assertEqual([], racing.add_racing(rec, metrics, self.dir, "plain", np.zeros((3, 2))))
        self.assertNotIn("racing", metrics)
