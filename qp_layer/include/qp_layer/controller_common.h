#pragma once
// Small pieces that the nonlinear (NMPC) and the linear (MPC) controller
// families share: their own result codes, the check of a QP before it reaches
// the solver, and the pass loop of the iterative controllers.

#include <cmath>
#include <cstdio>
#include <vector>

namespace ControllerCommon
{
// Result codes of our own, written to ControlOutput::error_code. The solver's
// own return values are 0 (ran through) or positive (OSQP error numbers,
// interrupt); ours are negative so the two can never be confused.
//
// kErrorInputTooShort: the reference trajectory (or the curvature list) holds
//   fewer entries than the controller reads; nothing was solved and the
//   commands and predicted states were left as they were.
// kErrorNonFiniteProblem: the QP built from the inputs holds a value that is
//   not finite (a reference speed or a linearisation speed of 0, kappa*e_y = 1,
//   a not-a-number input); it was not handed to the solver, so the solver's
//   warm-start state stays sound, and the commands and predicted states were
//   left as they were.
// kErrorBadHorizon: the prediction or the control horizon is below 1 (a
//   controller used before `initialize`, or configured so); the QP layout has
//   no room for the initial state or the first move, so nothing was built or
//   solved, and the commands and predicted states were left as they were.
constexpr int kErrorInputTooShort = -101;
constexpr int kErrorNonFiniteProblem = -102;
constexpr int kErrorBadHorizon = -103;

inline bool horizonsValid(int pred_horizon, int control_horizon)
{
  return pred_horizon >= 1 && control_horizon >= 1;
}

inline bool allFinite(const std::vector<double>& values)
{
  for (double v : values)
  {
    if (!std::isfinite(v))
    {
      return false;
    }
  }
  return true;
}

template <typename Matrix>
bool allElementsFinite(const Matrix& matrix)
{
  for (const auto& element : matrix.elements_)
  {
    if (!std::isfinite(element.v))
    {
      return false;
    }
  }
  return true;
}

// True when every number of the problem (A, l, u, P, q) is finite.
template <typename Problem>
bool problemIsFinite(const Problem& qp)
{
  return allElementsFinite(qp.A_) && allElementsFinite(qp.P_) && allFinite(qp.l_) && allFinite(qp.u_) &&
         allFinite(qp.q_);
}

// Hands a built problem to the solver unless one of its numbers is not
// finite (such values would also enter the solver's warm start). Returns the
// solution record, or null with *error_code set: kErrorNonFiniteProblem, or
// the solver's own code after a failed setup.
template <typename Problem>
auto solveIfFinite(Problem* qp, int* error_code) -> decltype(qp->solve(error_code))
{
  if (!problemIsFinite(*qp))
  {
    *error_code = kErrorNonFiniteProblem;
    return nullptr;
  }
  return qp->solve(error_code);
}

// The pass loop of both iterative controllers: `pass` makes one
// re-linearised solve and returns how far its answer moved from the guess it
// started from (NaN when it solved nothing). Stops after the first pass whose
// move is strictly below `threshold` (a not-a-number move never is), or after
// `iterations` passes. Prints "%d iterations\n" with the number of passes
// made (unless print_count is false) and returns it.
template <typename Pass>
int runPasses(int iterations, double threshold, Pass&& pass, bool print_count = true)
{
  int num_iterations = 0;
  while (num_iterations < iterations)
  {
    ++num_iterations;
    const double delta_output = pass();
    if (delta_output < threshold)
    {
      break;
    }
  }
  if (print_count)
    std::printf("%d iterations\n", num_iterations);
  return num_iterations;
}

// Prints the pass count of a call that made no pass (unless print_count is false).
inline void reportNoPass(bool print_count = true)
{
  if (print_count)
    std::printf("%d iterations\n", 0);
}
}  // namespace ControllerCommon
