# The environment of every ./run verb; sourced by ./run and by the scripts of
# tools/run with ROOT set.

# catkin needs Debian's Python; another python3 earlier on PATH breaks catkin_pkg.
export PATH="/usr/bin:/bin:/usr/sbin:/sbin:$PATH"
export PYTHONNOUSERSITE=1
unset PYTHONHOME VIRTUAL_ENV || true
# Our Python tooling (tools/python/stack_tools), on the path once, here. It is
# set before catkin configures, so the test environment catkin caches keeps it.
export PYTHONPATH="$ROOT/tools/python"
# Every master and node we start talks over loopback only.
export ROS_HOSTNAME=localhost
unset ROS_IP || true
