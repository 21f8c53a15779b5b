#!/usr/bin/python3
"""Runtime tuning of the on-vehicle node through dynamic_reconfigure: a new
steering weight and speed take effect on the commands of the running node."""
import threading
import time
import unittest

import dynamic_reconfigure.client
import rospy
import rostest
from geometry_msgs.msg import TwistStamped


class VehicleTuning(unittest.TestCase):
    def setUp(self):
        self.lock = threading.Lock()
        self.commands = []
        rospy.Subscriber("/desired_status", TwistStamped, self.on_command, queue_size=100)

    def on_command(self, msg):
        with self.lock:
            self.commands.append((msg.twist.linear.x, msg.twist.angular.x))

    def wait_for(self, what, timeout_s):
        end = time.time() + timeout_s
        while time.time() < end and not rospy.is_shutdown():
            with self.lock:
                if what(list(self.commands)):
                    return True
            time.sleep(0.05)
        return False

    def test_weight_and_speed_change_take_effect(self):
        self.assertTrue(self.wait_for(lambda c: len(c) >= 25, 30.0), "no commands from the node")
        with self.lock:
            before = list(self.commands)
        self.assertTrue(all(speed == 0.6 for speed, _ in before))
        steer_before = max(abs(steer) for _, steer in before)
        client = dynamic_reconfigure.client.Client("controller_nmpc", timeout=10.0)
        config = client.update_configuration({"w_steer": 1e9, "v_target": 0.9})
        self.assertEqual(config["w_steer"], 1e9)
        first_tuned = [None]

        def tuned(commands):
            for i, (speed, _) in enumerate(commands):
                if speed == 0.9:
                    first_tuned[0] = i
                    return len(commands) >= i + 10
            return False

        self.assertTrue(self.wait_for(tuned, 10.0), "the new speed never reached the commands")
        with self.lock:
            after = self.commands[first_tuned[0]:first_tuned[0] + 10]
        self.assertTrue(all(speed == 0.9 for speed, _ in after), "a tick mixed old and new tuning")
        steer_after = max(abs(steer) for _, steer in after)
        # Degrees: with the built-in weights the node steers back to its track;
        # a huge steering weight holds the wheel straight from the first tuned tick.
        self.assertGreater(steer_before, 1.0, "before %g, after %g" % (steer_before, steer_after))
        self.assertLess(steer_after, 0.05, "before %g, after %g" % (steer_before, steer_after))


if __name__ == "__main__":
    rospy.init_node("vehicle_tuning_test")
    rostest.rosrun("vehicle_work", "vehicle_tuning", VehicleTuning)
