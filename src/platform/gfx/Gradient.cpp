/*
 * Pairs each colour with a location and keeps the stops in ascending order, whether they come as
 * vectors or as flat component arrays.
 */
#include "gfx/Gradient.h"

#include <algorithm>

namespace gfx {

Gradient::Gradient(std::vector<Color> colors, std::vector<float> locations) {
  for (std::size_t i = 0; i < colors.size(); ++i) {
    // Missing locations are spread by index: three colours get 0, 0.5 and 1. A lone colour gets 0,
    // which avoids dividing by zero.
    float loc = i < locations.size() ? locations[i]
                : colors.size() > 1  ? static_cast<float>(i) / static_cast<float>(colors.size() - 1)
                                     : 0.0f;
    stops_.push_back({loc, colors[i]});
  }
  // Stable, so two colours at one location keep their given order.
  std::stable_sort(stops_.begin(), stops_.end(), [](const Stop& a, const Stop& b) { return a.location < b.location; });
}

Gradient Gradient::createWithColorComponents(const float* components, const float* locations, std::size_t count) {
  std::vector<Color> colors;
  std::vector<float> locs;
  for (std::size_t i = 0; components && i < count; ++i) {
    colors.push_back({components[4 * i], components[4 * i + 1], components[4 * i + 2], components[4 * i + 3]});
    if (locations) locs.push_back(locations[i]);
  }
  return Gradient(std::move(colors), std::move(locs));
}

}  // namespace gfx
