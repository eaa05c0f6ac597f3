/*
 * Runs the map screen: a map above a row with time, route name and distance. While it is on screen
 * one timer refreshes the row each second and another gathers the map contents from the recorder
 * and the stored runs every five. mapMode_ decides which ground is shown: 0 fits the contents, 1
 * follows the current point, 2 leaves the rectangle where the user put it. Buttons and touches
 * switch the mode. The static update reaches the controllers through a list they join when
 * appearing and leave when disappearing or destroyed.
 */
#include "runscreen/MapVC.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/Analytics.h"
#include "foundation/AppShell.h"
#include "foundation/Applog.h"
#include "foundation/Globals.h"
#include "foundation/Identity.h"
#include "foundation/NeighbourCalls.h"
#include "foundation/Units.h"
#include "foundation/ui/ScreenHelpers.h"
#include "gfx/Font.h"
#include "gfx/Image.h"
#include "recording/Model.h"
#include "runscreen/Map.h"
#include "storage/Activity.h"
#include "storage/Route.h"
#include "storage/Run.h"
#include "storage/RunCoords.h"
#include "storage/SQLStatement.h"
#include "storage/SpecialRuns.h"
#include "ui/Device.h"
#include "ui/Label.h"
#include "ui/Screen.h"
#include "ui/TabBarController.h"
#include "ui/Touch.h"

namespace kelvo {

namespace {

// Views are found again by these tags, and updateStatus casts the three label tags without a
// check, so each must stay on a label.
constexpr int kTagMap = 1;
constexpr int kTagTime = 2;
constexpr int kTagDistance = 3;
constexpr int kTagRoute = 4;
constexpr float kStatusHeight = 28;

// The controllers on screen (made on first use).
std::vector<MapVC*>& gMapVCs() {
  static std::vector<MapVC*> list;
  return list;
}

// Removing a controller that is not listed does nothing, so both the disappearing and the
// destructor may call this.
void removeFromMapVCs(MapVC* vc) {
  auto& list = gMapVCs();
  list.erase(std::remove(list.begin(), list.end(), vc), list.end());
}

std::shared_ptr<ui::Label> statusLabel(int tag) {
  auto label = std::make_shared<ui::Label>(gfx::RectZero);
  label->setTag(tag);
  label->setFont(gfx::Font::boldSystemFontOfSize(18));
  label->setTextColor(gfx::Color::whiteColor());
  label->setTextAlignment(gfx::kTextAlignmentCenter);
  label->setBackgroundColor(gfx::Color::darkGrayColor());
  return label;
}

// The screen's ticks rest while the application has resigned active, or while
// the proximity sensor is covered with sensing on.
bool ticksPaused() {
  if (AppShell::applicationResignedActive()) return true;
  return gProximitySensingEnabled && ui::Device::currentDevice().proximityState;
}

}  // namespace

MapVC::MapVC() = default;

// The list and the map hold plain pointers to this controller; both are cleared so that neither a
// later update nor a map that outlives it calls a destroyed object.
MapVC::~MapVC() {
  removeFromMapVCs(this);
  if (isViewLoaded())
    if (auto* map = dynamic_cast<MapView*>(view()->viewWithTag(kTagMap))) map->setDelegate(nullptr);
}

void MapVC::update() {
  // The recorder's tests follow who it refreshes.
  NeighbourCalls::note("MapVC update");
  // Walks a copy because a refresh may change the list. The search before each call skips a
  // controller that left meanwhile, comparing the pointer without following it.
  auto list = gMapVCs();
  for (MapVC* vc : list)
    if (std::find(gMapVCs().begin(), gMapVCs().end(), vc) != gMapVCs().end()) vc->update_inst();
}

// The two updates do nothing while ticks are paused, but the map type is applied even then.
void MapVC::update_inst() {
  updateEverySecond();
  updateEvery5Seconds();
  if (MapView* map = mapView()) map->setMapType(gAppMapType);
}

MapView* MapVC::mapView() { return dynamic_cast<MapView*>(view()->viewWithTag(kTagMap)); }

// Only builds the views, with empty frames: viewWillAppear sizes the map and updateStatus places
// the labels. The buttons and the segmented control are made here too, but enter the navigation
// bar in viewWillAppear.
void MapVC::loadView() {
  auto root = std::make_shared<ui::View>(ui::Screen::mainScreen().applicationFrame());
  root->setAutoresizingMask(ui::kViewAutoresizingFlexibleWidth | ui::kViewAutoresizingFlexibleHeight);
  root->addSubview(statusLabel(kTagTime));
  root->addSubview(statusLabel(kTagRoute));
  root->addSubview(statusLabel(kTagDistance));
  auto map = std::make_shared<MapView>(gfx::RectZero);
  map->setTag(kTagMap);
  map->setMultipleTouchEnabled(true);
  map->setDelegate(this);
  root->addSubview(map);
  setView(root);

  routeButton_ =
      std::make_shared<ui::BarButtonItem>(gfx::Image::imageNamed("mapRoute.png"), ui::kBarButtonItemStyleBordered, this,
                                          [this](ns::Object*) { trackPathPressed(); });
  locationButton_ =
      std::make_shared<ui::BarButtonItem>(gfx::Image::imageNamed("mapLocation.png"), ui::kBarButtonItemStyleBordered,
                                          this, [this](ns::Object*) { trackLocationPressed(); });
  // The order of the segments matters: the selected index is stored as gAppMapType and handed to
  // the map as its type.
  segementedControl_ = std::make_shared<ui::SegmentedControl>(
      std::vector<std::string>{LocStr("MapTypeStandard"), LocStr("MapTypeSatellite"), LocStr("MapTypeHybrid")});
  segementedControl_->setSegmentedControlStyle(ui::kSegmentedControlStyleBar);
  segementedControl_->addTarget_action_forControlEvents(
      this, [this](ns::Object* sender) { segementedControlChanged(sender); }, ui::kControlEventValueChanged);
}

void MapVC::viewDidLoad() { applog("MapVC viewDidLoad", nullptr); }
void MapVC::viewDidUnload() { applog("MapVC viewDidUnload", nullptr); }

void MapVC::didReceiveMemoryWarning() {
  applog("MapVC didReceiveMemoryWarning", nullptr);
  ui::ViewController::didReceiveMemoryWarning();
}

bool MapVC::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) {
  return orientation == ui::kInterfaceOrientationPortrait;
}

