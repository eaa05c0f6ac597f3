/*
 * Supplies small value types and inline helpers for layout and drawing arithmetic, with no shared
 * state and no required call order. A rectangle may carry a negative width or height, meaning it
 * extends left or up from its origin. Edge, midpoint, containment and overlap helpers normalise
 * such a rectangle through RectStandardize first, so callers need not. Transforms are built by the
 * make functions, chained through concat, and then applied to points or to the corners of a
 * rectangle.
 */
#pragma once
// Plane geometry of the drawing layer: points, sizes, rectangles and affine
// transforms, all in 32-bit floats as the system stores them. Plain values.

#include <algorithm>
#include <cmath>

namespace gfx {

struct Point {
  float x = 0;
  float y = 0;
  // Compares floats exactly, with no tolerance, so computed values that differ by rounding are
  // unequal.
  friend constexpr bool operator==(const Point&, const Point&) = default;
};

struct Size {
  float width = 0;
  float height = 0;
  friend constexpr bool operator==(const Size&, const Size&) = default;
};

struct Rect {
  Point origin;
  Size size;
  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

inline constexpr Point PointMake(float x, float y) { return Point{x, y}; }
inline constexpr Size SizeMake(float w, float h) { return Size{w, h}; }
inline constexpr Rect RectMake(float x, float y, float w, float h) { return Rect{{x, y}, {w, h}}; }
inline constexpr Point PointZero{};
inline constexpr Size SizeZero{};
inline constexpr Rect RectZero{};

// Flips negative extents without moving the area covered: x 10 with width -4 becomes x 6 with
// width 4.
inline Rect RectStandardize(const Rect& r) {
  Rect s = r;
  if (s.size.width < 0) {
    s.origin.x += s.size.width;
    s.size.width = -s.size.width;
  }
  if (s.size.height < 0) {
    s.origin.y += s.size.height;
    s.size.height = -s.size.height;
  }
  return s;
}
inline float RectGetMinX(const Rect& r) { return RectStandardize(r).origin.x; }
inline float RectGetMinY(const Rect& r) { return RectStandardize(r).origin.y; }
inline float RectGetMaxX(const Rect& r) {
  auto s = RectStandardize(r);
  return s.origin.x + s.size.width;
}
inline float RectGetMaxY(const Rect& r) {
  auto s = RectStandardize(r);
  return s.origin.y + s.size.height;
}
inline float RectGetMidX(const Rect& r) {
  auto s = RectStandardize(r);
  return s.origin.x + s.size.width / 2;
}
inline float RectGetMidY(const Rect& r) {
  auto s = RectStandardize(r);
  return s.origin.y + s.size.height / 2;
}
inline float RectGetWidth(const Rect& r) { return std::fabs(r.size.width); }
inline float RectGetHeight(const Rect& r) { return std::fabs(r.size.height); }
// Only an exact zero counts as empty; a negative extent still covers area once standardized.
inline bool RectIsEmpty(const Rect& r) { return r.size.width == 0 || r.size.height == 0; }
// Half-open: the right and bottom edges are outside, as on the platform.
inline bool RectContainsPoint(const Rect& r, const Point& p) {
  // A zero width or height contains no point, since the lower and upper bounds coincide.
  auto s = RectStandardize(r);
  return p.x >= s.origin.x && p.x < s.origin.x + s.size.width && p.y >= s.origin.y && p.y < s.origin.y + s.size.height;
}
// Negative dx or dy grows the rectangle instead. The size changes by twice the inset because both
// sides move.
inline Rect RectInset(const Rect& r, float dx, float dy) {
  auto s = RectStandardize(r);
  return RectMake(s.origin.x + dx, s.origin.y + dy, s.size.width - 2 * dx, s.size.height - 2 * dy);
}
// Keeps the sign of the size, unlike RectInset.
inline Rect RectOffset(const Rect& r, float dx, float dy) {
  return RectMake(r.origin.x + dx, r.origin.y + dy, r.size.width, r.size.height);
}
inline Rect RectIntersection(const Rect& a, const Rect& b) {
  float x0 = std::max(RectGetMinX(a), RectGetMinX(b)), y0 = std::max(RectGetMinY(a), RectGetMinY(b));
  float x1 = std::min(RectGetMaxX(a), RectGetMaxX(b)), y1 = std::min(RectGetMaxY(a), RectGetMaxY(b));
  // Strict comparison: rectangles that only touch, such as x 0 to 10 and x 10 to 20, give a
  // zero-width result at x 10 rather than RectZero.
  if (x1 < x0 || y1 < y0) return RectZero;
  return RectMake(x0, y0, x1 - x0, y1 - y0);
}
// Sharing just an edge does not count as intersecting.
inline bool RectIntersectsRect(const Rect& a, const Rect& b) {
  return RectGetMinX(a) < RectGetMaxX(b) && RectGetMinX(b) < RectGetMaxX(a) && RectGetMinY(a) < RectGetMaxY(b) &&
         RectGetMinY(b) < RectGetMaxY(a);
}
inline Rect RectUnion(const Rect& a, const Rect& b) {
  // An empty operand is ignored, origin included, so it cannot stretch the result; the other comes
  // back exactly as passed, not standardized.
  if (RectIsEmpty(a)) return b;
  if (RectIsEmpty(b)) return a;
  float x0 = std::min(RectGetMinX(a), RectGetMinX(b)), y0 = std::min(RectGetMinY(a), RectGetMinY(b));
  float x1 = std::max(RectGetMaxX(a), RectGetMaxX(b)), y1 = std::max(RectGetMaxY(a), RectGetMaxY(b));
  return RectMake(x0, y0, x1 - x0, y1 - y0);
}

// x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct AffineTransform {
  // The defaults form the identity. Brace initialisers below rely on this field order.
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  friend constexpr bool operator==(const AffineTransform&, const AffineTransform&) = default;

