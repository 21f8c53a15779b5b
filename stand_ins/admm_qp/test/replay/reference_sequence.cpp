/*
 * Reads a gzip file of JSON lines into a ReferenceSequence. The text is decompressed whole, then
 * split into lines: the first non-empty one gives the dimensions and sparsity patterns, each later
 * one a tick. The structure has to come first, since the tick reader takes its expected array
 * lengths from it. The helpers report a short reason, and the loader adds the path and line
 * number.
 */
#include "reference_sequence.h"

#include "json_numbers.h"
#include "shared_data.h"

#include <zlib.h>
#include <nlohmann/json.hpp>

#include <sstream>

namespace qp_replay
{
namespace
{

using nlohmann::json;

// The whole decompressed text, or false.
bool read_gzip(const std::string& path, std::string* text, std::string* error)
{
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr)
    return *error = "cannot open " + path, false;
  char buffer[1 << 16];
  int got = 0;
  while ((got = gzread(file, buffer, sizeof buffer)) > 0)
    text->append(buffer, static_cast<std::size_t>(got));
  int code = 0;
  const char* message = gzerror(file, &code);
  // gzread returns 0 at the end and a negative value on error. A stream cut short can also end
  // with 0, so the code from gzerror is checked too, before gzclose invalidates the handle and its
  // message.
  const bool ok = got == 0 && (code == Z_OK || code == Z_STREAM_END);
  if (!ok)
    *error = path + ": " + (message ? message : "read error");
  gzclose(file);
  return ok;
}

// Reads positions only, without values. The length of i recorded here is later the number of
// values each tick must supply for this matrix.
bool read_pattern(const json& structure, const char* key, c_int cols, std::vector<c_int>* p, std::vector<c_int>* i,
                  std::string* error)
{
  const auto it = structure.find(key);
  if (it == structure.end() || !it->is_object())
    return *error = std::string("no pattern of ") + key, false;
  if (!read_numbers(*it, "p", static_cast<std::size_t>(cols + 1), p, error))
    return false;
  if (p->front() != 0 || p->back() < 0)
    return *error = std::string("bad column starts of ") + key, false;
  return read_numbers(*it, "i", static_cast<std::size_t>(p->back()), i, error);
}

// A missing or mistyped scalar throws inside json and is turned into a message here, so the error
// names the reference answer. The vectors x and y must have n and m entries.
bool read_answer(const json& r, c_int n, c_int m, ReferenceAnswer* a, std::string* error)
{
  try
  {
    a->status_val = r.at("status_val").get<c_int>();
    a->status = r.at("status").get<std::string>();
    a->iter = r.at("iter").get<c_int>();
    a->obj_val = r.at("obj_val").get<double>();
    a->pri_res = r.at("pri_res").get<double>();
    a->dua_res = r.at("dua_res").get<double>();
    a->rho = r.at("rho").get<double>();
    a->rho_updates = r.at("rho_updates").get<c_int>();
  }
  catch (const json::exception& e)
  {
    return *error = std::string("reference answer: ") + e.what(), false;
  }
  return read_numbers(r, "x", static_cast<std::size_t>(n), &a->x, error) &&
         read_numbers(r, "y", static_cast<std::size_t>(m), &a->y, error);
}

// Needs s already filled by read_structure. A tick number of the wrong type throws and is caught
// by the loader.
bool read_tick(const json& line, const ReferenceSequence& s, ReferenceTick* t, std::string* error)
{
  if (line.value("kind", "") != "tick" || !line.contains("tick") || !line.contains("reference"))
    return *error = "not a tick line", false;
  t->tick = line.at("tick").get<int>();
  const auto n = static_cast<std::size_t>(s.n), m = static_cast<std::size_t>(s.m);
  return read_numbers(line, "P_x", s.P_i.size(), &t->P_x, error) &&
         read_numbers(line, "A_x", s.A_i.size(), &t->A_x, error) && read_numbers(line, "q", n, &t->q, error) &&
         read_numbers(line, "l", m, &t->l, error) && read_numbers(line, "u", m, &t->u, error) &&
         read_answer(line.at("reference"), s.n, s.m, &t->reference, error);
}

bool read_structure(const json& line, ReferenceSequence* s, std::string* error)
{
  if (line.value("kind", "") != "structure")
    return *error = "the first line is not the structure", false;
  // The defaults are chosen to fail the check below when a field is absent: n becomes 0 and m
  // becomes -1, while a stated m of 0 passes.
  s->n = line.value("n", c_int{0});
  s->m = line.value("m", c_int{-1});
  if (s->n <= 0 || s->m < 0)
    return *error = "bad n or m", false;
  return read_pattern(line, "P", s->n, &s->P_p, &s->P_i, error) &&
         read_pattern(line, "A", s->n, &s->A_p, &s->A_i, error);
}

}  // namespace

std::string find_reference_file(const std::string& name, std::string* searched)
{
  return find_shared_data("QP_REFERENCE_DIR", "qp_reference", name, searched);
}

// Ticks are appended to the given sequence, so it should be empty at the start. After a failure it
// may hold the part read so far.
bool load_reference_sequence(const std::string& path, ReferenceSequence* sequence, std::string* error)
{
  std::string text;
  if (!read_gzip(path, &text, error))
    return false;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  try
  {
    while (std::getline(lines, line))
    {
      if (line.empty())
        continue;
      const json parsed = json::parse(line);
      std::string what;
      const bool ok =
          number == 0 ? read_structure(parsed, sequence, &what)
                      : (sequence->ticks.emplace_back(), read_tick(parsed, *sequence, &sequence->ticks.back(), &what));
      if (!ok)
        return *error = path + " line " + std::to_string(number + 1) + ": " + what, false;
      ++number;
    }
  }
  catch (const json::exception& e)
  {
    return *error = path + " line " + std::to_string(number + 1) + ": " + e.what(), false;
  }
  // Catches an empty file as well as one that holds only the structure.
  if (sequence->ticks.empty())
    return *error = path + ": no ticks", false;
  return true;
}

}  // namespace qp_replay
