#pragma once
// How far a car is from a track and how much of it the car drove, measured
// on the track's natural cubic spline (knot i at t = i through the file's
// points), sampled densely into a polyline, as the demo's report measures.

#include <string>
#include <vector>

namespace closed_loop
{
struct Point
{
  double x, y;
};

// The number pairs of a track file ("x y" or "x,y"), scaled. Reading stops at
// the first piece that is not a finite number; an x without its y is dropped.
std::vector<Point> readTrackPoints(const std::string& path, double scale = 1.0);

// The track's first point and the spline's heading there (the start pose of
// a car put on the track).
struct StartPose
{
  double x, y, yaw;
};
StartPose trackStart(const std::vector<Point>& points);

class TrackMeasure
{
public:
  // At least two points; samples_per_piece points of the spline per piece.
  explicit TrackMeasure(const std::vector<Point>& points, int samples_per_piece = 20);

  struct Nearest
  {
    double distance;  // m, to the nearest point of the polyline
    double arc;       // m, arc length of that point from the start
  };
  // NaN for a position that is not finite.
  Nearest nearest(double x, double y) const;

  double length() const { return cum_.back(); }
  // The last point lies on the first (within 1e-6 m).
  bool closed() const { return closed_; }

private:
  std::vector<Point> polyline_;
  std::vector<double> cum_;  // arc length at each vertex
  bool closed_ = false;
};

// Share of the track driven, from the nearest-point arc positions in time
// order: the forward progress summed over steps between two positions on the
// track (on_track) no longer than max_step (a jump to another part of the
// track adds nothing; going back takes progress away); on a closed track a
// step across the start wraps around. The best progress over the length.
double coveredShare(const std::vector<double>& arc, const std::vector<bool>& on_track, double length, bool closed,
                    double max_step = 1.0);
}  // namespace closed_loop
