/*
 * Spreads a path's untimed points over the time between its timed ends, by distance covered.
 */
#include "loc/UntimedPoints.h"

#include <algorithm>
#include <cmath>

namespace loc {

std::vector<double> untimedPointOffsets(double begin, double end, const std::vector<Coordinate2D>& path) {
  std::vector<double> offsets;
  if (path.size() < 3) return offsets;
  std::vector<double> along;
  double total = 0;
  for (std::size_t i = 1; i < path.size(); ++i) {
    const double d =
        Location(path[i - 1], 0, 5, -1, ns::Date()).distanceFromLocation(Location(path[i], 0, 5, -1, ns::Date()));
    // A leg without a finite length adds nothing, which keeps the total finite.
    if (std::isfinite(d) && std::isfinite(total + d)) total += d;
    along.push_back(total);
  }
  const double span = end - begin;
  const double n = static_cast<double>(path.size() - 1);
  for (std::size_t i = 0; i + 2 < path.size(); ++i) {
    // along[i] reaches path[i + 1]: legs of 100 m and 300 m over 0 to 8 s give 2 s.
    const double share = total > 0 ? along[i] / total : static_cast<double>(i + 1) / n;
    const double at = std::round((begin + span * share) * 1000.0) / 1000.0;
    // Rounding can pass an end: 1.0006 becomes 1.001.
    offsets.push_back(std::min(std::max(at, begin), end));
  }
  return offsets;
}

}  // namespace loc
