/*
 * Feeds the run screen from Model and passes its button presses back. Four repeating timers,
 * running only between appearing and disappearing, refresh the values at 1, 2, 5 and 10 seconds,
 * the fast-changing ones most often. A tick asks RunView which displays are shown, fetches just
 * those values and sets either the value or its "no value" form. Screens also register in a
 * process-wide list, through which the static update() refreshes them at once, outside the timers.
 * Route, activity, settings and notes open as modal screens.
 */
#include "runscreen/RunVC.h"

#include <algorithm>
#include <typeinfo>
#include <vector>

#include "foundation/Analytics.h"
#include "foundation/AppShell.h"
#include "foundation/Globals.h"
#include "foundation/Identity.h"
#include "foundation/NeighbourCalls.h"
#include "history/SelectActivityVC.h"
#include "history/SelectRouteVC.h"
#include "ns/Format.h"
#include "recording/Model.h"
#include "runscreen/KeptText.h"
#include "runscreen/RunViewDisplaysVC.h"
#include "sensors/glue/SensorLink.h"
#include "storage/Activity.h"
#include "storage/ActivityType.h"
#include "storage/Calories.h"
#include "storage/Competitor.h"
#include "storage/Route.h"
#include "storage/Run.h"
#include "storage/SQLStatement.h"
#include "ui/Device.h"
#include "ui/NavigationController.h"

namespace kelvo {
namespace {

// The run screens on screen; made on the first appearance, kept for the process.
std::vector<RunVC*>* gRunVCs = nullptr;

// Without an activity the unit falls back to the application's own setting.
std::int32_t measureOf(const std::shared_ptr<Activity>& activity) {
  return activity ? activity->distanceMeasure() : gAppDistanceMeasure;
}

// The first competitor run of the ride's route and its competitor's caption.
struct CompetitorRun {
  std::int32_t runID = -1;
  std::string name;
};

// Empty when the route ID is below 1 or the route has no competitor runs. The caption is the
// competitor's name, else the initials, else a text with the number. It stays empty if the
// competitor can't be found, but the run is still returned.
std::optional<CompetitorRun> firstCompetitorRun(std::int32_t routeID) {
  if (routeID < 1) return std::nullopt;
  const auto runs = Route::competitorRunIDsForRouteID(routeID);
  if (!runs || runs->empty()) return std::nullopt;
  CompetitorRun c;
  c.runID = runs->front();
  if (auto competitor = Competitor::competitorWithCompetitorID(Run::getCompetitorIDForRun(c.runID))) {
    if (!competitor->name().empty())
      c.name = competitor->name();
    else if (!competitor->initials().empty())
      c.name = competitor->initials();
    else
      c.name = ns::format(LocStr("AutoMessageLineSepCompetitorNumberFmt").c_str(), competitor->number());
  }
  return c;
}

}  // namespace

// Sets the styles once; the time zone is set per text in statusText(), since it belongs to the
// run.
RunVC::RunVC() {
  dateFormatter_.setDateStyle(ns::DateFormatterStyle::Medium);
  dateFormatter_.setTimeStyle(ns::DateFormatterStyle::Short);
}

// The timers capture this controller and the list holds it as a plain pointer, so both are cleared
// here as well as on disappearing. The notes screen and the view are shared and may outlive it, so
// their delegates are cleared too.
RunVC::~RunVC() {
  stopTimers();
  if (gRunVCs) std::erase(*gRunVCs, this);
  if (composeVCNotes_) composeVCNotes_->setDelegate(nullptr);
  if (RunView* view = runView()) view->setDelegate(nullptr);
}

void RunVC::loadView() {
  auto view = std::make_shared<RunView>(this, gfx::RectZero);
  view->setAutoresizingMask(ui::kViewAutoresizingFlexibleWidth | ui::kViewAutoresizingFlexibleHeight);
  setView(view);
}

// Null when the view isn't loaded; asking never loads it, which lets the destructor call this. A
// class derived from RunView fails the exact type check and is found by the cast instead.
RunView* RunVC::runView() const {
  ui::View* view = viewIfLoaded();
  // Asked several times a tick: the exact type is a cheaper check than a cast.
  if (view && typeid(*view) == typeid(RunView)) return static_cast<RunView*>(view);
  return dynamic_cast<RunView*>(view);
}

bool RunVC::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
  return o == ui::kInterfaceOrientationPortrait;
}