// Bounds wider than high get the fixed height 276, otherwise their own: 480 by 300 gives 276, 320
// by 416 gives 416. The map and the status row both use it, so they meet without a gap.
float MapVC::getViewHeight() {
  gfx::Rect b = view()->bounds();
  return b.size.width > b.size.height ? 276 : b.size.height;
}

void MapVC::viewWillAppear(bool) {
  // Leaves room for the status row below, so 28 must stay equal to kStatusHeight: a height of 416
  // gives a map of 388.
  if (MapView* map = mapView()) map->setFrame(gfx::RectMake(0, 0, view()->bounds().size.width, getViewHeight() - 28));
  segementedControl_->setSelectedSegmentIndex(gAppMapType);
  // A delegate that answers false ends the set-up here: no bar items, no timers, no first update
  // and no place in the list. The map frame and the selected segment are set by then.
  if (delegate_ && !delegate_->mapVCViewWillAppear(this)) return;
  if (auto* nc = navigationController()) nc->navigationBar()->setBarStyle(ui::kBarStyleBlack);
  navigationItem()->setLeftBarButtonItem(locationButton_);
  navigationItem()->setRightBarButtonItem(routeButton_);
  navigationItem()->setTitleView(segementedControl_);
  startTimers();
  // The timers first fire after one and five seconds, so the screen is filled at once here.
  update_inst();
  // The search keeps a controller that appears twice without disappearing from being listed, and
  // refreshed, twice.
  if (std::find(gMapVCs().begin(), gMapVCs().end(), this) == gMapVCs().end()) gMapVCs().push_back(this);
}

void MapVC::viewDidAppear(bool) {
  if (tabBarController()) Analytics::logEvent("vdaMapVC");
}

