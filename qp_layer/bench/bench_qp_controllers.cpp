// Warm-started solves of controller-sized QPs through the QP layer, 2000
// ticks of a closed loop along a track per run:
//   BM_qp_nmpc_65x70/speed_table  reference speeds from the planner's speed
//                                 limits, car at 0.6 m/s
//   BM_qp_nmpc_65x70/v0.6         constant reference speed 0.6 m/s
//   BM_qp_mpc_200x240/v2          kinematic MPC at 2 m/s
// Each solve (layer conversion + updates + solver) is timed on its own, in
// wall time (median_us, p99_us) and in thread CPU time (cpu_median_us,
// cpu_p99_us); the first solve of a run (setup) is left out of both and
// reported as setup_us. The
// solver's verbose output is switched off after the setup.
#include "controller_shaped_qps.h"
#include "track_profile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>
#include <unistd.h>
#include <vector>

namespace {

using qp_bench::TrackProfile;

constexpr int kTicks = 2000;
constexpr double kTickDt = 0.02;  // 50 Hz

struct SolveStats {
  std::vector<double> micros;      // wall time per warm solve
  std::vector<double> cpu_micros;  // thread CPU time per warm solve (robust to a loaded machine)
  double setup_micros = 0.0;  // first solves (setup included), summed over runs
  long iterations = 0, solved = 0, inaccurate = 0, primal_infeasible = 0, max_iter = 0, other = 0;
  // Iteration count of every solve, one list per run: equal lists show that
  // the same data gave the same iterates.
  std::vector<std::vector<long>> runs;

  void start_run() { runs.emplace_back(); }

  void record(const OSQPWorkspace& work, double us, double cpu_us) {
    micros.push_back(us);
    cpu_micros.push_back(cpu_us);
    iterations += work.info->iter;
    runs.back().push_back(static_cast<long>(work.info->iter));
    switch (work.info->status_val) {
      case OSQP_SOLVED: ++solved; break;
      case OSQP_SOLVED_INACCURATE: ++inaccurate; break;
      case OSQP_PRIMAL_INFEASIBLE: case OSQP_PRIMAL_INFEASIBLE_INACCURATE: ++primal_infeasible; break;
      case OSQP_MAX_ITER_REACHED: ++max_iter; break;
      default: ++other; break;
    }
  }
};

// First solve: setup with the default (verbose) settings, its output
// discarded, then verbose off.
OSQPSolution* first_solve(qp_layer::QPProblem<double>* qp, int* code) {
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  std::FILE* sink = std::fopen("/dev/null", "w");
  if (sink != nullptr) dup2(fileno(sink), STDOUT_FILENO);
  OSQPSolution* sol = qp->solve(code);
  std::fflush(stdout);
  if (saved >= 0) dup2(saved, STDOUT_FILENO);
  if (saved >= 0) close(saved);
  if (sink != nullptr) std::fclose(sink);
  if (qp->osqp_workspace_ != nullptr) osqp_update_verbose(qp->osqp_workspace_, 0);
  return sol;
}

double thread_cpu_micros() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return 1e6 * static_cast<double>(t.tv_sec) + 1e-3 * static_cast<double>(t.tv_nsec);
}

OSQPSolution* timed_solve(qp_layer::QPProblem<double>* qp, int tick, SolveStats* stats) {
  int code = 0;
  const auto start = std::chrono::steady_clock::now();
  if (tick == 0) {
    OSQPSolution* sol = first_solve(qp, &code);
    stats->setup_micros += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    return sol;
  }
  const double cpu_start = thread_cpu_micros();
  OSQPSolution* sol = qp->solve(&code);
  const double cpu_stop = thread_cpu_micros();
  const auto stop = std::chrono::steady_clock::now();
  stats->record(*qp->osqp_workspace_, std::chrono::duration<double, std::micro>(stop - start).count(),
                cpu_stop - cpu_start);
  return sol;
}

// Reference of the vehicle_work planner: point 0 at the car, point j one
// time step (0.1 s) at the previous point's speed further on.
qp_bench::PathReference path_reference(const TrackProfile& track, double s, double constant_speed) {
  qp_bench::PathReference ref;
  for (int j = 0; j < qp_bench::kNmpcHorizon - 1; ++j) {
    const qp_bench::TrackPoint& p = track.at(s);
    const double v = constant_speed > 0.0 ? constant_speed : p.v_limit;
    ref.v.push_back(v);
    ref.kappa.push_back(p.kappa);
    s += v * qp_bench::kNmpcDt;
  }
  return ref;
}

void report(benchmark::State& bench, SolveStats* stats) {
  std::vector<double>& t = stats->micros;
  std::sort(t.begin(), t.end());
  const double n = static_cast<double>(t.size());
  bench.counters["median_us"] = t[t.size() / 2];
  bench.counters["p99_us"] = t[static_cast<std::size_t>(0.99 * (n - 1))];
  std::vector<double>& c = stats->cpu_micros;
  std::sort(c.begin(), c.end());
  bench.counters["cpu_median_us"] = c[c.size() / 2];
  bench.counters["cpu_p99_us"] = c[static_cast<std::size_t>(0.99 * (n - 1))];
  bench.counters["iters"] = static_cast<double>(stats->iterations) / n;
  bench.counters["setup_us"] = stats->setup_micros / static_cast<double>(stats->runs.size());
  bench.counters["solved"] = static_cast<double>(stats->solved);
  bench.counters["inaccurate"] = static_cast<double>(stats->inaccurate);
  bench.counters["prim_infeas"] = static_cast<double>(stats->primal_infeasible);
  bench.counters["max_iter"] = static_cast<double>(stats->max_iter);
  bench.counters["other"] = static_cast<double>(stats->other);
  bool identical = true;
  for (const auto& run : stats->runs) identical = identical && run == stats->runs.front();
  bench.counters["runs_identical"] = identical ? 1.0 : 0.0;
}

