/*
 * Words the reasons for refusing a pose, one clause per bad value, with numbers printed so that
 * they read back unchanged.
 */
#include "vehicle_sim/reset_check.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vehicle_sim
{

std::string exactText(double v)
{
  if (std::isnan(v))
    return "nan";
  if (std::isinf(v))
    return v > 0 ? "inf" : "-inf";
  char text[40];
  // %g at low precision would print 1000000 as 1e+06; this branch keeps whole numbers in plain
  // digits.
  if (v == std::floor(v) && std::fabs(v) < 1e15)
  {
    std::snprintf(text, sizeof text, "%.0f", v);
    return text;
  }
  // Stops at the first precision that survives the round trip: 0.25 fails as 0.2 and passes at two
  // digits. 17 digits are enough for any double.
  for (int digits = 1; digits <= 17; ++digits)
  {
    std::snprintf(text, sizeof text, "%.*g", digits, v);
    if (std::strtod(text, nullptr) == v)
      break;
  }
  return text;
}

namespace
{

// One clause about one value, or "" when it is fine.
std::string valueProblem(const char* name, double v, double max_abs, const char* unit)
{
  const std::string shown = std::string(name) + " = " + exactText(v);
  // NaN would slip through the bound test below, since it compares false.
  if (!std::isfinite(v))
    return shown + " is not finite";
  if (std::fabs(v) > max_abs)
    return shown + " is beyond +-" + exactText(max_abs) + " " + unit;
  return "";
}

}  // namespace

std::string resetPoseProblem(double x, double y, double yaw, const ResetBounds& bounds)
{
  std::string why;
  for (const std::string& clause :
       {valueProblem("x", x, bounds.max_abs_position, "m"), valueProblem("y", y, bounds.max_abs_position, "m"),
        valueProblem("yaw", yaw, bounds.max_abs_yaw, "rad")})
  {
    if (clause.empty())
      continue;
    why += (why.empty() ? "" : ", ") + clause;
  }
  return why;
}

}  // namespace vehicle_sim
