#pragma once
// The pose-topic callbacks of the bench nodes in one place: each topic's
// value, widened to double, goes into the node's car state, and the topic is
// marked as having delivered.

#include <vehicle_work/vehicle_model.h>

namespace BenchPose
{
enum class Field
{
  x,
  y,
  yaw
};

struct Delivered
{
  bool* got_x;
  bool* got_y;
  bool* got_yaw;
};

// Stores value into state's x, y or yaw and sets that topic's flag; true
// once all three topics have delivered.
inline bool store(vehicleState* state, Field field, float value, const Delivered& delivered)
{
  switch (field)
  {
    case Field::x:
      state->x = value;
      *delivered.got_x = true;
      break;
    case Field::y:
      state->y = value;
      *delivered.got_y = true;
      break;
    case Field::yaw:
      state->yaw = value;
      *delivered.got_yaw = true;
      break;
  }
  return *delivered.got_x && *delivered.got_y && *delivered.got_yaw;
}
}  // namespace BenchPose
