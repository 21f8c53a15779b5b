/*
 * Loads a track as points and projects positions onto the chords between them, giving the distance
 * and the arc length reached. The track is open: no chord joins the last point to the first.
 */
#include "bench_track_distance.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace BenchClosedLoop
{
std::vector<TrackPoint> readTrack(const std::string& path)
{
  std::vector<TrackPoint> track;
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (!f)
    return track;
  TrackPoint p{};
  // Reading ends at the first pair that does not parse; the points before it are kept.
  while (std::fscanf(f, "%lf %lf", &p.x, &p.y) == 2)
    track.push_back(p);
  std::fclose(f);
  return track;
}

TrackDistance distanceToTrack(const std::vector<TrackPoint>& track, double x, double y)
{
  TrackDistance best{std::numeric_limits<double>::infinity(), 0.0};
  double along = 0.0;
  for (std::size_t i = 0; i + 1 < track.size(); ++i)
  {
    const double ax = track[i].x, ay = track[i].y;
    const double dx = track[i + 1].x - ax, dy = track[i + 1].y - ay;
    const double len2 = dx * dx + dy * dy;
    double u = len2 > 0.0 ? ((x - ax) * dx + (y - ay) * dy) / len2 : 0.0;
    // Clamping keeps the foot on the chord: from (0,0) to (2,0), the point (3,1) gives u = 1.5,
    // cut to 1, so distance 1.414 and along 2.
    u = u < 0.0 ? 0.0 : (u > 1.0 ? 1.0 : u);
    const double d = std::hypot(x - (ax + u * dx), y - (ay + u * dy));
    if (d < best.distance)
      best = TrackDistance{d, along + u * std::sqrt(len2)};
    along += std::sqrt(len2);
  }
  // A single point has no chord to loop over; an empty track keeps the infinite distance.
  if (track.size() == 1)
    best = TrackDistance{std::hypot(x - track[0].x, y - track[0].y), 0.0};
  return best;
}

double trackLength(const std::vector<TrackPoint>& track)
{
  double length = 0.0;
  for (std::size_t i = 0; i + 1 < track.size(); ++i)
    length += std::hypot(track[i + 1].x - track[i].x, track[i + 1].y - track[i].y);
  return length;
}
}  // namespace BenchClosedLoop
