// Fuzz target: any bytes as a vehicle_work track file. The load must end
// (no loop, no crash); when it builds a track, the queries must answer, the
// fast nearest point must equal the reference scan and getPath must give
// its n poses.
#include <vehicle_work/path_planner.h>

#include <planner_core_testing/fuzz_support.h>

#include <cmath>
#include <iostream>

using namespace PathPlanner;
using namespace PathPlanner::fuzz_support;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string& path = writeTrackFile(data, size);
  Planner planner;
  {
    perf_support::SilencedOutput quiet(perf_support::SilencedOutput::Streams::kStdoutAndStderr);
    planner.loadPath(path, 1.0);
    std::cout.flush();
  }
  if (planner.waypoints_.empty())
    return 0;
  require(planner.spline_max_t_ == planner.waypoints_.size() - 1.0, "spline_max_t_ is n - 1");
  require(planner.speed_limit_.size() == planner.curvature_.size(), "one speed limit per curvature entry");

  const geometry_msgs::Point& first = planner.waypoints_.front();
  const geometry_msgs::Point& last = planner.waypoints_.back();
  // The reference scan is slow under the sanitizers: two queries, on tracks
  // of up to 60 knots (odd geometry needs few of them).
  const double queries[2][2] = {{first.x + 0.3, first.y - 0.2}, {(first.x + last.x) / 2, last.y + 1.0}};
  for (const auto& q : queries)
  {
    if (planner.spline_max_t_ > 60.0)
      break;
    planner.query_method_ = QueryMethod::Literal;
    const double t_literal = planner.nearestPointOnSpline(q[0], q[1], 1e-8);
    const double e_literal = planner.nearest_error_;
    planner.query_method_ = QueryMethod::Fast;
    const double t_fast = planner.nearestPointOnSpline(q[0], q[1], 1e-8);
    const double e_fast = planner.nearest_error_;
    require(t_fast == t_literal, "fast nearest_t_ equals the reference scan");
    require(e_fast == e_literal || (std::isnan(e_fast) && std::isnan(e_literal)),
            "fast nearest_error_ equals the reference scan");
  }
  std::vector<PoseStamped> trajectory;
  planner.getPath(PoseStamped{first.x, first.y, 0, 0, 0}, 0.05, 2.0, 0.1, 5000, 0.2, 6, &trajectory);
  require(trajectory.size() == 6 && planner.path_t_.size() == 6 && planner.path_curvature_.size() == 6,
          "getPath gives n poses");
  const double total_fast = planner.lengthOfSpline(0, planner.spline_max_t_);
  planner.query_method_ = QueryMethod::Literal;
  const double total_literal = planner.lengthOfSpline(0, planner.spline_max_t_);
  if (std::isfinite(total_literal))
    require(std::abs(total_fast - total_literal) <= 1e-9 * std::max(1.0, total_literal),
            "table arc length agrees with the reference sum");
  return 0;
}
