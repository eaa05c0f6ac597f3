/*
 * Feeds a GraphsView with the rate and altitude curves of the current ride and the route's
 * official ride. Appearing starts a repeating timer and lists the screen; each tick, like each
 * call of update(), gathers fresh items and hands both sets to the view, which rebuilds its charts
 * from them. Gathering has two stages: a ride's curves are loaded by run ID, then its place on
 * them is looked up for one shared run time, so the paths must be loaded before the points. The
 * list holds plain pointers, so both disappearing and destruction take the screen out of it.
 */
#include "runscreen/GraphsVC.h"

#include <algorithm>
#include <vector>

#include "foundation/Analytics.h"
#include "foundation/AppShell.h"
#include "foundation/Globals.h"
#include "foundation/NeighbourCalls.h"
#include "foundation/ui/ScreenHelpers.h"
#include "recording/Model.h"
#include "storage/Activity.h"
#include "storage/Route.h"
#include "storage/Run.h"
#include "storage/SpecialRuns.h"
#include "ui/Device.h"

namespace kelvo {

namespace {

// The screens on screen (made on first use).
std::vector<GraphsVC*>& gGraphsVCs() {
  // The pointers keep no screen alive, so a screen has to leave the list before it is destroyed.
  static std::vector<GraphsVC*> list;
  return list;
}

void removeFromGraphsVCs(GraphsVC* vc) {
  auto& list = gGraphsVCs();
  // Does nothing for a screen that is not listed, so disappearing and then being destroyed may
  // both call it.
  list.erase(std::remove(list.begin(), list.end(), vc), list.end());
}

}  // namespace

// Destruction may come without a disappearance. The list entry and the timer's callback both hold
// this object's plain address, so both have to end here.
GraphsVC::~GraphsVC() {
  delegate_ = nullptr;
  removeFromGraphsVCs(this);
  stopTimers();
}

void GraphsVC::update() {
  // The recorder's tests follow who it refreshes.
  NeighbourCalls::note("GraphsVC update");
  // Walks a copy, because an update that adds or removes a screen would invalidate iterators into
  // the live list. Each entry is looked up in the live list again before use, so a screen that
  // left in the meantime is skipped and its pointer is not followed.
  auto list = gGraphsVCs();
  for (GraphsVC* vc : list)
    if (std::find(gGraphsVCs().begin(), gGraphsVCs().end(), vc) != gGraphsVCs().end()) vc->update_inst();
}

void GraphsVC::update_inst() { updateEvery5Seconds(); }

bool GraphsVC::listed() const {
  return std::find(gGraphsVCs().begin(), gGraphsVCs().end(), this) != gGraphsVCs().end();
}

GraphsView* GraphsVC::graphsView() { return dynamic_cast<GraphsView*>(view().get()); }

void GraphsVC::loadView() {
  auto v = std::make_shared<GraphsView>(gfx::RectZero);
  v->setAutoresizingMask(ui::kViewAutoresizingFlexibleWidth | ui::kViewAutoresizingFlexibleHeight);
  setView(v);
}

bool GraphsVC::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) {
  return orientation == ui::kInterfaceOrientationPortrait;
}

// If the delegate answers false the screen stays idle: no timer, no refresh and no listing.
// Otherwise it refreshes at once instead of waiting five seconds for the first tick. The listed()
// test keeps a second appearance without a disappearance from adding a duplicate.
void GraphsVC::viewWillAppear(bool) {
  if (delegate_ && !delegate_->graphsVCViewWillAppear(this)) return;
  startTimers();
  update_inst();
  if (!listed()) gGraphsVCs().push_back(this);
}

void GraphsVC::viewDidAppear(bool) {
  if (tabBarController()) Analytics::logEvent("vdaGraphsVC");
}

// Undoes viewWillAppear, and is harmless when the delegate had refused the appearance, since both
// calls accept having nothing to undo.
void GraphsVC::viewDidDisappear(bool) {
  removeFromGraphsVCs(this);
  stopTimers();
}

void GraphsVC::startTimers() {
  // A timer that already runs is kept, so repeated calls neither reset its phase nor start a
  // second one. The callback captures this, which is why the destructor has to stop it.
  if (!timerEvery5Seconds_) timerEvery5Seconds_ = ns::Timer::scheduled(5.0, true, [this] { timerFireEvery5Seconds(); });
}

void GraphsVC::stopTimers() {
  if (timerEvery5Seconds_) timerEvery5Seconds_->invalidate();
  // The empty pointer is what timerRunning() reports and what lets startTimers() make a new timer.
  timerEvery5Seconds_.reset();
}

void GraphsVC::timerFireEvery5Seconds() { updateEvery5Seconds(); }

void GraphsVC::updateEvery5Seconds() {
  // These two tests hold back the first refresh and update() as well, as both come through here. A
  // skipped refresh is not queued; a later tick reads the model's values of its own time.
  if (AppShell::applicationResignedActive()) return;
  if (gProximitySensingEnabled && ui::Device::currentDevice().proximityState) return;
  std::shared_ptr<GraphsViewItems> rate, altitude;
  getRateViewItems_altitudeViewItems(&rate, &altitude);
  if (GraphsView* v = graphsView()) v->updateWithRate_altitude(rate, altitude);
}

