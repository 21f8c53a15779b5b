// A digest of a solver's answers over a sequence of solves: per solve the
// iteration count and the bits of x and y, folded into 64-bit FNV-1a. Two
// runs have the same digest only if every answer is the same to the bit,
// which is what a change meant to make the solver faster must keep.
#pragma once

#include <osqp.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace qp_replay
{

class SolutionDigest
{
public:
  void add(const OSQPWorkspace& work)
  {
    add_bytes(&work.info->iter, sizeof work.info->iter);
    add_bytes(work.solution->x, sizeof(c_float) * static_cast<std::size_t>(work.data->n));
    add_bytes(work.solution->y, sizeof(c_float) * static_cast<std::size_t>(work.data->m));
    ++solves_;
  }

  std::uint64_t value() const { return hash_; }
  long solves() const { return solves_; }

  std::string hex() const
  {
    char text[19];
    std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(hash_));
    return text;
  }

private:
  void add_bytes(const void* data, std::size_t size)
  {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t k = 0; k < size; ++k)
    {
      hash_ ^= bytes[k];
      hash_ *= 0x100000001b3ULL;
    }
  }

  std::uint64_t hash_ = 0xcbf29ce484222325ULL;
  long solves_ = 0;
};

}  // namespace qp_replay
