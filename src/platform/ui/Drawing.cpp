/*
 * Builds a rounded rectangle as a path of four quarter arcs, and fills a rectangle with a gradient
 * running from its top edge to its bottom edge.
 */
#include "ui/Drawing.h"

#include <algorithm>
#include <cmath>

namespace ui {

void addRoundedRect(gfx::Context& c, const gfx::Rect& r, float radius) {
  float x0 = r.origin.x, y0 = r.origin.y, x1 = x0 + r.size.width, y1 = y0 + r.size.height;
  // Keeps opposite corners from overlapping: for 100 by 20, a radius of 15 becomes 10.
  radius = std::min({radius, r.size.width / 2, r.size.height / 2});
  const float pi = static_cast<float>(M_PI);
  c.moveToPoint(x0 + radius, y0);
  c.addArc(x1 - radius, y0 + radius, radius, -pi / 2, 0, 0);
  c.addArc(x1 - radius, y1 - radius, radius, 0, pi / 2, 0);
  c.addArc(x0 + radius, y1 - radius, radius, pi / 2, pi, 0);
  c.addArc(x0 + radius, y0 + radius, radius, pi, 3 * pi / 2, 0);
  c.closePath();
}

void fillVerticalGradient(gfx::Context& c, const gfx::Rect& r, const gfx::Color& top, const gfx::Color& bottom) {
  // Saved so that the clip ends with this fill.
  c.saveGState();
  c.clipToRect(r);
  c.drawLinearGradient(gfx::Gradient({top, bottom}), r.origin, {r.origin.x, r.origin.y + r.size.height}, 0);
  c.restoreGState();
}

}  // namespace ui
