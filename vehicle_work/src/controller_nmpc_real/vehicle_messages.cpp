/*
 * Converts tracks, trajectories and tick records into ROS messages without publishing them or
 * keeping state. Functions with an output pointer refill a message the caller may reuse, so they
 * clear its list before appending. The two pose arrays get a frame but no stamp, which leaves the
 * stamp to the caller.
 */
#include "vehicle_messages.h"

#include <algorithm>

#include <node_support/yaw_quaternion.h>

namespace VehicleMessages
{
namespace
{
// Shared by both trajectory builders, so planned and predicted poses follow the same convention:
// flat on z = 0 and turned about z alone.
geometry_msgs::Pose planarPose(double x, double y, double yaw)
{
  geometry_msgs::Pose p;
  p.position.x = x;
  p.position.y = y;
  p.position.z = 0.0;
  p.orientation = node_support::yawQuaternion(yaw);
  return p;
}
}  // namespace

nav_msgs::Path referenceRoad(const std::vector<double>& knot_x, const std::vector<double>& knot_y,
                             const ros::Time& stamp)
{
  nav_msgs::Path path;
  path.header.stamp = stamp;
  path.header.frame_id = "map";
  geometry_msgs::PoseStamped pose;
  pose.header.stamp = stamp;
  pose.header.frame_id = "map";
  // Knots without a partner in the other list are dropped: 10 x values and 9 y values give 9
  // poses.
  const size_t n = std::min(knot_x.size(), knot_y.size());
  path.poses.reserve(n);
  for (size_t i = 0; i < n; ++i)
  {
    pose.pose.position.x = knot_x[i];
    pose.pose.position.y = knot_y[i];
    path.poses.push_back(pose);
  }
  return path;
}

void drivenPath(const ros::Time& stamp, nav_msgs::Path* path, geometry_msgs::PoseStamped* pose_template)
{
  path->header.stamp = stamp;
  path->header.frame_id = "map";
  path->poses.clear();
  // The template gets the path's stamp and frame, so a pose copied from it needs just its position
  // and orientation filled in.
  pose_template->header.stamp = stamp;
  pose_template->header.frame_id = "map";
}

void plannedTrajectory(const std::vector<PathPlanner::PoseStamped>& reference, geometry_msgs::PoseArray* out)
{
  // A stamp already in *out is left as it was.
  out->header.frame_id = "map";
  out->poses.clear();
  for (const auto& r : reference)
    out->poses.push_back(planarPose(r.x, r.y, r.yaw));
}

void predictedTrajectory(const std::vector<VehicleCycle::DrawnPose>& drawn, geometry_msgs::PoseArray* out)
{
  out->header.frame_id = "map";
  out->poses.clear();
  for (const auto& d : drawn)
    out->poses.push_back(planarPose(d.x, d.y, d.yaw));
}
}  // namespace VehicleMessages

namespace VehicleMessages
{
// Field by field, so the record does not depend on the order of the log line. clamp_count is a
// running total over the ticks, and lap and lap_time_s are 0 unless a lap was completed in this
// tick.
void tickRecord(const VehicleWork::VehicleRecord& rec, const ros::Time& stamp, tracking_msgs::TickRecord* out)
{
  const VehicleCycle::LogRecord& l = rec.log;
  out->header.stamp = stamp;
  out->header.frame_id = "map";
  out->v_y = l.v_y;
  out->r = l.r;
  out->v_y_noisy = l.v_y_noisy;
  out->r_noisy = l.r_noisy;
  out->state_r = l.state_r;
  out->state_v_y = l.state_v_y;
  out->state_v_x = l.state_v_x;
  out->state_yaw = l.state_yaw;
  out->state_x = l.state_x;
  out->state_y = l.state_y;
  out->steer_deg = l.steer_deg;
  out->force = l.force;
  out->reject_count = l.reject_count;
  out->e_y = l.e_y;
  out->e_psi = l.e_psi;
  out->t_tick = l.t_tick;
  out->t_ref = l.t_ref;
  out->t_ctrl = l.t_ctrl;
  out->speed_command = rec.speed_command;
  out->clamp_count = rec.clamp_count;
  out->safety_stop = rec.safety.hold;
  out->track_s = rec.track_s;
  out->profile_speed = rec.profile_speed;
  out->lap = rec.lap;
  out->lap_time_s = rec.lap_time_s;
  out->ideal_time_s = rec.ideal_time_s;
}

visualization_msgs::Marker speedProfileMarker(const PathPlanner::Planner& planner, const SpeedProfile::Profile& profile,
                                              const std::string& map_frame, const ros::Time& stamp)
{
  visualization_msgs::Marker m;
  m.header.frame_id = map_frame;
  m.header.stamp = stamp;
  m.ns = "speed_profile";
  m.type = visualization_msgs::Marker::LINE_STRIP;
  m.action = visualization_msgs::Marker::ADD;
  // The identity rotation. A default quaternion is all zero, which is no valid rotation.
  m.pose.orientation.w = 1.0;
  // For a line strip, scale.x is the line width, here 3 cm.
  m.scale.x = 0.03;
  m.color.a = 1.0;
  // Starting at 0 leaves fastest at 0 for an empty profile or one at rest throughout.
  double fastest = 0.0;
  for (double v : profile.v)
    fastest = std::max(fastest, v);
  for (std::size_t i = 0; i < profile.v.size(); ++i)
  {
    geometry_msgs::Point p;
    // parameter[i] and v[i] describe the same sample, so both lists must have equal length. The
    // splines are evaluated at the spline parameter, not at a distance.
    p.x = planner.spline_x_(profile.parameter[i]);
    p.y = planner.spline_y_(profile.parameter[i]);
    p.z = 0.0;
    std_msgs::ColorRGBA c;
    // With a fastest speed of 2.0, a sample of 1.5 has share 0.75: red 0.75, blue 0.25. The test
    // avoids dividing by zero, and a profile at rest comes out blue.
    const double share = fastest > 0.0 ? profile.v[i] / fastest : 0.0;
    c.r = static_cast<float>(share);
    c.g = 0.2f;
    c.b = static_cast<float>(1.0 - share);
    c.a = 1.0f;
    // Points and colours are appended in pairs, as a marker with colours per vertex needs one for
    // each point.
    m.points.push_back(p);
    m.colors.push_back(c);
  }
  return m;
}

geometry_msgs::TransformStamped poseTransform(const VehicleWork::VehicleRecord& rec, const ros::Time& stamp,
                                              const std::string& map_frame, const std::string& frame)
{
  geometry_msgs::TransformStamped t;
  t.header.stamp = stamp;
  t.header.frame_id = map_frame;
  t.child_frame_id = frame;
  // Taken from the record, not from the tick object, whose pose has already moved on to the
  // model's prediction when the step ends. z keeps its default of 0.
  t.transform.translation.x = rec.x;
  t.transform.translation.y = rec.y;
  t.transform.rotation = node_support::yawQuaternion(rec.yaw);
  return t;
}
}  // namespace VehicleMessages
