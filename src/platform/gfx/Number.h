#pragma once
// Short number text for recordings and dumps: at most three decimals, no
// trailing zeros ("10", "10.5", "0.333", "-2").

#include <string>

namespace gfx {

std::string formatNumber(double v);

}  // namespace gfx
