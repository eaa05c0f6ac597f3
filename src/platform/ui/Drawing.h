#pragma once
// Small drawing helpers the built-in views share.

#include "gfx/Context.h"

namespace ui {

// Adds a closed rounded rectangle to the current path.
void addRoundedRect(gfx::Context& context, const gfx::Rect& rect, float radius);
// Fills a vertical two-colour gradient over rect.
void fillVerticalGradient(gfx::Context& context, const gfx::Rect& rect, const gfx::Color& top,
                          const gfx::Color& bottom);

}  // namespace ui
