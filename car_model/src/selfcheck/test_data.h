#pragma once

#include <cstddef>

// The built-in test track: 57 lines "x,y" (three decimals each) in the
// car_model track format, separated by single line breaks, without a line
// break after the last line. The last line repeats the first, so the track
// is closed. Loaded with test_scale it spans about 87.0 m by 87.8 m.
extern const char test_data[];
extern const std::size_t test_data_length;  // bytes, without the final '\0'

constexpr double test_scale = 0.0025;
