/*
 * Writes a colour as text, with formatNumber shaping each component.
 */
#include "gfx/Color.h"

#include "gfx/Number.h"

namespace gfx {

std::string Color::description() const {
  return "rgba(" + formatNumber(r) + "," + formatNumber(g) + "," + formatNumber(b) + "," + formatNumber(a) + ")";
}

}  // namespace gfx
