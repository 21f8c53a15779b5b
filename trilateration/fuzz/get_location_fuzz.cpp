// Fuzz target over GetLocation with arbitrary anchors and ranges.
//
// Input: one mode byte, then
//   even mode: 8 anchors as 24 raw doubles (x, y, z each), then 8 raw int32
//              ranges: any bit pattern, NaN and infinities included;
//   odd mode:  8 anchors as 24 int16 in centimetres, then 8 int16 ranges in
//              millimetres: room-sized geometry that reaches the solver's
//              deeper branches more often.
// Missing bytes read as zero. Checks the contract: a result of -1, 3 or 4;
// best untouched on failure; the anchor table filled as documented.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "trilateration/trilateration.h"

namespace
{
struct Reader
{
  const uint8_t* data;
  size_t size;
  size_t at = 0;

  void read(void* out, size_t n)
  {
    std::memset(out, 0, n);
    const size_t available = at < size ? size - at : 0;
    std::memcpy(out, data + at, n < available ? n : available);
    at += n;
  }
};

void check(bool condition)
{
  if (!condition)
    std::abort();
}

void check_table(const int (&ranges)[8], int result)
{
  int valid[8];
  int n = 0;
  for (int k = 0; k < 8; ++k)
    if (ranges[k] > 0)
      valid[n++] = k;
  if (n <= 2)
    check(result == -1);
  if (n <= 4)
  {
    for (int e = 0; e < n; ++e)
      check(valid_anc_num[e].id == valid[e] && valid_anc_num[e].dist == ranges[valid[e]]);
  }
  else
  {
    check(valid_anc_num[0].id == 0 && valid_anc_num[0].dist == 0);
    for (int e = 1; e <= n; ++e)
    {
      check(valid_anc_num[e].dist == ranges[valid_anc_num[e].id]);
      check(valid_anc_num[e].dist >= valid_anc_num[e - 1].dist);
    }
  }
  for (int e = n + 1; e < 9; ++e)
    check(valid_anc_num[e].id == 0 && valid_anc_num[e].dist == 0);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  // The ranking lines of five or more anchors would flood the fuzzer's log.
  std::FILE* sink = std::freopen("/dev/null", "w", stdout);
  (void)sink;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  Reader in{data, size};
  uint8_t mode = 0;
  in.read(&mode, 1);
  vec3d anchors[8];
  int ranges[8];
  if (mode % 2 == 0)
  {
    in.read(anchors, sizeof anchors);
    in.read(ranges, sizeof ranges);
  }
  else
  {
    for (vec3d& a : anchors)
    {
      int16_t cm[3];
      in.read(cm, sizeof cm);
      a = {cm[0] / 100.0, cm[1] / 100.0, cm[2] / 100.0};
    }
    for (int& r : ranges)
    {
      int16_t mm;
      in.read(&mm, sizeof mm);
      r = mm;
    }
  }

  const vec3d untouched{12345.5, -6789.25, 42.125};
  vec3d best = untouched;
  const int result = GetLocation(&best, anchors, ranges);
  check(result == -1 || result == 3 || result == 4);
  if (result == -1)
    check(std::memcmp(&best, &untouched, sizeof best) == 0);
  check_table(ranges, result);
  return 0;
}
