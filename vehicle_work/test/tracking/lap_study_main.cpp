// Prints the closed-loop figures of one lap per track, speed and profile.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <qp_layer/controller_common.h>

#include "lap_study.h"

// Takes an optional profile word ("tracking" by default, "builtin" or "dynamic") and an optional
// noise seed, 1 by default. An unknown word runs the tracking profile.
int main(int argc, char** argv)
{
  const std::string dir = TRACKS_DIR;
  const char* tracks[] = {"test_c.txt", "lap_1m_bends.txt", "s_curve.txt", "hairpin.txt"};
  const std::string variant = argc > 1 ? argv[1] : "tracking";
  const bool builtin = variant == "builtin";
  const unsigned seed = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 1u;
  for (const char* track : tracks)
  {
    // test_c.txt lives in the vehicle's own tracks folder, the others in the test's.
    const std::string file = std::string(track) == "test_c.txt" ? std::string(VEHICLE_TRACKS_DIR) + "/test_c.txt"
                                                                : dir + "/" + track;
    for (double v : {0.6, 1.0, 1.5})
    {
      VehicleWork::VehicleConfig setup = builtin ? LapStudy::builtinConfig(v) : LapStudy::trackingConfig(v);
      // "dynamic" is the tracking profile with only the prediction model swapped, so the two runs
      // compare the models alone.
      if (variant == "dynamic")
        setup.nmpc_options.model = NMPC::PredictionModel::kDynamic;
      const LapStudy::LapResult r = LapStudy::driveLap(file, setup, 0.01, 0.01, seed, 120.0);
      std::printf("%-18s v=%.1f goal=%d share=%.3f rms=%.4f max=%.4f finite=%d t=%.1fs med=%.0fus p99=%.0fus\n",
                  track, v, r.goal, r.share_within, r.rms, r.largest, r.all_finite, r.seconds,
                  ControllerCommon::percentile(r.ctrl_us, 50), ControllerCommon::percentile(r.ctrl_us, 99));
      // Shows each lap as soon as it ends, even when the output goes to a pipe or file.
      std::fflush(stdout);
    }
  }
  return 0;
}
