// Random small problems (any values: NaN, infinities, huge and tiny
// numbers, lower-triangle entries, crossed bounds) through setup, solve and
// a few rounds of updates. The solver must never crash or hang, and its
// answers must keep their promises: a status without solution gives NaN,
// solved gives finite values, errors leave no workspace behind.
#include <osqp.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

namespace
{

// Turns a byte string into one small quadratic program and drives the solver with it from setup to
// cleanup. A single reader is passed along, so the problem, then the settings, then the update
// rounds each take the bytes the previous step left; changing how many bytes one step reads shifts
// the meaning of all later ones. The outcome is checked after each solve, and a violated check
// aborts the process, which is how the fuzzer learns of it.
class ByteReader
{
public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  // Past the end this yields 0 without advancing, so short input still gives a complete problem:
  // value() then returns 0.0, read_matrix leaves entries out and update_and_solve runs no rounds.
  uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }

  // Mostly ordinary numbers over many magnitudes, sometimes special values.
  double value()
  {
    static const double kSpecial[] = {0.0,
                                      1.0,
                                      -1.0,
                                      std::numeric_limits<double>::quiet_NaN(),
                                      std::numeric_limits<double>::infinity(),
                                      -std::numeric_limits<double>::infinity(),
                                      OSQP_INFTY,
                                      -OSQP_INFTY,
                                      1e300,
                                      -1e300,
                                      1e-300,
                                      0.5,
                                      2.0,
                                      1e6,
                                      1e-6,
                                      -0.0};
    const uint8_t b = byte();
    if (b < 16)
      return kSpecial[b];
    // Takes a second byte for the exponent. b = 16 gives -15, b = 136 gives 0 and b = 255 gives
    // 14.875, scaled by a power of two from -20 to 20.
    const double mantissa = (static_cast<double>(b) - 136.0) / 8.0;
    return std::ldexp(mantissa, static_cast<int>(byte() % 41) - 20);
  }

private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

[[noreturn]] void broken(const char* what)
{
  std::fprintf(stderr, "broken promise: %s\n", what);
  std::abort();
}

// Owns the arrays that the csc headers and OSQPData merely point into, so it must outlive them and
// its vectors must not grow once those pointers are taken.
struct Problem
{
  c_int n = 0, m = 0;
  std::vector<c_int> Pp, Pi, Ap, Ai;
  std::vector<c_float> Px, Ax, q, l, u;
};

// Column by column, entry (i, j) present when the next byte says so. P may
// get entries below the diagonal when allow_lower is set.
void read_matrix(ByteReader* in, c_int rows, c_int cols, bool upper, bool allow_lower, std::vector<c_int>* p,
                 std::vector<c_int>* idx, std::vector<c_float>* x)
{
  // Column starts begin at 0 and gain one element per column, also for an empty one, so p ends
  // with cols + 1 elements, the last being the entry count.
  p->assign(1, 0);
  for (c_int j = 0; j < cols; ++j)
  {
    for (c_int i = 0; i < rows; ++i)
    {
      // A skipped position consumes no byte.
      if (upper && i > j && !allow_lower)
        continue;
      if (in->byte() % 3 == 0)
        continue;
      idx->push_back(i);
      x->push_back(in->value());
    }
    p->push_back(static_cast<c_int>(idx->size()));
  }
}

Problem read_problem(ByteReader* in)
{
  Problem pr;
  const uint8_t shape = in->byte();
  // n lies in 1..6 and m in 0..6: shape 20 gives n = 3, m = 3, while shape 45 gives n = 4, m = 0,
  // a problem without constraints.
  pr.n = 1 + shape % 6;
  pr.m = (shape / 6) % 7;
  const uint8_t flags = in->byte();
  read_matrix(in, pr.n, pr.n, true, (flags & 1) != 0, &pr.Pp, &pr.Pi, &pr.Px);
  read_matrix(in, pr.m, pr.n, false, false, &pr.Ap, &pr.Ai, &pr.Ax);
  for (c_int j = 0; j < pr.n; ++j)
    pr.q.push_back(in->value());
  for (c_int i = 0; i < pr.m; ++i)
  {
    double a = in->value(), b = in->value();
    // The comparison is false when either bound is NaN, so such pairs stay as read.
    if ((flags & 2) == 0 && a > b)
      std::swap(a, b);  // crossed bounds only sometimes
    pr.l.push_back(a);
    pr.u.push_back(b);
  }
  return pr;
}

void check_outcome(const OSQPWorkspace& w)
{
  const c_int status = w.info->status_val;
  const bool no_solution = status == OSQP_PRIMAL_INFEASIBLE || status == OSQP_PRIMAL_INFEASIBLE_INACCURATE ||
                           status == OSQP_DUAL_INFEASIBLE || status == OSQP_DUAL_INFEASIBLE_INACCURATE ||
                           status == OSQP_NON_CVX || status == OSQP_DATA_INVALID;
  for (c_int j = 0; j < w.data->n; ++j)
  {
    if (no_solution && !std::isnan(w.solution->x[j]))
      broken("no solution but x is a number");
    if (status == OSQP_SOLVED && !std::isfinite(w.solution->x[j]))
      broken("solved but x not finite");
  }
  // Zero iterations are accepted, since a solve on invalid data ends at once.
  if (w.info->iter < 0 || w.info->iter > w.settings->max_iter)
    broken("iteration count out of range");
  if (status == OSQP_UNSOLVED)
    broken("solve ended without a status");
}

void update_and_solve(ByteReader* in, const Problem& pr, OSQPWorkspace* work)
{
  const int rounds = in->byte() % 4;
  for (int r = 0; r < rounds; ++r)
  {
    const uint8_t what = in->byte();
    // Sized from the original problem because updates replace values only; the sparsity pattern
    // stays that of the setup.
    std::vector<c_float> Px(pr.Px.size()), Ax(pr.Ax.size()), q(pr.n), l(pr.m), u(pr.m);
    for (auto* v : {&Px, &Ax, &q, &l, &u})
      for (c_float& x : *v)
        x = in->value();
    // Return codes of the updates are ignored: bad values are expected to show in the status of
    // the next solve, which check_outcome examines.
    if (what & 1)
      osqp_update_P(work, Px.data(), nullptr, static_cast<c_int>(Px.size()));
    if (what & 2)
      osqp_update_A(work, Ax.data(), nullptr, static_cast<c_int>(Ax.size()));
    if (what & 4)
      osqp_update_lin_cost(work, q.data());
    if (what & 8)
      osqp_update_bounds(work, l.data(), u.data());
    // Ax holds one value fewer than the count claims, so the count has to be rejected before the
    // array is read.
    if (what & 16)
      osqp_update_A(work, Ax.data(), nullptr, static_cast<c_int>(Ax.size()) + 1);  // wrong count
    if (osqp_solve(work) != 0)
      broken("solve with a workspace did not run");
    check_outcome(*work);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  ByteReader in(data, size);
  Problem pr = read_problem(&in);
  csc* P = csc_matrix(pr.n, pr.n, static_cast<c_int>(pr.Px.size()), pr.Px.data(), pr.Pi.data(), pr.Pp.data());
  csc* A = csc_matrix(pr.m, pr.n, static_cast<c_int>(pr.Ax.size()), pr.Ax.data(), pr.Ai.data(), pr.Ap.data());
  OSQPData problem{pr.n, pr.m, P, A, pr.q.data(), pr.l.data(), pr.u.data()};
  OSQPSettings settings;
  osqp_set_default_settings(&settings);
  settings.verbose = 0;
  settings.max_iter = 1 + in.byte() * 8;  // up to 2041: keeps each input fast
  // Ranges over 0..10, where 0 switches scaling off.
  settings.scaling = in.byte() % 11;
  OSQPWorkspace* work = nullptr;
  const c_int code = osqp_setup(&work, &problem, &settings);
  if (code != 0 && work != nullptr)
    broken("failed setup left a workspace");
  if (code == 0)
  {
    if (osqp_solve(work) != 0)
      broken("solve with a workspace did not run");
    check_outcome(*work);
    update_and_solve(&in, pr, work);
  }
  // Also reached after a failed setup, with work still null.
  osqp_cleanup(work);
  // Frees the header alone; the arrays behind it belong to the vectors in pr.
  std::free(P);
  std::free(A);
  return 0;
}
