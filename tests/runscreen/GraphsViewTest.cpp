// The graphs view's ranges and layout: defaults for missing contents, the
// minimum spans of flat series, the shared distance extent, the peg limit's
// cut, unit labels kept from the first update, and the insets icons ask for.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "../storage/RecordsTestSupport.h"
#include "RunScreenTestSupport.h"
#include "foundation/Identity.h"
#include "foundation/Units.h"
#include "gfx/RecordingContext.h"
#include "runscreen/GraphsView.h"
#include "storage/Activity.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

constexpr std::int32_t kKilometres = 2, kMiles = 1;

std::shared_ptr<GraphsViewItems> items(bool speedBased, std::int32_t measure, std::vector<gfx::Point> points) {
  auto out = std::make_shared<GraphsViewItems>(speedBased, measure);
  if (!points.empty())
    out->addPath(GraphsViewItems::graphsViewItemPathCurrentWithPoints(std::make_shared<FakePoints>(1, points)));
  return out;
}

class GraphsViewTest : public RecordsTest {
 protected:
  std::shared_ptr<GraphsView> view_ = std::make_shared<GraphsView>(gfx::RectMake(0, 0, 320, 367));
};

TEST_F(GraphsViewTest, RangesOfTheTwoCharts) {
  struct Case {
    const char* name;
    std::shared_ptr<GraphsViewItems> rate, altitude;
    gfx::Rect rateBounds, altitudeBounds;
  };
  const float kmh = 1 / 3.6f;  // 1 km/h in m/s
  const Case cases[] = {
      {"flat speed: one unit an hour about it",
       items(true, kKilometres, {{0, 5}, {1000, 5}}),
       nullptr,
       {0, 5 - kmh / 2, 1000, kmh},
       {0, 100, 1000, 400}},
      {"flat slow speed: from 0",
       items(true, kKilometres, {{0, 0.1f}, {1000, 0.1f}}),
       nullptr,
       {0, 0, 1000, kmh},
       {0, 100, 1000, 400}},
      {"flat altitude: 100 m about it, below 0 too",
       nullptr,
       items(true, kKilometres, {{0, 20}, {2000, 20}}),
       {0, 10 * kmh, 2000, 50 * kmh},
       {0, -30, 2000, 100}},
      {"a rate series shorter than 0.1 unit leaves the extent to the altitude's",
       items(true, kKilometres, {{0, 5}, {50, 8}}),
       items(true, kKilometres, {{0, 100}, {3000, 400}}),
       {0, 5, 3000, 3},
       {0, 100, 3000, 300}},
      {"pace defaults: 8:00 to 12:00 a mile",
       nullptr,
       items(false, kMiles, {}),
       {0, 480 / 1609.344f, 5 * 1609.344f, 240 / 1609.344f},
       {0, 100 / 3.28084f, 5 * 1609.344f, 400 / 3.28084f}},
  };
  for (const Case& c : cases) {
    view_->updateWithRate_altitude(c.rate, c.altitude);
    gfx::Rect r = view_->rateViewItemsBounds(), a = view_->altitudeViewItemsBounds();
    EXPECT_NEAR(r.origin.y, c.rateBounds.origin.y, 1e-3) << c.name;
    EXPECT_NEAR(r.size.width, c.rateBounds.size.width, 0.5) << c.name;
    EXPECT_NEAR(r.size.height, c.rateBounds.size.height, 1e-3) << c.name;
    EXPECT_NEAR(a.origin.y, c.altitudeBounds.origin.y, 1e-2) << c.name;
    EXPECT_NEAR(a.size.height, c.altitudeBounds.size.height, 1e-2) << c.name;
    EXPECT_EQ(a.size.width, r.size.width) << c.name;
  }

  // Nothing given: the selected activity's kind and measure, 5 units wide.
  view_->updateWithRate_altitude(nullptr, nullptr);
  auto activity = Activity::activityWithID(Activity::selectedActivityID());
  ASSERT_TRUE(activity);
  EXPECT_NEAR(view_->rateViewItemsBounds().size.width, 5 / DistanceMajor(activity->distanceMeasure(), 1), 0.5);
  EXPECT_EQ(view_->speedLabel()->isHidden(), !activity->speedBased());
}

