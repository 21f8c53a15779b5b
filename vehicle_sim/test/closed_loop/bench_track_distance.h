#pragma once
// Distance of a point from a track given by its file's points, taken as the
// polyline through them (the points of test_c.txt lie about 0.1 m apart, so
// the chords stay within a millimetre of the bends).

#include <string>
#include <vector>

namespace BenchClosedLoop
{
struct TrackPoint
{
  double x, y;
};

// The x y pairs of a track file; empty when it cannot be read.
std::vector<TrackPoint> readTrack(const std::string& path);

struct TrackDistance
{
  double distance;  // m, to the nearest point of the polyline
  double along;     // m, arc length of that point from the track's start
};
TrackDistance distanceToTrack(const std::vector<TrackPoint>& track, double x, double y);

double trackLength(const std::vector<TrackPoint>& track);
}  // namespace BenchClosedLoop
