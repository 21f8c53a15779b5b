#!/usr/bin/python3
"""Faults on the simulator setup (sim.launch: car simulator, simulator MPC
node):

- bad states: "car_state" messages with NaN, +-inf or absurd values in each
  field, mixed into the simulator's good stream for 2 s;
- a vanishing car: the car simulator stopped for 2 s and started again where
  it stood.

Asserted: no program dies, no "cmd_vel" is ever non-finite, the MPC node
warns, and afterwards it controls again: commands at the loop rate that
change, and the car back near the track.
"""
import time
import unittest

import rospy
import rostest
from car_model.msg import car_state
from geometry_msgs.msg import Twist

from stack_tools.faults import probe

PROGRAMS = ["/car_simulator", "/controller_mpc"]
FIELDS = ["x", "y", "v_x", "v_y", "phi", "r"]
BAD_VALUES = [float("nan"), float("inf"), float("-inf"), 1e30, -1e30]
# Unfaulted, the loop stays within RECOVERED_DISTANCE_M of the track; after a
# fault the car must be back within it.
RECOVERED_DISTANCE_M = 0.1



class SimFaults(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        rospy.init_node("sim_faults_probe")
        cls.track = probe.Track(rospy.get_param("~track_file"), rospy.get_param("~track_scale"))
        cls.cmd = probe.Series("/cmd_vel", Twist, lambda m: (m.linear.x, m.angular.z))
        cls.real = probe.Series("/car_state", car_state, lambda m: (m.x, m.y, m.phi))
        cls.state = probe.true_state_series()
        cls.rosout = probe.RosoutWatch()
        cls.pub = rospy.Publisher("/car_state", car_state, queue_size=10)
        assert probe.wait_until(lambda: cls.cmd.last() is not None, 60.0), "no cmd_vel came"
        probe.spin_for(1.5)

    def assert_all_up(self):
        for name in PROGRAMS:
            self.assertTrue(probe.node_up(name), "%s is not running" % name)

    def assert_controls_again(self, t0, t1):
        rate = self.cmd.rate(t0, t1)
        self.assertGreater(rate, 40.0, "cmd_vel at %.1f Hz after the fault" % rate)
        self.assertGreater(len(set(self.cmd.between(t0, t1))), 10, "cmd_vel frozen after the fault")
        tail = self.state.between(t1 - 1.0, t1)
        self.assertTrue(tail)
        worst = max(self.track.distance(x, y) for x, y, _, _ in tail)
        self.assertLess(worst, RECOVERED_DISTANCE_M, "car %.3f m from the track after the fault" % worst)
        return worst

    def test_1_bad_states(self):
        t_bad = time.time()
        deadline = t_bad + 2.0
        k = 0
        while time.time() < deadline:
            good = self.real.last()
            msg = car_state(x=good[0], y=good[1], v_x=2.0, v_y=0.0, phi=good[2], r=0.0)
            setattr(msg, FIELDS[k % len(FIELDS)], BAD_VALUES[(k // len(FIELDS)) % len(BAD_VALUES)])
            self.pub.publish(msg)
            k += 1
            time.sleep(0.01)
        t_good = time.time()
        probe.spin_for(3.0)
        self.assert_all_up()
        self.assertEqual(self.cmd.non_finite()[:3], [])
        warned = self.rosout.warnings("/controller_mpc", t_bad, t_good + 0.5)
        self.assertTrue(warned, "the MPC node did not warn about the bad states")
        worst = self.assert_controls_again(t_good + 1.0, time.time())
        print("bad states: %d warnings (e.g. %r); after: %.3f m from the track" % (len(warned), warned[0], worst))

    def test_2_car_vanishes(self):
        x, y, yaw, _ = self.state.last()
        t_gone = probe.stop_node("/car_simulator")
        probe.spin_for(2.0)
        t_back = time.time()
        # Stale state: the MPC node goes on at its loop rate from the last
        # state it heard.
        rate = self.cmd.rate(t_gone + 0.2, t_back)
        self.assertGreater(rate, 40.0)
        with probe.Restarted("vehicle_sim", "car_sim_node", "/car_simulator",
                             {"initial_x": x, "initial_y": y, "initial_yaw": yaw}):
            t_up = time.time()
            self.assertTrue(probe.wait_until(lambda: self.state.last()[3] > 0.5, 5.0), "the car did not drive again")
            probe.spin_for(3.0)
            self.assert_all_up()
            self.assertEqual(self.cmd.non_finite()[:3], [])
            worst = self.assert_controls_again(t_up + 1.0, time.time())
        print("vanished car: cmd_vel at %.1f Hz while it was gone; %.3f m from the track after the restart"
              % (rate, worst))


if __name__ == "__main__":
    rostest.rosrun("vehicle_sim", "sim_faults", SimFaults)
