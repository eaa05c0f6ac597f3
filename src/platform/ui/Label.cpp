/*
 * Fits, measures and draws a label's text. Drawing first picks a font size with actualFontSize,
 * then takes the text's height from textRectForBounds_limitedToNumberOfLines, and centres that
 * height in the bounds. No measured value is stored, so a new frame, text or font needs no cache
 * to be reset.
 */
#include "ui/Label.h"

#include <cmath>

#include "gfx/Number.h"

namespace ui {

namespace {
// The share of its font a label without a minimum font size shrinks to at most.
constexpr float kShrinkFloor = 0.6f;
}  // namespace

std::string quoteText(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    // The backslash is escaped as well, so a backslash followed by the letter n in the text stays
    // distinct from a line break.
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out + "\"";
}

Label::Label(const gfx::Rect& frame) : View(frame) {
  setUserInteractionEnabled(false);
  setBackgroundColor(gfx::Color::whiteColor());
}

// Screens set the same text and font again every second: nothing to redraw then.
void Label::setText(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  setNeedsDisplay();
}
void Label::setFont(const gfx::Font& font) {
  if (font == font_) return;
  font_ = font;
  setNeedsDisplay();
}
void Label::setTextColor(const gfx::Color& c) {
  textColor_ = c;
  setNeedsDisplay();
}
void Label::setHighlighted(bool on) {
  highlighted_ = on;
  setNeedsDisplay();
}
void Label::setEnabled(bool on) {
  enabled_ = on;
  setNeedsDisplay();
}
void Label::setTextAlignment(gfx::TextAlignment a) {
  alignment_ = a;
  setNeedsDisplay();
}
void Label::setLineBreakMode(gfx::LineBreakMode m) {
  lineBreakMode_ = m;
  setNeedsDisplay();
}
void Label::setNumberOfLines(int n) {
  // A negative count becomes 0, which the measuring code takes as no limit on lines.
  numberOfLines_ = std::max(0, n);
  setNeedsDisplay();
}

float Label::actualFontSize() const {
  // Only a label set to exactly one line shrinks; with any other count the font keeps its size.
  if (!adjustsFontSize_ || numberOfLines_ != 1) return font_.pointSize();
  float actual = font_.pointSize();
  // Without a minimum of its own a label stops shrinking where its text is still readable; past that
  // its tail is cut.
  const float minimum = minimumFontSize_ > 0 ? minimumFontSize_ : font_.pointSize() * kShrinkFloor;
  // Starts from the full size and has the measuring call lower it through the pointer. With a 20
  // point font and no minimum set, the floor is 12. The width is that of the label's own bounds,
  // so the answer changes with the frame.
  gfx::sizeWithFont_minFontSize_actualFontSize_forWidth_lineBreakMode(text_, font_, minimum, &actual,
                                                                      bounds().size.width, lineBreakMode_);
  return actual;
}

gfx::Rect Label::textRectForBounds_limitedToNumberOfLines(const gfx::Rect& b, int lines) const {
  // The font size follows the label's own bounds, even when b is another rectangle.
  gfx::Font font = font_.fontWithSize(actualFontSize());
  gfx::Size s;
  if (lines == 1) {
    s = gfx::sizeWithFont_forWidth_lineBreakMode(text_, font, b.size.width, lineBreakMode_);
  } else {
    float maxHeight = b.size.height;
    // The line limit can only lower the height: three lines of 21 ask for 63, but bounds 50 high
    // keep it at 50. With 0 lines the bounds alone limit it.
    if (lines > 1) maxHeight = std::min(maxHeight, font.lineHeight() * static_cast<float>(lines));
    s = gfx::sizeWithFont_constrainedToSize_lineBreakMode(text_, font, {b.size.width, maxHeight}, lineBreakMode_);
  }
  return {b.origin, s};
}

void Label::drawRect(gfx::Context& context) {
  if (text_.empty()) return;
  gfx::Rect b = bounds();
  gfx::Font font = font_.fontWithSize(actualFontSize());
  gfx::Rect t = textRectForBounds_limitedToNumberOfLines(b, numberOfLines_);
  // Vertically centred; the text rectangle spans the width so alignment works.
  gfx::Rect r{{b.origin.x, b.origin.y + std::floor((b.size.height - t.size.height) / 2)},
              {b.size.width, t.size.height}};
  gfx::Color color = highlighted_ ? highlightedTextColor_ : textColor_;
  // Scales the colour's own alpha, so a translucent text colour fades further when disabled.
  if (!enabled_) color = color.colorWithAlphaComponent(color.a * 0.44f);
  // The shadow is drawn first so that the text lies over it.
  if (shadowColor_.a > 0) {
    context.setFillColorWithColor(shadowColor_);
    context.drawText(text_, gfx::RectOffset(r, shadowOffset_.width, shadowOffset_.height), font, lineBreakMode_,
                     alignment_, numberOfLines_);
  }
  context.setFillColorWithColor(color);
  context.drawText(text_, r, font, lineBreakMode_, alignment_, numberOfLines_);
}

gfx::Size Label::sizeThatFits(const gfx::Size& size) const {
  // A one-line label ignores the offered width and measures at the full font size, so sizing to
  // this result leaves no need to shrink.
  if (numberOfLines_ == 1) return gfx::sizeWithFont(text_, font_);
  // 100000 stands for no limit; an offered width of 0 or less counts as none too.
  float maxHeight = numberOfLines_ > 0 ? font_.lineHeight() * static_cast<float>(numberOfLines_) : 100000.0f;
  float width = size.width > 0 ? size.width : 100000.0f;
  return gfx::sizeWithFont_constrainedToSize_lineBreakMode(text_, font_, {width, maxHeight}, lineBreakMode_);
}

void Label::inspectProperties(std::vector<std::string>& out) const {
  out.push_back("text=" + quoteText(text_));
  if (const float drawn = actualFontSize(); drawn < font_.pointSize())
    out.push_back("shrunk=" + gfx::formatNumber(drawn));
  View::inspectProperties(out);
}

}  // namespace ui
