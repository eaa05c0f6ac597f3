// The map widget and its items: the limit path's 80 % rule, the no-locations
// label, offline and online, tile failures, and touches.
#include <gtest/gtest.h>

#include <memory>

#include "../storage/RecordsTestSupport.h"
#include "RunScreenTestSupport.h"
#include "foundation/Globals.h"
#include "foundation/Identity.h"
#include "foundation/ui/ScreenHelpers.h"
#include "ns/NotificationCenter.h"
#include "runscreen/MapView.h"
#include "ui/Application.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

// Counts the two delegate callbacks separately, so a test can tell a touch that was reported from
// a map that moved.
struct TouchRecorder : kelvo::MapViewDelegate {
  int touched = 0, changed = 0;
  void mapViewMapChanged(kelvo::MapView*) override { ++changed; }
  void mapViewMapTouched(kelvo::MapView*) override { ++touched; }
};

class MapViewTest : public RecordsTest {
 protected:
  // Both globals are set here because tests change them and don't put them back:
  // NoLocationsLabelAndBadRectangles leaves gUseLocationServices false. The application reset
  // matters to the test that counts visible alerts.
  void SetUp() override {
    RecordsTest::SetUp();
    ui::Application::resetForTesting();
    gAppOffline = false;
    gUseLocationServices = true;
  }
  void TearDown() override {
    ui::Application::resetForTesting();
    RecordsTest::TearDown();
  }
  // Points are degrees, x for longitude and y for latitude. Every path made here has run ID 1, so
  // paths differ only in their points.
  static std::shared_ptr<ViewItemPath> path(std::vector<gfx::Point> points) {
    return MapViewItems::mapViewItemPathCurrentWithPoints(std::make_shared<FakePoints>(1, std::move(points)));
  }
  static std::shared_ptr<MapViewItems> someItems() {
    auto items = std::make_shared<MapViewItems>();
    items->addPath(path({{8, 47}, {8.01f, 47.01f}}));
    return items;
  }
};

TEST_F(MapViewTest, PathsFarFromTheLimitPathAreDrawnWithoutWideningTheBounds) {
  // The limit path: about 760 m east-west by 111 m north-south.
  auto limit = path({{8, 47}, {8.01f, 47.001f}});
  struct Case {
    const char* name;
    std::vector<gfx::Point> points;
    bool widens;
  };
  // The limit path covers x 8 to 8.01 and y 47 to 47.001. "over it" contains all of that, while "a
  // quarter of it" has the full height but 0.0025 of the 0.01 width, 25 % and so under the limit.
  // For the flat line, 100 m is about 0.0009 degrees of latitude, which stretches 47.0005 to
  // roughly 46.9996 to 47.0014.
  const Case cases[] = {
      {"elsewhere", {{9, 48}, {9.01f, 48.01f}}, false},
      {"over it", {{7.999f, 46.999f}, {8.011f, 47.002f}}, true},
      {"a quarter of it", {{8, 47}, {8.0025f, 47.001f}}, false},
      // Due east-west with no height: padded by 100 m it covers the limit path's whole height.
      {"straight east-west line across it", {{7.999f, 47.0005f}, {8.011f, 47.0005f}}, true},
  };
  for (const Case& c : cases) {
    MapViewItems items;
    items.setLimitPath(limit);
    items.addPath(limit);
    // Taken once the limit path itself is in, so that a later difference can come only from the
    // path under test.
    gfx::Rect before = items.bounds();
    items.addPath(path(c.points));
    // Two paths even where the bounds stay put: a path that doesn't widen them is still kept for
    // drawing.
    EXPECT_EQ(items.paths().size(), 2u) << c.name;
    EXPECT_EQ(items.bounds() != before, c.widens) << c.name;
  }
  // Without a limit path every path widens.
  MapViewItems free;
  free.addPath(limit);
  free.addPath(path({{9, 48}, {9.01f, 48.01f}}));
  // Each path is only 0.01 wide; a width over 1 needs both, from 8 to 9.01.
  EXPECT_GT(free.bounds().size.width, 1.0f);
}

TEST_F(MapViewTest, NoLocationsLabelAndBadRectangles) {
  auto map = std::make_shared<kelvo::MapView>(gfx::RectMake(0, 0, 320, 400));
  map->updateDisplayRectDegrees_mapViewItems(gfx::RectMake(8, 47, 0.01f, 0.01f), nullptr);
  ASSERT_TRUE(map->noLocationsOrRunsLabel());
  EXPECT_FALSE(map->noLocationsOrRunsLabel()->isHidden());
  // No ride in the database: the selected route's activity type's words.
  std::string text = map->noLocationsOrRunsLabel()->text();
  EXPECT_NE(text, LocStr("MapNoLocations"));
  EXPECT_NE(text.find("Yet"), std::string::npos) << text;

  // With a ride stored: "MapNoLocations".
  SQLStatement::executeWithSQL("INSERT INTO run (routeID, activityID, startTime) VALUES (0, 1, 0)");
  // An empty items object counts as no locations just as nullptr did, and the label already made
  // gets its text chosen again.
  map->updateDisplayRectDegrees_mapViewItems(gfx::RectMake(8, 47, 0.01f, 0.01f), std::make_shared<MapViewItems>());
  EXPECT_EQ(map->noLocationsOrRunsLabel()->text(), LocStr("MapNoLocations"));

  auto items = someItems();
  map->updateDisplayRectDegrees_mapViewItems(gfx::RectMake(8, 47, 0.01f, 0.01f), items);
  EXPECT_TRUE(map->noLocationsOrRunsLabel()->isHidden());
  gfx::Rect shown = map->runsView()->displayRectDegrees();
  // The drawn rectangle may be larger than the one asked for, so only a lower bound is checked.
  EXPECT_GE(shown.size.width, 0.01f);

  // A zero-width rectangle changes nothing.
  map->updateDisplayRectDegrees_mapViewItems(gfx::RectMake(9, 47, 0, 0.01f), items);
  // The rejected rectangle began at x 9, so an origin still at 8 shows that none of it was taken
  // over.
  EXPECT_EQ(map->displayRectDegrees(), gfx::RectMake(8, 47, 0.01f, 0.01f));
  EXPECT_EQ(map->runsView()->displayRectDegrees(), shown);

  // Location services off: empty items draw nothing and no label shows.
  gUseLocationServices = false;
  // A new map is needed, since the first one already has its label and could not show that none is
  // made.
  auto other = std::make_shared<kelvo::MapView>(gfx::RectMake(0, 0, 320, 400));
  other->updateDisplayRectDegrees_mapViewItems(gfx::RectMake(8, 47, 0.01f, 0.01f), nullptr);
  EXPECT_EQ(other->noLocationsOrRunsLabel(), nullptr);
}

