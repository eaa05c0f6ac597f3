#include "cli/RideCommand.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>

#include "app/KelvoAppDelegate.h"
#include "app/KelvoMain.h"
#include "foundation/Applog.h"
#include "foundation/Globals.h"
#include "foundation/Units.h"
#include "loc/GpxFileSource.h"
#include "loc/ScriptedSource.h"
#include "ns/Clock.h"
#include "ns/Format.h"
#include "ns/RunLoop.h"
#include "recording/ActionSheetDonePrompt.h"
#include "recording/FauxLocationManager.h"
#include "recording/LPManager.h"
#include "recording/Model.h"
#include "storage/Activity.h"
#include "storage/Route.h"
#include "storage/Run.h"
#include "storage/RunCoords.h"
#include "storage/SQLStatement.h"
#include "ui/Application.h"

namespace {

using namespace kelvo;

constexpr double kDefaultEvery = 60.0;
constexpr double kDefaultWeight = 75.0;
// How long before the track's first fix the launch begins on the fake clock:
// the launch's own run time and a moment for the fix to come in.
constexpr double kLaunchLead = 11.0;

enum class Finish { Done, Discard, NoDone };

struct RideOptions {
  std::string gpx;
  std::int32_t replayRunID = -1;
  std::int32_t demoRunID = -1;
  double demoRatio = 1.0;
  double every = kDefaultEvery;
  std::optional<double> stopAt, resumeAt;
  Finish finish = Finish::Done;
  bool json = false;
  loc::TrackAccuracy accuracy;
  double weight = kDefaultWeight;
  std::optional<std::int32_t> routeID, activityID;
};

void out(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
}

// "90", "90s", "1.5m", "2h": seconds; nothing when malformed or negative.
std::optional<double> parseDuration(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || !std::isfinite(v) || v < 0) return std::nullopt;
  std::string unit(end);
  if (unit == "" || unit == "s") return v;
  if (unit == "m" || unit == "min") return v * 60;
  if (unit == "h") return v * 3600;
  return std::nullopt;
}

std::optional<double> parseNumber(const std::string& text) {
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  if (text.empty() || *end || !std::isfinite(v)) return std::nullopt;
  return v;
}

// A record ID: a whole number from `lowest` up.
std::optional<std::int32_t> parseID(const std::string& text, std::int32_t lowest) {
  const std::optional<double> n = parseNumber(text);
  if (!n || *n < lowest || *n != std::floor(*n) || *n > 2147483647.0) return std::nullopt;
  return static_cast<std::int32_t>(*n);
}

int usage(const std::string& command) {
  if (command == "demo") {
    std::fprintf(stderr,
                 "usage: kelvo demo --run ID [--ratio R] [--every 60s] [--json]\n"
                 "  R: seconds of the clock per second of the stored ride, above 0 (0.5 plays it twice as fast)\n");
  } else if (command == "replay") {
    std::fprintf(stderr,
                 "usage: kelvo replay --run ID [--route ID] [--activity ID] [--every 60s] [--stop-at T --resume-at T]\n"
                 "                    [--done|--discard|--no-done] [--json]\n");
  } else {
    std::fprintf(stderr,
                 "usage: kelvo ride --gpx FILE [--route ID] [--activity ID] [--every 60s] [--stop-at T --resume-at T]\n"
                 "                  [--done|--discard|--no-done] [--json] [--h-accuracy M] [--v-accuracy M] [--weight KG]\n"
                 "  T: seconds since the start (90, 90s, 1.5m, 1h); --weight applies to a home without a rider weight\n");
  }
  return 2;
}

std::string jsonString(const std::string& s) {
  std::string o = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') {
      o += '\\';
      o += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      o += ns::format("\\u%04x", static_cast<int>(c));
    } else {
      o += c;
    }
  }
  return o + "\"";
}

