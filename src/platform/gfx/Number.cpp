/*
 * Rounds to thousandths before printing and trimming, so 2.5004 gives "2.5" and -0.0004 gives "0".
 */
#include "gfx/Number.h"

#include <cmath>
#include <cstdio>

namespace gfx {

std::string formatNumber(double v) {
  double r = std::round(v * 1000.0) / 1000.0;
  if (r == 0) r = 0;  // no "-0"
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3f", r);
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  // The zeros of "10.000" stop at the point, leaving "10." here.
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

}  // namespace gfx
