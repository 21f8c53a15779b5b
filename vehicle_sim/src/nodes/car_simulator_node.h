// Node shell around the kinematic car (vehicle_sim/kinematic_car.h): the car
// simulator that the simulator MPC node drives. All names are relative, in the
// node's namespace.
//
// In:  "cmd_vel" (geometry_msgs/Twist, queue 10): linear.x = acceleration,
//      m/s^2; angular.z = front-wheel angle, rad; other fields unused. A
//      message with a value that is not finite, or beyond 50 m/s^2 or pi/2 rad,
//      is ignored whole, with a warning at most once a second. A command not
//      renewed within ~command_timeout is stale: the car brakes to rest.
// Out: "car_state" (car_model/car_state) at ~rate (default 100 Hz): x, y and
//      phi (heading in [-pi, pi)) with the pose noise added; v_x, v_y (car
//      frame, m/s) and r (rad/s) noiseless; and the true state (true_state.h).
// Service "simulator_reset" (car_model/simulator_reset): places the car at the
//      requested x, y, yaw, at rest with straight wheels, forgets the last
//      command and publishes the new state at once. A request that is not
//      finite is refused (the call fails) and the car stays where it is.
// Parameters: those of sim_settings.h (start pose default 0, 0, 0).
#pragma once

namespace vehicle_sim
{

// Runs the node until ROS shuts down; call after ros::init. Returns the exit
// status: 0, or 1 when a parameter is invalid.
int runCarSimulatorNode();

}  // namespace vehicle_sim
