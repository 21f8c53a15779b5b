// Cost of one simulator tick: the dynamic car over 20 ms (a 50 Hz tick) in a
// turn at cruising and at crawling speed, and the kinematic car over 10 ms.
#include <benchmark/benchmark.h>

#include "vehicle_sim/dynamic_car.h"
#include "vehicle_sim/kinematic_car.h"

namespace
{

void DynamicCarTick(benchmark::State& state)
{
  const vehicle_sim::DynamicCarParams p;
  const vehicle_sim::DrivingCommand c{static_cast<double>(state.range(0)) / 100.0, 0.2};
  vehicle_sim::DynamicCarState s;
  for (int i = 0; i < 500; ++i)
    vehicle_sim::stepDynamicCar(p, c, 0.02, &s);  // steady turn
  for (auto _ : state)
  {
    vehicle_sim::stepDynamicCar(p, c, 0.02, &s);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(DynamicCarTick)->Arg(12)->Arg(100);  // speed in cm/s

void KinematicCarTick(benchmark::State& state)
{
  const vehicle_sim::KinematicCarParams p;
  vehicle_sim::KinematicCarState s;
  s.v = 2.0;
  for (auto _ : state)
  {
    vehicle_sim::stepKinematicCar(p, {0.0, 0.2}, 0.01, &s);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(KinematicCarTick);

}  // namespace

BENCHMARK_MAIN();
