// A recorded sequence of QPs with a reference solver's answer for each tick
// (one JSON object a line, gzip): the pattern first, then per tick the
// values of P, A, q, l, u and what the reference returned. The file is read
// where it lies (QP_REFERENCE_DIR, else <source root>/../shared/qp_reference,
// else /work/shared/qp_reference); it is never part of the repository.
#pragma once

#include <osqp.h>

#include <string>
#include <vector>

namespace qp_replay
{

struct ReferenceAnswer
{
  c_int status_val = 0;
  std::string status;
  c_int iter = 0;
  double obj_val = 0.0, pri_res = 0.0, dua_res = 0.0, rho = 0.0;
  c_int rho_updates = 0;
  std::vector<double> x, y;
};

struct ReferenceTick
{
  int tick = 0;  // 0: the setup
  std::vector<c_float> P_x, A_x, q, l, u;
  ReferenceAnswer reference;
};

struct ReferenceSequence
{
  c_int n = 0, m = 0;
  std::vector<c_int> P_p, P_i, A_p, A_i;  // upper-triangular P and A, compressed columns
  std::vector<ReferenceTick> ticks;
};

constexpr const char* kNmpcSequenceFile = "nmpc_on_vehicle_sequence.jsonl.gz";

// Path of the named file in the first reference folder that has it, or an
// empty string with *searched listing the folders looked in.
std::string find_reference_file(const std::string& name, std::string* searched);

// Reads and checks the whole file. False with *error saying what is wrong.
bool load_reference_sequence(const std::string& path, ReferenceSequence* sequence, std::string* error);

}  // namespace qp_replay
