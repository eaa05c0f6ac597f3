#pragma once
// GraphsVC: the graphs tab. The current ride's rate and altitude over distance
// in a GraphsView, with the route's official ride and, while a ride is under
// way, icons where the rider and the route's ranked and competitors' rides
// were at the same run time. The shown screens are listed process-wide so
// that update() reaches them; their 5 s timer runs only while shown.

#include <cstdint>
#include <memory>

#include "foundation/KelvoValues.h"
#include "ns/Timer.h"
#include "runscreen/GraphsVCDelegate.h"
#include "runscreen/GraphsView.h"
#include "storage/RunAltitude.h"
#include "storage/RunCoordsByTime.h"
#include "ui/ViewController.h"

namespace kelvo {

class GraphsVC : public ui::ViewController {
  KELVO_CLASS(GraphsVC, ui::ViewController)
 public:
  GraphsVC() = default;
  ~GraphsVC() override;

  // Every shown GraphsVC re-reads the model's values.
  static void update();
  void update_inst();

  void loadView() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) override;

  void startTimers();
  void stopTimers();
  void timerFireEvery5Seconds();
  void updateEvery5Seconds();

  // Nothing for run IDs below 1; each out pointer may be null.
  static void loadPaths_speedBased_pAverageRate_pRatePathPoints_pAltitudePathPoints_pCoordsByTime(
      std::int32_t runID, bool speedBased, double* pAverageRate, std::shared_ptr<RunDataPoints>* pRatePathPoints,
      std::shared_ptr<RunAltitudeByDistance>* pAltitudePathPoints, std::shared_ptr<RunCoordsByTime>* pCoordsByTime);
  // The positions at a run time above 0; null where there is none.
  static void loadPoints_speedBased_ratePathPoints_altitudePathPoints_coordsByTime_pRatePoint_pAltitudePoint(
      double runTime, bool speedBased, const std::shared_ptr<RunDataPoints>& ratePathPoints,
      const std::shared_ptr<RunAltitudeByDistance>& altitudePathPoints,
      const std::shared_ptr<RunCoordsByTime>& coordsByTime, std::shared_ptr<KelvoPoint>* pRatePoint,
      std::shared_ptr<KelvoPoint>* pAltitudePoint);
  // Null where the items would hold nothing.
  void getRateViewItems_altitudeViewItems(std::shared_ptr<GraphsViewItems>* pRate,
                                          std::shared_ptr<GraphsViewItems>* pAltitude);

  // Not owned; the landscape mode's screen asks whether it appears by rotation.
  GraphsVCDelegate* delegate() const { return delegate_; }
  void setDelegate(GraphsVCDelegate* delegate) { delegate_ = delegate; }
  bool timerRunning() const { return timerEvery5Seconds_ != nullptr; }
  GraphsView* graphsView();
  // Whether the screen is in the process-wide list.
  bool listed() const;

 private:
  GraphsVCDelegate* delegate_ = nullptr;
  std::unique_ptr<ns::Timer> timerEvery5Seconds_;
};

}  // namespace kelvo
