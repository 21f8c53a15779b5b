"""Every launch file's arguments as `roslaunch --ros-args` lists them: each
has a doc, and none is listed as required (each has a working default;
"unset" stands for "the node keeps its own value")."""

import glob
import os
import subprocess
import unittest

REPOSITORY = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
LAUNCH_FILES = sorted(glob.glob(os.path.join(REPOSITORY, "*", "launch", "*.launch")))


def listed_arguments(launch_file):
    """roslaunch's listing: {name: (doc, required)}."""
    from roslaunch import arg_dump
    docs = arg_dump.get_args([launch_file])
    return {name: (doc, not default) for name, (doc, default) in docs.items()}


class LaunchArguments(unittest.TestCase):
    def test_launch_files_are_found(self):
        names = {os.path.relpath(f, REPOSITORY) for f in LAUNCH_FILES}
        self.assertLessEqual({"vehicle_work/launch/car.launch", "vehicle_sim/launch/vehicle.launch",
                              "vehicle_sim/launch/bench.launch", "vehicle_sim/launch/sim.launch"}, names)

    def test_every_argument_documented_and_none_required(self):
        for launch_file in LAUNCH_FILES:
            arguments = listed_arguments(launch_file)
            self.assertTrue(arguments, launch_file)
            for name, (doc, required) in arguments.items():
                self.assertTrue(doc, "%s: %s has no doc" % (launch_file, name))
                self.assertFalse(required, "%s: %s is listed as required" % (launch_file, name))

    def test_listing_as_a_user_sees_it(self):
        out = subprocess.run(["roslaunch", "--ros-args", os.path.join(REPOSITORY, "vehicle_work", "launch",
                                                                      "car.launch")],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, universal_newlines=True,
                             check=True).stdout
        self.assertNotIn("undocumented", out)
        self.assertNotIn("Required", out)
        self.assertIn("v_target (default \"unset\")", out)


if __name__ == "__main__":
    unittest.main()
