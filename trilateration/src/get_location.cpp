// Entry point: picks three or four of up to eight anchors by their ranges in
// millimetres and returns one position in metres.
#include "trilateration/trilateration.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

anc_range valid_anc_num[9];

namespace
{
constexpr int kAnchorCount = 8;

struct Choice
{
  vec3d position[4];
  double range[4];  // metres
};

Choice from_entries(const vec3d* anchors, int e0, int e1, int e2, int e3)
{
  const int entry[4] = {e0, e1, e2, e3};
  Choice c{};
  for (int k = 0; k < 4; ++k)
  {
    const anc_range& a = valid_anc_num[entry[k]];
    c.position[k] = anchors[a.id];
    c.range[k] = a.dist / 1000.0;
  }
  return c;
}

// The four entries first_entry.. of the table, by anchor index.
void print_use_line(int first_entry)
{
  std::printf("use1=A%d,use2=A%d,use3=A%d,use4=A%d\n", valid_anc_num[first_entry].id, valid_anc_num[first_entry + 1].id,
              valid_anc_num[first_entry + 2].id, valid_anc_num[first_entry + 3].id);
}

// One calculation. robust_3dlocate writes retries with every result it
// keeps; when it reports 4 but kept none (every geometry rate NaN, e.g. from a
// NaN anchor position), it has written neither the candidates nor best, and
// the calculation counts as failed rather than returning a position made of
// the caller's old x, y and a zero height.
int locate(vec3d* best, vec3d& c1, vec3d& c2, const Choice& c)
{
  int retries = -1;
  int pass_no = 0;
  double fit_error = 0;
  double gdop = 0;
  const int result =
      robust_3dlocate(&c1, &c2, best, &retries, &fit_error, &gdop, c.position[0], c.range[0], c.position[1], c.range[1],
                      c.position[2], c.range[2], c.position[3], c.range[3], &pass_no);
  if (result >= 0 && retries < 0)
    return -1;
  return result;
}
}  // namespace

int cmp(const void* a, const void* b)
{
  // a.dist - b.dist; computed wide and clamped so that no pair of entries can
  // overflow (the table itself only ever holds ranges >= 0).
  const long long d =
      static_cast<long long>(static_cast<const anc_range*>(a)->dist) - static_cast<const anc_range*>(b)->dist;
  if (d > INT_MAX)
    return INT_MAX;
  if (d < INT_MIN)
    return INT_MIN;
  return static_cast<int>(d);
}

int GetLocation(vec3d* best, const vec3d* anchors, const int* ranges)
{
  std::memset(valid_anc_num, 0, sizeof valid_anc_num);
  if (!best || !anchors || !ranges)
    return -1;

  int n = 0;
  for (int k = 0; k < kAnchorCount; ++k)
  {
    if (ranges[k] > 0)
    {
      valid_anc_num[n].id = k;
      valid_anc_num[n].dist = ranges[k];
      ++n;
    }
  }
  if (n <= 2)
    return -1;

  Choice choice{};
  const bool three_anchor_mode = n == 3;
  if (three_anchor_mode)
    choice = from_entries(anchors, 0, 1, 2, 0);
  else if (n == 4)
    choice = from_entries(anchors, 0, 1, 2, 3);
  else
  {
    // The cleared entry after the valid ones sorts to index 0 (range 0), so
    // entries 1..n are the valid anchors, nearest first.
    std::qsort(valid_anc_num, static_cast<size_t>(n + 1), sizeof(anc_range), cmp);
    for (int l = 1; l <= n; ++l)
      std::printf("No%d DIS=%d,ID=A%d\n", l, valid_anc_num[l].dist, valid_anc_num[l].id);
    choice = from_entries(anchors, 1, 2, 3, 4);
    print_use_line(1);
  }

  // Zero vectors, so that nothing here is ever read uninitialised.
  vec3d c1{0, 0, 0};
  vec3d c2{0, 0, 0};
  int result = locate(best, c1, c2, choice);
  if (result < 0 && n >= 5)
  {
    std::printf("Second calculation\n");
    choice = from_entries(anchors, 2, 3, 4, 5);
    print_use_line(2);
    result = locate(best, c1, c2, choice);
  }
  if (result < 0)
    return -1;

  // The lower candidate's height, the refined x and y.
  best->z = c1.z > c2.z ? c2.z : c1.z;
  // Three spheres only: the candidate below the anchors (the first anchor of
  // the last calculation) is the tag.
  if (three_anchor_mode || result == 3)
    *best = c1.z < choice.position[0].z ? c1 : c2;
  return result;
}
