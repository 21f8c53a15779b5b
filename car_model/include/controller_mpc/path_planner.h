#pragma once

// Path planner, car_model build: the spline through the track, the exact
// nearest point (quintic roots per piece) and reference trajectories at one
// constant speed.

#include <controller_mpc/path_planner_piece_boxes.h>
#include <geometry_msgs/Point.h>
#include <natural_spline/natural_cubic_spline.h>
#include <planner_core/arc_length.h>
#include <planner_core/closed_track.h>
#include <planner_core/pose_stamped.h>
#include <planner_core/track_load.h>

#include <string>
#include <vector>

// Callers write PathPlanner::Planner; the inline namespace keeps this
// build's symbols apart from the vehicle_work build's, so that one program may
// link both planners.
namespace PathPlanner
{
inline namespace car_model_build
{
class Planner
{
public:
  Planner();

  // Reads "%lf,%lf" pairs (a comma right after x; white space may stand
  // before each number), scaled by `scale`, into `waypoints_` and builds the
  // spline. The file is read whole once, and again while another process is
  // rewriting it (planner_core/track_file.h). load_report_ says what the
  // load found; trackRefusal(filename, load_report_) says it in words.
  // False when the file cannot be opened or read whole (nothing built).
  // False also when the reading ends early at content that is not a finite
  // number or at an x without its y (the pairs before it make the track),
  // for a file of a single pair, which gives a constant spline with
  // spline_max_t_ = 0 (no track to follow, but every query answers), and
  // when the coordinates are so large that the spline or its lengths are not
  // finite. A file without any pair is read completely: true, no spline
  // built. Many pairs at one point load (true) as a track of no length
  // (load_report_.zero_length).
  bool loadPath(std::string filename, double scale);

  // Splines through `waypoints_`, knot i at t = i; without way-points
  // nothing changes. Natural splines, or periodic ones for a closed track
  // (the last way-point repeating the first, isClosedTrack), which then is
  // driven as a loop.
  void computeSplineWithPoints();

  // Arc length between the parameters a <= b (Gauss-Legendre per piece).
  double lengthOfSpline(double a, double b) const;
  // Parameter of the nearest spline point, to within eps: the nearest of
  // the distance's minima inside the pieces (rising roots of its half
  // derivative, solved in each piece's own parameter), the knots and the
  // end of the track. 0 for a position that is not finite or a track
  // without pieces.
  double nearestPointOnSpline(double x, double y, double eps) const;
  // Parameter at arc length d after t within eps; past the end of the track
  // just below spline_max_t_ (no wrap).
  double pointWithFixedDistance(double t, double d, double eps) const;
  // Largest x''^2 + y''^2 over [l, r].
  double maxCurvature(double l, double r, double numerical_eps) const;

  // n poses at arc lengths v_ref * (j+1) * dt beyond the nearest point, with
  // speed v_ref and time stamps (j+1) * dt; n <= 0 gives none. v_min, k and
  // max_brake_accel are not used. Past the end of the track the poses pile
  // up just before it, except on a closed track, where they run on from
  // its start.
  void getPath(const PoseStamped& cur_pose, double dt, double v_ref, double v_min, double k, double max_brake_accel,
               int n, std::vector<PoseStamped>* path) const;

  static double randomFloat();
  // Timed self-checks on standard error; ends the program with a failure
  // status when one fails. Needs a loaded track.
  void runTests() const;

  std::vector<geometry_msgs::Point> waypoints_;
  natural_spline::NaturalCubicSpline spline_x_;
  natural_spline::NaturalCubicSpline spline_y_;
  double spline_max_t_;
  // Whether the splines were built for a closed track (set with them).
  bool closed_track_;

  // What the last loadPath found.
  TrackLoadReport load_report_;

  // Fast (default) or reference arithmetic for the nearest point, arc
  // length and look-ahead; both give the same answers (the look-ahead within
  // eps). The fast nearest point walks a tree of boxes over the pieces and
  // skips every run of pieces whose box lies farther than the best
  // candidate so far (its cost does not grow with the track); the
  // reference solves every piece.
  QueryMethod query_method_;

private:
  // The spline, its length and a nearest-point query at the first way-point
  // are all finite.
  bool builtTrackIsFinite() const;
  SplineQueries queries() const { return SplineQueries{spline_x_, spline_y_, arc_length_table_, query_method_}; }
  // Pieces 0 .. searchedPieces()-1 are searched (segment < spline_max_t_).
  std::size_t searchedPieces() const;
  // The nearest candidate so far and where it came from; among equal
  // distances the earlier (segment, index) wins, as in a search that visits
  // the pieces in order and takes only strictly nearer candidates.
  struct NearestSoFar
  {
    double dist_2;
    double t;
    std::size_t segment;
    std::size_t index;
    bool found;
    void offer(double dist_2_candidate, double t_candidate, std::size_t segment_candidate, std::size_t index_candidate);
  };
  // Solves piece `segment` and offers its candidates to `best`.
  void offerSegment(std::size_t segment, double x, double y, double eps, std::vector<double>* candidates,
                    NearestSoFar* best) const;
  // offerSegment for every piece whose box could hold a candidate as near
  // as the best one so far.
  void offerNearbySegments(double x, double y, double eps, std::vector<double>* candidates, NearestSoFar* best) const;

  // Rebuilt with the splines.
  ArcLengthTable arc_length_table_;
  std::vector<LocalCubic> local_x_;
  std::vector<LocalCubic> local_y_;
  PieceBoxes piece_boxes_;
};
}  // namespace car_model_build
}  // namespace PathPlanner
