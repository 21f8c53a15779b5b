// Timing of a solver on a recorded QP sequence: copies of a controller's
// QPProblem taken after each of its solves (data only, see the copy
// constructor), solved one after the other in one workspace as the
// controller solves them (the first sets up, every later one hands over A,
// the bounds, P and q and solves warm), with the controller's solver
// settings but the output off. Each run replays the whole sequence in a new
// workspace; the first solve of a run (setup) is timed apart. For the
// benchmarks of the controllers' QPs.
#pragma once

#include <qp_layer/qp_problem.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <vector>

namespace qp_layer
{

struct QpSequenceTimes
{
  std::vector<double> wall_us, cpu_us;  // per solve after the setup
  double setup_us = 0.0;                // first solves, summed over the runs
  long iterations = 0;                  // summed over the timed solves
  long solved = 0, inaccurate = 0, max_iter = 0, infeasible = 0, other = 0, no_solution_record = 0;
  long non_finite_solved = 0;  // solved or solved inaccurate with a non-finite x (a fault)
  bool runs_identical = true;  // every run gave the same iteration counts
};

inline double threadCpuMicros()
{
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return 1e6 * static_cast<double>(t.tv_sec) + 1e-3 * static_cast<double>(t.tv_nsec);
}

inline void countOutcome(const OSQPWorkspace& w, QpSequenceTimes* t)
{
  const c_int status = w.info->status_val;
  bool finite = true;
  for (c_int j = 0; j < w.data->n; ++j)
    finite = finite && std::isfinite(w.solution->x[j]);
  if ((status == OSQP_SOLVED || status == OSQP_SOLVED_INACCURATE) && !finite)
    ++t->non_finite_solved;
  if (status == OSQP_SOLVED)
    ++t->solved;
  else if (status == OSQP_SOLVED_INACCURATE)
    ++t->inaccurate;
  else if (status == OSQP_MAX_ITER_REACHED)
    ++t->max_iter;
  else if (status == OSQP_PRIMAL_INFEASIBLE || status == OSQP_PRIMAL_INFEASIBLE_INACCURATE ||
           status == OSQP_DUAL_INFEASIBLE || status == OSQP_DUAL_INFEASIBLE_INACCURATE)
    ++t->infeasible;
  else
    ++t->other;
}

// Solves `ticks` once, one after the other in one new workspace, and calls
// on_solve(k, qp, solution, wall_us, cpu_us) after each solve k, where qp
// holds the workspace and solution is what its solve returned (null when
// the solver gave no solution record). Only the solve is timed.
template <typename OnSolve>
void replayQpSequence(const std::vector<QPProblem<double>>& ticks, OnSolve on_solve)
{
  QPProblem<double> qp;
  if (!ticks.empty())
  {
    SolverSettings settings = ticks.front().solverSettings();
    settings.verbose = false;
    qp.setSolverSettings(settings);
  }
  for (std::size_t k = 0; k < ticks.size(); ++k)
  {
    const QPProblem<double>& tick = ticks[k];
    qp.n_ = tick.n_, qp.m_ = tick.m_;
    qp.A_ = tick.A_, qp.l_ = tick.l_, qp.u_ = tick.u_, qp.P_ = tick.P_, qp.q_ = tick.q_;
    int code = 0;
    const double cpu_start = threadCpuMicros();
    const auto start = std::chrono::steady_clock::now();
    const OSQPSolution* solution = qp.solve(&code);
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    on_solve(k, qp, qp.osqp_workspace_ == nullptr ? nullptr : solution, us, threadCpuMicros() - cpu_start);
  }
}

// Replays `ticks` `runs` times and adds the figures to *times.
inline void timeQpSequence(const std::vector<QPProblem<double>>& ticks, int runs, QpSequenceTimes* times)
{
  std::vector<long> first_run;
  for (int run = 0; run < runs; ++run)
  {
    std::vector<long> counts;
    replayQpSequence(
        ticks,
        [&](std::size_t k, const QPProblem<double>& qp, const OSQPSolution* solution, double us, double cpu_us)
        {
          if (solution == nullptr)
          {
            ++times->no_solution_record;
            return;
          }
          if (k == 0)
          {
            times->setup_us += us;
            return;
          }
          times->wall_us.push_back(us);
          times->cpu_us.push_back(cpu_us);
          times->iterations += qp.osqp_workspace_->info->iter;
          counts.push_back(qp.osqp_workspace_->info->iter);
          countOutcome(*qp.osqp_workspace_, times);
        });
    if (run == 0)
      first_run = counts;
    times->runs_identical = times->runs_identical && counts == first_run;
  }
}

}  // namespace qp_layer
