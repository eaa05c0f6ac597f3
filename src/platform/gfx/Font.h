#pragma once
// A font as the system names it (a name and a point size), mapped onto the
// DejaVu faces through pango. Plain value; copying is cheap. Text measurement
// (sizeWithFont and friends) lives here too, since it needs nothing but the font.

#include <string>

#include "gfx/Geometry.h"

namespace gfx {

enum LineBreakMode {
  kLineBreakModeWordWrap = 0,
  kLineBreakModeCharacterWrap,
  kLineBreakModeClip,
  kLineBreakModeHeadTruncation,
  kLineBreakModeTailTruncation,
  kLineBreakModeMiddleTruncation,
};

enum TextAlignment {
  kTextAlignmentLeft = 0,
  kTextAlignmentCenter,
  kTextAlignmentRight,
};

class Font {
 public:
  Font() : Font("System", 17) {}

  static Font systemFontOfSize(float size) { return Font("System", size); }
  static Font boldSystemFontOfSize(float size) { return Font("System-Bold", size); }
  static Font italicSystemFontOfSize(float size) { return Font("System-Italic", size); }
  // Unknown names fall back to DejaVu Sans; each such name is logged once.
  static Font fontWithName_size(const std::string& name, float size) { return Font(name, size); }
  static float labelFontSize() { return 17; }
  static float buttonFontSize() { return 18; }
  static float smallSystemFontSize() { return 12; }
  static float systemFontSize() { return 14; }

  const std::string& fontName() const { return name_; }
  float pointSize() const { return size_; }
  Font fontWithSize(float size) const { return Font(name_, size); }

  // The face it maps to: "DejaVu Sans", bold and oblique flags.
  const std::string& familyName() const { return family_; }
  bool isBold() const { return bold_; }
  bool isOblique() const { return oblique_; }
  // A pango description string, e.g. "DejaVu Sans Bold Oblique 17px".
  std::string pangoDescription() const;

  float ascender() const;
  float descender() const;  // negative, as on the platform
  float lineHeight() const;

  friend bool operator==(const Font& a, const Font& b) { return a.name_ == b.name_ && a.size_ == b.size_; }

 private:
  Font(std::string name, float size);
  std::string name_;
  float size_;
  std::string family_;
  bool bold_ = false;
  bool oblique_ = false;
};

// One line, no width limit. Sizes are rounded up to whole points.
Size sizeWithFont(const std::string& text, const Font& font);
// One line cut to the width.
Size sizeWithFont_forWidth_lineBreakMode(const std::string& text, const Font& font, float width, LineBreakMode mode);
// Word-wrapped within size.width; as many whole lines as fit in size.height (at least one).
Size sizeWithFont_constrainedToSize(const std::string& text, const Font& font, const Size& size);
Size sizeWithFont_constrainedToSize_lineBreakMode(const std::string& text, const Font& font, const Size& size,
                                                  LineBreakMode mode);
// One line: shrinks the font in 1-point steps down to minFontSize until the text fits the width.
Size sizeWithFont_minFontSize_actualFontSize_forWidth_lineBreakMode(const std::string& text, const Font& font,
                                                                    float minFontSize, float* actualFontSize,
                                                                    float width, LineBreakMode mode);

}  // namespace gfx
