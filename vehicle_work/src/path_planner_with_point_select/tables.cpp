// Curvature and speed-limit tables of the vehicle_work planner build, and
// the two inspection files written with them.
#include "vehicle_work/path_planner.h"

#include <unistd.h>

#include <climits>
#include <fstream>
#include <iostream>

namespace PathPlanner
{
inline namespace vehicle_work_build
{
// For each table step s (0.01, 0.02, ... below spline_max_t_): one line
// "x(s),y(s)" in xy.txt and the three-point curvature from the spline points
// at s - 0.01, s, s + 0.01 in curvature_; then the last entry once more
// (xy.txt thus holds one line fewer than the entries appended). Every entry
// of this build goes as one line to cur.txt and gives one speed limit.
// Files that cannot be created lose their lines; the tables are built all
// the same.
void Planner::appendTablesAndWriteFiles()
{
  std::ofstream cur_file("cur.txt");
  std::ofstream xy_file("xy.txt");
  unwritten_files_.clear();
  if (!cur_file.is_open())
    unwritten_files_.push_back("cur.txt");
  if (!xy_file.is_open())
    unwritten_files_.push_back("xy.txt");
  const std::size_t first = curvature_.size();
  for (double s : tableSteps(spline_max_t_))
  {
    const double x = spline_x_(s);
    const double y = spline_y_(s);
    xy_file << x << ',' << y << '\n';
    curvature_.push_back(
        threePointCurvature(spline_x_(s - 0.01), spline_y_(s - 0.01), x, y, spline_x_(s + 0.01), spline_y_(s + 0.01)));
  }
  if (curvature_.size() > first)
    curvature_.push_back(curvature_.back());
  for (std::size_t i = first; i < curvature_.size(); ++i)
  {
    cur_file << curvature_[i] << '\n';
    speed_limit_.push_back(speedLimitForCurvature(curvature_[i]));
  }
  cur_file.close();
  xy_file.close();
  std::cout << "here right" << std::endl;
}

std::string unwrittenFilesWarning(const Planner& planner)
{
  if (planner.unwritten_files_.empty())
    return "";
  std::string names;
  for (const std::string& f : planner.unwritten_files_)
    names += (names.empty() ? "" : " and ") + f;
  char cwd[PATH_MAX];
  const std::string folder = getcwd(cwd, sizeof cwd) != nullptr ? cwd : "the working directory";
  return "Cannot create " + names + " in " + folder +
         ": the curvature and spline-point lines are not written (the tables are built all the same).";
}
}  // namespace vehicle_work_build
}  // namespace PathPlanner
