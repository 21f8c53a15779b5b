// Checks of the data and settings handed to the solver. Every failed check
// prints one line naming the caller and the fault to stderr.
#pragma once

#include <osqp.h>

namespace admm_qp
{

// Structure of a compressed-column header: dimensions rows x cols, column
// starts from 0 and non-decreasing, p[cols] <= nzmax, row indices in range.
bool csc_is_valid(const csc* M, c_int rows, c_int cols, const char* what);

// Every entry of P in the upper triangle (row <= column).
bool csc_is_upper_triangular(const csc& P);

// The data of osqp_setup: n > 0, m >= 0, P n x n upper triangular, A m x n,
// finite P, A and q, no NaN in l or u, and valid bounds on every row.
bool data_is_valid(const OSQPData* data);

bool settings_are_valid(const OSQPSettings* settings);

enum class BoundsCheck
{
  kValid,
  kNotANumber,
  kCrossed
};

// kNotANumber if any bound is NaN; kCrossed if some row has l > u, or a
// lower bound of +infinity or an upper bound of -infinity.
BoundsCheck check_bounds(const c_float* l, const c_float* u, c_int m, c_int* bad_row);

// Prints "ERROR in <caller>: <message>" to stderr.
void report_error(const char* caller, const char* message);

}  // namespace admm_qp
