#include "app/RideDriver.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "foundation/Exception.h"
#include "foundation/Globals.h"
#include "loc/GpxFileSource.h"
#include "messaging/ShareVC.h"
#include "ns/Clock.h"
#include "ns/Format.h"
#include "ns/PausePoints.h"
#include "ns/RunLoop.h"
#include "recording/ActionSheetDonePrompt.h"
#include "recording/FauxLocationManager.h"
#include "recording/LPManager.h"
#include "recording/Model.h"
#include "recording/RunStateMachine.h"
#include "storage/Activity.h"
#include "storage/Route.h"
#include "storage/Run.h"
#include "storage/SQLHeldTransaction.h"
#include "storage/SQLLockWait.h"
#include "storage/SQLStatement.h"
#include "storage/SQLTransaction.h"
#include "storage/SettingsRows.h"

namespace kelvo {
namespace {

// The best, median and worst of the route's own rides, then its competitors' rides.
std::vector<RideComparison> comparisons(std::int32_t runID) {
  std::vector<RideComparison> list;
  if (runID < 1) return list;
  constexpr const char* kKinds[] = {"best", "median", "worst"};
  for (std::int32_t kind = 0; kind < 3; ++kind) {
    const std::int32_t special = Model::getSpecialRunForRun_kind(runID, kind);
    double time = 0, distance = 0;
    if (special > 0 && Model::getSpecialRunTime_run_kind(&time, runID, kind) &&
        Model::getSpecialRunDistance_run_kind(&distance, runID, kind)) {
      list.push_back({kKinds[kind], special, time, distance});
    }
  }
  const std::int32_t routeID = Run::getRouteForRun(runID);
  if (routeID < 1) return list;
  for (std::int32_t competitorRun : Route::competitorRunIDsForRouteID(routeID).value_or(std::vector<std::int32_t>{})) {
    if (competitorRun == runID) continue;
    double time = 0, distance = 0;
    if (Model::getCompetitorRunTime_run_competitorRunID(&time, runID, competitorRun) &&
        Model::getCompetitorRunDistance_run_competitorRunID(&distance, runID, competitorRun)) {
      list.push_back({"competitor", competitorRun, time, distance});
    }
  }
  return list;
}

}  // namespace

RideSnapshot RideDriver::takeSnapshot(ns::Date start, bool demo) {
  RideSnapshot s;
  s.t = ns::Clock::now().timeIntervalSinceDate(start);
  s.state = Model::getRunState();
  const std::int32_t runID = Model::getCurrentRunID();
  // Saved first: working out the calories brings the ride's cached path up to
  // the rows stored, so the step's distance, average, races and what is to go
  // are all read from that one path.
  if (!demo && runID > 0) Model::updateCurrentRunRecord();
  Model::getRunTime(&s.runTime);
  s.stoppedTime = Model::getStoppedTime();
  s.distance = Model::getRunDistance();
  double v = 0;
  if (Model::getRunSpeed(&v)) s.speed = v;
  if (Model::getRunAverageSpeed(&v)) s.averageSpeed = v;
  if (Model::getRunAveragePace(&v)) s.averagePace = v;
  if (demo) {
    // The current ride is the stored one: its row is not written.
    Model::getRunMaxSpeed(&s.maxSpeed);
    Model::getRunMinPace(&s.minPace);
    s.ascent = Model::getRunAscent();
    s.descent = Model::getRunDescent();
    s.calories = Model::getRunCalories();
  } else if (Run::RunTotals totals; runID > 0 && Run::heldTotalsForRun(runID, &totals)) {
    // As the save above wrote them, whether or not another process lets it into the file yet.
    s.maxSpeed = totals.maxSpeed;
    s.minPace = totals.minPace;
    s.ascent = totals.ascent;
    s.descent = totals.descent;
    s.calories = totals.calories;
  }
  s.gps = Model::shownGPSStatus();
  s.compare = comparisons(runID);
  double v2 = 0;
  if (Model::getRunRemainingDistance(&v2)) s.toGoDistance = v2;
  if (Model::getRunRemainingTime_runTime(&v2, s.runTime)) s.toGoTime = v2;
  return s;
}

bool RideDriver::useDemoMode(std::int32_t runID, double timeRatio) {
  gDemoEnabled = true;
  gDemoRunID = runID;
  gDemoTimeRatio = timeRatio;
  return Model::inDemoMode();
}

void RideDriver::ensureRiderWeight(double weight) {
  if (gWeight > 0) return;
  SettingsRows::setWeight(weight);
  gWeight = weight;
}

std::optional<double> RideDriver::useStoredLocations(std::int32_t runID, std::string* problem) {
  gFauxLMEnabled = true;
  gFauxLMRunID = runID;
  Model::loadLocationManager();
  auto* faux = Model::shared() ? dynamic_cast<FauxLocationManager*>(Model::shared()->clManager()) : nullptr;
  if (!faux || faux->fauxLocationEntries().empty()) {
    if (problem) *problem = "has no location records";
    return std::nullopt;
  }
  // The same bounds as a track file's: the replay steps through every timer due across the records.
  const auto& entries = faux->fauxLocationEntries();
  for (std::size_t i = 1; i < entries.size(); ++i) {
    const double gap = entries[i].timeOffset - entries[i - 1].timeOffset;
    if (gap > loc::kTrackMaxFixGap) {
      if (problem) {
        *problem = ns::format("has location records %.0f s apart; a replay takes gaps of at most %.0f s", gap,
                              loc::kTrackMaxFixGap);
      }
      return std::nullopt;
    }
  }
  const double span = entries.back().timeOffset - entries.front().timeOffset;
  if (span > loc::kTrackMaxSpan) {
    if (problem)
      *problem =
          ns::format("has location records spanning %.0f s; a replay takes at most %.0f s", span, loc::kTrackMaxSpan);
    return std::nullopt;
  }
  return entries.back().timeOffset;
}

double RideDriver::elapsed() const { return ns::Clock::now().timeIntervalSinceDate(start_); }

RideSnapshot RideDriver::snapshot() {
  try {
    return takeSnapshot(start_, false);
  } catch (const kelvo::Exception& e) {
    // Another process holds the database: what the database gave last stands, the live values are new.
    if (e.name() != "SQLStatement busy" || !lastStep_) throw;
    RideSnapshot s = *lastStep_;
    s.t = elapsed();
    s.state = Model::getRunState();
    // Running, the run time is the stopwatch's; stopped, it is read from the ride's row, which stands still.
    if (s.state == RunStateRunning) Model::getRunTime(&s.runTime);
    s.gps = Model::shownGPSStatus();
    return s;
  }
}

void RideDriver::step(const RideSnapshot& s) {
  // The end of the track often falls on a step: it is not reported twice.
  if (lastStep_ && lastStep_->t == s.t && lastStep_->state == s.state) return;
  lastStep_ = s;
  // No live lines asked for: not even the start's and the end's.
  if (plan_.every > 0) listener_.rideStep(s);
}

RideOutcome RideDriver::ride(std::optional<ns::Date> end, double replayLimit) {
  const std::int32_t state = Model::getRunState();
  if (state == RunStateDone) Model::reset();
  if (state == RunStateStopped) {
    // No ride ID: the home was left stopped on a ride that is no longer stored.
    const std::int32_t stoppedRunID = Model::getCurrentRunID();
    listener_.rideNote(
        stoppedRunID > 0
            ? ns::format("ride %d was left stopped; it is finished (Done) before this one starts", stoppedRunID)
            : std::string("the recorder was left stopped on a ride that is no longer stored; it is "
                          "made ready before this one starts"));
    finish(RideFinish::Done);
    Model::reset();
    // Started now, the earlier ride would go on (a resume) and the new track be recorded into it.
    if (Model::getRunState() == RunStateStopped && Model::getCurrentRunID() > 0) {
      listener_.rideNote(ns::format("ride %d could not be finished, so this ride was not started", stoppedRunID));
      return {};
    }
  }
  // The rider's choices before Start, as the route and activity choosers make
  // them (after the Done above, which selects the default route again).
  if (plan_.routeID) Route::setSelectedRouteID_setSelectedActivity(*plan_.routeID, true);
  if (plan_.activityID) Activity::setSelectedActivityID(*plan_.activityID);
  start_ = ns::Clock::now();
  Model::startAndWarn(true);
  if (Model::getRunState() != RunStateRunning) {
    listener_.rideNote("the ride did not start");
    return {};
  }
  listener_.rideStarted(Model::getCurrentRunID(), start_);
  // Another process's lock (a backup, a reader) must not cost the ride: its
  // saves are kept until the database is free, within a bound. A ride that is
  // one transaction already holds the database.
  const bool keep = SQLStatement::transactionDepth() == 0;
  if (keep) SQLStatement::setKeepBusyWrites(true);
  try {
    return rideOn(end, replayLimit, keep);
  } catch (const kelvo::Exception& e) {
    const double held = SQLStatement::heldAge();
    try {
      SQLStatement::setKeepBusyWrites(false);
    } catch (...) {
    }
    if (keep && SQLStatement::failureKind(e) == SQLStatement::FailureKind::locked) {
      // Said once, here: the caller adds nothing of its own.
      const std::string text =
          held > 0 ? ns::format(
                         "the database has been locked by another process for %.0f s; the ride ends here, "
                         "with what was stored",
                         held)
                   : "the database was locked by another process " + SQLLockWaitSaid() +
                         "; the ride ends here, with what was stored";
      listener_.rideNote(text);
      throw kelvo::Exception(kEndedAndSaid, text);
    }
    throw;
  } catch (...) {
    try {
      SQLStatement::setKeepBusyWrites(false);
    } catch (...) {
    }
    throw;
  }
}

RideOutcome RideDriver::rideOn(std::optional<ns::Date> end, double replayLimit, bool keep) {
  ns::RunLoop& loop = ns::RunLoop::main();
  // The same bound as every other wait of the ride's command, counted from when the lock began.
  const double busyBound = SQLStatement::lockWaitBound();
  // Counted from when another process took the database: the file is looked at every second of the ride
  // (checkHeld), not only when a save finds it taken.
  const auto tooLongBusy = [&] {
    if (!keep) return false;
    SQLStatement::checkHeld();
    return SQLStatement::heldAge() > busyBound;
  };
  const auto pastTheBound = [&] {
    return kelvo::Exception("SQLStatement busy",
                            ns::format("the database stayed locked past the ride's bound of %.0f s", busyBound));
  };
  // What runs beside the ride reads the database too (the screens' refreshes, the announcements, the messages
  // and their short link, the races against the route's rides): a read put off by another process's lock
  // costs that refresh, or the announcement or message is tried again, never the ride. The ride's own steps
  // take nothing from the database while it records, and a read refused to one of them ends the ride.
  const auto runLoopUntil = [&](ns::Date until) {
    for (;;) {
      try {
        loop.runUntil(until);
        return;
      } catch (const kelvo::Exception& e) {
        if (!keep || e.name() != "SQLStatement busy") throw;
      }
    }
  };
  step(snapshot());
  // Moments at the Start itself (0 s) are taken there, once each; the loop takes those after it.
  if (plan_.atMoment) {
    std::vector<double> atStart;
    for (double m : plan_.moments)
      if (m <= elapsed() && std::find(atStart.begin(), atStart.end(), m) == atStart.end()) atStart.push_back(m);
    for (double m : atStart) plan_.atMoment(m);
  }

  double nextStep = plan_.every > 0 ? plan_.every : HUGE_VAL;
  bool stopped = false, resumed = false;
  // The rider's press is made at its moment whether or not another process holds the database: with the file
  // free it holds the file for its reads and writes; held, what it writes waits in memory with the ride's
  // saves, and what it reads is the ride's own, kept in memory.
  const auto press = [&](const std::function<void()>& work) {
    if (keep && SQLBeginHeldTransaction()) {
      // Kept saves it joined stay with the rest of what was written, should the press fail.
      SQLCommitAfter(work);
    } else {
      work();
    }
  };
  // A replay ends by itself; this bounds one that would not: its records' span plus the pause.
  const double limit = end ? end->timeIntervalSinceDate(start_)
                           : replayLimit + (plan_.resumeAt ? *plan_.resumeAt - *plan_.stopAt : 0) + 5;
  while (elapsed() < limit && !tooLongBusy()) {
    const bool paused = stopped && !resumed;
    if (!end && !paused && Model::getRunState() != RunStateRunning) break;  // the replay has stopped the ride
    double next = std::min(nextStep, limit);
    if (plan_.stopAt && !stopped) next = std::min(next, *plan_.stopAt);
    if (paused && plan_.resumeAt) next = std::min(next, *plan_.resumeAt);
    for (double m : plan_.moments)
      if (m > elapsed()) next = std::min(next, m);
    // A look at the database file each second, for the bound.
    if (keep) next = std::min(next, std::floor(elapsed()) + 1);
    // A replay stops the ride from one of its timers: look after each timer that
    // comes due, jumping over the time between them rather than stepping through it.
    if (!end) {
      if (const std::optional<ns::Date> due = loop.nextTimerDate()) {
        next = std::min(next, std::max(due->timeIntervalSinceDate(start_), elapsed()));
      }
    }
    runLoopUntil(start_.dateByAddingTimeInterval(next));
    if (plan_.stopAt && !stopped && next >= *plan_.stopAt) {
      press([] { Model::stopAndWarn(true); });
      stopped = true;
    } else if (paused && plan_.resumeAt && next >= *plan_.resumeAt) {
      press([] { Model::startAndWarn(true); });
      resumed = true;
    }
    if (next >= nextStep) {
      step(snapshot());
      nextStep += plan_.every;
    }
    // Once per moment, however many looks were asked for at it.
    if (plan_.atMoment && std::find(plan_.moments.begin(), plan_.moments.end(), next) != plan_.moments.end())
      plan_.atMoment(next);
  }
  if (tooLongBusy()) throw pastTheBound();
  // A track whose fixes all share its first moment ends where it starts: they are handed over before the stop.
  if (end) runLoopUntil(*end);
  if (keep) {
    // No live line is due any more: the stop (its moment taken first) may wait
    // for the database now, within what is left of the bound.
    SQLStatement::setKeptWritesWait(true);
  }
  Model::stopAndWarn(true);
  if (keep) {
    // Whatever is still kept waits here, the main loop running on, and so does the Done while the database is
    // held, within the bound.
    while ((!SQLStatement::writeKeptWrites() || SQLStatement::checkHeld()) && SQLStatement::heldAge() <= busyBound) {
      runLoopUntil(ns::Clock::now().dateByAddingTimeInterval(0.2));
    }
    if (SQLStatement::heldAge() > busyBound) throw pastTheBound();
    SQLStatement::setKeepBusyWrites(false);
  }
  step(snapshot());
  const std::function<RideOutcome()> finishing = [this] { return finish(plan_.finish); };
  return plan_.finishWhole ? plan_.finishWhole(finishing) : finishing();
}

// Answers the Done prompt as the rider would.
RideOutcome RideDriver::finish(RideFinish how) {
  const std::int32_t runID = Model::getCurrentRunID();
  if (Model::getRunState() != RunStateStopped || runID < 1) return {true, runID, "not stopped"};
  if (how == RideFinish::NoDone) return {true, runID, "stopped"};
  if (how == RideFinish::Discard) {
    // The short prompt's Discard and the history's delete both end here.
    Run::deleteRun(runID);
    return {true, runID, "discarded"};
  }
  Model::doneAndWarn_discard_autoSendMessages(true, false, true);
  if (ActionSheetDonePrompt* prompt = ActionSheetDonePrompt::current()) {
    prompt->actionSheetVC_clickedButtonAtIndex(prompt->actionSheet(), 0);
  }
  // A service that asks on done (every one does in a new home) has the share screen take the Done over: the
  // rider sends its texts as they stand, which finishes the ride as the Done alone does.
  if (Model::getRunState() == RunStateStopped) ShareVC::shareOnDoneAsShown();
  return {true, runID, Model::getRunState() == RunStateDone ? "done" : "stopped"};
}

std::optional<RideSnapshot> RideDriver::demo(double limit) {
  ns::RunLoop& loop = ns::RunLoop::main();
  if (Model::getRunState() == RunStateDone) Model::reset();
  if (Model::getRunState() != RunStateReady) {
    listener_.rideNote(ns::format("the recorder is not ready (state %d)", Model::getRunState()));
    return std::nullopt;
  }
  start_ = ns::Clock::now();
  Model::startAndWarn(true);
  if (Model::getRunState() != RunStateRunning) {
    listener_.rideNote("the demo did not start");
    return std::nullopt;
  }
  const std::int32_t runID = Model::getCurrentRunID();
  listener_.rideStarted(runID, start_);
  step(takeSnapshot(start_, true));
  ns::PausePoints::reach("demo-playing");

  double nextStep = plan_.every > 0 ? plan_.every : HUGE_VAL;
  // Reading the run time is what lets the replay notice its end; the stop it
  // then asks for comes after a zero delay, so the loop runs once more at once.
  auto settle = [&] {
    double runTime = 0;
    Model::getRunTime(&runTime);
    loop.runUntil(ns::Clock::now());
  };
  settle();
  while (Model::getRunState() == RunStateRunning && elapsed() < limit) {
    const double next = std::min({nextStep, limit, std::floor(elapsed()) + 1});
    loop.runUntil(start_.dateByAddingTimeInterval(next));
    if (next >= nextStep) {
      step(takeSnapshot(start_, true));
      nextStep += plan_.every;
    }
    settle();
  }
  const bool ended = Model::getRunState() == RunStateStopped;
  if (!ended) Model::stopAndWarn(true);
  const RideSnapshot last = takeSnapshot(start_, true);
  step(last);
  if (!ended) {
    listener_.rideNote(ns::format("the replay of ride %d did not end within %.0f s", runID, limit));
    return std::nullopt;
  }
  return last;
}

}  // namespace kelvo