// The immediate update fills the displays without waiting up to 10 s for the first ticks. The
// search before adding keeps a screen that appears twice in a row from being listed, and updated,
// twice.
void RunVC::viewWillAppear(bool) {
  startTimers();
  update_inst();
  if (!gRunVCs) gRunVCs = new std::vector<RunVC*>();
  if (std::find(gRunVCs->begin(), gRunVCs->end(), this) == gRunVCs->end()) gRunVCs->push_back(this);
}

void RunVC::viewDidAppear(bool) { Analytics::logEvent("vdaRunVC"); }

void RunVC::viewDidDisappear(bool) {
  stopTimers();
  if (gRunVCs) std::erase(*gRunVCs, this);
}

void RunVC::update() {
  NeighbourCalls::note("RunVC update");
  if (!gRunVCs) return;
  // A screen may leave the list while it updates.
  const std::vector<RunVC*> shown = *gRunVCs;
  for (RunVC* vc : shown)
    if (std::find(gRunVCs->begin(), gRunVCs->end(), vc) != gRunVCs->end()) vc->update_inst();
}

// The subviews must exist before the ticks set values in them. Route, activity and run state are
// refreshed even when tickGuard() holds back the ticks that follow.
void RunVC::update_inst() {
  auto* view = dynamic_cast<RunView*>(this->view().get());
  if (!view) return;
  view->createSubviews();
  view->updateRouteAndActivity();
  view->changeRunState();
  updateEverySecond();
  updateEvery2Seconds();
  updateEvery5Seconds();
  updateEvery10Seconds();
}

// Each timer is made only if missing, so repeated calls don't stack timers. They capture this
// controller, so stopTimers() has to run before it is destroyed.
void RunVC::startTimers() {
  if (!timerEverySecond_) timerEverySecond_ = ns::Timer::scheduled(1.0, true, [this] { timerFireEverySecond(); });
  if (!timerEvery2Seconds_) timerEvery2Seconds_ = ns::Timer::scheduled(2.0, true, [this] { timerFireEvery2Seconds(); });
  if (!timerEvery5Seconds_) timerEvery5Seconds_ = ns::Timer::scheduled(5.0, true, [this] { timerFireEvery5Seconds(); });
  if (!timerEvery10Seconds_)
    timerEvery10Seconds_ = ns::Timer::scheduled(10.0, true, [this] { timerFireEvery10Seconds(); });
}

void RunVC::stopTimers() {
  for (auto* timer : {&timerEverySecond_, &timerEvery2Seconds_, &timerEvery5Seconds_, &timerEvery10Seconds_}) {
    // Invalidated before release, so that a scheduled timer can't fire again. The reset to null is
    // what lets startTimers() make new ones.
    if (*timer) (*timer)->invalidate();
    timer->reset();
  }
}

// After the ride is done (state 3) a real calorie figure is required. Before that a known weight
// is enough, so the answer can be true while the count is still 0. In both cases the activity has
// to support calories.
bool RunVC::canShowCalories(double calories) {
  const auto activity = Model::getRunActivity();
  const bool supports = activity && activity->supportsCalories();
  if (Model::getRunState() == 3) return supports && calories > 0;
  return gWeight > 0 && supports;
}

// True means skip the tick: the application is inactive, or proximity sensing is on and the sensor
// reports something close to the screen. The skipped values are read anew at a later tick, so
// nothing has to be caught up.
bool RunVC::tickGuard() {
  if (AppShell::applicationResignedActive()) return true;
  return gProximitySensingEnabled && ui::Device::currentDevice().proximityState;
}

// ---- ticks ----

void RunVC::updateEverySecond() {
  if (tickGuard()) return;
  RunView* view = runView();
  if (!view) return;
  const KeptTextTick tick;
  const auto activity = Model::getRunActivity();
  double runTime = 0;
  if (RunView::showDisplay(7)) {
    Model::getRunTime(&runTime);
    view->setRunTime_stoppedTime_activity(runTime, Model::getStoppedTime(), activity.get());
  }
  if (RunView::showDisplay(8)) view->setTime_displayID(Model::getStoppedTime(), 8);
  if (RunView::showDisplay(14)) {
    // Set back to 0 so that this display doesn't depend on whether display 7 was shown and had
    // filled the variable.
    runTime = 0;
    Model::getRunTime(&runTime);
    double remaining = 0;
    // With no remaining time available the display shows 0, not a "no value" form.
    if (!Model::getRunRemainingTime_runTime(&remaining, runTime)) remaining = 0;
    view->setTime_displayID(remaining, 14);
  }
  updateStatus();
}