std::string jsonNumber(double v) {
  if (!std::isfinite(v)) return "null";
  std::string s = ns::format("%.3f", v);
  while (s.size() > 1 && s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

// ---------------------------------------------------------------------------------------------------------
// The application, launched as the phone launches it.

// Another exception than the system's own leaves without the release: the
// last-resort handler logs it first and then releases everything itself.
class LaunchedApp {
 public:
  // The staged launch. On the fake clock it runs as long as `kelvo launch` lets
  // it, so stage 5's delayed work is over before the ride; on the real clock
  // until stage 5, whose delayed work then runs during the ride as on the phone.
  bool launch(std::string* error) {
    KelvoMainStart();
    delegate_ = std::make_unique<KelvoAppDelegate>();
    ui::Application& app = ui::Application::sharedApplication();
    app.setDelegate(delegate_.get());
    const ns::Date start = ns::Clock::now();
    app.injectFinishLaunching(ns::Value());
    ns::RunLoop& loop = ns::RunLoop::main();
    const bool fake = ns::Clock::isFake();
    for (double t = kLaunchStep; t <= (fake ? kLaunchRunTime : kLaunchLimit) + kLaunchStep / 2; t += kLaunchStep) {
      if (!fake && (delegate_->launchStage() >= 5 || gNoButtonAlert || gSupportMode)) break;
      loop.runUntil(start.dateByAddingTimeInterval(t));
    }
    if (gNoButtonAlert) {
      *error = "the database was written by a newer release";
    } else if (gSupportMode) {
      *error = "the application started in support mode";
    } else if (delegate_->launchStage() < 5 || !delegate_->tabBarController()) {
      *error = ns::format("the launch stopped at stage %d", delegate_->launchStage());
    } else {
      return true;
    }
    return false;
  }

  // Releases every class as the application does at its end.
  void release() {
    if (!delegate_) return;
    delegate_->appRelease();
    ui::Application::sharedApplication().setDelegate(nullptr);
    delegate_.reset();
  }

 private:
  // The last delayed work of stage 5 comes 7 s after it.
  static constexpr double kLaunchRunTime = 10.0;
  static constexpr double kLaunchLimit = 60.0;
  static constexpr double kLaunchStep = 0.01;

  std::unique_ptr<KelvoAppDelegate> delegate_;
};

// ---------------------------------------------------------------------------------------------------------
// What the run screen shows.

// An earlier ride of the route at the live ride's present point: the time it
// needed for the distance covered so far and the distance it had at this run time.
struct Comparison {
  const char* kind;
  std::int32_t runID;
  double time, distance;
};

struct Snapshot {
  double t = 0;
  std::int32_t state = 0;
  double runTime = 0, stoppedTime = 0, distance = 0;
  std::optional<double> speed, averageSpeed, averagePace;
  double maxSpeed = 0, minPace = 0, ascent = 0, descent = 0, calories = 0;
  std::int32_t gps = -1;
  std::vector<Comparison> compare;
  std::optional<double> toGoDistance, toGoTime;
};

// The best, median and worst of the route's own rides, then its competitors' rides.
std::vector<Comparison> comparisons(std::int32_t runID) {
  std::vector<Comparison> list;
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

double runColumn(const char* column, std::int32_t runID) {
  SQLStatement s(ns::format("SELECT %s FROM run WHERE runID=?", column).c_str());
  s.bindInt(runID);
  s.step();
  return s.columnDouble();
}

// In demo mode the current ride is the stored one: its row is not written, and
// fastest, climb and calories come from the live values instead.
Snapshot takeSnapshot(ns::Date start, bool demo = false) {
  Snapshot s;
  s.t = ns::Clock::now().timeIntervalSinceDate(start);
  s.state = Model::getRunState();
  Model::getRunTime(&s.runTime);
  s.stoppedTime = Model::getStoppedTime();
  s.distance = Model::getRunDistance();
  double v = 0;
  if (Model::getRunSpeed(&v)) s.speed = v;
  if (Model::getRunAverageSpeed(&v)) s.averageSpeed = v;
  if (Model::getRunAveragePace(&v)) s.averagePace = v;
  const std::int32_t runID = Model::getCurrentRunID();
  if (demo) {
    Model::getRunMaxSpeed(&s.maxSpeed);
    Model::getRunMinPace(&s.minPace);
    s.ascent = Model::getRunAscent();
    s.descent = Model::getRunDescent();
    s.calories = Model::getRunCalories();
  } else if (runID > 0) {
    // Fastest, climb and calories as the ride's row holds them, brought up to date first.
    Model::updateCurrentRunRecord();
    s.maxSpeed = runColumn("maxSpeed", runID);
    s.minPace = runColumn("minPace", runID);
    s.ascent = runColumn("ascent", runID);
    s.descent = runColumn("descent", runID);
    s.calories = runColumn("calories", runID);
  }
  if (Model* model = Model::shared()) s.gps = model->lpManager().gpsStatus();
  s.compare = comparisons(runID);
  double v2 = 0;
  if (Model::getRunRemainingDistance(&v2)) s.toGoDistance = v2;
  if (Model::getRunRemainingTime_runTime(&v2, s.runTime)) s.toGoTime = v2;
  return s;
}

const char* stateName(std::int32_t state) {
  switch (state) {
    case 0: return "ready";
    case 1: return "running";
    case 2: return "stopped";
    case 3: return "done";
    default: return "?";
  }
}

std::string time(double seconds) { return TimeIntervalFormatter::stringFromTimeInterval_unlimited(seconds, true); }

std::int32_t distanceMeasure() {
  auto activity = Model::getRunActivity();
  return activity ? activity->distanceMeasure() : gAppDistanceMeasure;
}

// "+35 s", "-1:05": positive is ahead.
std::string timeDifference(double seconds) {
  const double rounded = std::round(seconds);
  const char* sign = rounded < 0 ? "-" : "+";
  if (std::fabs(rounded) < 60) return ns::format("%s%.0f s", sign, std::fabs(rounded));
  return sign + time(std::fabs(rounded));
}

std::string distanceDifference(std::int32_t measure, double meters) {
  const bool behind = roundp(DistanceMinor(measure, meters), 0) < 0;
  return (behind ? "-" : "+") + DistanceMinorString(measure, std::fabs(meters), true, true);
}

// The lines under a step: how the ride stands against the route's earlier rides, and what is left.
std::vector<std::string> comparisonText(const Snapshot& s) {
  std::vector<std::string> lines;
  const std::int32_t measure = distanceMeasure();
  for (const Comparison& c : s.compare) {
    lines.push_back(ns::format("  vs %s run %d: time %s (%s), distance %s (%s)", c.kind, c.runID, time(c.time),
                               timeDifference(c.time - s.runTime),
                               DistanceMajorString(measure, c.distance, false, true, true),
                               distanceDifference(measure, s.distance - c.distance)));
  }
  if (s.toGoDistance) {
    lines.push_back(ns::format("  to go %s%s", DistanceMajorString(measure, *s.toGoDistance, false, true, true),
                               s.toGoTime ? ", " + time(*s.toGoTime) : std::string()));
  }
  return lines;
}

std::string snapshotText(const Snapshot& s) {
  auto activity = Model::getRunActivity();
  const std::int32_t measure = distanceMeasure();
  const bool speedBased = !activity || activity->speedBased();
  auto rate = [&](std::optional<double> speed, std::optional<double> pace) {
    if (speedBased) return speed ? SpeedMajorString(measure, *speed, true) : std::string("-");
    return pace ? PaceMajorString(measure, *pace, true) : std::string("-");
  };
  std::optional<double> currentPace;
  if (s.speed) currentPace = ComputePaceFromSpeed(*s.speed);
  return ns::format("%8s  %-7s  run %s  stopped %s  distance %s  %s %s  avg %s  fastest %s  ascent %s  descent %s  "
                    "calories %s  gps %d",
                    time(s.t), stateName(s.state), time(s.runTime), time(s.stoppedTime),
                    DistanceMajorString(measure, s.distance, false, true, true), speedBased ? "speed" : "pace",
                    rate(s.speed, currentPace), rate(s.averageSpeed, s.averagePace),
                    rate(s.maxSpeed, s.minPace), DistanceMinorString(measure, s.ascent, true, true),
                    DistanceMinorString(measure, s.descent, true, true), CaloriesString(s.calories, false), s.gps);
}

std::string snapshotJSON(const Snapshot& s) {
  auto opt = [](std::optional<double> v) { return v ? jsonNumber(*v) : std::string("null"); };
  std::string compare = "[";
  for (const Comparison& c : s.compare) {
    compare += ns::format("%s{\"kind\": %@, \"runID\": %d, \"time\": %@, \"distance\": %@}",
                          compare.size() > 1 ? ", " : "", jsonString(c.kind), c.runID, jsonNumber(c.time),
                          jsonNumber(c.distance));
  }
  compare += "]";
  return ns::format(
      "{\"t\": %@, \"state\": %d, \"runTime\": %@, \"stoppedTime\": %@, \"distance\": %@, \"speed\": %@, "
      "\"averageSpeed\": %@, \"averagePace\": %@, \"maxSpeed\": %@, \"minPace\": %@, \"ascent\": %@, "
      "\"descent\": %@, \"calories\": %@, \"gpsStatus\": %d, \"compare\": %@, \"toGoDistance\": %@, "
      "\"toGoTime\": %@}",
      jsonNumber(s.t), s.state, jsonNumber(s.runTime), jsonNumber(s.stoppedTime), jsonNumber(s.distance),
      opt(s.speed), opt(s.averageSpeed), opt(s.averagePace), jsonNumber(s.maxSpeed), jsonNumber(s.minPace),
      jsonNumber(s.ascent), jsonNumber(s.descent), jsonNumber(s.calories), s.gps, compare, opt(s.toGoDistance),
      opt(s.toGoTime));
}

// The run row's totals under its own column names.
constexpr const char* kTotalColumns[] = {"runID",    "routeID",  "activityID", "runTime",   "stoppedTime",
                                         "distance", "ascent",   "descent",    "calories",  "weight",
                                         "maxSpeed", "minPace",  "badGPSTime", "stopDetection"};

std::vector<std::pair<std::string, double>> runTotals(std::int32_t runID) {
  std::vector<std::pair<std::string, double>> totals;
  std::string sql = "SELECT ";
  for (const char* c : kTotalColumns) sql += std::string(c) + ", ";
  sql += "startTime FROM run WHERE runID=?";
  SQLStatement s(sql.c_str());
  s.bindInt(runID);
  if (s.step() != 100) return totals;
  for (const char* c : kTotalColumns) totals.emplace_back(c, s.columnDouble());
  return totals;
}

// ---------------------------------------------------------------------------------------------------------

class Ride {
 public:
  explicit Ride(const RideOptions& o) : o_(o) {}

  // Runs the ride from the present fake time; `end` bounds it (the last fix), or,
  // for a replay, the ride ends when the replay stops it.
  int run(std::optional<ns::Date> end) {
    ns::RunLoop& loop = ns::RunLoop::main();
    const std::int32_t state = Model::getRunState();
    if (state == 3) Model::reset();
    if (state == 2) {
      std::fprintf(stderr, "kelvo %s: finishing the stopped ride %d first\n", command(), Model::getCurrentRunID());
      finish(Finish::Done);
      Model::reset();
    }
    // The rider's choices before Start, as the route and activity choosers make
    // them (after the Done above, which selects the default route again).
    if (o_.routeID) Route::setSelectedRouteID_setSelectedActivity(*o_.routeID, true);
    if (o_.activityID) Activity::setSelectedActivityID(*o_.activityID);
    start_ = ns::Clock::now();
    Model::startAndWarn(true);
    if (Model::getRunState() != 1) {
      std::fprintf(stderr, "kelvo %s: the ride did not start\n", command());
      return 1;
    }
    runID_ = Model::getCurrentRunID();
    if (!o_.json) out(ns::format("ride %d started at %@", runID_, start_.description()));
    print(takeSnapshot(start_));

    double nextPrint = o_.every > 0 ? o_.every : HUGE_VAL;
    bool stopped = false, resumed = false;
    // A replay ends by itself; this bounds one that would not: its records' span plus the pause.
    const double limit = end ? end->timeIntervalSinceDate(start_)
                             : replayLimit_ + (o_.resumeAt ? *o_.resumeAt - *o_.stopAt : 0) + 5;
    while (elapsed() < limit) {
      const bool paused = stopped && !resumed;
      if (!end && !paused && Model::getRunState() != 1) break;  // the replay has stopped the ride
      double next = std::min(nextPrint, limit);
      if (o_.stopAt && !stopped) next = std::min(next, *o_.stopAt);
      if (paused && o_.resumeAt) next = std::min(next, *o_.resumeAt);
      if (!end) next = std::min(next, std::floor(elapsed()) + 1);
      loop.runUntil(start_.dateByAddingTimeInterval(next));
      if (o_.stopAt && !stopped && next >= *o_.stopAt) {
        Model::stopAndWarn(true);
        stopped = true;
      }
      if (paused && o_.resumeAt && next >= *o_.resumeAt) {
        Model::startAndWarn(true);
        resumed = true;
      }
      if (next >= nextPrint) {
        print(takeSnapshot(start_));
        nextPrint += o_.every;
      }
    }
    Model::stopAndWarn(true);
    print(takeSnapshot(start_));
    return finish(o_.finish);
  }

  void setReplayLimit(double seconds) { replayLimit_ = seconds; }

  // Demo mode: the stored ride replayed on the stopwatch until it stops itself
  // at the ride's end, or `limit` seconds have passed. Nothing is written, so
  // the live values at the end are the report.
  int demo(double limit) {
    ns::RunLoop& loop = ns::RunLoop::main();
    if (Model::getRunState() == 3) Model::reset();
    if (Model::getRunState() != 0) {
      std::fprintf(stderr, "kelvo demo: the recorder is not ready (state %d)\n", Model::getRunState());
      return 1;
    }
    start_ = ns::Clock::now();
    Model::startAndWarn(true);
    if (Model::getRunState() != 1) {
      std::fprintf(stderr, "kelvo demo: the demo did not start\n");
      return 1;
    }
    runID_ = Model::getCurrentRunID();
    if (!o_.json) out(ns::format("demo of ride %d started at %@", runID_, start_.description()));
    print(takeSnapshot(start_, true));

    double nextPrint = o_.every > 0 ? o_.every : HUGE_VAL;
    // Reading the run time is what lets the replay notice its end; the stop it
    // then asks for comes after a zero delay, so the loop runs once more at once.
    auto settle = [&] {
      double runTime = 0;
      Model::getRunTime(&runTime);
      loop.runUntil(ns::Clock::now());
    };
    settle();
    while (Model::getRunState() == 1 && elapsed() < limit) {
      const double next = std::min({nextPrint, limit, std::floor(elapsed()) + 1});
      loop.runUntil(start_.dateByAddingTimeInterval(next));
      if (next >= nextPrint) {
        print(takeSnapshot(start_, true));
        nextPrint += o_.every;
      }
      settle();
    }
    const bool ended = Model::getRunState() == 2;
    if (!ended) Model::stopAndWarn(true);
    const Snapshot last = takeSnapshot(start_, true);
    print(last);
    if (!ended) {
      std::fprintf(stderr, "kelvo demo: the replay of ride %d did not end within %.0f s\n", runID_, limit);
      return 1;
    }
    return demoReport(last);
  }

 private:
  const char* command() const { return o_.demoRunID > 0 ? "demo" : o_.gpx.empty() ? "replay" : "ride"; }

  int demoReport(const Snapshot& s) {
    const std::pair<const char*, double> totals[] = {
        {"runID", static_cast<double>(runID_)}, {"elapsed", s.t},          {"runTime", s.runTime},
        {"stoppedTime", s.stoppedTime},           {"distance", s.distance}, {"ascent", s.ascent},
        {"descent", s.descent},                   {"calories", s.calories}, {"maxSpeed", s.maxSpeed},
        {"minPace", s.minPace},                   {"timeRatio", o_.demoRatio}};
    if (o_.json) {
      std::string live = "{";
      for (const auto& [name, value] : totals) live += (live.size() > 1 ? ", " : "") + jsonString(name) + ": " + jsonNumber(value);
      live += "}";
      std::string updates = "[";
      for (const std::string& u : updates_) updates += (updates.size() > 1 ? ",\n  " : "\n  ") + u;
      updates += updates_.empty() ? "]" : "\n]";
      out(ns::format("{\"runID\": %d, \"outcome\": \"demo ended\", \"live\": %@,\n\"updates\": %@}", runID_, live,
                     updates));
    } else {
      out(ns::format("demo of ride %d: ended", runID_));
      for (const auto& [name, value] : totals) out(ns::format("  %-13s %@", name, jsonNumber(value)));
    }
    return 0;
  }
  double elapsed() const { return ns::Clock::now().timeIntervalSinceDate(start_); }

  void print(const Snapshot& s) {
    // The end of the track often falls on a step: its line is not printed twice.
    if (lastPrinted_ && lastPrinted_->t == s.t && lastPrinted_->state == s.state) return;
    lastPrinted_ = s;
    if (o_.json) {
      updates_.push_back(snapshotJSON(s));
    } else {
      out(snapshotText(s));
      for (const std::string& line : comparisonText(s)) out(line);
    }
  }

  // Answers the Done prompt as the rider would.
  int finish(Finish how) {
    const std::int32_t runID = Model::getCurrentRunID();
    if (Model::getRunState() != 2 || runID < 1) return report(runID, "not stopped");
    if (how == Finish::NoDone) return report(runID, "stopped");
    if (how == Finish::Discard) {
      // The short prompt's Discard and the history's delete both end here.
      Run::deleteRun(runID);
      return report(runID, "discarded");
    }
    Model::doneAndWarn_discard_autoSendMessages(true, false, true);
    if (ActionSheetDonePrompt* prompt = ActionSheetDonePrompt::current()) {
      prompt->actionSheetVC_clickedButtonAtIndex(prompt->actionSheet(), 0);
    }
    return report(runID, Model::getRunState() == 3 ? "done" : "stopped");
  }

  int report(std::int32_t runID, const char* outcome) {
    const auto totals = runTotals(runID);
    if (o_.json) {
      std::string run = "{";
      for (const auto& [name, value] : totals) run += (run.size() > 1 ? ", " : "") + jsonString(name) + ": " + jsonNumber(value);
      run += "}";
      std::string updates = "[";
      for (const std::string& u : updates_) updates += (updates.size() > 1 ? ",\n  " : "\n  ") + u;
      updates += updates_.empty() ? "]" : "\n]";
      out(ns::format("{\"runID\": %d, \"outcome\": %@, \"run\": %@,\n\"updates\": %@}", runID, jsonString(outcome),
                     totals.empty() ? std::string("null") : run, updates));
    } else {
      out(ns::format("run %d: %s", runID, outcome));
      for (const auto& [name, value] : totals) out(ns::format("  %-13s %@", name, jsonNumber(value)));
    }
    return 0;
  }

  RideOptions o_;
  ns::Date start_;
  std::int32_t runID_ = -1;
  double replayLimit_ = 0;
  std::optional<Snapshot> lastPrinted_;
  std::vector<std::string> updates_;
};

// The support row's demo switches: on, the ride, the time ratio.
struct DemoSwitches {
  bool enabled = false;
  std::int32_t runID = 0;
  double ratio = 0;
};

DemoSwitches readDemoSwitches() {
  SQLStatement s("SELECT demo, demoRunID, demoTimeRatio FROM support WHERE key=1");
  DemoSwitches d;
  if (s.step() != 100) return d;
  d.enabled = s.columnBOOL();
  d.runID = s.columnInt();
  d.ratio = s.columnDouble();
  return d;
}

void writeDemoSwitches(const DemoSwitches& d) {
  SQLStatement s("UPDATE support SET demo=?, demoRunID=?, demoTimeRatio=? WHERE key=1");
  s.bindInt(d.enabled ? 1 : 0);
  s.bindInt(d.runID);
  s.bindDouble(d.ratio);
  s.step();
}

// Opens the home's database outside the application, as `kelvo db` does, for
// `body`; an error text when it cannot be used.
std::string withDatabase(const std::function<std::string()>& body) {
  std::string error;
  try {
    SQLStatement::classInit();
    if (SQLStatement::databaseMaintenanceRequired() == 2) {
      error = "the database was written by a newer release";
    } else if (!SQLStatement::column_inTable("demoTimeRatio", "support")) {
      error = "the database needs the upgrade of a launch first (kelvo launch)";
    } else {
      error = body();
    }
  } catch (const kelvo::Exception& e) {
    error = e.reason();
  }
  try {
    SQLStatement::classRelease();
  } catch (const kelvo::Exception& e) {
    if (error.empty()) error = e.reason();
  }
  return error;
}

// The support screens' demo switches are set in the row before the launch reads
// them, and the row is put back as it was afterwards: demo mode lasts this command.
int runDemo(const std::vector<std::string>& args) {
  RideOptions o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const std::optional<std::string> v = i + 1 < args.size() ? std::optional<std::string>(args[i + 1]) : std::nullopt;
    if (a == "--run" || a == "--ratio" || a == "--every") ++i;
    if (a == "--run") {
      std::optional<std::int32_t> id;
      if (!v || !(id = parseID(*v, 1))) {
        std::fprintf(stderr, "kelvo demo: --run needs a run ID%s\n", v ? (", not \"" + *v + "\"").c_str() : "");
        return usage("demo");
      }
      o.demoRunID = *id;
    } else if (a == "--ratio") {
      std::optional<double> n;
      if (!v || !(n = parseNumber(*v)) || !(*n > 0)) {
        std::fprintf(stderr, "kelvo demo: --ratio needs a number above 0%s\n",
                     v ? (", not \"" + *v + "\"").c_str() : "");
        return usage("demo");
      }
      o.demoRatio = *n;
    } else if (a == "--every") {
      std::optional<double> d;
      if (!v || !(d = parseDuration(*v))) return usage("demo");
      o.every = *d;
    } else if (a == "--json") {
      o.json = true;
    } else {
      return usage("demo");
    }
  }
  if (o.demoRunID < 1) return usage("demo");

  DemoSwitches before;
  double storedTime = 0;
  std::string error = withDatabase([&]() -> std::string {
    if (!Run::exists(o.demoRunID)) return ns::format("there is no run %d", o.demoRunID);
    if (RunCoords::recordCount(o.demoRunID) < 1) return ns::format("run %d has no coordinates", o.demoRunID);
    // A launch in demo mode leaves the kelvo row ready, which would drop a ride that is under way.
    {
      SQLStatement k("SELECT runState FROM kelvo WHERE key=1");
      k.step();
      std::int32_t state = k.columnInt();
      if (state == 1 || state == 2) return "a ride is under way; finish it before a demo";
    }
    // The replay ends at the ride's last state change, or its last coordinate without one.
    if (!Run::getLastTimeOffset_forRun(&storedTime, o.demoRunID)) {
      SQLStatement s("SELECT MAX(timeOffset) FROM coordinate WHERE runID=?");
      s.bindInt(o.demoRunID);
      s.step();
      storedTime = s.columnDouble();
    }
    before = readDemoSwitches();
    writeDemoSwitches({true, o.demoRunID, o.demoRatio});
    return "";
  });
  if (!error.empty()) {
    std::fprintf(stderr, "kelvo demo: %s\n", error.c_str());
    return 1;
  }

  LaunchedApp app;
  int status = 1;
  try {
    if (!app.launch(&error)) {
      std::fprintf(stderr, "kelvo demo: %s\n", error.c_str());
    } else if (!Model::inDemoMode()) {
      std::fprintf(stderr, "kelvo demo: the application did not enter demo mode\n");
    } else {
      Ride ride(o);
      // The stopwatch plays the ride's time line `ratio` times as slowly; the
      // margin covers the one-second steps that notice the end.
      status = ride.demo(storedTime * o.demoRatio + 5);
    }
    std::fflush(stdout);
    app.release();
  } catch (const kelvo::Exception& e) {
    std::fprintf(stderr, "kelvo demo: %s: %s\n", e.name().c_str(), e.reason().c_str());
    try {
      app.release();
    } catch (const kelvo::Exception&) {
    }
    status = 1;
  }
  error = withDatabase([&]() -> std::string {
    writeDemoSwitches(before);
    return "";
  });
  if (!error.empty()) {
    std::fprintf(stderr, "kelvo demo: the demo switches could not be put back: %s\n", error.c_str());
    status = 1;
  }
  return status;
}

}  // namespace

int runRideCommand(const std::string& command, const std::vector<std::string>& args) {
  if (command == "demo") return runDemo(args);
  RideOptions o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) return std::nullopt;
      return args[++i];
    };
    std::optional<std::string> v;
    if (a == "--gpx" && command == "ride") {
      if (!(v = value())) return usage(command);
      o.gpx = *v;
    } else if (a == "--run" && command == "replay") {
      std::optional<std::int32_t> id;
      if (!(v = value()) || !(id = parseID(*v, 1))) return usage(command);
      o.replayRunID = *id;
    } else if (a == "--route" || a == "--activity") {
      std::optional<std::int32_t> id;
      if (!(v = value()) || !(id = parseID(*v, a == "--route" ? 0 : 1))) {
        std::fprintf(stderr, "kelvo %s: %s needs %s ID%s\n", command.c_str(), a.c_str(),
                     a == "--route" ? "a route" : "an activity", v ? (", not \"" + *v + "\"").c_str() : "");
        return usage(command);
      }
      (a == "--route" ? o.routeID : o.activityID) = *id;
    } else if (a == "--every" || a == "--stop-at" || a == "--resume-at") {
      std::optional<double> d;
      if (!(v = value()) || !(d = parseDuration(*v))) return usage(command);
      (a == "--every" ? o.every : a == "--stop-at" ? o.stopAt.emplace() : o.resumeAt.emplace()) = *d;
    } else if (a == "--done") {
      o.finish = Finish::Done;
    } else if (a == "--discard") {
      o.finish = Finish::Discard;
    } else if (a == "--no-done") {
      o.finish = Finish::NoDone;
    } else if (a == "--json") {
      o.json = true;
    } else if ((a == "--h-accuracy" || a == "--v-accuracy" || a == "--weight") && command == "ride") {
      std::optional<double> n;
      if (!(v = value()) || !(n = parseNumber(*v)) || *n <= 0) return usage(command);
      (a == "--h-accuracy" ? o.accuracy.horizontal : a == "--v-accuracy" ? o.accuracy.vertical : o.weight) = *n;
    } else {
      return usage(command);
    }
  }
  if (command == "ride" ? o.gpx.empty() : o.replayRunID < 1) return usage(command);
  if (o.resumeAt && (!o.stopAt || *o.resumeAt <= *o.stopAt)) {
    std::fprintf(stderr, "kelvo %s: --resume-at needs an earlier --stop-at\n", command.c_str());
    return 2;
  }

  // The whole track is read and checked before anything is recorded.
  std::vector<loc::Location> points;
  if (command == "ride") {
    std::string error;
    auto parsed = std::optional<std::vector<loc::Location>>();
    {
      std::ifstream in(o.gpx, std::ios::binary);
      if (!in) {
        std::fprintf(stderr, "kelvo ride: cannot read %s\n", o.gpx.c_str());
        return 1;
      }
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      parsed = loc::GpxFileSource::parse(text, &error, o.accuracy);
    }
    if (!parsed) {
      std::fprintf(stderr, "kelvo ride: %s: %s\n", o.gpx.c_str(), error.c_str());
      applog("kelvo ride", "%@: %@", o.gpx, error);
      return 1;
    }
    if (parsed->empty()) {
      std::fprintf(stderr, "kelvo ride: %s: no track points\n", o.gpx.c_str());
      return 1;
    }
    points = std::move(*parsed);
    // The launch comes first and ends just before the track's first fix.
    if (ns::Clock::isFake()) ns::Clock::setFake(points.front().timestamp().dateByAddingTimeInterval(-kLaunchLead));
  }

  LaunchedApp app;
  int status = 1;
  bool transaction = false;
  try {
    std::string error;
    if (!app.launch(&error)) {
      std::fprintf(stderr, "kelvo %s: %s\n", command.c_str(), error.c_str());
      app.release();
      return 1;
    }
    if (!(gWeight > 0)) {
      // A home that never had a rider weight gets one, so the calories are real.
      SQLStatement s("UPDATE settings SET weight=? WHERE key=1");
      s.bindDouble(o.weight);
      s.step();
      gWeight = o.weight;
    }
    // Route 0 is the choice of no route.
    std::string unknown;
    if (o.routeID && *o.routeID != 0 && !Route::routeWithRouteID(*o.routeID)) {
      unknown = ns::format("route %d", *o.routeID);
    } else if (o.activityID && !Activity::activityWithID(*o.activityID)) {
      unknown = ns::format("activity %d", *o.activityID);
    }
    if (!unknown.empty()) {
      std::fprintf(stderr, "kelvo %s: there is no %s\n", command.c_str(), unknown.c_str());
      app.release();
      return 2;
    }
    if (command == "ride" && !ns::Clock::isFake()) {
      // On the real clock the track is ridden from now on, its spacing kept.
      const double shift = ns::Clock::now().dateByAddingTimeInterval(1).timeIntervalSinceDate(points.front().timestamp());
      for (loc::Location& p : points) {
        p = loc::Location(p.coordinate(), p.altitude(), p.horizontalAccuracy(), p.verticalAccuracy(), p.course(),
                          p.speed(), p.timestamp().dateByAddingTimeInterval(shift));
      }
    }
    // On the fake clock a ride takes moments, not hours: it is recorded as one
    // whole, so that an interrupted replay leaves nothing half-way.
    if (ns::Clock::isFake()) {
      SQLStatement::beginTransaction();
      transaction = true;
    }
    Ride ride(o);
    if (command == "ride") {
      loc::ScriptedSource::shared().addLocations(points);
      // The first fix arrives, then the rider presses Start.
      ns::RunLoop::main().runUntil(points.front().timestamp());
      status = ride.run(points.back().timestamp());
    } else {
      gFauxLMEnabled = true;
      gFauxLMRunID = o.replayRunID;
      Model::loadLocationManager();
      auto* faux = Model::shared() ? dynamic_cast<FauxLocationManager*>(Model::shared()->clManager()) : nullptr;
      if (!faux) {
        std::fprintf(stderr, "kelvo replay: run %d has no location records\n", o.replayRunID);
        status = 1;
      } else {
        ride.setReplayLimit(faux->fauxLocationEntries().back().timeOffset + 2);
        status = ride.run(std::nullopt);
      }
    }
    if (transaction) SQLStatement::commit();
    transaction = false;
    std::fflush(stdout);
    app.release();
  } catch (const kelvo::Exception& e) {
    std::fprintf(stderr, "kelvo %s: %s: %s\n", command.c_str(), e.name().c_str(), e.reason().c_str());
    if (transaction && gSQL) SQLStatement::rollback();
    try {
      app.release();
    } catch (const kelvo::Exception&) {
    }
    status = 1;
  }
  return status;
}
