/*
 * Collects figures from each finished tick and turns them into three diagnostic statuses.
 * observe() updates the counters after a tick, while the report methods run as callbacks of
 * diagnostics_ and read those counters, or ask the tick and the clock directly for pose times and
 * stop states. The tick and the clock are held by reference and pointer, so both must outlive this
 * object.
 */
#include "vehicle_diagnostics.h"

#include <algorithm>
#include <cmath>

namespace VehicleWork
{
namespace
{
// Diagnostics only: a pose older than this is reported as stale.
constexpr double kPoseStale = 0.2;  // s, one pose period of 50 Hz ten times over
}  // namespace

VehicleDiagnostics::VehicleDiagnostics(ros::NodeHandle& nh, const VehicleTick& tick, node_support::InputClock* clock)
    : tick_(tick), clock_(clock), diagnostics_(nh, "none", tick.config().loop_rate)
{
  // The callbacks capture this, so the object must stay at its address as long as diagnostics_ can
  // call them.
  diagnostics_.add("controller", [this](node_support::DiagnosticStatus& s) { reportController(s); });
  diagnostics_.add("inputs", [this](node_support::DiagnosticStatus& s) { reportInputs(s); });
  diagnostics_.add("safety stops", [this](node_support::DiagnosticStatus& s) { reportSafetyStops(s); });
}

void VehicleDiagnostics::observe(const VehicleRecord& rec)
{
  diagnostics_.tick();
  t_ctrl_ = rec.log.t_ctrl;
  t_ctrl_max_ = std::max(t_ctrl_max_, rec.log.t_ctrl);
  last_code_ = rec.solver_code;
  // Each tick lands in exactly one of the three counters, by the sign of the code.
  if (rec.solver_code == 0)
    ++solved_;
  else if (rec.solver_code > 0)
    ++solver_errors_;
  else
    ++refused_;
  // Counted independently of the code: a tick whose output kept its initial values has code 0 and
  // a NaN answer, so it raises solved_ as well.
  if (rec.safety.unsolved_ticks > 0)
    ++no_answer_;
  if (rec.steer_corrected)
    ++corrected_;
  // Already a running total in the record, hence copied and not added up.
  reject_count_ = rec.log.reject_count;
  const SafetyVerdict& v = rec.safety;
  // A stop that begins or ends is reported at once instead of waiting for the next regular
  // publication.
  if (v.any(v.began) || v.any(v.ended))
    diagnostics_.publishNow();
}

void VehicleDiagnostics::reportController(node_support::DiagnosticStatus& s) const
{
  s.summary(s.OK, "solving");
  s.add("controller time, last tick (s)", t_ctrl_);
  s.add("controller time, longest tick (s)", t_ctrl_max_);
  s.add("solver ran through (code 0)", solved_);
  s.add("solver errors (code > 0)", solver_errors_);
  s.add("problems refused (code < 0)", refused_);
  s.add("last solver code", last_code_);
  s.add("ticks without a finite answer", no_answer_);
  s.add("steering answers limited or NaN corrected", corrected_);
  s.add("steering answers rejected as jumps", reject_count_);
  // Follows the last tick alone, so the warning clears with the next code 0 while the counters
  // keep the history.
  if (last_code_ != 0)
    s.mergeSummaryf(s.WARN, "last solver code %d", last_code_);
}

void VehicleDiagnostics::reportInputs(node_support::DiagnosticStatus& s) const
{
  s.summary(s.OK, "pose arriving");
  const double now = clock_->nowSeconds();
  const PoseTimes& times = tick_.poseTimes();
  // Each topic apart (the stale one named), then the oldest as "pose". A
  // topic stamped after now (the clock went back) has no age: NaN, stale.
  double oldest = 0.0;
  for (int i = 0; i < kPoseTopics; ++i)
  {
    const double since = now - times.at[i];
    const double age = !times.seen(i) ? INFINITY : since >= 0.0 ? since : NAN;
    node_support::reportInputAge(s, poseTopicName(static_cast<PoseTopic>(i)), age, kPoseStale);
    // Negated so that a NaN age gets in. Once oldest is NaN it stays NaN: ages 0.05, infinity and
    // NaN give NaN, so a topic with an impossible stamp outranks one not yet seen.
    if (!(age <= oldest))
      oldest = std::isnan(oldest) ? oldest : age;
  }
  node_support::reportInputAge(s, "pose", oldest, kPoseStale);
}

void VehicleDiagnostics::reportSafetyStops(node_support::DiagnosticStatus& s) const
{
  s.summary(s.OK, "not holding the car");
  const SafetyStops& stops = tick_.safetyStops();
  for (int i = 0; i < kSafetyStops; ++i)
  {
    // The loop index serves as both enum value and array index, so the stops must be numbered from
    // 0 without gaps.
    const SafetyStop stop = static_cast<SafetyStop>(i);
    node_support::reportSafetyStop(s, safetyStopName(stop), stops.enabled(stop), stops.verdict().active[i]);
    s.add(std::string(safetyStopName(stop)) + ": ticks held", stops.heldTicks(stop));
  }
}
}  // namespace VehicleWork
