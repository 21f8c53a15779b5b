#pragma once
// The figures of a run, gathered sample by sample.

#include <string>
#include <vector>

#include <closed_loop/quiet_stdout.h>
#include <closed_loop/run.h>
#include <closed_loop/track_measure.h>

namespace closed_loop
{
class RunRecorder
{
public:
  RunRecorder(const std::string& track_file, double track_scale, double on_track_distance_m);

  double distance(double x, double y) const { return measure_.nearest(x, y).distance; }
  // One trace point (its distance is filled in here).
  void sample(TracePoint p);
  void controllerTime(double us) { controller_us_.push_back(us); }
  void nonFinite() { ++run_.figures.non_finite_commands; }
  void solverStatus(int code) { ++run_.figures.solver_status_counts[code]; }
  void safetyStopBegan() { ++run_.figures.safety_stops; }
  // At least `laps` laps driven (laps > 0).
  bool lapsDone(int laps) const { return laps > 0 && static_cast<int>(run_.figures.lap_times_s.size()) >= laps; }
  void goal(double t)
  {
    run_.figures.goal_reached = true;
    run_.figures.goal_time_s = t;
  }
  Run finish(double duration_s);

private:
  void countLaps(double arc, bool on_track, double t);

  TrackMeasure measure_;
  double on_track_distance_m_;
  Run run_;
  std::vector<double> arc_;
  std::vector<bool> on_track_;
  std::vector<double> controller_us_;
  double sum_d2_ = 0.0;
  // Lap counting (closed tracks).
  bool lap_started_ = false;
  double last_arc_ = 0.0, lap_progress_ = 0.0, lap_start_s_ = 0.0;
};

}  // namespace closed_loop
