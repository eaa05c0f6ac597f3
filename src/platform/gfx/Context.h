#pragma once
// The drawing context the system draws into, shaped like its calls: graphics
// state (colours, line, transform, shadow) with save and restore, a current
// path, and operations that paint. Coordinates are points with y growing
// downwards, as views see them. Two back ends: CairoContext paints pixels,
// RecordingContext writes one line of text per operation for tests.
//
// Text is drawn in the fill colour. Images are drawn upright into a rectangle;
// an image's stretch caps stay unscaled.

#include <memory>
#include <string>
#include <vector>

#include "gfx/Color.h"
#include "gfx/Font.h"
#include "gfx/Geometry.h"
#include "gfx/Gradient.h"

namespace gfx {

class Image;

enum LineCap { kLineCapButt = 0, kLineCapRound, kLineCapSquare };
enum LineJoin { kLineJoinMiter = 0, kLineJoinRound, kLineJoinBevel };
enum PathDrawingMode { kPathFill = 0, kPathEOFill, kPathStroke, kPathFillStroke, kPathEOFillStroke };

class Context {
 public:
  struct GState {
    AffineTransform ctm;
    Color fill = Color::blackColor();
    Color stroke = Color::blackColor();
    float lineWidth = 1;
    std::vector<float> dash;
    float dashPhase = 0;
    LineCap cap = kLineCapButt;
    LineJoin join = kLineJoinMiter;
    float alpha = 1;
    Size shadowOffset;
    float shadowBlur = 0;
    Color shadowColor = Color::clearColor();
  };

  Context() = default;
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
  virtual ~Context() = default;

  // Graphics state. Derived classes that override these call the base first.
  virtual void saveGState();
  virtual void restoreGState();
  virtual void concatCTM(const AffineTransform& t);
  void translateCTM(float tx, float ty) { concatCTM(AffineTransform::makeTranslation(tx, ty)); }
  void scaleCTM(float sx, float sy) { concatCTM(AffineTransform::makeScale(sx, sy)); }
  void rotateCTM(float angle) { concatCTM(AffineTransform::makeRotation(angle)); }
  AffineTransform getCTM() const { return state_.ctm; }

  void setFillColorWithColor(const Color& c) { state_.fill = c; }
  void setStrokeColorWithColor(const Color& c) { state_.stroke = c; }
  void setRGBFillColor(float r, float g, float b, float a) { state_.fill = {r, g, b, a}; }
  void setRGBStrokeColor(float r, float g, float b, float a) { state_.stroke = {r, g, b, a}; }
  void setGrayFillColor(float w, float a) { state_.fill = {w, w, w, a}; }
  void setGrayStrokeColor(float w, float a) { state_.stroke = {w, w, w, a}; }
  void setLineWidth(float w) { state_.lineWidth = w; }
  // count lengths from lengths; a count of 0 turns dashing off.
  void setLineDash(float phase, const float* lengths, std::size_t count);
  void setLineCap(LineCap cap) { state_.cap = cap; }
  void setLineJoin(LineJoin join) { state_.join = join; }
  virtual void setAlpha(float alpha) { state_.alpha = alpha; }
  // Blur and colour of later drawing's shadow; a clear colour or zero blur and offset turns it off.
  void setShadow(const Size& offset, float blur);
  virtual void setShadowWithColor(const Size& offset, float blur, const Color& color);
  const GState& state() const { return state_; }

  // The current path.
  virtual void beginPath() = 0;
  virtual void moveToPoint(float x, float y) = 0;
  virtual void addLineToPoint(float x, float y) = 0;
  virtual void addQuadCurveToPoint(float cpx, float cpy, float x, float y) = 0;
  virtual void addCurveToPoint(float cp1x, float cp1y, float cp2x, float cp2y, float x, float y) = 0;
  virtual void addRect(const Rect& r) = 0;
  virtual void addEllipseInRect(const Rect& r) = 0;
  // Angles in radians; clockwise is 1 or 0 as the platform passes it (in y-down space).
  virtual void addArc(float x, float y, float radius, float startAngle, float endAngle, int clockwise) = 0;
  virtual void closePath() = 0;
  void addLines(const Point* points, std::size_t count);

  // Painting the path (each clears it).
  virtual void strokePath() = 0;
  virtual void fillPath() = 0;
  virtual void eoFillPath() = 0;
  // Fills then strokes the same path (evenOdd: even-odd fill rule), then clears it.
  virtual void fillStrokePath(bool evenOdd) = 0;
  void drawPath(PathDrawingMode mode);
  virtual void clip() = 0;
  virtual void clipToRect(const Rect& r) = 0;

  // Painting shapes, leaving the path alone.
  virtual void fillRect(const Rect& r) = 0;
  virtual void strokeRect(const Rect& r) = 0;
  void strokeRectWithWidth(const Rect& r, float width);
  virtual void fillEllipseInRect(const Rect& r) = 0;
  virtual void strokeEllipseInRect(const Rect& r) = 0;
  virtual void clearRect(const Rect& r) = 0;
  // Pairs of points, each pair one segment.
  void strokeLineSegments(const Point* points, std::size_t count);

  // options: kGradientDrawsBeforeStartLocation | kGradientDrawsAfterEndLocation.
  virtual void drawLinearGradient(const Gradient& gradient, const Point& start, const Point& end, unsigned options) = 0;
  virtual void drawImage(const Rect& rect, const Image& image) = 0;

  // Text in rect.size.width (word-wrapped or truncated by mode), whole lines that fit
  // rect.size.height (0: no limit), at most maxLines (0: no limit). Returns the size drawn.
  virtual Size drawText(const std::string& text, const Rect& rect, const Font& font, LineBreakMode mode,
                        TextAlignment alignment, int maxLines) = 0;
  // One unbounded line with its top left at point.
  virtual Size drawTextAtPoint(const std::string& text, const Point& point, const Font& font) = 0;
  // Intersects the clip with the glyphs of one line of text.
  virtual void clipToText(const std::string& text, const Font& font, const Point& point) = 0;

 protected:
  GState state_;
  std::vector<GState> saved_;
};

// The context "current" drawing goes to (what drawRect and image contexts push).
Context* currentContext();
void pushContext(Context& context);
void popContext();

// An offscreen image context of size x scale pixels made current (pushed);
// the image is taken before ending it.
void beginImageContext(const Size& size, float scale);
std::shared_ptr<Image> imageFromCurrentImageContext();
void endImageContext();

}  // namespace gfx
