/*
 * Converts between degree rectangles, pixel rectangles and ground metres, and grows degree
 * rectangles that cover too little ground. Measuring starts from the distances between a
 * rectangle's corners; their means feed both the pixel scale and the minimum area. Latitude grows
 * upwards and pixel y downwards, so the point conversions flip the vertical axis. No state is kept
 * between calls, so their order does not matter.
 */
#include "runscreen/Map.h"

#include <algorithm>
#include <cmath>

#include "foundation/ui/ScreenHelpers.h"
#include "loc/Location.h"

namespace kelvo {

namespace {

// Side, in degrees, of the small square measured to learn the metres per degree where the
// rectangle itself has no area.
constexpr float kProbe = 0.001f;

loc::Location at(double latitude, double longitude) {
  return loc::Location(loc::Coordinate2D{latitude, longitude}, 0, 0, 0, ns::Date());
}

gfx::Rect minimumRect(const gfx::Rect& r, bool aroundPath) {
  const double area = aroundPath ? gMapMinimumAreaAroundPathMetersSquare : gMapMinimumAreaAroundLocationMetersSquare;
  const double side = std::sqrt(area);
  gfx::Rect result = r;
  // A point or a straight line has a zero side, so the scaling in the other branch would divide by
  // zero or multiply nothing; the probe square supplies the scale instead.
  if (gfx::RectIsEmpty(r)) {
    bool point = r.size.width == 0 && r.size.height == 0;
    // A point's square centres on it; a straight line's on its middle, wide enough to hold the line.
    gfx::Point centre = point ? r.origin : gfx::Point{gfx::RectGetMidX(r), gfx::RectGetMidY(r)};
    double wm = 0, hm = 0;
    Map::getDistanceMetersFromDegreeRect_pWidthMeters_pHeightMeters(gfx::RectMake(centre.x, centre.y, kProbe, kProbe),
                                                                    &wm, &hm);
    // Degrees per metre times the wanted side: for 200000 square metres the side is about 447 m,
    // so a probe measuring 111 m gives 0.001 / 111 * 447, about 0.004 degrees.
    double width = static_cast<double>(kProbe) / wm * side;
    double height = static_cast<double>(kProbe) / hm * side;
    if (!point) {
      width = std::max(width, static_cast<double>(std::fabs(r.size.width)));
      height = std::max(height, static_cast<double>(std::fabs(r.size.height)));
    }
    result = gfx::RectMake(static_cast<float>(centre.x - width / 2), static_cast<float>(centre.y - height / 2),
                           static_cast<float>(width), static_cast<float>(height));
  } else {
    double wm = 0, hm = 0;
    Map::getDistanceMetersFromDegreeRect_pWidthMeters_pHeightMeters(r, &wm, &hm);
    if (area > wm * hm) {
      // k is the new width in metres, chosen so that the proportions stay and the area is met: 100
      // m by 50 m for 200000 gives k = 632 and a height of 316. Both are then turned back into
      // degrees with the rectangle's own scale.
      double k = std::sqrt(wm * area / hm);
      double newHeight = hm * k / wm;
      double width = k * (r.size.width / wm);
      double height = newHeight * (r.size.height / hm);
      result = CGRectCenterRectOnRect(gfx::RectMake(0, 0, static_cast<float>(width), static_cast<float>(height)), r);
    }
  }
  const double grown = 1.1f;
  // The margin is a share of the original size, so a rectangle that was already large enough ends
  // 1.1 times as wide and high. A point has zero sides, fails both tests and gets none.
  if (result.size.width < grown * r.size.width || result.size.height < grown * r.size.height) {
    const float margin = 0.1f * 0.5f;
    result = gfx::RectInset(result, -margin * r.size.width, -margin * r.size.height);
  }
  return result;
}

}  // namespace

void Map::getDistanceMetersFromDegreeRect_pBottomWidthMeters_pLeftHeightMeters_pRightHeightMeters_pTopWidthMeters(
    const gfx::Rect& rect, double* pBottom, double* pLeft, double* pRight, double* pTop) {
  double minLat = gfx::RectGetMinY(rect), maxLat = gfx::RectGetMaxY(rect);
  double minLon = gfx::RectGetMinX(rect), maxLon = gfx::RectGetMaxX(rect);
  loc::Location bottomLeft = at(minLat, minLon), bottomRight = at(minLat, maxLon);
  loc::Location topLeft = at(maxLat, minLon), topRight = at(maxLat, maxLon);
  // The edges are measured one by one because meridians converge towards the poles: top and bottom
  // span the same degrees but not the same metres. Null outputs are skipped.
  if (pBottom) *pBottom = GetDistanceBetweenLocations(bottomRight, bottomLeft);
  if (pLeft) *pLeft = GetDistanceBetweenLocations(topLeft, bottomLeft);
  if (pRight) *pRight = GetDistanceBetweenLocations(topRight, bottomRight);
  if (pTop) *pTop = GetDistanceBetweenLocations(topRight, topLeft);
}

void Map::getDistanceMetersFromDegreeRect_pWidthMeters_pHeightMeters(const gfx::Rect& rect, double* pWidthMeters,
                                                                     double* pHeightMeters) {
  double bottom = 0, left = 0, right = 0, top = 0;
  getDistanceMetersFromDegreeRect_pBottomWidthMeters_pLeftHeightMeters_pRightHeightMeters_pTopWidthMeters(
      rect, &bottom, &left, &right, &top);
  if (pWidthMeters) *pWidthMeters = (bottom + top) / 2;
  if (pHeightMeters) *pHeightMeters = (left + right) / 2;
}

void Map::getPixelsPerDegreesForPixelRect_andDegreeRect_pWidthPixelsPerDegrees_pHeightPixelsPerDegrees_pBoundedByWidth(
    const gfx::Rect& pixelRect, const gfx::Rect& degreeRect, double* pX, double* pY, bool* pBoundedByWidth) {
  double wm = 0, hm = 0;
  getDistanceMetersFromDegreeRect_pWidthMeters_pHeightMeters(degreeRect, &wm, &hm);
  float widthMeters = static_cast<float>(wm), heightMeters = static_cast<float>(hm);
  double metersPerDegreeX = widthMeters / degreeRect.size.width;
  double metersPerDegreeY = heightMeters / degreeRect.size.height;
  // Tries the scale that fills the pixel width, and falls back to the height if the result would
  // be too tall. A ground of 1000 m by 2000 m in 320 by 400 pixels starts at 0.32 pixels per
  // metre, needs 640 pixels of height, and so ends at 400 / 2000 = 0.2. Both degree sides must be
  // nonzero, as they are divisors.
  double pixelsPerMeter = pixelRect.size.width / widthMeters;
  double x = metersPerDegreeX * pixelsPerMeter, y = metersPerDegreeY * pixelsPerMeter;
  bool byWidth = true;
  if (pixelRect.size.width < std::round(degreeRect.size.width * x) ||
      pixelRect.size.height < std::round(degreeRect.size.height * y)) {
    pixelsPerMeter = pixelRect.size.height / heightMeters;
    x = metersPerDegreeX * pixelsPerMeter;
    y = metersPerDegreeY * pixelsPerMeter;
    byWidth = false;
  }
  if (pX) *pX = x;
  if (pY) *pY = y;
  if (pBoundedByWidth) *pBoundedByWidth = byWidth;
}

gfx::Rect Map::fitDegreeRect_intoPixelRect(const gfx::Rect& degreeRect, const gfx::Rect& pixelRect) {
  double x = 0, y = 0;
  bool byWidth = false;
  getPixelsPerDegreesForPixelRect_andDegreeRect_pWidthPixelsPerDegrees_pHeightPixelsPerDegrees_pBoundedByWidth(
      pixelRect, degreeRect, &x, &y, &byWidth);
  // The side that did not set the scale grows: at 0.2 pixels per metre a 320 pixel width covers
  // 1600 m, not just the 1000 m asked for.
  gfx::Rect fitted =
      gfx::RectMake(0, 0, static_cast<float>(pixelRect.size.width / x), static_cast<float>(pixelRect.size.height / y));
  return CGRectCenterRectOnRect(fitted, degreeRect);
}

gfx::Point Map::getDegreePointFromPixelPoint_pixelRect_degreeRect(const gfx::Point& p, const gfx::Rect& P,
                                                                  const gfx::Rect& D) {
  return {D.origin.x + (p.x - P.origin.x) * D.size.width / P.size.width,
          D.origin.y + D.size.height - (p.y - P.origin.y) * D.size.height / P.size.height};
}

gfx::Point Map::getPixelPointFromDegreePoint_degreeRect_pixelRect(const gfx::Point& d, const gfx::Rect& D,
                                                                  const gfx::Rect& P) {
  return {P.origin.x + (d.x - D.origin.x) * P.size.width / D.size.width,
          P.origin.y + P.size.height - (d.y - D.origin.y) * P.size.height / D.size.height};
}

gfx::Rect Map::getDegreeRectFromPixelPoint_pixelRect_degreePoint_degreeSize(const gfx::Point& p, const gfx::Rect& P,
                                                                            const gfx::Point& d,
                                                                            const gfx::Size& size) {
  // Solves the point conversion for the origin: a pixel in the middle of the view puts the origin
  // half a width west and half a height south of the degree point.
  float x = d.x - (p.x - P.origin.x) * size.width / P.size.width;
  float y = d.y - (size.height - (p.y - P.origin.y) * size.height / P.size.height);
  return gfx::RectMake(x, y, size.width, size.height);
}

gfx::Rect Map::minimumDegreeRectForDegreeRect_aroundPath(const gfx::Rect& rect, bool aroundPath) {
  // An all-zero rectangle counts as no bounds here; without this test it would grow into a square
  // around latitude 0, longitude 0.
  if (CGRectIsZero(rect)) return rect;
  return minimumRect(rect, aroundPath);
}

gfx::Rect Map::minimumDegreeRectForDegreePoint_aroundPath(const gfx::Point& point, bool aroundPath) {
  return minimumDegreeRectForDegreeRect_aroundPath(gfx::RectMake(point.x, point.y, 0, 0), aroundPath);
}

gfx::Rect Map::minimumDegreeRectForDegreeRect_aroundRoute(const gfx::Rect& rect, bool aroundRoute) {
  return minimumRect(rect, aroundRoute);
}

gfx::Rect Map::minimumDegreeRectForDegreePoint_aroundRoute(const gfx::Point& point, bool aroundRoute) {
  return minimumRect(gfx::RectMake(point.x, point.y, 0, 0), aroundRoute);
}

}  // namespace kelvo
