// The single QPs of the shared case folder (qp_cases, read in place), each
// with a reference solver's status under default settings: the same status
// here, and the same iteration of detection where the case names it.
#include "replay/qp_case.h"
#include "replay/shared_data.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace qp_replay;

namespace
{

// Loads every case file in a folder, solves it under the default settings and compares the status
// text and, where one is given, the iteration count with the file's expectation. The result leaves
// solve_with_default_settings in a plain struct because the workspace is already released by then;
// that is why the status is copied into a string.
struct SolveOutcome
{
  c_int setup_code = -1;
  std::string status;
  // Stays -1, with an empty status, when setup or solve fails.
  c_int iter = -1;
};

// Takes the case by value because the matrix headers and the data struct point straight into its
// vectors, so the copy has to live until the workspace is cleaned up.
SolveOutcome solve_with_default_settings(QpCase qp)
{
  SolveOutcome outcome;
  csc* P = csc_matrix(qp.n, qp.n, static_cast<c_int>(qp.P_x.size()), qp.P_x.data(), qp.P_i.data(), qp.P_p.data());
  csc* A = csc_matrix(qp.m, qp.n, static_cast<c_int>(qp.A_x.size()), qp.A_x.data(), qp.A_i.data(), qp.A_p.data());
  OSQPData data{qp.n, qp.m, P, A, qp.q.data(), qp.l.data(), qp.u.data()};
  OSQPSettings settings;
  osqp_set_default_settings(&settings);
  settings.verbose = 0;
  OSQPWorkspace* work = nullptr;
  outcome.setup_code = osqp_setup(&work, &data, &settings);
  // The short circuit keeps osqp_solve from running on a failed setup.
  if (outcome.setup_code == 0 && osqp_solve(work) == 0)
  {
    outcome.status = work->info->status;
    outcome.iter = work->info->iter;
  }
  osqp_cleanup(work);
  // Frees only the csc header; the arrays belong to the vectors in qp.
  std::free(P);
  std::free(A);
  return outcome;
}

TEST(SharedQpCases, EveryCaseGetsTheReferenceStatus)
{
  std::string searched;
  const std::string folder = find_shared_data("QP_CASES_DIR", "qp_cases", "", &searched);
  ASSERT_FALSE(folder.empty()) << "case folder qp_cases not found (looked in " << searched
                               << "; set QP_CASES_DIR to the folder that holds it)";
  const std::vector<std::string> files = qp_case_files(folder);
  // Without this stop an empty folder would run the loop zero times and pass.
  ASSERT_FALSE(files.empty()) << "no *.json case in " << folder;
  for (const std::string& file : files)
  {
    SCOPED_TRACE(file);
    QpCase qp;
    std::string error;
    ASSERT_TRUE(load_qp_case(file, &qp, &error)) << error;
    const SolveOutcome got = solve_with_default_settings(qp);
    ASSERT_EQ(got.setup_code, 0);
    EXPECT_EQ(got.status, qp.expected_status) << qp.note;
    // A negative expected_iter means the case names no count, so only the status is compared.
    if (qp.expected_iter >= 0)
    {
      EXPECT_EQ(got.iter, qp.expected_iter) << "iteration of detection";
    }
  }
}

}  // namespace
