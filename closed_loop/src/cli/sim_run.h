#pragma once
// closed_loop_run's simulator setup: the kinematic car (no variants) and the
// simulator MPC with car_model's "x,y" tracks. A translation unit of its own:
// the two planner builds share their class names and meet in no file.

#include <string>

#include "json_line.h"
#include "run_arguments.h"

namespace closed_loop
{
// Fills the JSON line of the run, or returns false with a refusal.
bool runSim(const RunRequest& r, JsonLine* line, std::string* error);
}  // namespace closed_loop