void GraphsVC::loadPaths_speedBased_pAverageRate_pRatePathPoints_pAltitudePathPoints_pCoordsByTime(
    std::int32_t runID, bool speedBased, double* pAverageRate, std::shared_ptr<RunDataPoints>* pRatePathPoints,
    std::shared_ptr<RunAltitudeByDistance>* pAltitudePathPoints, std::shared_ptr<RunCoordsByTime>* pCoordsByTime) {
  // Results are cleared first, so a caller with a run ID below 1 gets zero and nulls, not
  // leftovers from an earlier ride.
  if (pAverageRate) *pAverageRate = 0;
  if (pRatePathPoints) *pRatePathPoints = nullptr;
  if (pAltitudePathPoints) *pAltitudePathPoints = nullptr;
  if (pCoordsByTime) *pCoordsByTime = nullptr;
  if (runID < 1) return;
  // Speed and pace curves leave through the same base type, so loadPoints must be given the same
  // speedBased flag to cast them back. A null out pointer also saves the load itself.
  if (speedBased) {
    if (pAverageRate) Run::getAverageSpeed_forRun(pAverageRate, runID);
    if (pRatePathPoints) *pRatePathPoints = RunSpeedByDistance::initWithRunID(runID);
  } else {
    if (pAverageRate) Run::getAveragePace_forRun(pAverageRate, runID);
    if (pRatePathPoints) *pRatePathPoints = RunPaceByDistance::initWithRunID(runID);
  }
  if (pAltitudePathPoints) *pAltitudePathPoints = RunAltitudeByDistance::initWithRunID(runID);
  if (pCoordsByTime) *pCoordsByTime = RunCoordsByTime::initWithRunID(runID);
}

void GraphsVC::loadPoints_speedBased_ratePathPoints_altitudePathPoints_coordsByTime_pRatePoint_pAltitudePoint(
    double runTime, bool speedBased, const std::shared_ptr<RunDataPoints>& ratePathPoints,
    const std::shared_ptr<RunAltitudeByDistance>& altitudePathPoints,
    const std::shared_ptr<RunCoordsByTime>& coordsByTime, std::shared_ptr<KelvoPoint>* pRatePoint,
    std::shared_ptr<KelvoPoint>* pAltitudePoint) {
  if (pRatePoint) *pRatePoint = nullptr;
  if (pAltitudePoint) *pAltitudePoint = nullptr;
  // Written as a negation so that a NaN run time is refused too.
  if (!(runTime > 0)) return;
  if (pRatePoint && coordsByTime && ratePathPoints) {
    // Rate is stored by distance, so the run time is first turned into a distance through the
    // coordinates, then the rate is read there. Without coordinates there is no rate point.
    double d = coordsByTime->getDistanceForRunTime(runTime);
    double rate = 0;
    bool found = false;
    if (speedBased) {
      // A curve of the other kind gives a null cast, leaving found false and the point null.
      if (auto* speed = dynamic_cast<RunSpeedByDistance*>(ratePathPoints.get()))
        found = speed->getSpeedForDistance_pSpeed(d, &rate);
    } else if (auto* pace = dynamic_cast<RunPaceByDistance*>(ratePathPoints.get())) {
      found = pace->getPaceForDistance_pPace(d, &rate);
    }
    if (found) *pRatePoint = KelvoPoint::pointWithX_y(static_cast<float>(d), static_cast<float>(rate));
  }
  // The altitude curve answers by run time itself, so this point does not depend on the
  // coordinates.
  if (pAltitudePoint && altitudePathPoints) {
    *pAltitudePoint = KelvoPoint::pointWithX_y(static_cast<float>(altitudePathPoints->getDistanceForRunTime(runTime)),
                                               static_cast<float>(altitudePathPoints->getAltitudeForRunTime(runTime)));
  }
}

