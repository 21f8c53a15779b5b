// A single QP with the status a reference solver gave it (one JSON file:
// n, m, P_upper_csc and A_csc with p, i, x, then q, l, u, expected_status
// and a note on why that status is right). The cases are read where they
// lie (see shared_data.h: QP_CASES_DIR, folder qp_cases).
#pragma once

#include <osqp.h>

#include <string>
#include <vector>

namespace qp_replay
{

struct QpCase
{
  std::string name, expected_status, note;
  // Iteration at which the reference solver stopped, when the case says
  // ("expected_iter", or "at iteration N" in its note); -1 when it does not.
  c_int expected_iter = -1;
  c_int n = 0, m = 0;
  std::vector<c_int> P_p, P_i, A_p, A_i;  // upper-triangular P and A, compressed columns
  std::vector<c_float> P_x, A_x, q, l, u;
};

// The *.json files of a folder, sorted by name.
std::vector<std::string> qp_case_files(const std::string& folder);

// Reads and checks one case. False with *error saying what is wrong.
bool load_qp_case(const std::string& path, QpCase* qp, std::string* error);

}  // namespace qp_replay