// Before the start (state 0) the line tells the GPS state; afterwards it tells when the run
// started, stopped or finished. It stays blank if the run's record can't be read. The text is
// passed by pointer to strings kept elsewhere, which avoids a copy each second.
void RunVC::updateStatus() {
  RunView* view = runView();
  const std::int32_t state = Model::getRunState();
  static const std::string kNone;
  const std::string* text = &kNone;
  if (state == 0) {
    const std::int32_t gps = Model::getGPSStatus();
    // Negative means still warming up, 0 to 2 poor reception, and 3 or more ready. A negative
    // status isn't passed to the view here.
    if (gps < 0) {
      text = &keptLocStr("WarmingUpGPSRunVCLabel");
    } else {
      view->updateGPSStatus(gps);
      text = &keptLocStr(gps > 2 ? "ReadytoStart" : "PoorGPSReceptionRunVCLabel");
    }
  } else {
    // The run's start, read again only when the run table is written.
    const std::int32_t runID = Model::getCurrentRunID();
    const std::uint64_t generation = SQLStatement::runTableGeneration();
    RunStart& r = runStart_;
    // The stored start is reused while both the run ID and the table's generation match. A failed
    // read is kept too, so a missing run isn't queried again each second but only after the table
    // has been written.
    if (!r.valid || r.runID != runID || r.generation != generation) {
      r.read =
          runID > 0 &&
          Run::
              getInfoForRun_pRouteID_pActivityID_pStartTime_pStartTimeZone_pRunTime_pStoppedTime_pDistance_pAscent_pDescent_pCalories_pWeight_pOfficial(
                  runID, nullptr, nullptr, &r.start, &r.zone, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                  nullptr, nullptr);
      r.runID = runID;
      r.generation = generation;
      r.valid = true;
    }
    if (r.read) {
      if (state == 1) {
        text = &statusText(keptLocStr("StartedAt"), r.start, r.zone);
      } else {
        double runTime = 0;
        Model::getRunTime(&runTime);
        // The end is derived, not stored: start plus run time plus stopped time. A start at
        // 10:00:00 with 1800 s of riding and 300 s stopped gives 10:35:00. Leaving out the stopped
        // time would show it too early.
        const ns::Date shown = r.start.dateByAddingTimeInterval(runTime + Model::getStoppedTime());
        text = &statusText(keptLocStr(state == 2 ? "StoppedAt" : "FinishedAt"), shown, r.zone);
      }
    }
  }
  view->setStatus(*text);
}

// Formats again only when the format, date or zone differs from the last call. A running ride
// keeps the same start, so its text is made once and then reused. The returned reference points
// into the memo and changes with the next new text.
const std::string& RunVC::statusText(const std::string& format, ns::Date date, const ns::TimeZone& zone) {
  StatusMemo& m = statusMemo_;
  if (m.valid && m.format == format && m.date == date && m.zone == zone) return m.text;
  // The zone stored with the run is used, so the time reads as it did where the ride began, even
  // if the device is now in another zone.
  dateFormatter_.setTimeZone(zone);
  m.text = ns::format(format.c_str(), dateFormatter_.stringFromDate(date));
  m.format = format;
  m.date = date;
  m.zone = zone;
  m.valid = true;
  return m.text;
}

