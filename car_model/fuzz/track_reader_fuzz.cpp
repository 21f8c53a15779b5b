// Fuzz target: any bytes as a car_model track file. The load must end (no
// loop, no crash); when it builds a track, the pruned nearest point must
// equal the full search, and the look-ahead and getPath must answer.
#include <controller_mpc/path_planner.h>

#include <planner_core_testing/fuzz_support.h>

#include <cmath>

using namespace PathPlanner;
using namespace PathPlanner::fuzz_support;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string& path = writeTrackFile(data, size);
  Planner planner;
  {
    perf_support::SilencedOutput quiet(perf_support::SilencedOutput::Streams::kStdoutAndStderr);
    planner.loadPath(path, 0.0025);
  }
  if (planner.waypoints_.empty())
    return 0;
  require(planner.spline_max_t_ == planner.waypoints_.size() - 1.0, "spline_max_t_ is n - 1");
  const geometry_msgs::Point& first = planner.waypoints_.front();
  const double t = planner.nearestPointOnSpline(first.x + 0.1, first.y + 0.1, 1e-8);
  require(std::isnan(t) || (t >= 0.0 && t <= planner.spline_max_t_), "nearest parameter on the track");
  planner.query_method_ = QueryMethod::Literal;
  const double t_full = planner.nearestPointOnSpline(first.x + 0.1, first.y + 0.1, 1e-8);
  planner.query_method_ = QueryMethod::Fast;
  require(t == t_full || (std::isnan(t) && std::isnan(t_full)), "pruned nearest point equals the full search");
  const double ahead = planner.pointWithFixedDistance(t, 1.5, 1e-8);
  require(std::isnan(ahead) || ahead >= t, "look-ahead does not go back");
  std::vector<PoseStamped> trajectory;
  planner.getPath(PoseStamped{first.x, first.y, 0, 0, 0}, 0.01, 2.0, 0.1, 0, 0.25, 5, &trajectory);
  require(trajectory.size() == 5, "getPath gives n poses");
  return 0;
}
