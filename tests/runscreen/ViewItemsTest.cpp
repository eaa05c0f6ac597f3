// The drawing model of maps and graphs, through the recording context: the
// stroke's midpoints, thinning, dots, segment breaks, pegging, dashes, and
// the covering and stacking of icons.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "../storage/StorageTestSupport.h"
#include "RunScreenTestSupport.h"
#include "foundation/Applog.h"
#include "foundation/ui/ScreenHelpers.h"
#include "gfx/RecordingContext.h"
#include "ns/Clock.h"
#include "runscreen/ViewItems.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

const std::string kBlack = "rgba(0,0,0,1)";
const std::string kRed = "rgba(1,0,0,1)";

std::vector<std::string> strokeOf(const std::vector<gfx::Point>& points, float pegLimit = -FLT_MAX) {
  gfx::RecordingContext context;
  {
    BezierCurve curve(&context, 3);
    curve.setStrokeColor(gKelvoColorBlack);
    curve.setYPegLimit(pegLimit);
    for (const gfx::Point& p : points) curve.addCurveToPoint(p);
  }
  return context.lines();
}

TEST(BezierCurveTest, StrokesThroughMidpointsThinsAndDotsLonePoints) {
  struct Case {
    const char* name;
    std::vector<gfx::Point> points;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"lone point: a dot twice the line width",
       {{10, 10}},
       {"fillEllipse 7 7 6 6 " + kBlack, "stroke " + kBlack + " w=1"}},
      {"points within 5 units of the first are dropped",
       {{10, 10}, {14, 14}, {6, 12}},
       {"fillEllipse 7 7 6 6 " + kBlack, "stroke " + kBlack + " w=1"}},
      {"half-segment, curve between midpoints, half-segment",
       {{0, 0}, {20, 0}, {40, 20}},
       {"moveTo 0 0", "lineTo 10 0", "quadTo 20 0 30 10", "lineTo 40 20", "stroke " + kBlack + " w=1"}},
      {"5 units apart in one axis is kept",
       {{0, 0}, {5, 0}},
       {"moveTo 0 0", "lineTo 2.5 0", "lineTo 5 0", "stroke " + kBlack + " w=1"}},
  };
  for (const Case& c : cases) EXPECT_EQ(strokeOf(c.points), c.lines) << c.name;
}

TEST(BezierCurveTest, PegsValuesBeyondTheLimitInRedSwitchingAtMidpoints) {
  // View y grows downwards: y 10 lies beyond the limit line at y 20.
  std::vector<std::string> lines =
      strokeOf({{0, 50}, {20, 50}, {40, 10}, {60, 10}, {80, 10}, {100, 50}, {120, 50}}, 20);
  std::vector<std::string> expected = {"moveTo 0 50",
                                       "lineTo 10 50",
                                       "quadTo 20 50 30 35",
                                       "quadTo 40 20 50 20",
                                       "stroke " + kBlack + " w=1",
                                       "moveTo 50 20",
                                       "quadTo 60 20 70 20",
                                       "stroke " + kRed + " w=1",
                                       "moveTo 70 20",
                                       "quadTo 80 20 90 35",
                                       "quadTo 100 50 110 50",
                                       "lineTo 120 50",
                                       "stroke " + kBlack + " w=1"};
  EXPECT_EQ(lines, expected);

  // A lone pegged point is a red dot on the line; NaN is never pegged.
  EXPECT_EQ(strokeOf({{30, 5}}, 20),
            (std::vector<std::string>{"stroke " + kBlack + " w=1", "moveTo 30 20", "fillEllipse 27 17 6 6 " + kRed,
                                      "stroke " + kRed + " w=1"}));
  std::vector<std::string> nan = strokeOf({{30, std::numeric_limits<float>::quiet_NaN()}}, 20);
  ASSERT_EQ(nan.size(), 2u);
  EXPECT_NE(nan[0].find(kBlack), std::string::npos) << nan[0];
}

class ViewItemsTest : public DatabaseTest {
 protected:
  // Data and view rectangles of one size: x maps to x, y to 480 - y.
  std::vector<std::string> draw(ViewItems& items, gfx::Rect dataRect = gfx::RectMake(0, 0, 320, 480)) {
    gfx::RecordingContext context;
    gfx::pushContext(context);
    items.drawFromDataRect_intoViewRect(dataRect, gfx::RectMake(0, 0, 320, 480));
    gfx::popContext();
    return context.lines();
  }
  static std::shared_ptr<ViewItemPath> path(std::int32_t runID, std::vector<gfx::Point> points, float dashed,
                                            float width, std::set<std::int32_t> breaks = {}) {
    return std::make_shared<ViewItemPath>(std::make_shared<FakePoints>(runID, std::move(points), std::move(breaks)),
                                          gKelvoColorBlack, dashed, width);
  }
  static std::shared_ptr<ViewItemIcon> icon(gfx::Point at, bool hide) {
    // 24 x 20 points.
    return ViewItemIcon::initWithFilename_point_small_hideWhenCovered("iconKilometer1.png", at, false, hide);
  }
  static std::vector<std::string> images(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines)
      if (l.rfind("image ", 0) == 0) out.push_back(l);
    return out;
  }
};