void MapVC::viewDidDisappear(bool) {
  removeFromMapVCs(this);
  stopTimers();
}

// An existing timer is kept, so starting again does not double the ticks.
void MapVC::startTimers() {
  if (!timerEverySecond_) timerEverySecond_ = ns::Timer::scheduled(1.0, true, [this] { updateEverySecond(); });
  if (!timerEvery5Seconds_) timerEvery5Seconds_ = ns::Timer::scheduled(5.0, true, [this] { updateEvery5Seconds(); });
}

void MapVC::stopTimers() {
  if (timerEverySecond_) timerEverySecond_->invalidate();
  if (timerEvery5Seconds_) timerEvery5Seconds_->invalidate();
  // Dropping the pointers is what lets startTimers schedule new timers at the next appearance.
  timerEverySecond_.reset();
  timerEvery5Seconds_.reset();
}

void MapVC::updateEverySecond() {
  if (!ticksPaused()) updateStatus();
}

void MapVC::updateEvery5Seconds() {
  if (!ticksPaused()) updateByMode();
}

void MapVC::updateStatus() {
  auto* timeLabel = static_cast<ui::Label*>(view()->viewWithTag(kTagTime));
  auto* routeLabel = static_cast<ui::Label*>(view()->viewWithTag(kTagRoute));
  auto* distanceLabel = static_cast<ui::Label*>(view()->viewWithTag(kTagDistance));
  double runTime = 0;
  Model::getRunTime(&runTime);
  std::string timeText = TimeIntervalFormatter::stringFromTimeInterval_unlimited(runTime, false);
  auto activity = Model::getRunActivity();
  std::int32_t measure = activity ? activity->distanceMeasure() : 0;
  std::string distanceText = DistanceMajorString(measure, Model::getRunDistance(), false, false, false);
  std::int32_t routeID = Model::getRunRouteID();
  // A route ID of zero or less, or a route without a name, leaves the label empty.
  std::string routeText = routeID > 0 ? Route::nameForRouteID(routeID).value_or("") : "";

  auto width = [](const std::string& text, const ui::Label* label) {
    // Rounds the text width to the nearest half point and adds 10 for padding: 41.3 becomes 41.5,
    // then 51.5.
    return std::round(2 * gfx::sizeWithFont(text, label->font()).width) / 2 + 10;
  };
  float wt = width(timeText, timeLabel), wd = width(distanceText, distanceLabel);
  float y = getViewHeight() - kStatusHeight;
  float viewWidth = view()->bounds().size.width;
  timeLabel->setFrame(gfx::RectMake(0, y, wt, kStatusHeight));
  // The route takes what the two measured labels leave: with 51.5 for the time and 70 for the
  // distance, a 320 wide view gives it 198.5 and the distance starts at 250.
  routeLabel->setFrame(gfx::RectMake(wt, y, viewWidth - wt - wd, kStatusHeight));
  distanceLabel->setFrame(gfx::RectMake(wt + routeLabel->frame().size.width, y, wd, kStatusHeight));
  timeLabel->setText(timeText);
  distanceLabel->setText(distanceText);
  routeLabel->setText(routeText);
}

// IDs of zero or less stand for no run and give null, which the callers test for.
std::shared_ptr<RunCoordsByTime> MapVC::loadPath(std::int32_t runID) {
  return runID > 0 ? RunCoordsByTime::initWithRunID(runID) : nullptr;
}

std::shared_ptr<KelvoPoint> MapVC::loadPoint_runTimeOffset(const std::shared_ptr<RunCoordsByTime>& path,
                                                           double runTime) {
  // Written as a negated comparison so that NaN is refused along with negative times, such as the
  // -1 used when no run is live.
  if (!path || !(runTime >= 0)) return nullptr;
  return KelvoPoint::pointWithPoint(path->getPointForRunTime(runTime));
}

