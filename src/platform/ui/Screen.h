#pragma once
// ui::Screen: the one 320 x 480 point screen with its 20-point status bar.

#include "gfx/Geometry.h"

namespace ui {

class Screen {
 public:
  static Screen& mainScreen();
  gfx::Rect bounds() const { return gfx::RectMake(0, 0, 320, 480); }
  // Below the status bar; the whole screen while the status bar is hidden.
  gfx::Rect applicationFrame() const;
  float scale() const { return 1; }
};

}  // namespace ui