// Current speed, pace and heart rate. A getter that returns false leads to the "no value" form, so
// an old reading doesn't linger on the screen.
void RunVC::updateEvery2Seconds() {
  if (tickGuard()) return;
  RunView* view = runView();
  if (!view) return;
  const KeptTextTick tick;
  const auto activity = Model::getRunActivity();
  const std::int32_t measure = measureOf(activity);
  const bool speedBased = activity && activity->speedBased();
  double v = 0;
  // Display 10 follows the activity, showing speed or pace; 11 is fixed to speed and 12 to pace,
  // whatever the activity.
  if (RunView::showDisplay(10)) {
    if (speedBased) {
      if (Model::getRunSpeed(&v))
        view->setSpeed_distanceMeasure_displayID(v, measure, 10);
      else
        view->setNoSpeed_distanceMeasure_displayID(measure, 10);
    } else {
      if (Model::getRunPace(&v))
        view->setPace_distanceMeasure_displayID(v, measure, 10);
      else
        view->setNoPace_distanceMeasure_displayID(measure, 10);
    }
  }
  if (RunView::showDisplay(11)) {
    if (Model::getRunSpeed(&v))
      view->setSpeed_distanceMeasure_displayID(v, measure, 11);
    else
      view->setNoSpeed_distanceMeasure_displayID(measure, 11);
  }
  if (RunView::showDisplay(12)) {
    if (Model::getRunPace(&v))
      view->setPace_distanceMeasure_displayID(v, measure, 12);
    else
      view->setNoPace_distanceMeasure_displayID(measure, 12);
  }
  if (RunView::showDisplay(37)) {
    std::int32_t rate = 0;
    // Heart rate comes straight from the sensor link, not through Model as the other values here
    // do.
    if (SensorLink::getHeartRate(&rate))
      view->setHeartRate(rate);
    else
      view->setNoHeartRate();
  }
}

