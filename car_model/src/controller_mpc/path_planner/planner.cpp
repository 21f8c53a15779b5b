/*
 * Turns a track file into splines for x and y over one shared parameter and answers queries on
 * them, up to a timed reference path. Loading fills the waypoints, fits the splines, and derives
 * the arc length table, the local cubics and their boxes from them. The const queries only read
 * this state, so a load has to come first, and a change to the splines must be followed by a
 * rebuild of everything derived.
 */
#include "controller_mpc/path_planner.h"

#include <planner_core/look_ahead.h>
#include <planner_core/max_curvature.h>
#include <planner_core/self_checks.h>
#include <planner_core/spline_path.h>
#include <planner_core/track_load.h>

#include <cmath>
#include <cstdio>

namespace PathPlanner
{
inline namespace car_model_build
{
Planner::Planner() : spline_max_t_(0.0), closed_track_(false), query_method_(QueryMethod::Fast) {}

bool Planner::loadPath(std::string filename, double scale)
{
  waypoints_.clear();
  load_report_ = loadTrackPoints(filename, "%lf,%lf", scale, &waypoints_);
  const TrackFault fault = load_report_.fault;
  // A file not read whole changes nothing else: no part of it is used.
  if (fileNotRead(fault))
    return false;
  // Runs even when a fault was reported for a file that was read whole, so a false result does not
  // imply that the earlier track is still in place.
  computeSplineWithPoints();
  if (fault != TrackFault::None)
    return false;
  // One pair read; many at one point (repeats dropped) is a track of no length.
  if (load_report_.pairs == 1)
  {
    load_report_.fault = TrackFault::TooFewPoints;
    return false;
  }
  if (!waypoints_.empty() && !builtTrackIsFinite())
  {
    load_report_.fault = TrackFault::NotFinite;
    return false;
  }
  return true;
}

// Reads the first waypoint, so the list must not be empty; loadPath tests that before the call.
bool Planner::builtTrackIsFinite() const
{
  if (!splinesAreFinite(spline_x_, spline_y_) || !std::isfinite(lengthOfSpline(0.0, spline_max_t_)))
    return false;
  // One query at the track's start: the distance polynomials must not
  // overflow either.
  const geometry_msgs::Point& start = waypoints_.front();
  const double t = nearestPointOnSpline(start.x, start.y, 1e-8);
  return std::isfinite(t) && std::isfinite(spline_x_(t)) && std::isfinite(spline_y_(t));
}

void Planner::computeSplineWithPoints()
{
  // The flag is set only when the points form a closed track and the closed fit succeeds;
  // otherwise the same points get an open fit. If that fails too, the derived tables keep their
  // earlier contents.
  closed_track_ = isClosedTrack(waypoints_) && buildClosedSplines(waypoints_, &spline_x_, &spline_y_, &spline_max_t_);
  if (!closed_track_ && !buildSplinesFromWaypoints(waypoints_, &spline_x_, &spline_y_, &spline_max_t_))
    return;
  arc_length_table_.build(spline_x_, spline_y_);
  std::vector<double> knot_x, knot_y;
  for (const geometry_msgs::Point& w : waypoints_)
  {
    knot_x.push_back(w.x);
    knot_y.push_back(w.y);
  }
  local_x_ = localPieces(spline_x_, knot_x);
  local_y_ = localPieces(spline_y_, knot_y);
  piece_boxes_.build(local_x_, local_y_);
}

double Planner::lengthOfSpline(double a, double b) const
{
  return queries().length(a, b);
}

double Planner::pointWithFixedDistance(double t, double d, double eps) const
{
  return pointWithFixedDistanceNoWrap(queries(), spline_max_t_, t, d, eps);
}

double Planner::maxCurvature(double l, double r, double numerical_eps) const
{
  // Qualified because the member of the same name would hide the free function.
  return PathPlanner::maxCurvature(spline_x_, spline_y_, l, r, numerical_eps);
}

void Planner::getPath(const PoseStamped& cur_pose, double dt, double v_ref, double /*v_min*/, double /*k*/,
                      double /*max_brake_accel*/, int n, std::vector<PoseStamped>* path) const
{
  path->clear();
  const double t_start = nearestPointOnSpline(cur_pose.x, cur_pose.y, 1e-8);
  const double v = v_ref;
  // On a closed track a distance beyond the end continues from the start.
  const double to_end = closed_track_ ? lengthOfSpline(t_start, spline_max_t_) : 0.0;
  // The first pose lies one step ahead of the car: v_ref 2 and dt 0.01 give distances 0.02, 0.04
  // and so on.
  double time = dt;
  for (int i = 0; i < n; ++i)
  {
    const double d = v * time;
    // With 3 left to the end and d = 5, the point is sought 2 from the start.
    const double t = closed_track_ && d > to_end ? pointWithFixedDistance(0.0, d - to_end, 1e-8)
                                                 : pointWithFixedDistance(t_start, d, 1e-8);
    const double heading = std::atan2(spline_y_.derivative(t), spline_x_.derivative(t));
    path->push_back(PoseStamped{spline_x_(t), spline_y_(t), heading, v, time});
    time += dt;
  }
}

double Planner::randomFloat()
{
  return PathPlanner::randomFloat();
}

void Planner::runTests() const
{
  SelfCheckSubject subject;
  subject.spline_max_t = spline_max_t_;
  // The lambdas hold this, so the subject must not outlive the planner.
  subject.x = [this](double t) { return spline_x_(t); };
  subject.y = [this](double t) { return spline_y_(t); };
  subject.length = [this](double a, double b) { return lengthOfSpline(a, b); };
  subject.nearest = [this](double x, double y, double eps) { return nearestPointOnSpline(x, y, eps); };
  subject.point_with_distance = [this](double t, double d, double eps) { return pointWithFixedDistance(t, d, eps); };
  runSelfChecksOrExit(subject);
}
}  // namespace car_model_build
}  // namespace PathPlanner