// The car of the on-vehicle node: kinematic single-track motion at the
// commanded speed 0.6 m/s, seen in path-error coordinates; the controller
// gets yaw rate and lateral velocity as estimated, with Gaussian noise.
struct PathErrorCar {
  static constexpr double kSpeed = 0.6, kWheelbase = 0.32, kLr = 0.13;
  double e_psi = 0.05, e_y = 0.03, steer = 0.0;

  double yaw_rate() const { return kSpeed * std::tan(steer) / kWheelbase; }

  void drive(double kappa, double dt) {
    const double r = yaw_rate();
    e_psi += dt * (r - kappa * kSpeed * std::cos(e_psi) / (1.0 - kappa * e_y));
    e_y += dt * kSpeed * std::sin(e_psi);
  }

  qp_bench::PathErrorState measured(double r_noise, double vy_noise) const {
    const double r = yaw_rate();
    return qp_bench::PathErrorState{r + r_noise, kLr * r + vy_noise, e_psi, e_y, steer};
  }
};

void run_nmpc(benchmark::State& bench, double constant_speed) {
  const TrackProfile track(80.0);
  SolveStats stats;
  for (auto _ : bench) {
    qp_layer::QPProblem<double> qp;
    stats.start_run();
    std::mt19937 noise_rng(11);
    std::normal_distribution<double> noise(0.0, 0.005);
    PathErrorCar car;
    qp_bench::PathErrorState x = car.measured(0.0, 0.0);
    double s = 0.0;
    for (int tick = 0; tick < kTicks; ++tick) {
      qp_bench::build_nmpc_qp(x, x.steer, path_reference(track, s, constant_speed), &qp);
      const OSQPSolution* sol = timed_solve(&qp, tick, &stats);
      if (sol != nullptr && std::isfinite(sol->x[4 * qp_bench::kNmpcHorizon]))
        car.steer = std::clamp(sol->x[4 * qp_bench::kNmpcHorizon], -0.6, 0.6);
      car.drive(track.at(s).kappa, kTickDt);
      x = car.measured(noise(noise_rng), noise(noise_rng));
      s += 0.6 * kTickDt;
    }
  }
  report(bench, &stats);
}

void BM_qp_nmpc_65x70_speed_table(benchmark::State& bench) { run_nmpc(bench, 0.0); }
void BM_qp_nmpc_65x70_v0_6(benchmark::State& bench) { run_nmpc(bench, 0.6); }

// Poses of the car_model planner: v_ref (j + 1) dt beyond the car's point.
std::vector<qp_bench::RefPose> pose_reference(const TrackProfile& track, double s, double v_ref) {
  std::vector<qp_bench::RefPose> ref;
  for (int j = 0; j < qp_bench::kMpcHorizon - 1; ++j) {
    const qp_bench::TrackPoint& p = track.at(s + v_ref * (j + 1) * qp_bench::kMpcDt);
    ref.push_back(qp_bench::RefPose{p.x, p.y, p.yaw, v_ref});
  }
  return ref;
}

// Kinematic car over one tick with the commanded steering and acceleration.
void drive(qp_bench::KinematicState* c) {
  for (int k = 0; k < 2; ++k) {
    const double beta = qp_bench::beta_from_steer(c->steer), h = kTickDt / 2;
    c->x += h * c->v * std::cos(c->yaw + beta);
    c->y += h * c->v * std::sin(c->yaw + beta);
    c->yaw += h * c->v * std::sin(beta) / qp_bench::kMpcLr;
    c->v += h * c->accel;
  }
}

void BM_qp_mpc_200x240_v2(benchmark::State& bench) {
  const TrackProfile track(80.0);
  SolveStats stats;
  for (auto _ : bench) {
    qp_layer::QPProblem<double> qp;
    stats.start_run();
    qp_bench::KinematicState car{0.0, 0.02, 0.0, 0.0, 0.0, 0.0};
    double s = 0.0;
    for (int tick = 0; tick < kTicks; ++tick) {
      // Nearest track point: a short forward search from the last one.
      double best = 1e9;
      for (double ds = -0.05; ds <= 0.2; ds += TrackProfile::kStep) {
        const qp_bench::TrackPoint& p = track.at(s + ds);
        const double d = std::hypot(p.x - car.x, p.y - car.y);
        if (d < best) best = d, s = s + ds;
      }
      qp_bench::build_mpc_qp(car, pose_reference(track, s, 2.0), &qp);
      const OSQPSolution* sol = timed_solve(&qp, tick, &stats);
      const int u0 = 4 * qp_bench::kMpcHorizon;
      if (sol != nullptr && std::isfinite(sol->x[u0]) && std::isfinite(sol->x[u0 + 1])) {
        car.steer = qp_bench::steer_from_beta(sol->x[u0]);
        car.accel = sol->x[u0 + 1];
      }
      drive(&car);
    }
  }
  report(bench, &stats);
}

}  // namespace

BENCHMARK(BM_qp_nmpc_65x70_speed_table)->Name("BM_qp_nmpc_65x70/speed_table_2000_solves")->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_qp_nmpc_65x70_v0_6)->Name("BM_qp_nmpc_65x70/v0.6_2000_solves")->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_qp_mpc_200x240_v2)->Name("BM_qp_mpc_200x240/v2_2000_solves")->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