void GraphsVC::getRateViewItems_altitudeViewItems(std::shared_ptr<GraphsViewItems>* pRate,
                                                  std::shared_ptr<GraphsViewItems>* pAltitude) {
  if (pRate) *pRate = nullptr;
  if (pAltitude) *pAltitude = nullptr;
  std::int32_t state = Model::getRunState();
  std::int32_t runID = Model::getCurrentRunID();
  std::int32_t routeID = Model::getRunRouteID();
  auto activity = Model::getRunActivity();
  // Without an activity the charts show speed in the app-wide distance measure.
  bool speedBased = activity ? activity->speedBased() : true;
  std::int32_t measure = activity ? activity->distanceMeasure() : gAppDistanceMeasure;

  SpecialRuns special = SpecialRunsInvalid;
  Route::getSpecialRuns_routeID_speedBased_includeCurrentLiveRun(&special, routeID, speedBased, false);
  std::int32_t officialRunID = Route::getOfficialRunIDForRouteID(routeID);

  auto rate = std::make_shared<GraphsViewItems>(speedBased, measure);
  auto altitude = std::make_shared<GraphsViewItems>(speedBased, measure);

  double currentAverage = 0, officialAverage = 0;
  std::shared_ptr<RunDataPoints> currentRate, officialRate;
  std::shared_ptr<RunAltitudeByDistance> currentAltitude, officialAltitude;
  std::shared_ptr<RunCoordsByTime> currentCoords;
  loadPaths_speedBased_pAverageRate_pRatePathPoints_pAltitudePathPoints_pCoordsByTime(
      runID, speedBased, &currentAverage, &currentRate, &currentAltitude, &currentCoords);
  if (currentRate) rate->addPath(GraphsViewItems::graphsViewItemPathCurrentWithPoints(currentRate));
  loadPaths_speedBased_pAverageRate_pRatePathPoints_pAltitudePathPoints_pCoordsByTime(
      officialRunID, speedBased, &officialAverage, &officialRate, &officialAltitude, nullptr);
  if (officialRate) rate->addPath(GraphsViewItems::graphsViewItemPathOfficialWithPoints(officialRate));
  if (gGraphsLimitEnabled) {
    // Needs both averages, so it follows both loads. A missing official ride counts as 0, and a
    // result of 0 or less sets no limit.
    double limit = GetYPegLimit(currentAverage, officialAverage, 0, 0, 0);
    if (limit > 0) rate->setPathsYPegLimit(static_cast<float>(limit));
  }
  if (currentAltitude) altitude->addPath(GraphsViewItems::graphsViewItemPathCurrentWithPoints(currentAltitude));
  if (officialAltitude) altitude->addPath(GraphsViewItems::graphsViewItemPathOfficialWithPoints(officialAltitude));

  double runTime = -1;
  // A run time of 0 passes this test, but loadPoints gives no points for it, so icons begin above
  // 0.
  if ((state == 1 || state == 2) && Model::getRunTime(&runTime) && runTime >= 0) {
    std::shared_ptr<KelvoPoint> ratePoint, altitudePoint;
    loadPoints_speedBased_ratePathPoints_altitudePathPoints_coordsByTime_pRatePoint_pAltitudePoint(
        runTime, speedBased, currentRate, currentAltitude, currentCoords, &ratePoint, &altitudePoint);
    if (ratePoint)
      rate->addIcon_expandBounds(GraphsViewItems::graphsViewItemIconForCompetitorID_point(0, ratePoint->point()), true);
    if (altitudePoint)
      altitude->addIcon_expandBounds(
          GraphsViewItems::graphsViewItemIconForCompetitorID_point(0, altitudePoint->point()), true);
    auto route = routeID > 0 ? Route::routeWithRouteID(routeID) : nullptr;
    if (route && route->showGraphsIcons() && (route->bmwEnabled() || route->competitorsEnabled())) {
      // With bmw off, -1 goes in place of the three ranked run IDs and only competitors are asked
      // for.
      bool bmw = route->bmwEnabled();
      auto order = Route::
          getSpecialRunsOrderForRouteID_speedBased_bestRunID_medianRunID_worstRunID_otherRunID_includeCompetitors(
              routeID, speedBased, bmw ? special.best : -1, bmw ? special.median : -1, bmw ? special.worst : -1, -1,
              route->competitorsEnabled());
      // A missing order becomes an empty vector, so the loop simply does not run.
      for (std::int32_t otherID : order.value_or(std::vector<std::int32_t>{})) {
        std::shared_ptr<RunDataPoints> otherRate;
        std::shared_ptr<RunAltitudeByDistance> otherAltitude;
        std::shared_ptr<RunCoordsByTime> otherCoords;
        loadPaths_speedBased_pAverageRate_pRatePathPoints_pAltitudePathPoints_pCoordsByTime(
            otherID, speedBased, nullptr, &otherRate, &otherAltitude, &otherCoords);
        std::shared_ptr<KelvoPoint> r, a;
        loadPoints_speedBased_ratePathPoints_altitudePathPoints_coordsByTime_pRatePoint_pAltitudePoint(
            runTime, speedBased, otherRate, otherAltitude, otherCoords, &r, &a);
        // The first match wins: if run 7 is both best and median, it gets the best icon.
        auto icon = [&](gfx::Point p) {
          if (otherID == special.best) return GraphsViewItems::graphsViewItemIconBestWithPoint(p);
          if (otherID == special.median) return GraphsViewItems::graphsViewItemIconMedianWithPoint(p);
          if (otherID == special.worst) return GraphsViewItems::graphsViewItemIconWorstWithPoint(p);
          return GraphsViewItems::graphsViewItemIconForCompetitorID_point(Run::getCompetitorIDForRun(otherID), p);
        };
        if (r) rate->addIcon_expandBounds(icon(r->point()), true);
        if (a) altitude->addIcon_expandBounds(icon(a->point()), true);
      }
    }
  }
  // An empty set becomes null, which makes the view take its units from the other set, or from the
  // selected activity when both are null.
  if (pRate && !rate->empty()) *pRate = rate;
  if (pAltitude && !altitude->empty()) *pAltitude = altitude;
}

}  // namespace kelvo
