"""The Python tooling of this repository, as one package: the demo and its
report, the track geometry they measure with, the starting and stopping of
ROS processes, the fault-test probe, the valgrind memcheck runner and what
./run reports after its runs (test counts, sanitizer reports, benchmarks).

./run puts the folder that holds this package on PYTHONPATH, once, for every
verb (and the catkin test environment keeps it), so scripts, nose tests and
rostest nodes import it as `stack_tools.<module>` without path tricks.
"""
