#pragma once
// A context that draws nothing and writes one line per operation, so tests can
// assert exact geometry: "moveTo 10 20", "quadTo 12 22 14 20",
// "stroke rgba(1,0,0,1) w=3 dash=[3,3]". Coordinates are recorded as given
// (user space); transforms are lines of their own. Colour, width, dash, cap
// and join are folded into the painting lines instead of being recorded
// when set.

#include <string>
#include <vector>

#include "gfx/Context.h"

namespace gfx {

class RecordingContext : public Context {
 public:
  RecordingContext() = default;

  const std::vector<std::string>& lines() const { return lines_; }
  // All lines, each ended by "\n".
  std::string text() const;
  void clear() { lines_.clear(); }
  // The text a "text ..." line drew, its quoting undone; "" for a line that draws no text.
  static std::string drawnText(const std::string& line);

  void saveGState() override;
  void restoreGState() override;
  void concatCTM(const AffineTransform& t) override;
  void setAlpha(float alpha) override;
  void setShadowWithColor(const Size& offset, float blur, const Color& color) override;

  void beginPath() override;
  void moveToPoint(float x, float y) override;
  void addLineToPoint(float x, float y) override;
  void addQuadCurveToPoint(float cpx, float cpy, float x, float y) override;
  void addCurveToPoint(float cp1x, float cp1y, float cp2x, float cp2y, float x, float y) override;
  void addRect(const Rect& r) override;
  void addEllipseInRect(const Rect& r) override;
  void addArc(float x, float y, float radius, float startAngle, float endAngle, int clockwise) override;
  void closePath() override;
  void strokePath() override;
  void fillPath() override;
  void eoFillPath() override;
  void fillStrokePath(bool evenOdd) override;
  void clip() override;
  void clipToRect(const Rect& r) override;
  void fillRect(const Rect& r) override;
  void strokeRect(const Rect& r) override;
  void fillEllipseInRect(const Rect& r) override;
  void strokeEllipseInRect(const Rect& r) override;
  void clearRect(const Rect& r) override;
  void drawLinearGradient(const Gradient& gradient, const Point& start, const Point& end, unsigned options) override;
  void drawImage(const Rect& rect, const Image& image) override;
  Size drawText(const std::string& text, const Rect& rect, const Font& font, LineBreakMode mode,
                TextAlignment alignment, int maxLines) override;
  Size drawTextAtPoint(const std::string& text, const Point& point, const Font& font) override;
  void clipToText(const std::string& text, const Font& font, const Point& point) override;

 private:
  void add(std::string line) { lines_.push_back(std::move(line)); }
  std::string strokeStyle() const;
  std::string fillStyle() const;
  std::vector<std::string> lines_;
};

}  // namespace gfx