void RunVC::updateEvery5Seconds() {
  if (tickGuard()) return;
  RunView* view = runView();
  if (!view) return;
  const KeptTextTick tick;
  const auto activity = Model::getRunActivity();
  const std::int32_t measure = measureOf(activity);
  const bool speedBased = activity && activity->speedBased();
  const std::int32_t runID = Model::getCurrentRunID();
  double v = 0;
  // A speed or pace kind, or the one of the pair the activity asks for.
  using Getter = bool (*)(double*);
  // The flag and the getter must agree, since the flag alone picks the speed or pace setter.
  // Passing a pace getter with true would show a pace as a speed.
  const auto rate = [&](std::int32_t id, bool speed, Getter get) {
    if (!RunView::showDisplay(id)) return;
    if (speed) {
      if (get(&v))
        view->setSpeed_distanceMeasure_displayID(v, measure, id);
      else
        view->setNoSpeed_distanceMeasure_displayID(measure, id);
    } else {
      if (get(&v))
        view->setPace_distanceMeasure_displayID(v, measure, id);
      else
        view->setNoPace_distanceMeasure_displayID(measure, id);
    }
  };
  // The difference is the special run's time minus this ride's: 1810 s against 1800 s gives +10.
  // Both times must be available, or the display shows no value.
  const auto diffTime = [&](std::int32_t id, std::int32_t kind) {
    if (!RunView::showDisplay(id)) return;
    double runTime = 0, special = 0;
    if (Model::getRunTime(&runTime) && Model::getSpecialRunTime_run_kind(&special, runID, kind))
      view->setDiffTime_displayID_kind(special - runTime, id, kind);
    else
      view->setNoDiffTime_displayID(id);
  };
  // Here the operands are the other way round, own distance minus the special run's: 5200 m
  // against 5000 m gives +200. Less time and more distance on this ride thus both come out
  // positive.
  const auto diffDistance = [&](std::int32_t id, std::int32_t kind) {
    if (!RunView::showDisplay(id)) return;
    double special = 0;
    if (Model::getSpecialRunDistance_run_kind(&special, runID, kind))
      view->setDiffDistance_distanceMeasure_displayID_kind(Model::getRunDistance() - special, measure, id, kind);
    else
      view->setNoDiffDistance_distanceMeasure_displayID(measure, id);
  };

  if (RunView::showDisplay(9)) view->setDistance_distanceMeasure_displayID(Model::getRunDistance(), measure, 9);
  if (RunView::showDisplay(13)) {
    if (!Model::getRunRemainingDistance(&v)) v = 0;
    view->setDistance_distanceMeasure_displayID(v, measure, 13);
  }
  if (RunView::showDisplay(33))
    view->setOdometer_distanceMeasure_displayID_name(Model::readOdometer(), measure, 33, "");
  // Without an activity the type ID is 0 and the name empty; the odometer is still read and shown.
  if (RunView::showDisplay(34)) {
    const std::int32_t typeID = activity ? activity->activityTypeID() : 0;
    auto type = activity ? activity->activityType() : nullptr;
    view->setOdometer_distanceMeasure_displayID_name(
        Model::readOdometerWithActivityTypeID(typeID), measure, 34,
        type ? type->activityTypeLocStrWithFormat("ActivityTypeNameFor%@") : "");
  }
  if (RunView::showDisplay(35)) {
    const std::int32_t activityID = activity ? activity->activityID() : 0;
    auto named = Activity::activityWithID(activityID);
    view->setOdometer_distanceMeasure_displayID_name(Model::readOdometerWithActivityID(activityID), measure, 35,
                                                     named ? named->name() : "");
  }
  if (RunView::showDisplay(36)) {
    const std::int32_t routeID = Model::getRunRouteID();
    view->setOdometer_distanceMeasure_displayID_name(Model::readOdometerWithRouteID(routeID), measure, 36,
                                                     Route::nameForRouteID(routeID).value_or(""));
  }
  // The getter is chosen by the same test as the flag, so the two can't disagree. The same pattern
  // serves displays 3 and 20 below.
  rate(15, speedBased, speedBased ? &Model::getRunAverageSpeed : &Model::getRunAveragePace);
  rate(16, true, &Model::getRunAverageSpeed);
  rate(17, false, &Model::getRunAveragePace);
  if (RunView::showDisplay(0)) {
    const double calories = Model::getRunCalories();
    // The second test is needed because canShowCalories() also accepts 0 before the ride is done;
    // a count of 0 then shows as no value.
    if (canShowCalories(calories) && calories > 0)
      view->setCalories(calories);
    else
      view->setNoCalories();
  }
  // The best speed is paired with the smallest pace, because pace falls as speed rises: 5 m/s is
  // 200 s per km, 10 m/s only 100.
  rate(3, speedBased, speedBased ? &Model::getRunMaxSpeed : &Model::getRunMinPace);
  rate(5, true, &Model::getRunMaxSpeed);
  rate(6, false, &Model::getRunMinPace);
  if (RunView::showDisplay(19)) {
    if (Model::getRunGradePercent(&v))
      view->setGradePercent(v);
    else
      view->setNoGradePercent();
  }
  rate(20, speedBased, speedBased ? &Model::getRunSplitSpeed : &Model::getRunSplitPace);
  rate(21, true, &Model::getRunSplitSpeed);
  rate(22, false, &Model::getRunSplitPace);
  // Kinds 0, 1 and 2 each have a time display (23, 25, 27) and a distance display (24, 26, 28);
  // the kind is also passed to the view.
  diffTime(23, 0);
  diffTime(25, 1);
  diffTime(27, 2);
  diffDistance(24, 0);
  diffDistance(26, 1);
  diffDistance(28, 2);
  if (RunView::showDisplay(29)) {
    double runTime = 0, diff = 0;
    // The route picks the kind to compare with and returns it along with the difference. A
    // negative kind means there is nothing to compare, and -1 stands in for it when there is no
    // run time yet.
    const std::int32_t kind =
        Model::getRunTime(&runTime) ? Route::bmwDiffTimeForRunTime_run_pBMWDiffTime(runTime, runID, &diff) : -1;
    if (kind >= 0)
      view->setDiffTime_displayID_kind(diff, 29, kind);
    else
      view->setNoDiffTime_displayID(29);
  }
  if (RunView::showDisplay(30)) {
    double diff = 0;
    const std::int32_t kind =
        Route::bmwDiffDistanceForDistance_run_pBMWDiffDistance(Model::getRunDistance(), runID, &diff);
    if (kind >= 0)
      view->setDiffDistance_distanceMeasure_displayID_kind(diff, measure, 30, kind);
    else
      view->setNoDiffDistance_distanceMeasure_displayID(measure, 30);
  }
  // The competitor is looked up once for both displays, and not at all when neither is shown, as
  // the lookup goes through the route, run and competitor storage.
  if (RunView::showDisplay(31) || RunView::showDisplay(32)) {
    const std::optional<CompetitorRun> competitor = firstCompetitorRun(Model::getRunRouteID());
    if (RunView::showDisplay(31)) {
      double runTime = 0;
      // The time difference needs a run time as well as a competitor; the distance difference
      // below needs only the competitor.
      if (competitor && Model::getRunTime(&runTime)) {
        view->setCompetitorDiffTime_name(
            Route::competitorDiffTimeForRunTime_run_competitorRunID(runTime, runID, competitor->runID),
            competitor->name);
      } else {
        view->setNoCompetitorDiffTime();
      }
    }
    if (RunView::showDisplay(32)) {
      if (competitor) {
        view->setCompetitorDiffDistance_distanceMeasure_name(
            Route::competitorDiffDistanceForDistance_run_competitorRunID(Model::getRunDistance(), runID,
                                                                         competitor->runID),
            measure, competitor->name);
      } else {
        view->setNoCompetitorDiffDistance();
      }
    }
  }
  if (RunView::showDisplay(38)) {
    if (Model::getRunClimbSpeed(&v))
      view->setClimbSpeed_distanceMeasure(v, measure);
    else
      view->setNoClimbSpeed();
  }
  // Displays 38 and 39 start from the same climb speed; this one converts it through Calories
  // before showing it.
  if (RunView::showDisplay(39)) {
    if (Model::getRunClimbSpeed(&v))
      view->setClimbSpeedQuantum(Calories::quantumForClimbSpeed(v));
    else
      view->setNoClimbSpeedQuantum();
  }
  if (RunView::showDisplay(18)) {
    if (!Model::getRunBadGPSTime(&v)) v = 0;
    view->setTime_displayID(v, 18);
  }
  if (RunView::showDisplay(40)) view->setBatteryUsage(Model::getRunBatteryUsage());
  // Done whichever displays are shown. Once a run has begun, updateStatus() no longer passes the
  // GPS status on, so this call keeps it current.
  view->updateGPSStatus(Model::getGPSStatus());
}

