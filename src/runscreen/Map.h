#pragma once
// Map: the plane geometry of the map screens. Degree rectangles and points
// (x longitude, y latitude; the origin is the south-west corner), pixel
// rectangles of a view (y down), and ground distances in metres; plus how much
// ground a map must show at least around a location or a path. Stateless.

#include "gfx/Geometry.h"

namespace kelvo {

// Square metres.
inline constexpr float gMapMinimumAreaAroundLocationMetersSquare = 200000;
inline constexpr float gMapMinimumAreaAroundPathMetersSquare = 400000;

class Map {
 public:
  static void getDistanceMetersFromDegreeRect_pBottomWidthMeters_pLeftHeightMeters_pRightHeightMeters_pTopWidthMeters(
      const gfx::Rect& rect, double* pBottomWidthMeters, double* pLeftHeightMeters, double* pRightHeightMeters,
      double* pTopWidthMeters);
  // Width: the mean of the bottom and top edges; height: of the left and right edges.
  static void getDistanceMetersFromDegreeRect_pWidthMeters_pHeightMeters(const gfx::Rect& rect, double* pWidthMeters,
                                                                         double* pHeightMeters);
  // One ground scale for both axes; bounded-by-width tells which side set it.
  static void
  getPixelsPerDegreesForPixelRect_andDegreeRect_pWidthPixelsPerDegrees_pHeightPixelsPerDegrees_pBoundedByWidth(
      const gfx::Rect& pixelRect, const gfx::Rect& degreeRect, double* pWidthPixelsPerDegrees,
      double* pHeightPixelsPerDegrees, bool* pBoundedByWidth);
  // The degree rectangle with the pixel rectangle's ground proportions, centred on degreeRect, covering it.
  static gfx::Rect fitDegreeRect_intoPixelRect(const gfx::Rect& degreeRect, const gfx::Rect& pixelRect);
  static gfx::Point getDegreePointFromPixelPoint_pixelRect_degreeRect(const gfx::Point& pixelPoint,
                                                                      const gfx::Rect& pixelRect,
                                                                      const gfx::Rect& degreeRect);
  static gfx::Point getPixelPointFromDegreePoint_degreeRect_pixelRect(const gfx::Point& degreePoint,
                                                                      const gfx::Rect& degreeRect,
                                                                      const gfx::Rect& pixelRect);
  // The rectangle of degreeSize that shows degreePoint at pixelPoint.
  static gfx::Rect getDegreeRectFromPixelPoint_pixelRect_degreePoint_degreeSize(const gfx::Point& pixelPoint,
                                                                                const gfx::Rect& pixelRect,
                                                                                const gfx::Point& degreePoint,
                                                                                const gfx::Size& degreeSize);
  // Grown to the minimum area about its centre, plus a 5 % margin each side when
  // it grew by less than 10 %. An all-zero rectangle comes back as it is.
  static gfx::Rect minimumDegreeRectForDegreeRect_aroundPath(const gfx::Rect& rect, bool aroundPath);
  static gfx::Rect minimumDegreeRectForDegreePoint_aroundPath(const gfx::Point& point, bool aroundPath);
  // The same without the all-zero exception.
  static gfx::Rect minimumDegreeRectForDegreeRect_aroundRoute(const gfx::Rect& rect, bool aroundRoute);
  static gfx::Rect minimumDegreeRectForDegreePoint_aroundRoute(const gfx::Point& point, bool aroundRoute);
};

}  // namespace kelvo
