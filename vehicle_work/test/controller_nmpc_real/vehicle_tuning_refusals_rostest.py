#!/usr/bin/python3
"""The on-vehicle node's parameters while it runs: every effective value
written back to its private namespace, the misspelt name warned about, and
runtime tuning that refuses (never clamps) an out-of-range value and keeps
every value it was not asked to change."""
import os
import subprocess
import sys
import threading
import time
import unittest

import dynamic_reconfigure.client
import roslib.packages
import rospkg
import rospy
import rostest
from geometry_msgs.msg import TwistStamped
from rosgraph_msgs.msg import Log

sys.path.insert(0, os.path.join(rospkg.RosPack().get_path("node_support"), "scripts"))
import param_schema  # noqa: E402

SCHEMA = os.path.join(rospkg.RosPack().get_path("vehicle_work"), "config", "nmpc_vehicle_node", "schema.yaml")


class VehicleTuningRefusals(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.lock = threading.Lock()
        cls.speeds = []
        cls.logs = []  # (node, level, text) from /rosout
        rospy.Subscriber("/desired_status", TwistStamped, cls.on_command, queue_size=100)
        rospy.Subscriber("/rosout", Log, cls.on_log, queue_size=1000)
        cls.client = dynamic_reconfigure.client.Client("controller_nmpc", timeout=30.0)

    @classmethod
    def on_command(cls, msg):
        with cls.lock:
            cls.speeds.append(msg.twist.linear.x)

    @classmethod
    def on_log(cls, msg):
        with cls.lock:
            cls.logs.append((msg.name, msg.level, msg.msg))

    def wait_for_log(self, node, text, timeout_s=20.0):
        """The first /rosout line of `node` holding `text`, or None."""
        end = time.time() + timeout_s
        while time.time() < end:
            with self.lock:
                for name, level, line in self.logs:
                    if name == node and text in line:
                        return level, line
            time.sleep(0.05)
        return None

    def speeds_after(self, count, timeout_s=10.0):
        """The next `count` commanded speeds."""
        with self.lock:
            start = len(self.speeds)
        end = time.time() + timeout_s
        while time.time() < end:
            with self.lock:
                if len(self.speeds) >= start + count:
                    return self.speeds[start:start + count]
            time.sleep(0.05)
        self.fail("no commands from the node")

    def test_every_parameter_is_written_back(self):
        names = [p.name for p in param_schema.Schema(SCHEMA).params]
        params = rospy.get_param("/controller_nmpc")
        self.assertEqual([n for n in names if n not in params], [])
        self.assertEqual(params["v_target"], 1.2)
        self.assertEqual(params["pred_horizon"], 10)
        self.assertIs(params["solver_verbose"], True)

    def test_misspelt_name_is_warned_about(self):
        # A second node of its own, whose commands go elsewhere; its console
        # holds the warning (given before /rosout may have connected).
        binary = roslib.packages.find_node("vehicle_work", "nmpc_vehicle_node")[0]
        node = subprocess.Popen([binary, "__name:=controller_typo", "_w_lateral_eror:=5000.0",
                                 "/desired_status:=/typo/desired_status"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        end = time.time() + 30.0
        while time.time() < end and not rospy.has_param("/controller_typo/v_target"):
            time.sleep(0.1)  # written back once the node runs
        node.terminate()
        _, err = node.communicate(timeout=20.0)
        lines = [l for l in err.splitlines() if "unknown parameters" in l]
        self.assertEqual(len(lines), 1, err)
        self.assertIn("WARN", lines[0])
        self.assertIn("w_lateral_eror", lines[0])

    def test_start_value_stays_after_a_weight_change(self):
        config = self.client.update_configuration({"w_steer": 4000.0})
        self.assertEqual(config["w_steer"], 4000.0)
        self.assertEqual(config["v_target"], 1.2)
        self.assertEqual(set(self.speeds_after(10)), {1.2})

    def test_out_of_range_value_is_refused_and_the_old_one_stays(self):
        for asked in ({"v_target": 99.0}, {"v_target": 0.0}, {"dt": -0.1, "w_steer": 1.0}):
            config = self.client.update_configuration(asked)
            self.assertEqual(config["v_target"], 1.2, asked)
            self.assertEqual(config["dt"], 0.1, asked)
            self.assertNotEqual(config["w_steer"], 1.0, asked)
        self.assertEqual(self.client.get_configuration(timeout=5.0)["v_target"], 1.2)
        self.assertEqual(rospy.get_param("/controller_nmpc/v_target"), 1.2)
        self.assertEqual(set(self.speeds_after(10)), {1.2})
        refused = self.wait_for_log("/controller_nmpc", "tuning refused")
        self.assertIsNotNone(refused)
        self.assertEqual(refused[0], Log.WARN)
        self.assertIn("v_target", refused[1])


if __name__ == "__main__":
    rospy.init_node("vehicle_tuning_refusals_test")
    rostest.rosrun("vehicle_work", "vehicle_tuning_refusals", VehicleTuningRefusals)
