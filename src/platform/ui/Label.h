#pragma once
// ui::Label: read-only text, wrapped to numberOfLines (0: as many as fit),
// vertically centred, optionally shrunk to fit one line, with an unblurred
// shadow copy.

#include <string>

#include "gfx/Font.h"
#include "ui/View.h"

namespace ui {

class Label : public View {
  KELVO_CLASS_NAMED("UILabel", View)
 public:
  Label() : Label(gfx::RectZero) {}
  explicit Label(const gfx::Rect& frame);

  const std::string& text() const { return text_; }
  void setText(const std::string& text);
  const gfx::Font& font() const { return font_; }
  void setFont(const gfx::Font& font);
  const gfx::Color& textColor() const { return textColor_; }
  void setTextColor(const gfx::Color& c);
  const gfx::Color& highlightedTextColor() const { return highlightedTextColor_; }
  void setHighlightedTextColor(const gfx::Color& c) { highlightedTextColor_ = c; }
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool on);
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool on);
  gfx::TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(gfx::TextAlignment a);
  gfx::LineBreakMode lineBreakMode() const { return lineBreakMode_; }
  void setLineBreakMode(gfx::LineBreakMode m);
  int numberOfLines() const { return numberOfLines_; }
  void setNumberOfLines(int n);
  bool adjustsFontSizeToFitWidth() const { return adjustsFontSize_; }
  void setAdjustsFontSizeToFitWidth(bool on) { adjustsFontSize_ = on; }
  // The least size shrinking goes to; 0 (the default) stops at 60 % of the font's size.
  float minimumFontSize() const { return minimumFontSize_; }
  void setMinimumFontSize(float s) { minimumFontSize_ = s; }
  // Clear: no shadow.
  const gfx::Color& shadowColor() const { return shadowColor_; }
  void setShadowColor(const gfx::Color& c) { shadowColor_ = c; }
  const gfx::Size& shadowOffset() const { return shadowOffset_; }
  void setShadowOffset(const gfx::Size& s) { shadowOffset_ = s; }

  // The rectangle the text takes within bounds, limited to lines (0: any).
  gfx::Rect textRectForBounds_limitedToNumberOfLines(const gfx::Rect& bounds, int lines) const;
  // The font size that draws the text (smaller than font() when shrunk to fit).
  float actualFontSize() const;

  void drawRect(gfx::Context& context) override;
  gfx::Size sizeThatFits(const gfx::Size& size) const override;
  void inspectProperties(std::vector<std::string>& out) const override;
  std::vector<std::string> inspectTexts() const override { return {text_}; }

 private:
  std::string text_;
  gfx::Font font_ = gfx::Font::systemFontOfSize(17);
  gfx::Color textColor_ = gfx::Color::blackColor();
  gfx::Color highlightedTextColor_ = gfx::Color::whiteColor();
  bool highlighted_ = false;
  bool enabled_ = true;
  gfx::TextAlignment alignment_ = gfx::kTextAlignmentLeft;
  gfx::LineBreakMode lineBreakMode_ = gfx::kLineBreakModeTailTruncation;
  int numberOfLines_ = 1;
  bool adjustsFontSize_ = false;
  float minimumFontSize_ = 0;
  gfx::Color shadowColor_ = gfx::Color::clearColor();
  gfx::Size shadowOffset_{0, -1};
};

// Quotes a text for dumps: "..." with \" and \n escaped.
std::string quoteText(const std::string& text);

}  // namespace ui
