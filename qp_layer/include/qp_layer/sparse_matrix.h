// Triplet sparse matrix that converts itself to the solver's compressed-
// column (csc) form.
//
// Invariant the QP layer rests on: once a problem is set up, every later
// conversion of its matrices must produce the same set of (row, column)
// positions, because the solver only takes new values after the setup.
// Insertion order may vary (the conversion sorts); positions may not, so
// callers add every entry unconditionally, zeros included.
#pragma once

#include <osqp.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <type_traits>
#include <vector>

namespace qp_layer
{

// One non-zero entry: row r, column c (both 0-based), value v.
template <typename T>
struct SparseMatrixElement
{
  int r;
  int c;
  T v;

  // Column-major order: by column, then by row; equal positions compare equal.
  bool operator<(const SparseMatrixElement& other) const
  {
    if (c != other.c)
      return c < other.c;
    return r < other.r;
  }
};

template <typename T>
class SparseMatrix
{
  static_assert(std::is_same<T, c_float>::value, "the solver takes c_float values");

public:
  SparseMatrix() = default;
  ~SparseMatrix()
  {
    elements_.clear();
    freeOSQPCSCInstance();
  }
  // A copy carries the triplets and compressed arrays but no csc header
  // (a header belongs to exactly one matrix).
  SparseMatrix(const SparseMatrix& other)
      : m_(other.m_),
        n_(other.n_),
        elements_(other.elements_),
        osqp_csc_data_(other.osqp_csc_data_),
        osqp_csc_row_idx_(other.osqp_csc_row_idx_),
        osqp_csc_col_start_(other.osqp_csc_col_start_)
  {
  }
  SparseMatrix& operator=(const SparseMatrix& other)
  {
    if (this != &other)
    {
      freeOSQPCSCInstance();
      m_ = other.m_;
      n_ = other.n_;
      elements_ = other.elements_;
      osqp_csc_data_ = other.osqp_csc_data_;
      osqp_csc_row_idx_ = other.osqp_csc_row_idx_;
      osqp_csc_col_start_ = other.osqp_csc_col_start_;
    }
    return *this;
  }

  // m rows, n columns, no elements; the compressed copy stays until the
  // next conversion.
  void initialize(int m, int n)
  {
    m_ = m;
    n_ = n;
    elements_.clear();
  }

  // Appends (r, c, v): no check, no merging; an explicit zero is an entry.
  void addElement(int r, int c, T v) { elements_.push_back(SparseMatrixElement<T>{r, c, v}); }

  // Sorts the elements in place (column, then row), rebuilds the three
  // compressed arrays and returns a new header over them. Elements at the
  // same position stay separate entries (the solver sums them). The header
  // is valid until the next conversion or the destruction of the matrix.
  csc* toOSQPCSC()
  {
    freeOSQPCSCInstance();
    std::sort(elements_.begin(), elements_.end());
    osqp_csc_col_start_.push_back(0);
    std::size_t cursor = 0;
    cursor = skipNegativeColumns(cursor);
    for (int c = 0; c < n_; ++c)
    {
      while (cursor < elements_.size() && elements_[cursor].c == c)
      {
        osqp_csc_data_.push_back(elements_[cursor].v);
        osqp_csc_row_idx_.push_back(elements_[cursor].r);
        ++cursor;
      }
      osqp_csc_col_start_.push_back(static_cast<c_int>(osqp_csc_data_.size()));
    }
    if (cursor < elements_.size())
      reportOutOfRange("column >= n");
    osqp_csc_instance = csc_matrix(m_, n_, static_cast<c_int>(osqp_csc_data_.size()), osqp_csc_data_.data(),
                                   osqp_csc_row_idx_.data(), osqp_csc_col_start_.data());
    return osqp_csc_instance;
  }

  // Empties the compressed arrays (keeping their capacity) and frees the
  // header, which never owns the arrays: plain free, not the solver's
  // matrix release.
  void freeOSQPCSCInstance()
  {
    osqp_csc_data_.clear();
    osqp_csc_row_idx_.clear();
    osqp_csc_col_start_.clear();
    if (osqp_csc_instance != nullptr)
    {
      std::free(osqp_csc_instance);
      osqp_csc_instance = nullptr;
    }
  }

  int m_ = 0;
  int n_ = 0;
  std::vector<SparseMatrixElement<T>> elements_;
  std::vector<T> osqp_csc_data_;
  std::vector<c_int> osqp_csc_row_idx_;
  std::vector<c_int> osqp_csc_col_start_;
  csc* osqp_csc_instance = nullptr;

private:
  // Elements with a negative column sort first; they would otherwise hold
  // the cursor before column 0 and empty the whole matrix.
  std::size_t skipNegativeColumns(std::size_t cursor) const
  {
    if (cursor < elements_.size() && elements_[cursor].c < 0)
      reportOutOfRange("negative column");
    while (cursor < elements_.size() && elements_[cursor].c < 0)
      ++cursor;
    return cursor;
  }

  void reportOutOfRange(const char* what) const
  {
    std::fprintf(stderr, "SparseMatrix::toOSQPCSC: element with %s left out (%d x %d matrix)\n", what, m_, n_);
  }
};

}  // namespace qp_layer
