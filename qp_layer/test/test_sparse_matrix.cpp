// Triplet ordering and the conversion to compressed columns.
#include <qp_layer/qp_problem.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <type_traits>
#include <vector>

namespace
{

using Element = qp_layer::SparseMatrixElement<double>;
using Matrix = qp_layer::SparseMatrix<double>;

TEST(SparseMatrixElement, OrdersByColumnThenRow)
{
  struct Case
  {
    Element a, b;
    bool a_before_b, b_before_a;
  };
  const std::vector<Case> cases = {
      {{5, 0, 1.0}, {0, 1, 1.0}, true, false},  // smaller column first, whatever the rows
      {{0, 2, 1.0}, {3, 1, 1.0}, false, true},
      {{1, 3, 1.0}, {2, 3, -4.0}, true, false},   // same column: smaller row first
      {{2, 3, 7.0}, {2, 3, -1.0}, false, false},  // same position: equal, values ignored
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(c.a < c.b, c.a_before_b);
    EXPECT_EQ(c.b < c.a, c.b_before_a);
  }
}

TEST(SparseMatrix, AnyInsertionOrderGivesTheSameArrays)
{
  const std::vector<Element> entries = {{0, 0, 1.0}, {2, 0, 2.0}, {1, 1, 3.0}, {0, 2, 4.0},
                                        {1, 2, 5.0}, {2, 2, 6.0}, {3, 3, 0.0}, {0, 3, -1.0}};
  std::mt19937 rng(3);
  std::vector<Element> order = entries;
  for (int trial = 0; trial < 10; ++trial)
  {
    std::shuffle(order.begin(), order.end(), rng);
    Matrix M;
    M.initialize(4, 4);
    for (const Element& e : order)
      M.addElement(e.r, e.c, e.v);
    const csc* h = M.toOSQPCSC();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(M.osqp_csc_data_, (std::vector<double>{1, 2, 3, 4, 5, 6, -1, 0}));
    EXPECT_EQ(M.osqp_csc_row_idx_, (std::vector<c_int>{0, 2, 1, 0, 1, 2, 0, 3}));
    EXPECT_EQ(M.osqp_csc_col_start_, (std::vector<c_int>{0, 2, 3, 6, 8}));
    EXPECT_EQ(h->m, 4);
    EXPECT_EQ(h->n, 4);
    EXPECT_EQ(h->nzmax, 8);
    EXPECT_EQ(h->x, M.osqp_csc_data_.data());
    EXPECT_EQ(h->i, M.osqp_csc_row_idx_.data());
    EXPECT_EQ(h->p, M.osqp_csc_col_start_.data());
    EXPECT_EQ(M.osqp_csc_instance, h);
  }
}

TEST(SparseMatrix, EmptyColumnRepeatsItsStart)
{
  Matrix M;
  M.initialize(3, 3);
  M.addElement(2, 2, 1.0);
  M.addElement(0, 0, 1.0);
  M.addElement(1, 0, 1.0);
  M.addElement(0, 2, 1.0);
  M.toOSQPCSC();
  // k = 2 values in column 0, none in column 1, j = 2 in column 2.
  EXPECT_EQ(M.osqp_csc_col_start_, (std::vector<c_int>{0, 2, 2, 4}));
}

TEST(SparseMatrix, SamePositionTwiceStaysTwoEntries)
{
  Matrix M;
  M.initialize(2, 2);
  M.addElement(1, 1, 2.0);
  M.addElement(1, 1, 3.0);
  M.toOSQPCSC();
  EXPECT_EQ(M.osqp_csc_row_idx_, (std::vector<c_int>{1, 1}));
  EXPECT_EQ(M.osqp_csc_col_start_, (std::vector<c_int>{0, 0, 2}));
  std::vector<double> values = M.osqp_csc_data_;
  std::sort(values.begin(), values.end());
  EXPECT_EQ(values, (std::vector<double>{2.0, 3.0}));
}

TEST(SparseMatrix, SecondConversionGivesSameArraysAndAFreshHeader)
{
  Matrix M;
  M.initialize(2, 3);
  M.addElement(1, 2, 5.0);
  M.addElement(0, 0, 1.0);
  const csc* first = M.toOSQPCSC();
  const std::vector<double> data = M.osqp_csc_data_;
  const std::vector<c_int> rows = M.osqp_csc_row_idx_, starts = M.osqp_csc_col_start_;
  EXPECT_EQ(first->nzmax, 2);
  const csc* second = M.toOSQPCSC();  // frees the first header (ASan would report a leak otherwise)
  EXPECT_EQ(M.osqp_csc_instance, second);
  EXPECT_EQ(M.osqp_csc_data_, data);
  EXPECT_EQ(M.osqp_csc_row_idx_, rows);
  EXPECT_EQ(M.osqp_csc_col_start_, starts);
  EXPECT_EQ(second->x, M.osqp_csc_data_.data());
}

TEST(SparseMatrix, FreeEmptiesArraysAndHeaderButInitializeKeepsThem)
{
  Matrix M;
  M.initialize(2, 2);
  M.addElement(0, 0, 1.0);
  M.toOSQPCSC();
  M.initialize(3, 3);
  EXPECT_TRUE(M.elements_.empty());
  EXPECT_EQ(M.m_, 3);
  EXPECT_EQ(M.n_, 3);
  EXPECT_EQ(M.osqp_csc_data_.size(), 1u) << "the compressed copy stays until the next conversion";
  EXPECT_NE(M.osqp_csc_instance, nullptr);
  M.freeOSQPCSCInstance();
  EXPECT_EQ(M.osqp_csc_instance, nullptr);
  EXPECT_TRUE(M.osqp_csc_data_.empty());
  EXPECT_TRUE(M.osqp_csc_row_idx_.empty());
  EXPECT_TRUE(M.osqp_csc_col_start_.empty());
}

TEST(SparseMatrix, NegativeColumnDoesNotHideTheOtherEntries)
{
  Matrix M;
  M.initialize(2, 2);
  M.addElement(0, -1, 9.0);
  M.addElement(0, 0, 1.0);
  M.addElement(1, 1, 2.0);
  testing::internal::CaptureStderr();
  M.toOSQPCSC();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("left out"), std::string::npos);
  EXPECT_EQ(M.osqp_csc_data_, (std::vector<double>{1.0, 2.0}));
  EXPECT_EQ(M.osqp_csc_col_start_, (std::vector<c_int>{0, 1, 2}));
}

TEST(SparseMatrix, BothControllerNamespacesShareOneImplementation)
{
  EXPECT_TRUE((std::is_same<NMPC::QPProblem<double>, MPC::QPProblem<double>>::value));
  EXPECT_TRUE((std::is_same<NMPC::SparseMatrix<double>, MPC::SparseMatrix<double>>::value));
  EXPECT_TRUE((std::is_same<NMPC::SparseMatrixElement<double>, MPC::SparseMatrixElement<double>>::value));
}

}  // namespace
