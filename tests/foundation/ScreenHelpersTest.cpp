// Geometry and colour helpers, the value classes and the legends.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "foundation/Identity.h"
#include "foundation/ui/ScreenHelpers.h"
#include "gfx/RecordingContext.h"
#include "support/TestHost.h"
#include "ui/Application.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationBar.h"
#include "ui/Window.h"

namespace kelvo {
namespace KELVO_FILE_NS {

// Resets the shared Application before and after each test, so state such as a hidden status bar
// does not leak from one to the next.
class ScreenHelpersTest : public ::testing::Test {
 protected:
  void SetUp() override { ui::Application::resetForTesting(); }
  void TearDown() override { ui::Application::resetForTesting(); }
  test::TestHost host_;
};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST_F(ScreenHelpersTest, RectAndRegionTests) {
  struct RectCase {
    gfx::Rect rect;
    bool zero, bad;
  };
  // Zero means that all four numbers are 0. Bad also takes in a missing side, a non-finite number
  // and a width of FLT_MAX, though that is finite. A negative origin is fine, and an infinite
  // origin with zero size is bad but not zero.
  const RectCase rects[] = {
      {gfx::RectMake(0, 0, 0, 0), true, true},        {gfx::RectMake(1, 2, 3, 4), false, false},
      {gfx::RectMake(1, 2, 0, 4), false, true},       {gfx::RectMake(kNaN, 2, 3, 4), false, true},
      {gfx::RectMake(kInf, kInf, 0, 0), false, true}, {gfx::RectMake(-FLT_MAX / 2, 0, FLT_MAX, 5), false, true},
      {gfx::RectMake(-5, -5, 10, 10), false, false},
  };
  for (const auto& c : rects) {
    SCOPED_TRACE(KelvoNSStringFromCGRect(c.rect));
    EXPECT_EQ(CGRectIsZero(c.rect), c.zero);
    EXPECT_EQ(CGRectIsBad(c.rect), c.bad);
  }
  EXPECT_TRUE(CGPointIsZero(gfx::PointZero));
  EXPECT_FALSE(CGPointIsZero(gfx::PointMake(0, 1)));

  struct RegionCase {
    mk::CoordinateRegion region;
    bool null, empty, bad;
  };
  // Null needs all four numbers to be 0, empty needs a span of zero or less, and bad covers empty
  // plus a centre that is not a number. A centre of 0, 0 with a real span is good.
  const RegionCase regions[] = {
      {{{0, 0}, {0, 0}}, true, true, true},
      {{{40, -105}, {0.1, 0.2}}, false, false, false},
      {{{40, -105}, {0, 0.2}}, false, true, true},
      {{{40, -105}, {0.1, -1}}, false, true, true},
      {{{std::nan(""), -105}, {0.1, 0.2}}, false, false, true},
      {{{0, 0}, {0.1, 0.2}}, false, false, false},
  };
  for (const auto& c : regions) {
    SCOPED_TRACE(KelvoNSStringFromMKCoordinateRegion(c.region));
    EXPECT_EQ(MKCoordinateRegionIsNull(c.region), c.null);
    EXPECT_EQ(MKCoordinateRegionIsEmpty(c.region), c.empty);
    EXPECT_EQ(MKCoordinateRegionIsBad(c.region), c.bad);
  }
}

TEST_F(ScreenHelpersTest, ConversionsCentringTextsAndPegLimit) {
  mk::CoordinateRegion region{{40.0, -105.0}, {0.5, 1.0}};
  // Longitude maps to x and latitude to y, with the centre moved to the corner: -105 - 1.0/2 =
  // -105.5 and 40 - 0.5/2 = 39.75. These fractions are exact in binary, so an exact comparison
  // holds.
  EXPECT_EQ(CGRectFromMKCoordinateRegion(region), gfx::RectMake(-105.5f, 39.75f, 1.0f, 0.5f));
  mk::CoordinateRegion back = MKCoordinateRegionFromCGRect(gfx::RectMake(-105.5f, 39.75f, 1.0f, 0.5f));
  EXPECT_DOUBLE_EQ(back.center.latitude, 40.0);
  EXPECT_DOUBLE_EQ(back.center.longitude, -105.0);
  EXPECT_DOUBLE_EQ(back.span.latitudeDelta, 0.5);
  EXPECT_DOUBLE_EQ(back.span.longitudeDelta, 1.0);

  // Only the size of the first rectangle counts; its origin 7, 7 is dropped. 100 - 10/2 = 95 and
  // 50 - 20/2 = 40.
  EXPECT_EQ(CGRectCenterRectOnPoint(gfx::RectMake(7, 7, 10, 20), gfx::PointMake(100, 50)),
            gfx::RectMake(95, 40, 10, 20));
  EXPECT_EQ(CGRectCenterRectOnRect(gfx::RectMake(0, 0, 10, 20), gfx::RectMake(0, 0, 320, 480)),
            gfx::RectMake(155, 230, 10, 20));
  EXPECT_EQ(KelvoNSStringFromCGRect(gfx::RectMake(1, 2.5f, 3, 4)), "{{1.000000, 2.500000}, {3.000000, 4.000000}}");
  EXPECT_EQ(KelvoNSStringFromMKCoordinateRegion(region), "{{40.000000, -105.000000}, {0.500000, 1.000000}}");

  // The limit is twice the largest argument, with 0 as the floor: 7 gives 14, and all negatives
  // give 0 because magnitude does not count.
  EXPECT_EQ(GetYPegLimit(-5, 3, 7, 1, 2), 14);
  EXPECT_EQ(GetYPegLimit(-1, -2, -3, -4, -5), 0);
  EXPECT_EQ(GetYPegLimit(9, 3, 7, 1, 2), 18);

  loc::Location a({40, -105}, 0, 5, 5, ns::Date()), b({40.001, -105}, 0, 5, 5, ns::Date());
  // A step of 0.001 degree north on a sphere of radius 6371 km is 6371000 * 0.001 * pi / 180,
  // about 111.19 metres.
  EXPECT_NEAR(GetDistanceBetweenLocations(a, b), 111.19, 0.01);

  auto p = KelvoPoint::pointWithX_y(1, 2);
  EXPECT_EQ(p->point(), gfx::PointMake(1, 2));
  EXPECT_EQ(KelvoRect::rectWithRect(gfx::RectMake(1, 2, 3, 4))->rect(), gfx::RectMake(1, 2, 3, 4));
  auto l = KelvoLocation::locationWithLatitude_longitude(40, -105);
  l->setLongitude(-104);
  EXPECT_EQ(l->longitude(), -104);
  EXPECT_STREQ(p->className(), "KelvoPoint");
}

TEST_F(ScreenHelpersTest, ColoursReachTheContext) {
  KelvoColor c{0.25f, 0.5f, 0.75f, 1};
  gfx::RecordingContext rc;
  CGContextSetKelvoFillColor(rc, c);
  CGContextSetKelvoStrokeColor(rc, KelvoColor{1, 0, 0, 0.5f});
  // Setting a colour adds no line of its own; it takes a draw to bring the fill or stroke colour
  // into the recorded text.
  rc.fillRect(gfx::RectMake(0, 0, 1, 1));
  rc.strokeRect(gfx::RectMake(0, 0, 1, 1));
  EXPECT_EQ(rc.text(), "fillRect 0 0 1 1 rgba(0.25,0.5,0.75,1)\nstrokeRect 0 0 1 1 rgba(1,0,0,0.5) w=1\n");
  EXPECT_EQ(UIColorFromKelvoColor(c), (gfx::Color{0.25f, 0.5f, 0.75f, 1}));
}

TEST_F(ScreenHelpersTest, KeyboardRectToolbarTitleAndStatusBar) {
  ns::Dict info;
  info["UIKeyboardFrameEndUserInfoKey"] = ns::Value("{{0, 264}, {320, 216}}");
  info["UIKeyboardBoundsUserInfoKey"] = ns::Value("{{0, 0}, {320, 216}}");
  ui::Window window;
  auto container = std::make_shared<ui::View>(gfx::RectMake(0, 20, 320, 460));
  auto field = std::make_shared<ui::View>(gfx::RectMake(0, 0, 10, 10));
  window.addSubview(container);
  container->addSubview(field);
  // Both keyboard keys are present and the end frame wins. Its y of 264 is turned into the
  // coordinates of the field, whose container starts at 20: 264 - 20 = 244.
  EXPECT_EQ(KeyboardBoundsRect(ns::Value(info), field.get()), gfx::RectMake(0, 244, 320, 216));
  EXPECT_EQ(KeyboardBoundsRect(ns::Value(ns::Dict{}), field.get()), gfx::RectZero);  // logged, nothing

  std::vector<std::shared_ptr<ui::BarButtonItem>> items;
  for (int i = 0; i < 4; ++i)
    items.push_back(std::make_shared<ui::BarButtonItem>(ui::kBarButtonSystemItemFlexibleSpace, nullptr, nullptr));
  auto out = ToolBarItems(items, "Splits", 320);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[1], items[1]);
  // The third item is a new one carrying the title, while the second is still the same object.
  EXPECT_NE(out[2], items[2]);
  auto* label = dynamic_cast<ui::Label*>(out[2]->customView().get());
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text(), "Splits");
  EXPECT_EQ(label->frame(), gfx::RectMake(0, 0, 240, 40));
  EXPECT_EQ(label->textAlignment(), gfx::kTextAlignmentCenter);
  EXPECT_EQ(ToolBarItems({items[0]}, "Short", 320).size(), 1u);  // no third item: unchanged