// Collects what the map draws in a fixed order: current path, official path, current position, the
// other runs at the same elapsed time, then start, finish and distance markers. The position is
// returned apart from the items because mode 1 centres on it. Either output pointer may be null.
void MapVC::getMapViewItems_andCurrentPoint(std::shared_ptr<MapViewItems>* pItems,
                                            std::shared_ptr<KelvoPoint>* pPoint) {
  std::int32_t state = Model::getRunState();
  // live makes the run time known and lets the position widen the bounds; done adds the finish
  // icon. A state outside 0 to 3 sets neither.
  bool live = state == 1 || state == 2;
  bool done = state == 0 || state == 3;
  std::int32_t runID = Model::getCurrentRunID();
  std::int32_t routeID = Model::getRunRouteID();
  auto activity = Model::getRunActivity();
  bool speedBased = activity ? activity->speedBased() : true;

  SpecialRuns special = SpecialRunsInvalid;
  Route::getSpecialRuns_routeID_speedBased_includeCurrentLiveRun(&special, routeID, speedBased, false);
  std::int32_t bestRunID = special.best, medianRunID = special.median, worstRunID = special.worst;
  std::int32_t officialRunID = Route::getOfficialRunIDForRouteID(routeID);

  auto items = std::make_shared<MapViewItems>();
  auto currentPath = loadPath(runID);
  if (currentPath) {
    auto path = MapViewItems::mapViewItemPathCurrentWithPoints(currentPath);
    items->setLimitPath(path);
    items->addPath(path);
  }
  auto officialPath = loadPath(officialRunID);
  if (officialPath) items->addPath(MapViewItems::mapViewItemPathOfficialWithPoints(officialPath));

  // Stays -1 unless the run is live, which makes loadPoint_runTimeOffset return null and so leaves
  // the other runs' icons out.
  double t = -1;
  if (live) Model::getRunTime(&t);

  std::shared_ptr<KelvoPoint> point;
  // In these two modes the position is read from the recorded path at the current run time; the
  // location is the fallback when that yields no point.
  if (Model::inDemoMode() || Model::fauxLocationManagerLoaded()) point = loadPoint_runTimeOffset(currentPath, t);
  if (!point) {
    if (auto location = Model::getCurrentLocation()) {
      point = KelvoPoint::pointWithX_y(static_cast<float>(location->coordinate().longitude),
                                       static_cast<float>(location->coordinate().latitude));
    }
  }
  if (point) {
    // The position widens the bounds when the run is live or there is no path to fit. Otherwise a
    // path would shrink on the map whenever the user is far away from it.
    items->addIcon_expandBounds(MapViewItems::mapViewItemIconForCompetitorID_point(0, point->point()),
                                items->paths().empty() || live);
  }

  auto route = routeID > 0 ? Route::routeWithRouteID(routeID) : nullptr;
  if (route && route->showMapIcons()) {
    // Stays unset when the route enables neither kind of icon, and then no other run is loaded.
    std::optional<std::vector<std::int32_t>> order;
    auto getOrder = [&](std::int32_t b, std::int32_t m, std::int32_t w, bool competitors) {
      return Route::
          getSpecialRunsOrderForRouteID_speedBased_bestRunID_medianRunID_worstRunID_otherRunID_includeCompetitors(
              routeID, speedBased, b, m, w, -1, competitors);
    };
    if (route->bmwEnabled() && route->competitorsEnabled()) {
      order = getOrder(bestRunID, medianRunID, worstRunID, true);
    } else if (route->bmwEnabled()) {
      order = getOrder(bestRunID, medianRunID, worstRunID, false);
    } else if (route->competitorsEnabled()) {
      order = getOrder(-1, -1, -1, true);
    }
    if (order) {
      for (std::int32_t otherID : *order) {
        // Each run's path is read at the same elapsed time t, so its icon shows where that run was
        // this long after its start.
        auto at = loadPoint_runTimeOffset(loadPath(otherID), t);
        if (!at) continue;
        std::shared_ptr<ViewItemIcon> icon;
        // The first match wins: a run that is both best and median gets the best icon, and a
        // competitor's run holding one of these places gets that place's icon.
        if (otherID == bestRunID) {
          icon = MapViewItems::mapViewItemIconBestWithPoint(at->point());
        } else if (otherID == medianRunID) {
          icon = MapViewItems::mapViewItemIconMedianWithPoint(at->point());
        } else if (otherID == worstRunID) {
          icon = MapViewItems::mapViewItemIconWorstWithPoint(at->point());
        } else {
          icon = MapViewItems::mapViewItemIconForCompetitorID_point(Run::getCompetitorIDForRun(otherID), at->point());
        }
        items->addIcon_expandBounds(icon, false);
      }
    }
  }

  // Start, finish and distance markers belong to one run: the current one if it has a path, else
  // the official one.
  if (currentPath) {
    addOtherIconsForRun_mapViewItems_done(runID, items.get(), done);
  } else if (officialPath) {
    addOtherIconsForRun_mapViewItems_done(officialRunID, items.get(), done);
  }

  // An empty collection becomes null, so the callers need a single test for nothing to draw.
  if (pItems) *pItems = items->empty() ? nullptr : items;
  if (pPoint) *pPoint = point;
}

