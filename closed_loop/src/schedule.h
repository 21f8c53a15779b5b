#pragma once
// Periodic events at simulated time, counted in whole microseconds so that
// events meant to coincide do coincide.

#include <cmath>
#include <cstdint>
#include <vector>

namespace closed_loop
{
class Schedule
{
public:
  // An event first due at first_s and then every period_s; its id.
  int add(double first_s, double period_s)
  {
    events_.push_back({micros(first_s), std::max<std::int64_t>(1, micros(period_s))});
    return static_cast<int>(events_.size()) - 1;
  }

  // The next instant up to end_s at which events are due, and those events in
  // the order they were added; false past end_s.
  bool next(double end_s, double* now_s, std::vector<int>* due)
  {
    std::int64_t now = INT64_MAX;
    for (const Event& e : events_)
      now = std::min(now, e.next_us);
    if (events_.empty() || now > micros(end_s))
      return false;
    due->clear();
    for (size_t i = 0; i < events_.size(); ++i)
      if (events_[i].next_us == now)
      {
        due->push_back(static_cast<int>(i));
        events_[i].next_us += events_[i].period_us;
      }
    *now_s = static_cast<double>(now) * 1e-6;
    return true;
  }

private:
  static std::int64_t micros(double s) { return static_cast<std::int64_t>(std::llround(s * 1e6)); }

  struct Event
  {
    std::int64_t next_us, period_us;
  };
  std::vector<Event> events_;
};
}  // namespace closed_loop