TEST_F(ViewItemsTest, NothingToDrawAndBadRectangles) {
  ViewItems items;
  EXPECT_TRUE(draw(items).empty());
  EXPECT_EQ(applogText(5).find("rect bad"), std::string::npos);

  // Points whose bounds are all zero and icons at (0, 0) are not added.
  items.addPath_expandBounds(path(1, {{0, 0}}, 0, 2), true);
  items.addIcon_expandBounds(icon({0, 0}, false), true);
  EXPECT_TRUE(items.empty());
  EXPECT_TRUE(CGRectIsZero(items.bounds()));

  items.addIcon_expandBounds(icon({100, 100}, false), true);
  items.addIcon_expandBounds(icon({150, 50}, false), true);
  EXPECT_EQ(items.bounds(), gfx::RectMake(100, 50, 50, 50));
  EXPECT_TRUE(draw(items, gfx::RectMake(0, 0, 0, 480)).empty());
  EXPECT_NE(applogText(5).find("ViewItems drawFromDataRect, rect bad, {{0"), std::string::npos) << applogText(5);
}

TEST_F(ViewItemsTest, PathsBreakAtSegmentsDashAndStackFirstAddedOnTop) {
  ViewItems items;
  items.addPath_expandBounds(path(1, {{10, 430}, {30, 430}, {50, 430}, {70, 430}}, 0, 2, {2}), true);
  items.addPath_expandBounds(path(2, {{10, 100}, {40, 100}}, 1, 3), true);
  std::vector<std::string> lines = draw(items);
  std::vector<std::string> expected = {
      // The second path first, dashed 3 on 3 off.
      "moveTo 10 380", "lineTo 25 380", "lineTo 40 380", "stroke " + kBlack + " w=3 dash=[3,3]",
      // The first on top, its piece ended by the break with a half-segment.
      "moveTo 10 50", "lineTo 20 50", "lineTo 30 50", "stroke " + kBlack + " w=2", "moveTo 50 50", "lineTo 60 50",
      "lineTo 70 50", "stroke " + kBlack + " w=2"};
  EXPECT_EQ(lines, expected);
}

TEST_F(ViewItemsTest, PegLineOnlyWhenTheDataRectangleRisesAboveTheLimit) {
  ViewItems items;
  items.addPath_expandBounds(path(1, {{0, 100}, {20, 100}, {40, 300}, {60, 300}, {80, 300}, {100, 100}}, 0, 1), true);
  EXPECT_EQ(draw(items).size(), 8u);  // the default limit pegs nothing
  items.setPathsYPegLimit(500);       // above the data rectangle's top
  for (const auto& l : draw(items)) EXPECT_EQ(l.find(kRed), std::string::npos) << l;
  items.setPathsYPegLimit(200);
  std::string all;
  for (const auto& l : draw(items)) all += l + "\n";
  EXPECT_NE(all.find("quadTo 60 280 70 280\nstroke " + kRed), std::string::npos) << all;
}

TEST_F(ViewItemsTest, HideableIconsCoveredByMoreThanAQuarterAreDropped) {
  struct Case {
    float dx;
    bool laterHides, laterShown;
  };
  // Icons are 24 wide: 18 apart they share 6 x 20, a quarter of the later one's area.
  const Case cases[] = {{18, true, true}, {17, true, false}, {0, false, true}, {30, true, true}};
  for (const Case& c : cases) {
    ViewItems items;
    items.addIcon_expandBounds(icon({100, 240}, true), false);
    items.addIcon_expandBounds(icon({100 + c.dx, 240}, c.laterHides), false);
    std::vector<std::string> drawn = images(draw(items));
    ASSERT_EQ(drawn.size(), c.laterShown ? 2u : 1u) << c.dx;
    // The first-added icon is drawn last, on top.
    EXPECT_NE(drawn.back().find(" 88 220 24 20"), std::string::npos) << drawn.back();
  }
}

TEST_F(ViewItemsTest, SlowDrawingSwitchesTheRunToStraightLines) {
  EXPECT_FALSE(ViewItems::drawStraightLines(77));
  ViewItems items;
  items.addPath_expandBounds(path(77, {{0, 0}, {20, 0}, {40, 20}}, 0, 1), true);
  // On the fake clock drawing takes no time, however long it really takes.
  draw(items);
  EXPECT_FALSE(ViewItems::drawStraightLines(77));
  ViewItems::addToStraightLinesList(77);
  std::vector<std::string> lines = draw(items);
  EXPECT_EQ(lines[2], "lineTo 30 470");
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