void MapVC::addOtherIconsForRun_mapViewItems_done(std::int32_t runID, MapViewItems* items, bool done) {
  if (!items) return;
  auto coords = RunCoords::coordsWithRunID(runID);
  // The first and last entries are read just below, so an empty list has to stop here.
  if (!coords || coords->count() <= 0) return;
  const RunCoordsEntry& first = coords->array()[0];
  const RunCoordsEntry& last = coords->array()[coords->count() - 1];
  auto pointOf = [](const RunCoordsEntry& e) {
    return gfx::Point{static_cast<float>(e.longitude), static_cast<float>(e.latitude)};
  };
  if (done)
    items->addIcon_expandBounds(
        ViewItemIcon::initWithFilename_point_small_hideWhenCovered("iconFinish.png", pointOf(last), false, false),
        false);
  items->addIcon_expandBounds(
      ViewItemIcon::initWithFilename_point_small_hideWhenCovered("iconStart.png", pointOf(first), false, false), false);
  if (!gDistanceMarkersEnabled) return;

  auto activity = Run::activityForRun(runID);
  std::int32_t measure = activity ? activity->distanceMeasure() : 0;
  // The cap bounds the number of markers, and so of icons, for a very long run.
  double d = std::min(DistanceMajor(measure, last.distance), gMaxDistanceMajor);
  // A run of exactly one unit or less gets no markers, and the negated test turns away NaN as
  // well.
  if (!(d > 1.0)) return;
  auto path = RunCoordsByTime::initWithRunID(runID);
  if (!path) return;
  const char* unit = measure == 2 ? "Kilometer" : "Mile";
  // DistanceMajor of one metre is the units per metre, so its inverse is the metres per unit:
  // 0.001 gives 1000. A run of 5.4 kilometres then gets markers 1 to 5, at 1000 to 5000 m.
  double metersPerUnit = 1 / DistanceMajor(measure, 1);
  for (int i = 1; i <= static_cast<int>(std::floor(d)); ++i) {
    // Numbered images are used up to 200; from 201 on the name carries no number, as in
    // iconKilometer.png.
    std::string name = i > 200 ? ns::format("icon%@.png", unit) : ns::format("icon%@%.0f.png", unit, double(i));
    items->addIcon_expandBounds(ViewItemIcon::initWithFilename_point_small_hideWhenCovered(
                                    name, path->getPointForDistance(i * metersPerUnit), false, true),
                                false);
  }
}

void MapVC::display(const gfx::Rect& rect, std::shared_ptr<MapViewItems> items) {
  if (MapView* map = mapView()) map->updateDisplayRectDegrees_mapViewItems(rect, std::move(items));
}

