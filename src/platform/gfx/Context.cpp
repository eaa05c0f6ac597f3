/*
 * Keeps the drawing state with its save stack, and builds compound calls from virtual path and
 * paint methods that a subclass supplies. State setters just record values, which the subclass
 * reads when it draws. A separate stack of borrowed pointers tracks the current context.
 */
#include "gfx/Context.h"

#include "ns/Log.h"

namespace gfx {

void Context::saveGState() { saved_.push_back(state_); }

void Context::restoreGState() {
  if (saved_.empty()) {
    ns::Log("Context restoreGState: nothing saved");
    return;
  }
  state_ = saved_.back();
  saved_.pop_back();
}

// The new transform comes first, so it acts on points before the existing one.
void Context::concatCTM(const AffineTransform& t) { state_.ctm = t.concat(state_.ctm); }

void Context::setLineDash(float phase, const float* lengths, std::size_t count) {
  state_.dashPhase = phase;
  // A null pointer or a count of 0 gives an empty list, meaning a solid line.
  state_.dash.assign(lengths && count ? lengths : nullptr, lengths && count ? lengths + count : nullptr);
}

void Context::setShadow(const Size& offset, float blur) {
  setShadowWithColor(offset, blur, Color::colorWithWhite_alpha(0, 1.0f / 3));
}

void Context::setShadowWithColor(const Size& offset, float blur, const Color& color) {
  state_.shadowOffset = offset;
  state_.shadowBlur = blur;
  state_.shadowColor = color;
}

void Context::addLines(const Point* points, std::size_t count) {
  for (std::size_t i = 0; points && i < count; ++i) {
    if (i == 0)
      moveToPoint(points[i].x, points[i].y);
    else
      addLineToPoint(points[i].x, points[i].y);
  }
}

void Context::drawPath(PathDrawingMode mode) {
  switch (mode) {
    case kPathFill: fillPath(); break;
    case kPathEOFill: eoFillPath(); break;
    case kPathStroke: strokePath(); break;
    case kPathFillStroke:
    case kPathEOFillStroke: fillStrokePath(mode == kPathEOFillStroke); break;
  }
}

void Context::strokeRectWithWidth(const Rect& r, float width) {
  // strokeRect() takes its width from state_, so the value is swapped for the call and then put
  // back.
  float old = state_.lineWidth;
  state_.lineWidth = width;
  strokeRect(r);
  state_.lineWidth = old;
}

void Context::strokeLineSegments(const Point* points, std::size_t count) {
  beginPath();
  // Takes points in pairs and ignores an odd last one: five points give two segments.
  for (std::size_t i = 0; points && i + 1 < count; i += 2) {
    moveToPoint(points[i].x, points[i].y);
    addLineToPoint(points[i + 1].x, points[i + 1].y);
  }
  strokePath();
}

static std::vector<Context*>& contextStack() {
  static std::vector<Context*> stack;
  return stack;
}

Context* currentContext() { return contextStack().empty() ? nullptr : contextStack().back(); }
// Only the address is kept, so a context must be popped before it is destroyed.
void pushContext(Context& context) { contextStack().push_back(&context); }
void popContext() {
  if (contextStack().empty()) {
    ns::Log("popContext: no context pushed");
    return;
  }
  contextStack().pop_back();
}

}  // namespace gfx