TEST_F(GraphsViewTest, PegLimitUnitLabelsAndInsets) {
  auto rate = items(true, kKilometres, {{0, 2}, {1000, 25}, {2000, 3}});
  rate->setPathsYPegLimit(10);
  view_->updateWithRate_altitude(rate, nullptr);
  EXPECT_NEAR(view_->rateViewItemsBounds().size.height, 8.4, 1e-4);
  // A limit below the slowest speed (a live average fallen low) starts the
  // range at 0 rather than turning the chart upside down.
  auto fast = items(true, kKilometres, {{0, 12}, {1000, 15}});
  fast->setPathsYPegLimit(5);
  view_->updateWithRate_altitude(fast, nullptr);
  EXPECT_EQ(view_->rateViewItemsBounds().origin.y, 0);
  EXPECT_NEAR(view_->rateViewItemsBounds().size.height, 5.25, 1e-4);
  view_->updateWithRate_altitude(rate, nullptr);
  EXPECT_EQ(view_->speedMeasureLabel()->text(), LocStr("majorSpeedMeasureKilometers"));
  EXPECT_FALSE(view_->speedLabel()->isHidden());
  EXPECT_TRUE(view_->paceLabel()->isHidden());
  // 2 points inside the plot areas without icons.
  EXPECT_EQ(view_->rateRect(), gfx::RectInset(view_->rateBackgroundRect(), 2, 2));

  // Another measure later keeps the first unit labels; one icon widens both insets to 2.5 % of the width.
  auto altitude = items(false, kMiles, {{0, 100}, {1000, 300}});
  altitude->addIcon_expandBounds(GraphsViewItems::graphsViewItemIconBestWithPoint({500, 200}), false);
  view_->updateWithRate_altitude(items(false, kMiles, {{0, 0.3f}, {1000, 0.4f}}), altitude);
  EXPECT_EQ(view_->speedMeasureLabel()->text(), LocStr("majorSpeedMeasureKilometers"));
  EXPECT_FALSE(view_->paceLabel()->isHidden());
  EXPECT_TRUE(view_->speedLabel()->isHidden());
  // At the top the inset is a small pin's height (26 × 0.75) and a point: a pin there stays whole on its chart.
  auto pinInset = [](gfx::Rect r) {
    r = gfx::RectInset(r, 8, 8);
    r.origin.y += 12.5f;
    r.size.height -= 12.5f;
    return r;
  };
  EXPECT_EQ(view_->rateRect(), pinInset(view_->rateBackgroundRect()));
  EXPECT_EQ(view_->altitudeRect(), pinInset(view_->altitudeBackgroundRect()));

  // Plot areas first, then the four axes, then the paths.
  gfx::RecordingContext context;
  gfx::pushContext(context);
  view_->drawRect(context);
  gfx::popContext();
  ASSERT_GT(context.lines().size(), 2u);
  EXPECT_EQ(context.lines()[0].rfind("fillRect", 0), 0u) << context.lines()[0];
  EXPECT_EQ(context.lines()[1].rfind("fillRect", 0), 0u);
}

// A pin on the top of the altitude range, or of the rate range, is drawn whole within its own plot area:
// not over the rate chart's distance labels above the altitude chart, nor off the top of the view.
TEST_F(GraphsViewTest, PinsAtTheTopStayOnTheirChart) {
  for (bool onAltitude : {true, false}) {
    SCOPED_TRACE(onAltitude ? "altitude" : "rate");
    auto rate = items(true, kMiles, {{0, 2}, {3000, 12}});
    auto altitude = items(true, kMiles, {{0, 100}, {3000, 400}});
    (onAltitude ? altitude : rate)
        ->addIcon_expandBounds(GraphsViewItems::graphsViewItemIconBestWithPoint({1500, onAltitude ? 400.0f : 12.0f}),
                               false);
    view_->updateWithRate_altitude(rate, altitude);
    gfx::RecordingContext context;
    gfx::pushContext(context);
    view_->drawRect(context);
    gfx::popContext();
    const gfx::Rect area = onAltitude ? view_->altitudeBackgroundRect() : view_->rateBackgroundRect();
    int pins = 0;
    for (const std::string& line : context.lines()) {
      if (line.rfind("image iconBest ", 0) != 0) continue;
      ++pins;
      float x = 0, y = 0, w = 0, h = 0;
      ASSERT_EQ(std::sscanf(line.c_str(), "image iconBest %f %f %f %f", &x, &y, &w, &h), 4) << line;
      EXPECT_GE(y, area.origin.y) << line;
      EXPECT_LE(y + h, area.origin.y + area.size.height) << line;
    }
    EXPECT_EQ(pins, 1);
  }
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