// Reloads the contents and then picks the rectangle by mode. Modes 0 and 1 set a new rectangle;
// mode 2 passes on the contents alone, so the user's view stays put.
void MapVC::updateByMode() {
  MapView* map = mapView();
  if (!map) return;
  std::shared_ptr<MapViewItems> items;
  std::shared_ptr<KelvoPoint> point;
  getMapViewItems_andCurrentPoint(&items, &point);
  currentPoint_ = point;
  if (mapMode_ == 1) {
    if (point) {
      display(Map::minimumDegreeRectForDegreePoint_aroundPath(point->point(), false), items);
      return;
    }
    // With neither position nor contents the mode stays 1, so following starts once a position
    // arrives. With contents but no position it drops to 0 for good, and the location button has
    // to be pressed again.
    if (!items) {
      map->updateMapViewItems(nullptr);
      return;
    }
    mapMode_ = 0;
  }
  if (mapMode_ == 0) {
    if (!items) {
      map->updateMapViewItems(nullptr);
    } else {
      display(items->minimumBoundsForDisplayAroundPath(true), items);
    }
    return;
  }
  map->updateMapViewItems(items);
}

// Like updateByMode, but with the caller's rectangle. An empty one still refreshes currentPoint_
// and leaves the map alone.
void MapVC::updateWithRect(const gfx::Rect& rect) {
  std::shared_ptr<MapViewItems> items;
  std::shared_ptr<KelvoPoint> point;
  getMapViewItems_andCurrentPoint(&items, &point);
  currentPoint_ = point;
  if (!gfx::RectIsEmpty(rect)) display(rect, items);
}

void MapVC::segementedControlChanged(ns::Object*) {
  // The global has to be set before the update below, since update_inst reads it to set the type
  // on the listed controllers' maps.
  gAppMapType = segementedControl_->selectedSegmentIndex();
  SQLStatement s("UPDATE settings SET appMapType=? WHERE key=1");
  s.bindInt(gAppMapType);
  s.step();
  MapVC::update();
}

void MapVC::trackPathPressed() {
  // Pressing the button of the mode already on does nothing; after a touch has set mode 2 it
  // brings the tracking back.
  if (mapMode_ == 0) return;
  mapMode_ = 0;
  updateByMode();
}

void MapVC::trackLocationPressed() {
  if (mapMode_ == 1) return;
  mapMode_ = 1;
  updateByMode();
}

void MapVC::mapViewMapChanged(MapView* mapView) { mapView->update(); }

void MapVC::mapViewMapTouched(MapView* mapView) {
  // Leaving the tracking modes keeps the next five-second update from pulling the map away from
  // where the user moved it.
  mapMode_ = 2;
  mapView->update();
}

// ---- offline gestures ----

void MapVC::touchesBegan_withEvent(const ui::TouchSet& touches, ui::Event* event) {
  if (!gAppOffline || touches.empty()) return;
  if (event && event->allTouches().size() > 1) return;
  MapView* map = mapView();
  ui::Touch* touch = touches[0];
  if (!map || touch->tapCount() != 2) return;
  mapMode_ = 2;
  gfx::Point p = touch->locationInView(map);
  p.y += 14;
  gfx::Rect bounds = map->bounds();
  gfx::Rect degrees = map->displayRectDegrees();
  gfx::Point under = Map::getDegreePointFromPixelPoint_pixelRect_degreeRect(p, bounds, degrees);
  // Halves both sides while the ground under p stays at p: 0.04 by 0.03 degrees becomes 0.02 by
  // 0.015. The fit below then restores the view's ground proportions around the new centre.
  gfx::Rect half = Map::getDegreeRectFromPixelPoint_pixelRect_degreePoint_degreeSize(
      p, bounds, under, {degrees.size.width / 2, degrees.size.height / 2});
  updateWithRect(Map::fitDegreeRect_intoPixelRect(half, bounds));
}

