#!/usr/bin/env bash
# install_smoke.sh PREFIX FORBIDDEN: with only PREFIX/setup.bash sourced,
# start a private master, the simulated car and car.launch, and check that
# speed commands flow and the car moves. Fails when a path of the
# environment lies under FORBIDDEN (the source and build trees). Stops what
# it started by process id.
set -uo pipefail
prefix="$1" forbidden="$2"
fail() { echo "install smoke: $*" >&2; exit 1; }
export ROS_HOSTNAME=localhost
set +u
# shellcheck disable=SC1091
source "$prefix/setup.bash" || fail "cannot source $prefix/setup.bash"
set -u
for var in ROS_PACKAGE_PATH CMAKE_PREFIX_PATH LD_LIBRARY_PATH PYTHONPATH PATH PKG_CONFIG_PATH; do
  value="${!var:-}"
  case ":$value:" in *":$forbidden/src"*|*":$forbidden/build"*) fail "$var leads into the build tree: $value" ;; esac
done
[ "$(rospack find vehicle_work)" = "$prefix/share/vehicle_work" ] || fail "rospack finds vehicle_work at $(rospack find vehicle_work)"
port="$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
export ROS_MASTER_URI="http://localhost:$port" ROS_HOME="$forbidden/ros_home"
mkdir -p "$ROS_HOME"
cd "$ROS_HOME" || fail "no ROS_HOME"
pids=()
stop_all() { for pid in "${pids[@]}"; do kill -INT "$pid" 2>/dev/null; done; sleep 2
             for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done; }
trap stop_all EXIT
rosmaster --core -p "$port" >"$ROS_HOME/master.log" 2>&1 & pids+=($!)
for _ in $(seq 50); do rostopic list >/dev/null 2>&1 && break; sleep 0.2; done
rostopic list >/dev/null 2>&1 || fail "the master did not come up"
rosrun vehicle_sim vehicle_car_node >"$ROS_HOME/car.log" 2>&1 & pids+=($!)
roslaunch vehicle_work car.launch >"$ROS_HOME/launch.log" 2>&1 & pids+=($!)
speeds="$(timeout 30 rostopic echo -n 25 /vehicle/motor_speed_control 2>&1)"
moving="$(echo "$speeds" | awk '/^data:/ && $2 > 0 { n++ } END { print n + 0 }')"
y0="$(timeout 10 rostopic echo -n 1 /the_y 2>/dev/null | awk '/^data:/ { print $2 }')"
sleep 2
y1="$(timeout 10 rostopic echo -n 1 /the_y 2>/dev/null | awk '/^data:/ { print $2 }')"
echo "install smoke: $moving of 25 speed commands above 0; /the_y went from ${y0:-none} to ${y1:-none}"
if [ "$moving" -lt 20 ] || [ -z "$y0" ] || [ -z "$y1" ] || [ "$y0" = "$y1" ]; then
  tail -20 "$ROS_HOME/launch.log" >&2
  fail "no commands flowed from car.launch"
fi
