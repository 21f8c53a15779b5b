// Verbose output on standard output: a banner at setup, an iteration log
// (first iteration, every termination check, last iteration) and a summary
// per solve.
#pragma once

#include <osqp.h>

namespace admm_qp
{

struct Residuals;

void print_setup_banner(const OSQPWorkspace& work);
void print_iteration_header();
void print_iteration(c_int iter, c_float objective, const Residuals& r, c_float rho);
void print_summary(const OSQPInfo& info);

}  // namespace admm_qp