  static constexpr AffineTransform identity() { return {}; }
  static constexpr AffineTransform makeTranslation(float tx, float ty) { return {1, 0, 0, 1, tx, ty}; }
  static constexpr AffineTransform makeScale(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
  // Angle in radians. A positive angle turns the x axis towards the y axis, which looks clockwise
  // where y grows downwards.
  static AffineTransform makeRotation(float angle) {
    float cs = std::cos(angle), sn = std::sin(angle);
    return {cs, sn, -sn, cs, 0, 0};
  }
  bool isIdentity() const { return *this == AffineTransform{}; }
  // This transform followed by t.
  constexpr AffineTransform concat(const AffineTransform& t) const {
    // Order matters: scaling by 2 then translating by 10 takes x 1 to 12, while the reverse order
    // gives 22.
    return {a * t.a + b * t.c, a * t.b + b * t.d,          c * t.a + d * t.c,
            c * t.b + d * t.d, tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty};
  }
  // The new step goes in front, so it acts on points before the existing transform: translating a
  // scale of 2 by 10 yields tx 20.
  AffineTransform translate(float x, float y) const { return makeTranslation(x, y).concat(*this); }
  AffineTransform scale(float sx, float sy) const { return makeScale(sx, sy).concat(*this); }
  AffineTransform rotate(float angle) const { return makeRotation(angle).concat(*this); }
  AffineTransform invert() const {
    float det = a * d - b * c;
    if (det == 0) return *this;  // the platform hands back a singular matrix unchanged
    // For scale 2 with tx 10, det is 4, giving scale 0.5 and tx -5, which takes 12 back to 1.
    return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
  }
  constexpr Point applyToPoint(const Point& p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  // Returns the upright box around the four transformed corners, so a rotated rectangle's result
  // can be larger than its shape. Taking minima and maxima also keeps the size non-negative under
  // flips.
  Rect applyToRect(const Rect& r) const {
    Point p[4] = {applyToPoint(r.origin), applyToPoint(Point{r.origin.x + r.size.width, r.origin.y}),
                  applyToPoint(Point{r.origin.x, r.origin.y + r.size.height}),
                  applyToPoint(Point{r.origin.x + r.size.width, r.origin.y + r.size.height})};
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (auto& q : p) {
      x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
    }
    return RectMake(x0, y0, x1 - x0, y1 - y0);
  }
};

}  // namespace gfx