// Elevation can be missing and then shows no value; ascent and descent are totals that can be read
// at any time.
void RunVC::updateEvery10Seconds() {
  if (tickGuard()) return;
  RunView* view = runView();
  if (!view) return;
  const KeptTextTick tick;
  const std::int32_t measure = measureOf(Model::getRunActivity());
  double v = 0;
  if (RunView::showDisplay(1)) {
    if (Model::getRunElevation(&v))
      view->setElevation_distanceMeasure(v, measure);
    else
      view->setNoElevation();
  }
  if (RunView::showDisplay(2)) view->setClimb_distanceMeasure_displayID(Model::getRunAscent(), measure, 2);
  if (RunView::showDisplay(4)) view->setClimb_distanceMeasure_displayID(Model::getRunDescent(), measure, 4);
}

// ---- presses ----

void RunVC::startPressedWithDelay(double) { Model::startAndWarn(true); }
void RunVC::stopPressed() { Model::stopAndWarn(true); }
// Continuing makes the same Model call as starting; Model tells the two apart by its own state.
void RunVC::continuePressed() { Model::startAndWarn(true); }
void RunVC::donePressed() { Model::doneAndWarn_discard_autoSendMessages(true, false, true); }
void RunVC::resetPressed() { Model::reset(); }

// Wraps the screen in a navigation controller of its own, which gives it a bar for its title and
// buttons.
void RunVC::present(std::shared_ptr<ui::ViewController> root) {
  auto nav = std::make_shared<ui::NavigationController>(std::move(root));
  presentModalViewController_animated(nav, true);
}

void RunVC::selectRoute() {
  // A choice made after Done is for the next ride.
  if (Model::getRunState() == 3) Model::reset();
  present(std::make_shared<SelectRouteVC>(Model::getCurrentRunID(), -2, true, true, false));
}

// The reset comes before the run ID is read, so the picker is given the ID as it stands after the
// reset, not that of the finished ride.
void RunVC::selectActivity() {
  if (Model::getRunState() == 3) Model::reset();
  present(std::make_shared<SelectActivityVC>(Model::getCurrentRunID(), true, false));
}

void RunVC::settingsPressed() { present(std::make_shared<RunViewDisplaysVC>()); }

// An earlier notes screen is detached first, so it can't report to this controller any more. The
// new one is kept as a member for composeVCSubmit() to recognise, and starts with the notes
// already stored.
void RunVC::notesPressed() {
  if (composeVCNotes_) composeVCNotes_->setDelegate(nullptr);
  composeVCNotes_ = std::make_shared<ComposeVC>();
  composeVCNotes_->setDelegate(this);
  composeVCNotes_->setTitle(LocStr("EditRunNotes"));
  composeVCNotes_->setSubmitBarButtonSystemItem(ui::kBarButtonSystemItemSave);
  composeVCNotes_->setText(Model::getRunNotes());
  present(composeVCNotes_);
}

void RunVC::composeVCSubmit(ComposeVC* composeVC) {
  // Only the latest notes screen may write; the text replaces the ride's notes as a whole.
  if (composeVC == composeVCNotes_.get()) Model::setRunNotes(composeVC->text());
}

}  // namespace kelvo
