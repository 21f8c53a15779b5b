/*
 * Prints the solver's text report to standard output and changes none of the data it is given. The
 * banner takes sizes and non-zero counts from the workspace state and the tolerances from its
 * settings. The table header labels the columns of the iteration rows, so it has to be printed
 * before them. The summary reads the info block alone, which must be filled in by then.
 */
#include "verbose.h"

#include "residuals.h"
#include "solver_state.h"

#include <cstdio>

namespace admm_qp
{

void print_setup_banner(const OSQPWorkspace& work)
{
  const OSQPSettings& s = *work.settings;
  const OSQPSolverState& st = *work.state;
  std::printf("-----------------------------------------------------------------\n");
  std::printf("        ADMM quadratic program solver (operator splitting)\n");
  std::printf("-----------------------------------------------------------------\n");
  std::printf("problem:  variables n = %lld, constraints m = %lld\n", st.n, st.m);
  std::printf("          nnz(P) + nnz(A) = %lld\n", st.P_raw.nnz() + st.A_raw.nnz());
  std::printf("settings: linear system: sparse LDL' with AMD ordering\n");
  std::printf("          eps_abs = %.1e, eps_rel = %.1e,\n", s.eps_abs, s.eps_rel);
  std::printf("          eps_prim_inf = %.1e, eps_dual_inf = %.1e,\n", s.eps_prim_inf, s.eps_dual_inf);
  std::printf("          rho = %.2e %s, sigma = %.2e, alpha = %.2f,\n", s.rho,
              s.adaptive_rho ? "(adaptive)" : "(fixed)", s.sigma, s.alpha);
  std::printf("          max_iter = %lld, check_termination every %lld iterations,\n", s.max_iter, s.check_termination);
  std::printf("          scaling: %lld passes, scaled_termination: %s,\n", s.scaling,
              s.scaled_termination ? "on" : "off");
  // A request for polishing is shown as not available rather than on.
  std::printf("          warm start: %s, polish: %s\n", s.warm_start ? "on" : "off",
              s.polish ? "not available" : "off");
  std::printf("\n");
}

void print_iteration_header()
{
  std::printf("iter   objective    prim res   dual res   rho\n");
}

// Fixed widths keep the rows aligned: an objective such as -1.2345e+00 takes 11 of its 12 places.
// A change here needs the same change in the header text.
void print_iteration(c_int iter, c_float objective, const Residuals& r, c_float rho)
{
  std::printf("%4lld  %12.4e  %9.2e  %9.2e  %9.2e\n", iter, objective, r.prim, r.dual, rho);
}

void print_summary(const OSQPInfo& info)
{
  std::printf("\n");
  std::printf("status:               %s\n", info.status);
  std::printf("number of iterations: %lld\n", info.iter);
  // The objective is printed for these four statuses only; with any other status the line is left
  // out.
  if (info.status_val == OSQP_SOLVED || info.status_val == OSQP_SOLVED_INACCURATE ||
      info.status_val == OSQP_MAX_ITER_REACHED || info.status_val == OSQP_TIME_LIMIT_REACHED)
    std::printf("optimal objective:    %.4f\n", info.obj_val);
  std::printf("run time:             %.2es\n", info.run_time);
  std::printf("\n");
}

}  // namespace admm_qp
