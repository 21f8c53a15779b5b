#pragma once
// The QP solver's settings as named parameters, for every node that owns a
// solver: visit(name, field, check) for each, with the checks of
// param_value.h. Settings is any record with the fields of
// qp_layer::SolverSettings (verbose, max_iter, eps_abs, eps_rel,
// warm_start), so that this header needs no solver.

#include <node_support/param_value.h>

namespace node_support
{
template <class Settings, class Visit>
void visitSolverParams(Settings* s, Visit&& visit)
{
  visit("solver_verbose", &s->verbose);
  visit("solver_max_iter", &s->max_iter, IntRange::atLeast(1));
  visit("solver_eps_abs", &s->eps_abs, DoubleRange::atLeast(0.0));
  visit("solver_eps_rel", &s->eps_rel, DoubleRange::atLeast(0.0));
  visit("solver_warm_start", &s->warm_start);
}
}  // namespace node_support
