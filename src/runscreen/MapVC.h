#pragma once
// MapVC: the map tab. The current ride on a MapView with a status strip below
// (run time, route name, distance), in one of three modes: fit the path,
// follow the location, or stay where the user put the map. The map items are
// the current and official paths, the user's icon, the route's ranked and
// competitors' rides where they were at the same run time, start and finish,
// and distance markers. Offline, the tab pans, pinches and double-tap zooms
// over the widget's grid itself.
//
// The shown controllers are listed process-wide so that update() reaches them;
// their 1 s and 5 s timers run only while shown.

#include <cstdint>
#include <memory>

#include "foundation/KelvoValues.h"
#include "ns/Timer.h"
#include "runscreen/MapVCDelegate.h"
#include "runscreen/MapView.h"
#include "storage/RunCoordsByTime.h"
#include "ui/NavigationBar.h"
#include "ui/SegmentedControl.h"
#include "ui/ViewController.h"

namespace kelvo {

class MapVC : public ui::ViewController, public MapViewDelegate {
  KELVO_CLASS(MapVC, ui::ViewController)
 public:
  MapVC();
  ~MapVC() override;

  // Every shown MapVC re-reads the model's values.
  static void update();
  void update_inst();

  void loadView() override;
  void viewDidLoad() override;
  void viewDidUnload() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void didReceiveMemoryWarning() override;
  bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) override;

  void startTimers();
  void stopTimers();
  void updateEverySecond();
  void updateEvery5Seconds();
  void updateStatus();
  void updateByMode();
  void updateWithRect(const gfx::Rect& rect);
  void segementedControlChanged(ns::Object* sender);
  void trackPathPressed();
  void trackLocationPressed();
  float getViewHeight();

  void mapViewMapChanged(MapView* mapView) override;
  void mapViewMapTouched(MapView* mapView) override;

  static std::shared_ptr<RunCoordsByTime> loadPath(std::int32_t runID);
  static std::shared_ptr<KelvoPoint> loadPoint_runTimeOffset(const std::shared_ptr<RunCoordsByTime>& path,
                                                             double runTime);
  // Nil items when they hold nothing; nil point when there is none.
  void getMapViewItems_andCurrentPoint(std::shared_ptr<MapViewItems>* pItems, std::shared_ptr<KelvoPoint>* pPoint);
  // Start, finish and distance markers of a ride (also for the ride detail and import screens).
  static void addOtherIconsForRun_mapViewItems_done(std::int32_t runID, MapViewItems* items, bool done);

  // Offline gestures.
  void touchesBegan_withEvent(const ui::TouchSet& touches, ui::Event* event) override;
  void touchesMoved_withEvent(const ui::TouchSet& touches, ui::Event* event) override;
  void touchesEnded_withEvent(const ui::TouchSet& touches, ui::Event* event) override;
  void touchesCancelled_withEvent(const ui::TouchSet& touches, ui::Event* event) override;

  // Not owned; the landscape mode's screen asks whether it appears by rotation.
  MapVCDelegate* delegate() const { return delegate_; }
  void setDelegate(MapVCDelegate* delegate) { delegate_ = delegate; }
  std::int32_t mapMode() const { return mapMode_; }
  void setMapMode(std::int32_t mode) { mapMode_ = mode; }
  const std::shared_ptr<KelvoPoint>& currentPoint() const { return currentPoint_; }
  MapView* mapView();
  ui::SegmentedControl* segementedControl() const { return segementedControl_.get(); }
  ui::BarButtonItem* routeButton() const { return routeButton_.get(); }
  ui::BarButtonItem* locationButton() const { return locationButton_.get(); }
  bool timersRunning() const { return timerEverySecond_ || timerEvery5Seconds_; }

 private:
  void display(const gfx::Rect& rect, std::shared_ptr<MapViewItems> items);
  void touchesEndedOrCancelled(ui::Event* event);

  MapVCDelegate* delegate_ = nullptr;
  std::int32_t mapMode_ = 0;
  std::shared_ptr<KelvoPoint> currentPoint_;
  std::unique_ptr<ns::Timer> timerEverySecond_;
  std::unique_ptr<ns::Timer> timerEvery5Seconds_;
  std::shared_ptr<ui::BarButtonItem> routeButton_;
  std::shared_ptr<ui::BarButtonItem> locationButton_;
  std::shared_ptr<ui::SegmentedControl> segementedControl_;
};

}  // namespace kelvo
