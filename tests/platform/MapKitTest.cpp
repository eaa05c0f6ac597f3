// The tile-less platform map: region fitting on the Mercator plane, the
// content offset and delegate calls of user moves, and the driver's gestures.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "mk/MapView.h"
#include "ui/Application.h"
#include "ui/Driver.h"
#include "ui/Window.h"

namespace KELVO_FILE_NS {

// Takes degrees and gives the height above the equator on the Mercator plane in radians, the unit
// longitude * M_PI / 180 has there, so the two can be divided. Latitude 0 gives 0, and the value
// grows without bound towards 90.
double mercatorY(double latitude) { return std::log(std::tan(M_PI / 4 + latitude * M_PI / 360)); }

// Counts the delegate calls; lastCode falls back to 0 when the error is null.
struct Recorder : mk::MapViewDelegate {
  int regionChanges = 0;
  int failures = 0;
  int lastCode = 0;
  void mapView_regionDidChangeAnimated(mk::MapView*, bool) override { ++regionChanges; }
  void mapViewDidFailLoadingMap_withError(mk::MapView*, const ns::Error* error) override {
    ++failures;
    lastCode = error ? error->code : 0;
  }
};

class MapKitTest : public ::testing::Test {
 protected:
  // Reset before and after, so what one test leaves in ui::Application does not reach the next.
  void SetUp() override { ui::Application::resetForTesting(); }
  void TearDown() override { ui::Application::resetForTesting(); }
  static mk::CoordinateRegion region(double lat, double lon, double dLat, double dLon) {
    return mk::CoordinateRegionMake({lat, lon}, mk::CoordinateSpanMake(dLat, dLon));
  }
};

TEST_F(MapKitTest, SettingARegionKeepsItsCentreAndWidensOneSpanToTheViewsAspect) {
  struct Case {
    double lat, lon, dLat, dLon;
    bool widensLongitude;
  };
  // First case: at 47 degrees north 0.02 of latitude is about 0.02 / cos(47) = 0.0293 high on the
  // plane, and a 320 by 240 view needs 4/3 of that, 0.039, so the longitude span grows from 0.01.
  // Second case: 0.05 of longitude needs a height of 0.0375 where there is 0.0015, so latitude
  // grows.
  const Case cases[] = {
      {47.0, 8.0, 0.02, 0.01, true},    // tall region in a wide view
      {47.0, 8.0, 0.001, 0.05, false},  // wide region
      {-33.9, 151.2, 0.5, 0.5, true},   // square degrees are tall on the plane at this latitude
      {0.0, 0.0, 1.0, 10.0, false},
  };
  for (const Case& c : cases) {
    auto map = std::make_shared<mk::MapView>(gfx::RectMake(0, 0, 320, 240));
    map->setRegion_animated(region(c.lat, c.lon, c.dLat, c.dLon), false);
    mk::CoordinateRegion r = map->region();
    EXPECT_NEAR(r.center.latitude, c.lat, 1e-9);
    EXPECT_NEAR(r.center.longitude, c.lon, 1e-9);
    // The span that is not widened must come back as given: the region is enlarged to fit the
    // view, not cropped.
    if (c.widensLongitude) {
      EXPECT_NEAR(r.span.latitudeDelta, c.dLat, 1e-9);
      EXPECT_GT(r.span.longitudeDelta, c.dLon);
    } else {
      EXPECT_NEAR(r.span.longitudeDelta, c.dLon, 1e-9);
      EXPECT_GT(r.span.latitudeDelta, c.dLat);
    }
    double planeW = r.span.longitudeDelta * M_PI / 180;
    // The two edges are projected separately because the plane stretches latitude unevenly; the
    // span cannot simply be scaled.
    double planeH = mercatorY(r.center.latitude + r.span.latitudeDelta / 2) -
                    mercatorY(r.center.latitude - r.span.latitudeDelta / 2);
    EXPECT_NEAR(planeW / planeH, 320.0 / 240.0, 1e-6) << c.lat << " " << c.dLat;
    // The centre is shown at the view's centre, the region's west edge at its left.
    gfx::Point centre = map->convertCoordinate_toPointToView({c.lat, c.lon}, map.get());
    EXPECT_NEAR(centre.x, 160, 1e-3);
    gfx::Point west = map->convertCoordinate_toPointToView({c.lat, c.lon - r.span.longitudeDelta / 2}, map.get());
    EXPECT_NEAR(west.x, 0, 1e-3);
  }
}

TEST_F(MapKitTest, UserMovesChangeRegionAndContentOffsetAndTellTheDelegate) {
  auto map = std::make_shared<mk::MapView>(gfx::RectMake(0, 0, 320, 320));
  Recorder recorder;
  map->setDelegate(&recorder);
  int offsetChanges = 0;
  map->scrollView()->addContentOffsetObserver([&](const gfx::Point&) { ++offsetChanges; });
  // The observer is already in place, so the one offset change counted below comes from this call.
  map->setRegion_animated(region(47.0, 8.0, 0.01, 0.01), false);
  EXPECT_EQ(recorder.regionChanges, 0);  // only the user's moves are reported
  EXPECT_EQ(offsetChanges, 1);
  mk::CoordinateRegion before = map->region();
  gfx::Point offset = map->scrollView()->contentOffset();

  map->simulatePan(32, 0);  // a tenth of the view to the right: the map shows more of the west
  mk::CoordinateRegion panned = map->region();
  EXPECT_NEAR(panned.center.longitude, before.center.longitude - before.span.longitudeDelta / 10, 1e-7);
  // The content moves right under the view, so the offset falls by the same 32 points.
  EXPECT_NEAR(map->scrollView()->contentOffset().x, offset.x - 32, 0.1);
  EXPECT_EQ(recorder.regionChanges, 1);
  EXPECT_EQ(offsetChanges, 2);

  map->simulatePinch(2);
  EXPECT_NEAR(map->region().span.longitudeDelta, before.span.longitudeDelta / 2, 1e-9);
  // Zooming keeps the centre the pan left, hence the comparison with panned and not with before.
  EXPECT_NEAR(map->region().center.longitude, panned.center.longitude, 1e-9);
  EXPECT_EQ(recorder.regionChanges, 2);

  ns::Error error{-1009, ns::kURLErrorDomain, "offline", {}};
  map->failLoadingMap_withError(&error);
  EXPECT_EQ(recorder.failures, 1);
  EXPECT_EQ(recorder.lastCode, -1009);
}

TEST_F(MapKitTest, DriverDragsAndPinchesTheMapThroughItsScrollView) {
  ui::Window window;
  window.makeKeyAndVisible();
  auto map = std::make_shared<mk::MapView>(gfx::RectMake(0, 0, 320, 480));
  window.addSubview(map);
  Recorder recorder;
  map->setDelegate(&recorder);
  map->setRegion_animated(region(47.0, 8.0, 0.02, 0.02), false);
  mk::CoordinateRegion before = map->region();
  ui::Driver driver(&window);

  // Pinched at the middle of the 320 by 480 map, and the drag below keeps x at 100, so the
  // centre's longitude can still be compared with before after both gestures.
  ASSERT_TRUE(driver.pinch({160, 240}, 2.0f));
  EXPECT_NEAR(map->region().span.longitudeDelta, before.span.longitudeDelta / 2, 1e-6);
  ASSERT_TRUE(driver.drag({{100, 100}, {100, 150}, {100, 200}}));
  EXPECT_GT(map->region().center.latitude, before.center.latitude);  // dragged down: north comes into view
  EXPECT_NEAR(map->region().center.longitude, before.center.longitude, 1e-9);
  // Written as four changes for the pinch plus two for the drag, whose three points make two
  // moves.
  EXPECT_EQ(recorder.regionChanges, 4 + 2);

  // A map that neither zooms nor scrolls stays where it is.
  map->setZoomEnabled(false);
  map->setScrollEnabled(false);
  mk::CoordinateRegion fixed = map->region();
  driver.pinch({160, 240}, 0.5f);
  // Dragged sideways because longitude is what is compared below; a vertical drag would show only
  // in latitude.
  driver.drag({{100, 100}, {150, 100}});
  EXPECT_EQ(map->region().span.longitudeDelta, fixed.span.longitudeDelta);
  EXPECT_EQ(map->region().center.longitude, fixed.center.longitude);
}

}  // namespace KELVO_FILE_NS