  SetStatusBarHidden(true);
  EXPECT_TRUE(ui::Application::sharedApplication().isStatusBarHidden());
  SetStatusBarHidden(false);
  EXPECT_FALSE(ui::Application::sharedApplication().isStatusBarHidden());
}

TEST_F(ScreenHelpersTest, LegendsCentreTheirRows) {
  auto official = OfficialLegendView();
  EXPECT_EQ(official->frame(), gfx::RectMake(0, 5, 320, 50));
  ASSERT_EQ(official->subviews().size(), 2u);
  auto* image = dynamic_cast<ui::ImageView*>(official->subviews()[0].get());
  auto* label = dynamic_cast<ui::Label*>(official->subviews()[1].get());
  ASSERT_TRUE(image && label);
  EXPECT_EQ(label->text(), LocStr("Official"));
  // The width depends on the font, so it is read from the label. If it were 99, the row would be
  // 21 + 99 = 120, the icon at (320 - 120) / 2 = 100 and the text at 121.
  const float w = label->frame().size.width;
  EXPECT_EQ(image->frame(), gfx::RectMake(std::round((320 - (21 + w)) / 2), 10, 16, 16));
  EXPECT_EQ(label->frame().origin, gfx::PointMake(image->frame().origin.x + 21, 7));
  EXPECT_TRUE(image->image());
  EXPECT_EQ(OfficialLegendViewHeight(), 27);
  // Three rows, 20 apart, add 40 to the 27 of a single row.
  EXPECT_EQ(BBMWWLegendViewHeight(), 67);

  auto legend = BBMWWLegendView(nullptr);
  // Five pairs: even indexes are icons, odd ones the text beside them.
  ASSERT_EQ(legend->subviews().size(), 10u);
  auto frameOf = [&](std::size_t i) { return legend->subviews()[i]->frame(); };
  auto textWidth = [&](std::size_t i) { return frameOf(i).size.width; };
  const float row1 = textWidth(1) + textWidth(3) + 42, row2 = textWidth(5) + 21,
              row3 = textWidth(7) + textWidth(9) + 42;
  const float m = std::max({row1, row2, row3});
  struct Item {
    std::size_t index;
    float x, y;
  };
  // Rows are centred in a block as wide as the widest, itself centred in 320: with m = 200 and a
  // row of 100, 60 + 50 = 110. Later items are measured from their actual neighbour, so a
  // misplaced one is reported at its own entry.
  const Item items[] = {
      {0, std::round((320 - m) / 2 + (m - row1) / 2), 10}, {1, frameOf(0).origin.x + 21, 7},
      {2, frameOf(1).origin.x + textWidth(1) + 10, 10},    {3, frameOf(2).origin.x + 21, 7},
      {4, std::round((320 - m) / 2 + (m - row2) / 2), 30}, {5, frameOf(4).origin.x + 21, 27},
      {6, std::round((320 - m) / 2 + (m - row3) / 2), 50}, {7, frameOf(6).origin.x + 21, 47},
      {8, frameOf(7).origin.x + textWidth(7) + 10, 50},    {9, frameOf(8).origin.x + 21, 47},
  };
  for (const auto& item : items) {
    SCOPED_TRACE(item.index);
    EXPECT_EQ(frameOf(item.index).origin, gfx::PointMake(item.x, item.y));
  }
  auto view = std::make_shared<ui::View>();
  // The result is 21 past the given x, 30 + 21 = 51, the same step as from icon to text above.
  EXPECT_EQ(AddImageToLegend(view.get(), "best.png", 30, 2), 51);
  EXPECT_EQ(AddImageToLegend(nullptr, "best.png", 30, 2), 51);  // logged, nothing added
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo
