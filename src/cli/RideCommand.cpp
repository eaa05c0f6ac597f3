#include "cli/RideCommand.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>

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
#include "recording/RunStateLog.h"
#include "storage/Activity.h"
#include "storage/ActivityType.h"
#include "storage/Competitor.h"
#include "storage/Route.h"
#include "storage/Run.h"
#include "storage/RunAltitude.h"
#include "storage/RunCoords.h"
#include "storage/RunStopDetection.h"
#include "storage/SQLStatement.h"

namespace {

using namespace kelvo;

constexpr double kDefaultEvery = 60.0;
constexpr double kDefaultWeight = 75.0;

enum class Finish { Done, Discard, NoDone };

struct RideOptions {
  std::string gpx;
  std::int32_t replayRunID = -1;
  double every = kDefaultEvery;
  std::optional<double> stopAt, resumeAt;
  Finish finish = Finish::Done;
  bool json = false;
  loc::TrackAccuracy accuracy;
  double weight = kDefaultWeight;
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

int usage(const std::string& command) {
  if (command == "replay") {
    std::fprintf(stderr,
                 "usage: kelvo replay --run ID [--every 60s] [--stop-at T --resume-at T] "
                 "[--done|--discard|--no-done] [--json]\n");
  } else {
    std::fprintf(stderr,
                 "usage: kelvo ride --gpx FILE [--every 60s] [--stop-at T --resume-at T] [--done|--discard|--no-done]\n"
                 "                  [--json] [--h-accuracy M] [--v-accuracy M] [--weight KG]\n"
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
// The application as far as a ride needs it. The staged launch of the
// application delegate does the same with its delays; until the command line
// launches through it, the ride opens the database, loads the settings rows
// and calls the recorder's class initialisers in launch order itself.

class RideHost {
 public:
  bool open(double newHomeWeight, std::string* error) {
    SQLStatement::classInit();
    opened_ = true;
    const std::int32_t decision = SQLStatement::databaseMaintenanceRequired();
    if (decision == 2) {
      *error = "the database was written by a newer release";
      return false;
    }
    if (decision != 0) SQLStatement::databaseMaintenance();
    loadPreferences();
    if (!(gWeight > 0)) {
      // A home that never had a rider weight gets one, so the calories are real.
      SQLStatement s("UPDATE settings SET weight=? WHERE key=1");
      s.bindDouble(newHomeWeight);
      s.step();
      gWeight = newHomeWeight;
    }
    Run::classInit();
    ActivityType::classInit();
    Activity::classInit();
    Route::classInit();
    Competitor::classInit();
    RunCoords::classInit();
    RunAltitude::classInit();
    RunStateLog::classInit();
    RunStopDetection::classInit();
    Model::classInit();
    initialised_ = true;
    // The launch announces the selected activity once; the speed meters and
    // culling take their thresholds from it.
    Activity::setSelectedActivityID(Activity::selectedActivityID());
    Model::loadLocationManager();
    Model::loadModelState();
    return true;
  }

  void close() {
    if (initialised_) {
      Model::saveModelState();
      Model::classRelease();
      RunStopDetection::classRelease();
      RunStateLog::classRelease();
      RunAltitude::classRelease();
      RunCoords::classRelease();
      Competitor::classRelease();
      Route::classRelease();
      Activity::classRelease();
      ActivityType::classRelease();
      Run::classRelease();
      initialised_ = false;
    }
    if (opened_) {
      SQLStatement::classRelease();
      opened_ = false;
    }
  }

 private:
  static void loadPreferences() {
    {
      SQLStatement s(
          "SELECT appDistanceMeasure, appUseCalories, weight, badGPSTimeEnabled, stopDetection, "
          "useLocationServices, defaultRouteID FROM settings WHERE key=1");
      s.step();
      gAppDistanceMeasure = s.columnInt();
      gAppUseCalories = s.columnBOOL();
      gWeight = s.columnDouble();
      gBadGPSTimeEnabled = s.columnBOOL();
      gStopDetectionEnabled = s.columnBOOL();
      gUseLocationServices = s.columnBOOL();
      gDefaultRouteID = s.columnInt();
    }
    {
      SQLStatement s(
          "SELECT debugMode, demo, demoRunID, demoTimeRatio, fauxLocation, fauxLocationRunID, fauxLocationTimeRatio, "
          "locationRecords FROM support WHERE key=1");
      s.step();
      gDebugMode = s.columnBOOL();
      gDemoEnabled = s.columnBOOL();
      gDemoRunID = s.columnInt();
      gDemoTimeRatio = s.columnDouble();
      gFauxLMEnabled = s.columnBOOL();
      gFauxLMRunID = s.columnInt();
      gFauxLMTimeRatio = s.columnDouble();
      gLocationRecordsEnabled = s.columnBOOL();
    }
  }

  bool opened_ = false;
  bool initialised_ = false;
};

// ---------------------------------------------------------------------------------------------------------
// What the run screen shows.

struct Snapshot {
  double t = 0;
  std::int32_t state = 0;
  double runTime = 0, stoppedTime = 0, distance = 0;
  std::optional<double> speed, averageSpeed, averagePace;
  double maxSpeed = 0, minPace = 0, ascent = 0, descent = 0, calories = 0;
  std::int32_t gps = -1;
};

double runColumn(const char* column, std::int32_t runID) {
  SQLStatement s(ns::format("SELECT %s FROM run WHERE runID=?", column).c_str());
  s.bindInt(runID);
  s.step();
  return s.columnDouble();
}

Snapshot takeSnapshot(ns::Date start) {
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
  // Fastest, climb and calories as the ride's row holds them, brought up to date first.
  Model::updateCurrentRunRecord();
  const std::int32_t runID = Model::getCurrentRunID();
  if (runID > 0) {
    s.maxSpeed = runColumn("maxSpeed", runID);
    s.minPace = runColumn("minPace", runID);
    s.ascent = runColumn("ascent", runID);
    s.descent = runColumn("descent", runID);
    s.calories = runColumn("calories", runID);
  }
  if (Model* model = Model::shared()) s.gps = model->lpManager().gpsStatus();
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

std::string snapshotText(const Snapshot& s) {
  auto activity = Model::getRunActivity();
  const std::int32_t measure = activity ? activity->distanceMeasure() : gAppDistanceMeasure;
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
  return ns::format(
      "{\"t\": %@, \"state\": %d, \"runTime\": %@, \"stoppedTime\": %@, \"distance\": %@, \"speed\": %@, "
      "\"averageSpeed\": %@, \"averagePace\": %@, \"maxSpeed\": %@, \"minPace\": %@, \"ascent\": %@, "
      "\"descent\": %@, \"calories\": %@, \"gpsStatus\": %d}",
      jsonNumber(s.t), s.state, jsonNumber(s.runTime), jsonNumber(s.stoppedTime), jsonNumber(s.distance),
      opt(s.speed), opt(s.averageSpeed), opt(s.averagePace), jsonNumber(s.maxSpeed), jsonNumber(s.minPace),
      jsonNumber(s.ascent), jsonNumber(s.descent), jsonNumber(s.calories), s.gps);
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

 private:
  const char* command() const { return o_.gpx.empty() ? "replay" : "ride"; }
  double elapsed() const { return ns::Clock::now().timeIntervalSinceDate(start_); }

  void print(const Snapshot& s) {
    // The end of the track often falls on a step: its line is not printed twice.
    if (lastPrinted_ && lastPrinted_->t == s.t && lastPrinted_->state == s.state) return;
    lastPrinted_ = s;
    if (o_.json) {
      updates_.push_back(snapshotJSON(s));
    } else {
      out(snapshotText(s));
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

}  // namespace

int runRideCommand(const std::string& command, const std::vector<std::string>& args) {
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
      std::optional<double> n;
      if (!(v = value()) || !(n = parseNumber(*v)) || *n < 1 || *n != std::floor(*n) || *n > 2147483647.0) {
        return usage(command);
      }
      o.replayRunID = static_cast<std::int32_t>(*n);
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
    if (ns::Clock::isFake()) {
      // The ride happens when the track says, at each fix's own time.
      ns::Clock::setFake(points.front().timestamp());
    } else {
      // On the real clock the track is ridden from now on, its spacing kept.
      const double shift = ns::Clock::now().dateByAddingTimeInterval(1).timeIntervalSinceDate(points.front().timestamp());
      for (loc::Location& p : points) {
        p = loc::Location(p.coordinate(), p.altitude(), p.horizontalAccuracy(), p.verticalAccuracy(), p.course(),
                          p.speed(), p.timestamp().dateByAddingTimeInterval(shift));
      }
    }
  }

  RideHost host;
  int status = 1;
  bool transaction = false;
  try {
    std::string error;
    if (!host.open(o.weight, &error)) {
      std::fprintf(stderr, "kelvo %s: %s\n", command.c_str(), error.c_str());
      host.close();
      return 1;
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
    host.close();
  } catch (const kelvo::Exception& e) {
    std::fprintf(stderr, "kelvo %s: %s: %s\n", command.c_str(), e.name().c_str(), e.reason().c_str());
    if (transaction && gSQL) SQLStatement::rollback();
    try {
      host.close();
    } catch (const kelvo::Exception&) {
    }
    status = 1;
  }
  return status;
}