// One finger pans and two pinch; more are ignored. The items already on the map are passed back,
// so a drag does not reload any run.
void MapVC::touchesMoved_withEvent(const ui::TouchSet& touches, ui::Event* event) {
  if (!gAppOffline || touches.empty()) return;
  MapView* map = mapView();
  if (!map) return;
  ui::TouchSet all = event ? event->allTouches() : touches;
  gfx::Rect bounds = map->bounds();
  gfx::Rect degrees = map->displayRectDegrees();
  if (all.size() == 1) {
    mapMode_ = 2;
    gfx::Point now = all[0]->locationInView(map), before = all[0]->previousLocationInView(map);
    // Pixels are divided by pixels per degree: a finger going 32 right on a 320 wide view of 0.02
    // degrees shifts the rectangle 0.002 west. The vertical difference is taken the other way
    // round because latitude grows upwards.
    float dx = (before.x - now.x) / (bounds.size.width / degrees.size.width);
    float dy = (now.y - before.y) / (bounds.size.height / degrees.size.height);
    map->updateDisplayRectDegrees_mapViewItems(gfx::RectOffset(degrees, dx, dy), map->mapViewItems());
    return;
  }
  if (all.size() != 2) return;
  mapMode_ = 2;
  gfx::Point previous[2], current[2], under[2];
  for (int i = 0; i < 2; ++i) {
    current[i] = all[i]->locationInView(map);
    // A finger that did not move in this event counts as having been where it is now; its previous
    // location may date from an earlier move.
    previous[i] = all[i]->phase() == ui::kTouchPhaseMoved ? all[i]->previousLocationInView(map) : current[i];
    under[i] = Map::getDegreePointFromPixelPoint_pixelRect_degreeRect(previous[i], bounds, degrees);
  }
  double oldX = bounds.size.width / degrees.size.width, oldY = bounds.size.height / degrees.size.height;
  // Keeping this ratio of the two scales through the pinch stops the map from stretching along one
  // axis.
  double ratio = oldY / oldX;
  double sepX = std::fabs(current[0].x - current[1].x), sepY = std::fabs(current[0].y - current[1].y);
  double ppdX = 0, ppdY = 0;
  // The axis on which the fingers are further apart sets the scale, which avoids dividing by a
  // tiny separation. Ground points 0.01 degrees apart under fingers now 200 pixels apart give
  // 20000 pixels per degree, so a 320 wide view spans 0.016 degrees.
  if (sepX > sepY) {
    ppdX = sepX / std::fabs(under[0].x - under[1].x);
    ppdY = ppdX * ratio;
  } else {
    ppdY = sepY / std::fabs(under[0].y - under[1].y);
    ppdX = ppdY / ratio;
  }
  gfx::Size size{static_cast<float>(bounds.size.width / ppdX), static_cast<float>(bounds.size.height / ppdY)};
  // Pins the first finger's ground point to where that finger is now; the second finger only
  // contributes to the scale.
  gfx::Rect rect =
      Map::getDegreeRectFromPixelPoint_pixelRect_degreePoint_degreeSize(current[0], bounds, under[0], size);
  // Limits zooming in: 400 m by 400 m is 160000 square metres and is refused, leaving the last
  // rectangle, while 500 m by 400 m just passes.
  double wm = 0, hm = 0;
  Map::getDistanceMetersFromDegreeRect_pWidthMeters_pHeightMeters(rect, &wm, &hm);
  // Also refuses a rectangle that cannot be measured (fingers that did not move apart).
  if (!(wm * hm >= gMapMinimumAreaAroundLocationMetersSquare)) return;
  map->updateDisplayRectDegrees_mapViewItems(rect, map->mapViewItems());
}

// Waits until the last finger is lifted or cancelled, so raising one finger of a pinch does not
// trigger a reload. Without an event it goes ahead at once.
void MapVC::touchesEndedOrCancelled(ui::Event* event) {
  if (!gAppOffline) return;
  if (event) {
    for (ui::Touch* t : event->allTouches())
      if (t->phase() != ui::kTouchPhaseEnded && t->phase() != ui::kTouchPhaseCancelled) return;
  }
  // The moves reused the old items, so the contents are brought up to date here; in mode 2 the
  // rectangle stays as the gesture left it.
  updateByMode();
}

void MapVC::touchesEnded_withEvent(const ui::TouchSet&, ui::Event* event) { touchesEndedOrCancelled(event); }
void MapVC::touchesCancelled_withEvent(const ui::TouchSet&, ui::Event* event) { touchesEndedOrCancelled(event); }

}  // namespace kelvo
