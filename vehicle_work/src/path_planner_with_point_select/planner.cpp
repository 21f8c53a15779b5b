/*
 * Turns a track file into x and y splines over a knot parameter and answers nearest-point,
 * arc-length, look-ahead and path queries on them. loadPath picks the way-points, then
 * computeSplineWithPoints builds the splines, lookup structures and tables that the queries read,
 * so it has to run before them. Nearest-point queries leave their result in nearest_t_ and
 * nearest_error_; getPath starts with such a query and so overwrites both.
 */
#include "vehicle_work/path_planner.h"

#include "vehicle_work/path_planner_point_selection.h"

#include <planner_core/closed_track.h>
#include <planner_core/look_ahead.h>
#include <planner_core/max_curvature.h>
#include <planner_core/resample.h>
#include <planner_core/self_checks.h>
#include <planner_core/spline_path.h>
#include <planner_core/track_load.h>

#include <cmath>
#include <cstdio>
#include <limits>

namespace PathPlanner
{
inline namespace vehicle_work_build
{
namespace
{
const double kWeightDivisor = 2.0;
const double kTableStep = 0.01;
}  // namespace

Planner::Planner()
    : spline_max_t_(0.0),
      end_x_(0.0),
      end_y_(0.0),
      nearest_t_(0.0),
      nearest_error_(0.0),
      weight_divisor_(0.0),
      query_method_(QueryMethod::Fast)
{
}

bool Planner::loadPath(std::string filename, double scale)
{
  waypoints_.clear();
  std::vector<geometry_msgs::Point> all;
  load_report_ = loadTrackPoints(filename, "%lf %lf", scale, &all);
  const TrackFault fault = load_report_.fault;
  // A file not read whole changes nothing else: no part of it is used.
  if (fileNotRead(fault))
    return false;
  // Must be set before the selection divides by it: the constructor leaves 0, which would make the
  // weights infinite.
  weight_divisor_ = kWeightDivisor;

  // Resampled, the track keeps its ends once each; a track that cannot be
  // resampled (one point, no length) is selected as always.
  if (!(resample_spacing_ > 0.0 && resampleByArcLength(all, resample_spacing_, &waypoints_)))
  {
    const std::vector<bool> keep = selectTrackPoints(all, weight_divisor_);
    for (std::size_t i = 0; i < all.size(); ++i)
      if (keep[i])
        waypoints_.push_back(all[i]);
    // The file's last point once more; on a loop driven as one only once
    // (its closing splines need distinct knots).
    const bool loop = drive_loops_ && isClosedTrack(all);
    // The selection keeps the first point of each thinned group, so the track's end may have been
    // dropped.
    if (!all.empty() &&
        !(loop && !waypoints_.empty() && waypoints_.back().x == all.back().x && waypoints_.back().y == all.back().y))
      waypoints_.push_back(all.back());
  }
  // The build appends to the tables, so the finiteness check starts at this load's first curvature
  // entry. An entry the caller put into speed_limit_ before a first load is checked as well.
  const std::size_t tables_from = curvature_.size();
  computeSplineWithPoints();

  // A fault that did not stop the reading still gets its track built, but the load counts as
  // failed.
  if (fault != TrackFault::None)
    return false;
  if (!waypoints_.empty() && !builtTrackIsFinite(tables_from))
  {
    load_report_.fault = TrackFault::NotFinite;
    return false;
  }
  return true;
}

bool Planner::builtTrackIsFinite(std::size_t tables_from)
{
  if (!splinesAreFinite(spline_x_, spline_y_) || !std::isfinite(lengthOfSpline(0.0, spline_max_t_)) ||
      !allFinite(curvature_, tables_from) || !allFinite(speed_limit_, tables_from))
    return false;
  // One query at the track's start: distances must not overflow either.
  const double t = nearest_t_;
  const double error = nearest_error_;
  // Needs at least one way-point, which loadPath checks first. The query overwrites the
  // nearest-point members, hence the saving and restoring around it.
  nearestPointOnSpline(waypoints_.front().x, waypoints_.front().y, 1e-8);
  const bool finite = std::isfinite(nearest_t_) && std::isfinite(nearest_error_);
  nearest_t_ = t;
  nearest_error_ = error;
  return finite;
}

void Planner::computeSplineWithPoints()
{
  // A loop whose closed splines cannot be built falls back to open ones. If those fail too, the
  // return skips everything derived from the splines.
  closed_track_ = drive_loops_ && isClosedTrack(waypoints_) &&
                  buildClosedSplines(waypoints_, &spline_x_, &spline_y_, &spline_max_t_);
  if (!closed_track_ && !buildSplinesFromWaypoints(waypoints_, &spline_x_, &spline_y_, &spline_max_t_))
    return;
  arc_length_table_.build(spline_x_, spline_y_);
  nearest_scan_grid_.build(spline_x_, spline_y_, spline_max_t_);
  end_x_ = spline_x_(spline_max_t_);
  end_y_ = spline_y_(spline_max_t_);
  for (std::size_t i = 0; i < waypoints_.size(); ++i)
  {
    knot_x_.push_back(spline_x_(static_cast<double>(i)));
    knot_y_.push_back(spline_y_(static_cast<double>(i)));
  }
  appendTablesAndWriteFiles();
}

double Planner::lengthOfSpline(double a, double b) const
{
  return queries().length(a, b);
}

double Planner::nearestPointOnSpline(double x, double y, double /*eps*/)
{
  // Both methods use the fixed 0.01 scan step, so eps has no effect. The fast one reads the grid
  // and thus needs it rebuilt whenever the splines change.
  const NearestPoint p = (query_method_ == QueryMethod::Literal)
                             ? scanNearestPointLiteral(spline_x_, spline_y_, spline_max_t_, waypoints_, x, y)
                             : nearest_scan_grid_.nearest(spline_x_, spline_y_, waypoints_, x, y);
  nearest_t_ = p.t;
  nearest_error_ = p.error;
  return p.t;
}

double Planner::pointWithFixedDistance(double t, double d, double eps) const
{
  if (d < eps)
    return t;
  return lookAheadFrom(queries().from(t), t, d, eps);
}

double Planner::lookAheadFrom(const ArcLengthFromOrigin& from_t, double t, double d, double eps) const
{
  if (d < eps)
    return t;
  const SplineQueries q = queries();
  // Past the end the look-ahead continues from the start of the track.
  const double rest = from_t.to(spline_max_t_);  // lengthOfSpline(t, spline_max_t_)
  // from_t must start at the same t. With 10 m left and d = 15, the search runs from the start of
  // the track for the remaining 5 m.
  if (d > rest)
    return bisectToArcLength(ArcLengthTarget(q, 0.0, d - rest), 0.0, spline_max_t_, eps);
  return bisectToArcLength(ArcLengthTarget(q, from_t, t, d), t, spline_max_t_, eps);
}

double Planner::maxCurvature(double l, double r, double numerical_eps) const
{
  return PathPlanner::maxCurvature(spline_x_, spline_y_, l, r, numerical_eps);
}

void Planner::getPath(const PoseStamped& cur_pose, double dt, double /*v_ref*/, double /*v_min*/, double /*k*/,
                      double /*max_brake_accel*/, int n, std::vector<PoseStamped>* path)
{
  path->clear();
  const double t0 = nearestPointOnSpline(cur_pose.x, cur_pose.y, 1e-8);
  auto poseAt = [this](double t, double time)
  {
    const double heading = std::atan2(spline_y_.derivative(t), spline_x_.derivative(t));
    return PoseStamped{spline_x_(t), spline_y_(t), heading, tableEntryAt(speed_limit_, t), time};
  };
  // path_t_ and path_curvature_ run parallel to path; the first point is written even when n is
  // below 1.
  path_t_.assign(1, t0);
  path_curvature_.assign(1, tableEntryAt(curvature_, t0));
  path->push_back(poseAt(t0, 0.0));
  double dist = 0.0;
  double time = dt;
  const ArcLengthFromOrigin from_t0 = queries().from(t0);  // shared by every look-ahead below
  for (int i = 1; i < n; ++i)
  {
    // The speed limit at the previous point sets the spacing: 10 m/s with dt 0.05 adds 0.5 m. dist
    // is the total from t0, so the errors of the single look-aheads do not add up.
    dist += tableEntryAt(speed_limit_, path_t_.back()) * dt;
    const double ti = lookAheadFrom(from_t0, t0, dist, 1e-8);  // pointWithFixedDistance(t0, dist, 1e-8)
    path->push_back(poseAt(ti, time));
    path_t_.push_back(ti);
    path_curvature_.push_back(tableEntryAt(curvature_, ti));
    time += dt;
  }
}

double Planner::randomFloat()
{
  // The qualified name reaches the free function; without it this method would call itself
  // forever.
  return PathPlanner::randomFloat();
}

void Planner::runTests()
{
  SelfCheckSubject subject;
  subject.spline_max_t = spline_max_t_;
  subject.x = [this](double t) { return spline_x_(t); };
  subject.y = [this](double t) { return spline_y_(t); };
  subject.length = [this](double a, double b) { return lengthOfSpline(a, b); };
  subject.nearest = [this](double x, double y, double eps) { return nearestPointOnSpline(x, y, eps); };
  subject.point_with_distance = [this](double t, double d, double eps) { return pointWithFixedDistance(t, d, eps); };
  runSelfChecksOrExit(subject);
}

double tableEntryAt(const std::vector<double>& table, double t)
{
  if (table.empty() || std::isnan(t))
    return std::numeric_limits<double>::quiet_NaN();
  // For t = 0.057 the index is 5; parameters below 0.01, negative ones included, read the first
  // entry.
  const double index = std::floor(t / kTableStep);
  if (!(index > 0.0))
    return table.front();
  // Checked before the cast, since converting an infinite or too large double to an integer is
  // undefined. The empty table is already excluded, so size() - 1 cannot wrap.
  if (index >= static_cast<double>(table.size() - 1))
    return table.back();
  return table[static_cast<std::size_t>(index)];
}
}  // namespace vehicle_work_build
}  // namespace PathPlanner
