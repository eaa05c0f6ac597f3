#pragma once
// Internal: the pango pieces shared by measurement and the cairo back end, so
// both lay text out the same way (72 dpi, unhinted metrics).

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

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
PangoLayout* makeLayout(PangoContext* context, std::string_view text, const Font& font, float width, LineBreakMode mode,
                        int maxLines, TextAlignment alignment);
// The size of the whole lines of layout that fit in maxHeight (<= 0: all), at least one line.
Size measureLayout(PangoLayout* layout, float maxHeight);

// Shaping costs grow with the text (with its square where a long word wraps), so a
// long text is laid out only as far as its box can show it.
// Texts of at most this many bytes are always laid out whole.
inline constexpr std::size_t kShortTextBytes = 1024;
// Where a longer text stops in a direction its box leaves open (an unbounded line,
// no height), in points; sizes measured of it stop there too.
inline constexpr float kMaxTextExtent = 4096;
// The most of any text that is laid out, in bytes (text of glyphs without width
// would otherwise never fill a box).
inline constexpr std::size_t kMaxShownTextBytes = 32 * 1024;

// What makeLayout(text, font, width, mode, maxLines) shows within maxHeight (<= 0: open),
// of at most lineCap lines (0: any), and, on unbounded lines, up to lineWidthCap points
// (<= 0: kMaxTextExtent): nullopt when that is the whole text (always for short
// texts), else the text to lay out in its place. That is the start of each paragraph
// as far as it fills the box, with the paragraph's end too where head or middle
// truncation keeps it; paragraphs below the box are left out. Cuts fall on character
// boundaries, a little past what shows.
std::optional<std::string> shownText(std::string_view text, const Font& font, float width, float maxHeight,
                                     LineBreakMode mode, int maxLines, int lineCap, float lineWidthCap);

// For tests: the longest text handed to pango since the last reset, in bytes.
std::size_t longestLaidOutText();
void resetLongestLaidOutText();

}  // namespace gfx::detail
