#pragma once
// Internal: the pango pieces shared by measurement and the cairo back end, so
// both lay text out the same way (72 dpi, unhinted metrics).

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <string>

#include "gfx/Font.h"

namespace gfx::detail {

// The process's font map (72 dpi: one pixel per point at scale 1).
PangoFontMap* fontMap();
// A new font configuration with what the screens need of the system's (caller owns it); nullptr on failure.
FcConfig* makeFontConfig();
// Applies the shared font options to a context.
void configureContext(PangoContext* context);
// A layout of text in font; width <= 0 means one unbounded line per paragraph.
// Wrapping modes wrap at width; truncation modes ellipsize each line to width
// when maxLines == 1, otherwise wrap and ellipsize the last line.
PangoLayout* makeLayout(PangoContext* context, const std::string& text, const Font& font, float width,
                        LineBreakMode mode, int maxLines, TextAlignment alignment);
// The size of the whole lines of layout that fit in maxHeight (<= 0: all), at least one line.
Size measureLayout(PangoLayout* layout, float maxHeight);

}  // namespace gfx::detail
