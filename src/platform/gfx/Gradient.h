#pragma once
// A linear colour ramp: colours at locations 0..1 (evenly spread when no
// locations are given). Drawn by gfx::Context::drawLinearGradient.

#include <vector>

#include "gfx/Color.h"

namespace gfx {

class Gradient {
 public:
  struct Stop {
    float location;
    Color color;
  };
  Gradient() = default;
  Gradient(std::vector<Color> colors, std::vector<float> locations = {});
  // From flat RGBA components, four per colour, as the platform's colour-space call takes them.
  static Gradient createWithColorComponents(const float* components, const float* locations, std::size_t count);

  const std::vector<Stop>& stops() const { return stops_; }

 private:
  std::vector<Stop> stops_;
};

enum GradientDrawingOptions : unsigned {
  kGradientDrawsBeforeStartLocation = 1,
  kGradientDrawsAfterEndLocation = 2,
};

}  // namespace gfx
