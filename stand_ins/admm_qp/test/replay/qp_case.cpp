/*
 * Loads single QP cases from JSON files and rejects those whose array lengths do not fit their
 * dimensions. A caller lists a folder, then loads each path into a QpCase. Loading reads n and m
 * first, because they fix the length expected of each later array. Failures come back as false
 * with a message that starts with the path.
 */
#include "qp_case.h"

#include "json_numbers.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>

namespace qp_replay
{
namespace
{

using nlohmann::json;

// The last column start is the entry count and so sets the required length of i and x: p = {0, 1,
// 3} needs three of each.
bool read_csc(const json& object, const char* key, c_int cols, std::vector<c_int>* p, std::vector<c_int>* i,
              std::vector<c_float>* x, std::string* error)
{
  const auto it = object.find(key);
  if (it == object.end() || !it->is_object())
    return *error = std::string("no matrix ") + key, false;
  if (!read_numbers(*it, "p", static_cast<std::size_t>(cols + 1), p, error))
    return false;
  // A negative count must be caught before the cast to size_t, which would turn it into a huge
  // length.
  if (p->front() != 0 || p->back() < 0)
    return *error = std::string("bad column starts of ") + key, false;
  const auto nnz = static_cast<std::size_t>(p->back());
  return read_numbers(*it, "i", nnz, i, error) && read_numbers(*it, "x", nnz, x, error);
}

// Takes the first match, so "solved at iteration 75" gives 75; a note without the phrase gives -1.
c_int iteration_named_in(const std::string& note)
{
  static const std::regex at_iteration("at iteration ([0-9]+)");
  std::smatch match;
  return std::regex_search(note, match, at_iteration) ? std::stoi(match[1].str()) : -1;
}

}  // namespace

// The error code makes a missing folder give an empty list instead of an exception. Sorting is
// needed because directory order is unspecified.
std::vector<std::string> qp_case_files(const std::string& folder)
{
  std::vector<std::string> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    if (entry.is_regular_file() && entry.path().extension() == ".json")
      files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

bool load_qp_case(const std::string& path, QpCase* qp, std::string* error)
{
  std::ifstream file(path);
  if (!file)
    return *error = "cannot open " + path, false;
  try
  {
    const json c = json::parse(file);
    qp->name = c.value("name", std::filesystem::path(path).stem().string());
    qp->expected_status = c.at("expected_status").get<std::string>();
    qp->note = c.value("note", "");
    // An explicit field wins over the number in the note.
    qp->expected_iter = c.contains("expected_iter") ? c.at("expected_iter").get<c_int>() : iteration_named_in(qp->note);
    qp->n = c.at("n").get<c_int>();
    qp->m = c.at("m").get<c_int>();
    // m = 0 is accepted as a problem without constraints; l and u must then be empty arrays.
    if (qp->n <= 0 || qp->m < 0)
      return *error = path + ": bad n or m", false;
    const auto n = static_cast<std::size_t>(qp->n), m = static_cast<std::size_t>(qp->m);
    // The chain stops at the first failure, so the message describes that one. The case may be
    // partly filled by then.
    const bool ok = read_csc(c, "P_upper_csc", qp->n, &qp->P_p, &qp->P_i, &qp->P_x, error) &&
                    read_csc(c, "A_csc", qp->n, &qp->A_p, &qp->A_i, &qp->A_x, error) &&
                    read_numbers(c, "q", n, &qp->q, error) && read_numbers(c, "l", m, &qp->l, error) &&
                    read_numbers(c, "u", m, &qp->u, error);
    if (!ok)
      *error = path + ": " + *error;
    return ok;
  }
  catch (const json::exception& e)
  {
    return *error = path + ": " + e.what(), false;
  }
}

}  // namespace qp_replay
