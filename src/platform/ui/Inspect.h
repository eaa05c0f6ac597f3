#pragma once
// Looking at the headless screens: the view tree as text and as PNG.

#include <string>

#include "gfx/Context.h"
#include "ui/View.h"

namespace ui {

class Window;

// One line per view, two spaces of indent per level: class, frame, then the
// main properties, e.g. `  UILabel {10,20,300,44} text="Hi" hidden`. Lays the
// tree out first.
std::string dumpTree(View& view);

// Draws view and its visible subviews into context, with view's bounds at the
// context's origin: background, drawRect (with the context current), subviews;
// transforms, alpha and clipping applied.
void renderView(View& view, gfx::Context& context);

// Renders to a PNG of the view's size at scale 1 or 2. For a window, the alerts
// and action sheets on screen are drawn over it on a dimmed screen. False, with errno the
// reason, when the file cannot be written.
bool renderPNG(View& view, const std::string& path, float scale);

}  // namespace ui