TEST_F(MapViewTest, OfflineAndOnlineFollowTheSettingsNotification) {
  auto map = std::make_shared<kelvo::MapView>(gfx::RectMake(0, 0, 320, 400));
  ASSERT_NE(map->mkMapView(), nullptr);
  auto items = someItems();
  const gfx::Rect requested = gfx::RectMake(8, 47, 0.01f, 0.01f);
  map->updateDisplayRectDegrees_mapViewItems(requested, items);

  // The flag changes before the post, so whoever handles the notification reads the new value.
  gAppOffline = true;
  ns::NotificationCenter::defaultCenter().post("SettingsOfflineChangedNotification");
  EXPECT_EQ(map->mkMapView(), nullptr);
  ASSERT_NE(map->offlineLabel(), nullptr);
  gfx::Rect label = map->offlineLabel()->frame();
  // The label sits in the bottom right corner, its edges at 316 and 398 in the 320 by 400 map.
  EXPECT_FLOAT_EQ(gfx::RectGetMaxX(label), 320 - 4);
  EXPECT_FLOAT_EQ(gfx::RectGetMaxY(label), 400 - 2);
  EXPECT_EQ(map->offlineLabel()->text(), ns::format(LocStr("AppOfflineTitleFmt").c_str(), GetAppName()));

  gAppOffline = false;
  ns::NotificationCenter::defaultCenter().post("SettingsOfflineChangedNotification");
  EXPECT_EQ(map->offlineLabel(), nullptr);
  ASSERT_NE(map->mkMapView(), nullptr);
  // The new map shows the last requested rectangle, fitted around its centre.
  gfx::Rect region = CGRectFromMKCoordinateRegion(map->mkMapView()->region());
  // Fitting may change the size, so only the centre, 8.005 by 47.005, is compared. Floats near 47
  // lie about 4e-6 apart, hence the tolerance.
  EXPECT_NEAR(gfx::RectGetMidX(region), gfx::RectGetMidX(requested), 1e-5);
  EXPECT_NEAR(gfx::RectGetMidY(region), gfx::RectGetMidY(requested), 1e-5);
  // The same items object survives the switch to offline and back.
  EXPECT_EQ(map->runsView()->mapViewItems(), items);
}

TEST_F(MapViewTest, TileFailuresAlertOnceAndTouchesPassWhenNothingMoves) {
  auto map = std::make_shared<kelvo::MapView>(gfx::RectMake(0, 0, 320, 400));
  ns::Error error{
      ns::kURLErrorNotConnectedToInternet, ns::kURLErrorDomain, "The Internet connection appears to be offline.", {}};
  map->mkMapView()->failLoadingMap_withError(&error);
  // The same failure again must not add a second alert.
  map->mkMapView()->failLoadingMap_withError(&error);
  ASSERT_EQ(ui::Application::sharedApplication().visibleAlerts().size(), 1u);
  auto* alert = dynamic_cast<ui::AlertView*>(ui::Application::sharedApplication().topAlert());
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->title(), LocStr("MapViewNoNetworkTitle"));
  EXPECT_NE(applogText(5).find("code=-1009, domain=\"NSURLErrorDomain\""), std::string::npos);

  TouchRecorder recorder;
  map->setDelegate(&recorder);
  // True means the map claims the touch; the hit test itself is what tells the delegate.
  EXPECT_TRUE(map->pointInside_withEvent({10, 10}, nullptr));
  EXPECT_EQ(recorder.touched, 1);
  // The inner scroll view is watched from the first touch on.
  map->updateDisplayRectDegrees_mapViewItems(gfx::RectMake(8, 47, 0.01f, 0.01f), someItems());
  map->mkMapView()->simulatePan(5, 5);
  EXPECT_GE(recorder.changed, 1);

  map->setZoomEnabled(false);
  map->setScrollEnabled(false);
  // With zoom and scroll both off the touch is passed on and the delegate isn't told, so the count
  // stays at 1. Scrolling alone is enough to claim touches again.
  EXPECT_FALSE(map->pointInside_withEvent({10, 10}, nullptr));
  EXPECT_EQ(recorder.touched, 1);
  map->setScrollEnabled(true);
  EXPECT_TRUE(map->pointInside_withEvent({10, 10}, nullptr));
  // The recorder is declared after the map and so is destroyed first; without this the map would
  // keep a pointer to a dead object.
  map->setDelegate(nullptr);
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
