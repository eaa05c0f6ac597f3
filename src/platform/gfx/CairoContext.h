#pragma once
// A context that paints pixels with cairo into its own ARGB surface of
// size x scale pixels (scale 1 or 2), transparent at the start. Writes PNG.
// Shadows are an offset copy blurred with a small box filter.

#include <memory>
#include <string>

#include "gfx/Context.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace gfx {

class CairoContext : public Context {
 public:
  CairoContext(const Size& sizeInPoints, float scale);
  ~CairoContext() override;

  // Written whole beside `path` and renamed into place; false with errno set to the reason.
  bool writePNG(const std::string& path) const;
  int pixelWidth() const;
  int pixelHeight() const;
  float scale() const { return scale_; }
  Size size() const { return size_; }
  // The colour of a device pixel (not premultiplied); clear outside the surface.
  Color pixelAt(int x, int y) const;
  // A copy of what has been drawn, as an image of the same scale.
  std::shared_ptr<Image> makeImage() const;
  cairo_t* cairo() const { return cr_; }

  void saveGState() override;
  void restoreGState() override;
  void concatCTM(const AffineTransform& t) override;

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
  template <class Draw>
  void paint(Draw draw);
  void applyStroke(cairo_t* cr) const;
  void setSource(cairo_t* cr, const Color& c) const;

  Size size_;
  float scale_;
  cairo_surface_t* surface_;
  cairo_t* cr_;
};

}  // namespace gfx
