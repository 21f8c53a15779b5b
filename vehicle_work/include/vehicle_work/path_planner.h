#pragma once

// Path planner, vehicle_work build: thins long tracks by curvature, keeps
// curvature and speed-limit tables every 0.01 of the parameter, finds the
// nearest point by a 0.01-step scan and samples reference trajectories at
// the track's speed limit.

#include <geometry_msgs/Point.h>
#include <natural_spline/natural_cubic_spline.h>
#include <planner_core/arc_length.h>
#include <planner_core/pose_stamped.h>
#include <planner_core/track_load.h>
#include <vehicle_work/path_planner_curvature.h>
#include <vehicle_work/path_planner_nearest_scan.h>

#include <string>
#include <vector>

// Callers write PathPlanner::Planner; the inline namespace keeps this
// build's symbols apart from the car_model build's, so that one program may
// link both planners.
namespace PathPlanner
{
inline namespace vehicle_work_build
{
class Planner
{
public:
  Planner();

  // Reads "%lf %lf" pairs (any white space between numbers) scaled by
  // `scale`, thins tracks of more than 200 points, appends the file's last
  // point once more and builds the spline, tables and cur.txt / xy.txt.
  // The file is read whole once, and again while another process is
  // rewriting it (planner_core/track_file.h). load_report_ says what the
  // load found; trackRefusal(filename, load_report_) says it in words.
  // False when the file cannot be opened or read whole (only `waypoints_` is
  // cleared then); false also when the reading ends early at content that is
  // not a finite number or at an x without its y (the pairs before it make
  // the track), and when the coordinates are so large that the spline, its
  // lengths or tables are not finite. A file without any pair is read
  // completely: true, no spline built. One pair, or many at one point, load
  // (true) as a track of no length (load_report_.zero_length).
  bool loadPath(std::string filename, double scale);

  // Splines through `waypoints_` (knot i at t = i), then the end point, the
  // knot values, the tables (appended) and the two inspection files in the
  // working directory, and the line "here right" on standard output.
  // Without way-points nothing changes.
  void computeSplineWithPoints();

  // Arc length between the parameters a <= b (Gauss-Legendre per piece).
  double lengthOfSpline(double a, double b) const;
  // Nearest grid point s (0.01 steps below spline_max_t_, or 1e-4 for the
  // first way-point); sets nearest_t_ and the signed nearest_error_ (m,
  // positive left of the track). eps is not used.
  double nearestPointOnSpline(double x, double y, double eps);
  // Parameter at arc length d after t within eps; past the end of the track
  // the distance wraps once to the start of the track.
  double pointWithFixedDistance(double t, double d, double eps) const;
  // Largest x''^2 + y''^2 over [l, r].
  double maxCurvature(double l, double r, double numerical_eps) const;

  // n poses (at least one) from the nearest point on, each one step of
  // (speed limit of the previous pose) * dt further along the track, time
  // stamps 0, dt, 2 dt, ...; fills path_t_ and path_curvature_. v_ref, v_min,
  // k and max_brake_accel are not used.
  void getPath(const PoseStamped& cur_pose, double dt, double v_ref, double v_min, double k, double max_brake_accel,
               int n, std::vector<PoseStamped>* path);

  static double randomFloat();
  // Timed self-checks on standard error; ends the program with a failure
  // status when one fails. Needs a loaded track.
  void runTests();

  std::vector<geometry_msgs::Point> waypoints_;
  natural_spline::NaturalCubicSpline spline_x_;
  natural_spline::NaturalCubicSpline spline_y_;
  double spline_max_t_;
  double end_x_;
  double end_y_;
  double nearest_t_;
  double nearest_error_;
  double weight_divisor_;
  std::vector<double> path_curvature_;
  std::vector<double> path_t_;
  std::vector<double> knot_x_;
  std::vector<double> knot_y_;
  std::vector<double> speed_limit_;  // one entry per 0.01 of parameter, m/s; only appended to
  std::vector<double> curvature_;    // one entry per 0.01 of parameter, 1/m; only appended to

  // What the last loadPath found.
  TrackLoadReport load_report_;
  // The inspection files (cur.txt, xy.txt) the last spline build could not
  // create; their lines are lost, the tables are built all the same.
  std::vector<std::string> unwritten_files_;

  // > 0: loadPath resamples the track's points uniformly by arc length at
  // about this spacing (m, planner_core/resample.h) instead of thinning them;
  // 0: the built-in point selection.
  double resample_spacing_ = 0.0;
  // true: a closed track (planner_core/closed_track.h) gets the closing
  // splines (one heading and curvature at the join) instead of natural
  // ones; false: the built-in natural splines on every track.
  bool drive_loops_ = false;
  // Whether the splines were built for a closed track (set with them).
  bool closed_track_ = false;

  // Fast (default) or reference arithmetic for the nearest point, arc length
  // and look-ahead; both give the same answers (the look-ahead within eps).
  QueryMethod query_method_;

private:
  SplineQueries queries() const { return SplineQueries{spline_x_, spline_y_, arc_length_table_, query_method_}; }
  // pointWithFixedDistance(t, d, eps) with the lengths from t at hand.
  double lookAheadFrom(const ArcLengthFromOrigin& from_t, double t, double d, double eps) const;
  void appendTablesAndWriteFiles();
  // The spline, its length, the table entries from `tables_from` on and a
  // nearest-point query at the first way-point are all finite.
  bool builtTrackIsFinite(std::size_t tables_from);

  // Rebuilt with the splines.
  ArcLengthTable arc_length_table_;
  NearestScanGrid nearest_scan_grid_;
};

// One sentence naming the inspection files the last spline build could not
// create in the working directory; "" when both were written.
std::string unwrittenFilesWarning(const Planner& planner);

// Entry floor(t / 0.01) of a table (speed_limit_, curvature_), clamped to
// the table; NaN for an empty table or a NaN t.
double tableEntryAt(const std::vector<double>& table, double t);
}  // namespace vehicle_work_build
}  // namespace PathPlanner
