#pragma once
// Points of a track without a time between two timed points of its segment, as the import and a ride from
// the file both place them.

#include <vector>

#include "loc/Location.h"

namespace loc {

// The times, in seconds from the same origin as `begin` and `end` and to the millisecond (as the exports
// write them), of the points without one in `path`, which runs from the timed point at `begin` through them
// to the timed point at `end`: each takes the share of the span that its way along the path is of the
// whole (evenly spread where the path does not move), never outside the span.
std::vector<double> untimedPointOffsets(double begin, double end, const std::vector<Coordinate2D>& path);

}  // namespace loc
