// Map geometry: ground distances, fitting degree rectangles to pixels, the
// point conversions, and the minimum display rectangles.
#include <gtest/gtest.h>

#include <cmath>

#include "runscreen/Map.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

void meters(const gfx::Rect& r, double* w, double* h) {
  Map::getDistanceMetersFromDegreeRect_pWidthMeters_pHeightMeters(r, w, h);
}

TEST(MapGeometryTest, MinimumRectanglesAroundPointsAndPaths) {
  struct Case {
    const char* name;
    gfx::Rect rect;
    bool aroundPath;
    double side;  // metres of each side, or 0 to skip
  };
  const Case squares[] = {
      {"location", gfx::RectMake(8, 47, 0, 0), false, std::sqrt(200000.0)},
      {"location around a path", gfx::RectMake(8, 47, 0, 0), true, std::sqrt(400000.0)},
      {"southern location", gfx::RectMake(15.2f, -33.9f, 0, 0), false, std::sqrt(200000.0)},
  };
  for (const Case& c : squares) {
    gfx::Rect r = Map::minimumDegreeRectForDegreeRect_aroundPath(c.rect, c.aroundPath);
    double w = 0, h = 0;
    meters(r, &w, &h);
    EXPECT_NEAR(w, c.side, 0.5) << c.name;
    EXPECT_NEAR(h, c.side, 0.5) << c.name;
    EXPECT_NEAR(gfx::RectGetMidX(r), c.rect.origin.x, 1e-5) << c.name;
    EXPECT_NEAR(gfx::RectGetMidY(r), c.rect.origin.y, 1e-5) << c.name;
  }
  // (0, 0) stands for nothing, except where routes are measured.
  EXPECT_EQ(Map::minimumDegreeRectForDegreePoint_aroundPath({0, 0}, true), gfx::RectZero);
  EXPECT_GT(Map::minimumDegreeRectForDegreePoint_aroundRoute({0, 0}, true).size.width, 0);

  // Large enough already: 5 % margin on each side.
  gfx::Rect large = gfx::RectMake(8, 47, 0.1f, 0.1f);
  gfx::Rect withMargin = Map::minimumDegreeRectForDegreeRect_aroundPath(large, true);
  EXPECT_NEAR(withMargin.origin.x, 7.995, 1e-5);
  EXPECT_NEAR(withMargin.size.width, 0.11, 1e-5);
  EXPECT_NEAR(withMargin.size.height, 0.11, 1e-5);

  // Grown to the minimum area, keeping its proportions, with no margin.
  gfx::Rect small = gfx::RectMake(8, 47, 0.001f, 0.002f);
  gfx::Rect grown = Map::minimumDegreeRectForDegreeRect_aroundPath(small, true);
  double w = 0, h = 0;
  meters(grown, &w, &h);
  EXPECT_NEAR(w * h, 400000, 400);
  EXPECT_NEAR(grown.size.height / grown.size.width, 2.0, 1e-3);
  EXPECT_NEAR(gfx::RectGetMidX(grown), gfx::RectGetMidX(small), 1e-5);
}

TEST(MapGeometryTest, StraightLinesGetASquareOnTheirMiddleThatHoldsThem) {
  // An east-west line 0.1 degrees long (about 7.6 km) and a short one (about 76 m).
  gfx::Rect longLine = gfx::RectMake(8, 47, 0.1f, 0);
  gfx::Rect r = Map::minimumDegreeRectForDegreeRect_aroundPath(longLine, false);
  EXPECT_NEAR(gfx::RectGetMidX(r), 8.05, 1e-5);
  EXPECT_NEAR(gfx::RectGetMidY(r), 47, 1e-5);
  EXPECT_LE(gfx::RectGetMinX(r), 8.0f);
  EXPECT_GE(gfx::RectGetMaxX(r), 8.1f);
  double w = 0, h = 0;
  meters(r, &w, &h);
  EXPECT_NEAR(h, std::sqrt(200000.0), 0.5);

  gfx::Rect shortLine = gfx::RectMake(8, 47, 0, 0.001f);  // north-south
  r = Map::minimumDegreeRectForDegreeRect_aroundPath(shortLine, false);
  meters(r, &w, &h);
  EXPECT_NEAR(w, std::sqrt(200000.0), 0.5);
  EXPECT_NEAR(h, std::sqrt(200000.0), 0.5);
  EXPECT_NEAR(gfx::RectGetMidY(r), 47.0005, 1e-5);
}

TEST(MapGeometryTest, FittingToPixelsAndConvertingPoints) {
  const gfx::Rect pixels = gfx::RectMake(0, 0, 320, 480);
  double x = 0, y = 0;
  bool byWidth = false;
  gfx::Rect wide = gfx::RectMake(8, 47, 0.1f, 0.01f);
  Map::getPixelsPerDegreesForPixelRect_andDegreeRect_pWidthPixelsPerDegrees_pHeightPixelsPerDegrees_pBoundedByWidth(
      pixels, wide, &x, &y, &byWidth);
  EXPECT_TRUE(byWidth);
  EXPECT_NEAR(x * 0.1, 320, 0.01);
  gfx::Rect fitted = Map::fitDegreeRect_intoPixelRect(wide, pixels);
  EXPECT_NEAR(fitted.size.width, 0.1, 1e-5);
  EXPECT_GT(fitted.size.height, 0.01f);

  gfx::Rect tall = gfx::RectMake(8, 47, 0.001f, 0.1f);
  Map::getPixelsPerDegreesForPixelRect_andDegreeRect_pWidthPixelsPerDegrees_pHeightPixelsPerDegrees_pBoundedByWidth(
      pixels, tall, &x, &y, &byWidth);
  EXPECT_FALSE(byWidth);
  fitted = Map::fitDegreeRect_intoPixelRect(tall, pixels);
  EXPECT_GT(fitted.size.width, tall.size.width);
  EXPECT_NEAR(fitted.size.height, 0.1, 1e-5);
  EXPECT_NEAR(gfx::RectGetMidX(fitted), gfx::RectGetMidX(tall), 1e-5);

  const gfx::Rect degrees = gfx::RectMake(8, 47, 0.02f, 0.03f);
  for (gfx::Point p : {gfx::Point{0, 0}, gfx::Point{160, 240}, gfx::Point{319, 7}, gfx::Point{33, 470}}) {
    gfx::Point d = Map::getDegreePointFromPixelPoint_pixelRect_degreeRect(p, pixels, degrees);
    gfx::Point back = Map::getPixelPointFromDegreePoint_degreeRect_pixelRect(d, degrees, pixels);
    // Within the rounding of float degrees near 47 (a tenth of a pixel here).
    EXPECT_NEAR(back.x, p.x, 0.1);
    EXPECT_NEAR(back.y, p.y, 0.1);
    // A rectangle of another size placed so that d stays under p.
    gfx::Rect placed = Map::getDegreeRectFromPixelPoint_pixelRect_degreePoint_degreeSize(p, pixels, d, {0.01f, 0.015f});
    gfx::Point again = Map::getPixelPointFromDegreePoint_degreeRect_pixelRect(d, placed, pixels);
    EXPECT_NEAR(again.x, p.x, 0.2);
    EXPECT_NEAR(again.y, p.y, 0.2);
  }
  // The top of the pixels shows the north edge.
  EXPECT_NEAR(Map::getDegreePointFromPixelPoint_pixelRect_degreeRect({0, 0}, pixels, degrees).y, 47.03, 1e-5);
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
