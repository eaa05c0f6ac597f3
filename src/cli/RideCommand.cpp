#include "cli/RideCommand.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>

#include "app/AppHost.h"
#include "app/KelvoMain.h"
#include "app/RideDriver.h"
#include "cli/AnnounceCommand.h"
#include "cli/Arguments.h"
#include "cli/Cli.h"
#include "cli/RenderCommand.h"
#include "cli/RideReport.h"
#include "cli/RideSignals.h"
#include "foundation/Applog.h"
#include "foundation/Exception.h"
#include "foundation/Globals.h"
#include "foundation/Units.h"
#include "foundation/net/HTTPAsyncConnection.h"
#include "history/SettingsVC.h"
#include "loc/GpxFileSource.h"
#include "loc/ScriptedSource.h"
#include "messaging/AutoMessage.h"
#include "net/URLConnection.h"
#include "ns/Clock.h"
#include "ns/FakeTimeHold.h"
#include "ns/Format.h"
#include "ns/PausePoints.h"
#include "ns/RunLoop.h"
#include "recording/Model.h"
#include "recording/RunStateMachine.h"
#include "social/facebook/FBRequest.h"
#include "storage/Activity.h"
#include "storage/Route.h"
#include "storage/Run.h"
#include "storage/RunCoords.h"
#include "storage/SQLStatement.h"
#include "storage/SettingsRows.h"

namespace {

using namespace kelvo;
using cli::RideReport;

constexpr double kDefaultWeight = 75.0;
// The demo steps through its clock second by second, so its cost grows with the ratio: at the
// largest, a demo of the longest ride a demo plays (48 h) still ends within seconds.
constexpr double kDemoRatioMin = 0.001;
constexpr double kDemoRatioMax = 10;
// How long before the track's first fix the launch begins on the fake clock:
// the launch's own run time and a moment for the fix to come in.
constexpr double kLaunchLead = 11.0;
// Real seconds the requests other than the ride's messages get before the application is released.
constexpr double kRequestsWait = 20.0;
// Real seconds requests in flight may hold the fake clock (a server that does not answer).
constexpr double kRequestsHold = 10.0;

// On the fake clock a reply comes back at the moment its request went out, as on
// a fast network, instead of minutes of the ride later: the clock waits for the
// requests in flight, for a bounded real time.
struct HoldFakeTimeForRequests {
  HoldFakeTimeForRequests() {
    ns::setFakeTimeHold([since = std::optional<double>()]() mutable {
      // An answer held for its date on the fake clock holds nothing: only one still on the network.
      if (net::URLConnection::transfersUnderWay() == 0) {
        since.reset();
        return false;
      }
      const double now = ns::Clock::monotonicSeconds();
      if (!since) since = now;
      return now - *since < kRequestsHold;
    });
  }
  ~HoldFakeTimeForRequests() { ns::setFakeTimeHold(nullptr); }
  HoldFakeTimeForRequests(const HoldFakeTimeForRequests&) = delete;
  HoldFakeTimeForRequests& operator=(const HoldFakeTimeForRequests&) = delete;
};

struct RideOptions {
  std::string gpx;
  std::int32_t replayRunID = -1;
  std::int32_t demoRunID = -1;
  double demoRatio = 1.0;
  RidePlan plan;
  bool json = false;
  loc::TrackAccuracy accuracy;
  double weight = kDefaultWeight;
  std::string weightText;  // --weight as given, for its refusal
  // --snapshot T:KIND:FILE; T is seconds since Start, or nothing for the end (after Done).
  struct Snapshot {
    std::optional<double> at;
    const cli::RenderKind* kind;
    std::string file;
  };
  std::vector<Snapshot> snapshots;
};

// What the options take, as a refusal says it.
constexpr const char* kEveryTakes = "0 (no live lines) or at least 1 s (60, 60s, 1.5m, 1h)";
constexpr const char* kMomentTakes = "a time since the start (90, 90s, 1.5m, 1h)";
constexpr const char* kRunTakes = "a run ID (a whole number from 1)";

// Live lines at most once a second: a tiny step would never move the ride on.
std::optional<double> parseEvery(const std::string& text) {
  const std::optional<double> every = cli::parseDuration(text);
  if (every && (*every == 0 || *every >= 1)) return every;
  return std::nullopt;
}

// The transcript's moment: the ride's run time.
std::string rideTranscriptTime() {
  double t = 0;
  if (!Model::getRunTime(&t)) t = 0;
  return "run time " + TimeIntervalFormatter::stringFromTimeInterval_unlimited(t, true);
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
    error = cli::failureText(e, false);
  }
  try {
    SQLStatement::classRelease();
  } catch (const kelvo::Exception& e) {
    if (error.empty()) error = cli::failureText(e, false);
  }
  return error;
}

// Whether --weight is one the settings' own picker could set in the weight measure given; else says so
// under the command's name.
bool weightTaken(const std::string& command, const RideOptions& o, std::int32_t weightMeasure) {
  const auto [lightest, heaviest] = SettingsWeightVC::pickerWeightRange(weightMeasure);
  if (o.weightText.empty() || (o.weight >= lightest - 1e-9 && o.weight <= heaviest + 1e-9)) return true;
  cli::wrongValue(command, "--weight",
                  ns::format("kilograms from %.4g to %.4g, the weights the settings offer (1 to 999 %s)", lightest,
                             heaviest, weightMeasure == 0 ? "lb" : "kg"),
                  o.weightText);
  return false;
}

int runDemo(const RideOptions& o);

cli::ParsedCommand parseDemo(const std::vector<std::string>& args) {
  RideOptions o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const std::optional<std::string> v = i + 1 < args.size() ? std::optional<std::string>(args[i + 1]) : std::nullopt;
    if (a == "--run" || a == "--ratio" || a == "--every") ++i;
    if (a == "--run") {
      const std::optional<std::int32_t> id = v ? cli::parseRecordID(*v, 1) : std::nullopt;
      if (!id) return cli::wrongValue("demo", a, kRunTakes, v);
      o.demoRunID = *id;
    } else if (a == "--ratio") {
      const std::optional<double> n = v ? cli::parseDecimal(*v) : std::nullopt;
      if (!n || !(*n >= kDemoRatioMin && *n <= kDemoRatioMax))
        return cli::wrongValue("demo", a, ns::format("a number from %g to %g", kDemoRatioMin, kDemoRatioMax), v);
      o.demoRatio = *n;
    } else if (a == "--every") {
      const std::optional<double> d = v ? parseEvery(*v) : std::nullopt;
      if (!d) return cli::wrongValue("demo", a, kEveryTakes, v);
      o.plan.every = *d;
    } else if (a == "--json") {
      o.json = true;
    } else {
      return cli::unexpected("demo", a);
    }
  }
  if (o.demoRunID < 1) return cli::refuse("demo", "needs --run ID, the run to play");
  return cli::ParsedCommand([o] { return runDemo(o); });
}

// Demo mode lasts this command: the launched application is switched to it as the
// support screen's demo switches would, but the support row is never written, so
// a demo ended by a signal or a closed pipe leaves nothing for the next command.
int runDemo(const RideOptions& o) {
  double storedTime = 0;
  std::string error = withDatabase([&]() -> std::string {
    if (!Run::exists(o.demoRunID)) return ns::format("there is no run %d", o.demoRunID);
    if (RunCoords::recordCount(o.demoRunID) < 1) return ns::format("run %d has no coordinates", o.demoRunID);
    // A launch in demo mode leaves the kelvo row ready, which would drop a ride that is under way.
    {
      const std::int32_t state = SettingsRows::storedRunState();
      if (state == RunStateRunning || state == RunStateStopped) return "a ride is under way; finish it before a demo";
    }
    // The replay ends at the ride's last state change, or its last coordinate without one.
    if (!Run::getLastTimeOffset_forRun(&storedTime, o.demoRunID)) {
      storedTime = Run::lastCoordinateTimeOffsetForRun(o.demoRunID);
    }
    // The demo steps through the stored time line: a ride stored with a span no ride has would never end.
    if (!(storedTime >= 0 && storedTime <= loc::kTrackMaxSpan)) {
      return ns::format("run %d spans %.0f s; a demo plays rides of at most %.0f s", o.demoRunID, storedTime,
                        loc::kTrackMaxSpan);
    }
    return "";
  });
  if (!error.empty()) {
    std::fprintf(stderr, "kelvo demo: %s\n", cli::terminalSafe(error).c_str());
    return 1;
  }

  KelvoMainStart();
  AppHost app;
  int status = 1;
  bool transaction = false;
  try {
    if (error = app.launchForCommand(); !error.empty()) {
      std::fprintf(stderr, "kelvo demo: %s\n", cli::terminalSafe(error).c_str());
    } else if (!RideDriver::useDemoMode(o.demoRunID, o.demoRatio)) {
      std::fprintf(stderr, "kelvo demo: the application did not enter demo mode\n");
    } else {
      // On the fake clock a long ride's replay takes moments and reads the database a few times each second
      // of it: one transaction spares each read the file's locking.
      if (ns::Clock::isFake()) {
        SQLStatement::beginTransaction();
        transaction = true;
      }
      RideReport report("demo", o.json);
      RideDriver ride(o.plan, report);
      // The stopwatch plays the ride's time line `ratio` times as slowly; the
      // margin covers the one-second steps that notice the end.
      const std::optional<RideSnapshot> last = ride.demo(storedTime * o.demoRatio + 5);
      if (transaction) SQLStatement::commit();
      transaction = false;
      if (last) {
        report.finishDemo(*last, o.demoRatio);
        status = 0;
      }
    }
    std::fflush(stdout);
    app.release();
  } catch (const kelvo::Exception& e) {
    std::fprintf(stderr, "kelvo demo: %s\n", cli::terminalSafe(cli::failureText(e)).c_str());
    if (transaction && gSQL) SQLStatement::rollback();
    try {
      app.release();
    } catch (const kelvo::Exception&) {
    }
    status = 1;
  }
  return status;
}

int rideRun(const std::string& command, RideOptions o);

}  // namespace

cli::ParsedCommand parseRideCommand(const std::string& command, const std::vector<std::string>& args) {
  if (command == "demo") return parseDemo(args);
  RideOptions o;
  std::string finishOption;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) return std::nullopt;
      return args[++i];
    };
    std::optional<std::string> v;
    if (a == "--gpx" && command == "ride") {
      if (!(v = value()) || v->empty()) return cli::wrongValue(command, a, "a GPX file", std::nullopt);
      o.gpx = *v;
    } else if (a == "--run" && command == "replay") {
      std::optional<std::int32_t> id;
      if (!(v = value()) || !(id = cli::parseRecordID(*v, 1))) return cli::wrongValue(command, a, kRunTakes, v);
      o.replayRunID = *id;
    } else if (a == "--route" || a == "--activity") {
      std::optional<std::int32_t> id;
      if (!(v = value()) || !(id = cli::parseRecordID(*v, a == "--route" ? 0 : 1))) {
        return cli::wrongValue(command, a,
                               a == "--route" ? "a route ID (a whole number, 0 for no named route)"
                                              : "an activity ID (a whole number from 1)",
                               v);
      }
      (a == "--route" ? o.plan.routeID : o.plan.activityID) = *id;
    } else if (a == "--every") {
      std::optional<double> d;
      if (!(v = value()) || !(d = parseEvery(*v))) return cli::wrongValue(command, a, kEveryTakes, v);
      o.plan.every = *d;
    } else if (a == "--stop-at" || a == "--resume-at") {
      std::optional<double> d;
      if (!(v = value()) || !(d = cli::parseDuration(*v))) return cli::wrongValue(command, a, kMomentTakes, v);
      (a == "--stop-at" ? o.plan.stopAt : o.plan.resumeAt) = *d;
    } else if (a == "--done" || a == "--discard" || a == "--no-done") {
      // One answer to the Done prompt: two different ones are no answer.
      if (!finishOption.empty() && finishOption != a)
        return cli::refuse(command, finishOption + " and " + a + " answer the Done prompt two ways: give one of them");
      finishOption = a;
      o.plan.finish = a == "--done" ? RideFinish::Done : a == "--discard" ? RideFinish::Discard : RideFinish::NoDone;
    } else if (a == "--json") {
      o.json = true;
    } else if (a == "--snapshot") {
      // T:KIND:FILE; the file name may hold colons of its own.
      const std::optional<std::string> spec = value();
      const std::string takes =
          "T:KIND:FILE.png, T a time since the start (90s) or end, KIND " + cli::renderKindNames();
      const std::size_t c1 = spec ? spec->find(':') : std::string::npos;
      const std::size_t c2 = c1 == std::string::npos ? c1 : spec->find(':', c1 + 1);
      if (c2 == std::string::npos || c2 + 1 >= spec->size()) return cli::wrongValue(command, a, takes, spec);
      RideOptions::Snapshot shot{std::nullopt, cli::findRenderKind(spec->substr(c1 + 1, c2 - c1 - 1)),
                                 spec->substr(c2 + 1)};
      const std::string when = spec->substr(0, c1);
      if ((when != "end" && !(shot.at = cli::parseDuration(when))) || !shot.kind)
        return cli::wrongValue(command, a, takes, spec);
      o.snapshots.push_back(shot);
    } else if ((a == "--h-accuracy" || a == "--v-accuracy") && command == "ride") {
      std::optional<double> n;
      if (!(v = value()) || !(n = cli::parseDecimal(*v)) || *n <= 0)
        return cli::wrongValue(command, a, "metres above 0", v);
      (a == "--h-accuracy" ? o.accuracy.horizontal : o.accuracy.vertical) = *n;
    } else if (a == "--weight" && command == "ride") {
      // Its bounds depend on the home's weight measure: checked below, from the stored settings.
      std::optional<double> n;
      if (!(v = value()) || !(n = cli::parseDecimal(*v))) return cli::wrongValue(command, a, "kilograms", v);
      o.weight = *n;
      o.weightText = *v;
    } else {
      return cli::unexpected(command, a);
    }
  }
  if (command == "ride" && o.gpx.empty()) return cli::refuse(command, "needs --gpx FILE, the track to ride");
  if (command == "replay" && o.replayRunID < 1) return cli::refuse(command, "needs --run ID, the run to replay");
  if (o.plan.resumeAt && (!o.plan.stopAt || *o.plan.resumeAt <= *o.plan.stopAt))
    return cli::refuse(command, "--resume-at needs an earlier --stop-at");
  // The weight's bounds are those of the home's weight measure, read without launching; a file that cannot be
  // read so leaves the check to the launch.
  if (const std::optional<std::int32_t> measure =
          o.weightText.empty() ? std::nullopt : SettingsRows::weightMeasureWithoutLaunch();
      measure && !weightTaken(command, o, *measure))
    return 2;
  std::vector<cli::NamedFile> shots;
  for (const RideOptions::Snapshot& shot : o.snapshots) shots.push_back({"--snapshot", shot.file});
  return cli::ParsedCommand([command, o] { return rideRun(command, o); }, shots,
                            {{"--gpx", o.gpx, false, loc::kTrackMaxFileBytes, "track files"}});
}

namespace {

// Each message of the ride not sent, said once: those still on their way when `signal` ("SIGTERM"; "" for
// none) ends the command are given up first.
void sayMessagesNotSent(const std::string& command, const std::string& signal) {
  if (!signal.empty()) AutoMessage::giveUpMessagesOnTheirWay(AutoMessage::endedReason(signal));
  for (const std::string& line : AutoMessage::takeMessagesNotSent())
    std::fprintf(stderr, "kelvo %s: not sent: %s\n", command.c_str(), cli::terminalSafe(line).c_str());
}

int rideRun(const std::string& command, RideOptions o) {
  // The whole track is read and checked before anything is recorded.
  std::vector<loc::ScriptedSource::Fix> points;
  if (command == "ride") {
    std::string error;
    auto parsed = std::optional<std::vector<loc::ScriptedSource::Fix>>();
    // The file opened when the command began (a FIFO put in its place since is never waited on).
    if (!loc::checkTrackFileSize(o.gpx, &error)) {
      std::fprintf(stderr, "kelvo ride: %s\n",
                   cli::terminalSafe(error.empty() ? "cannot read " + o.gpx : error).c_str());
      return 1;
    }
    // Read as it streams: a long track is held once, as its fixes.
    parsed = loc::GpxFileSource::parseFileFixes(o.gpx, &error, o.accuracy);
    // A replay steps through every timer due across the track: its gaps and span are bounded.
    if (parsed && !loc::checkTrackBounds(*parsed, &error)) parsed.reset();
    if (!parsed) {
      std::fprintf(stderr, "kelvo ride: %s: %s\n", cli::terminalSafe(o.gpx).c_str(), cli::terminalSafe(error).c_str());
      applog("kelvo ride", "%@: %@", o.gpx, error);
      return 1;
    }
    if (parsed->empty()) {
      std::fprintf(stderr, "kelvo ride: %s: no track points\n", cli::terminalSafe(o.gpx).c_str());
      return 1;
    }
    points = std::move(*parsed);
    // The launch comes first and ends just before the track's first fix.
    if (ns::Clock::isFake()) ns::Clock::setFake(points.front().timestamp.dateByAddingTimeInterval(-kLaunchLead));
  }

  // A signal that ends the command says what became of the ride.
  cli::RideSignals signals(command);
  signals.say(ns::Clock::isFake() ? "the ride was ended by %s and not stored"
                                  : "the ride was ended by %s before Done: what it saved until then is kept as a "
                                    "stopped ride, which the next ride finishes first");
  KelvoMainStart();
  HoldFakeTimeForRequests hold;
  AppHost app;
  int status = 1;
  bool transaction = false;
  try {
    if (const std::string error = app.launchForCommand(); !error.empty()) {
      std::fprintf(stderr, "kelvo %s: %s\n", command.c_str(), cli::terminalSafe(error).c_str());
      app.release();
      return 1;
    }
    if (command == "replay" && !Run::exists(o.replayRunID)) {
      const int status = cli::noSuchRecord(command, "run", o.replayRunID);
      app.release();
      return status;
    }
    // In demo mode Start plays the demo's stored ride instead of recording: the rider is told, nothing is played.
    if (Model::inDemoMode()) {
      std::fprintf(stderr,
                   "kelvo %s: demo mode is on (the support screen's demo of ride %d): a start would play that ride "
                   "instead of recording one; switch demo mode off on the support screen first\n",
                   command.c_str(), gDemoRunID);
      app.release();
      return 1;
    }
    // The rider's weight as the settings' own picker could set it, in the home's weight measure, where the
    // stored settings could not be read before the launch.
    if (!weightTaken(command, o, gAppWeightMeasure)) {
      app.release();
      return 2;
    }
    // On the fake clock a ride takes moments, not hours: it is recorded as one
    // whole, so that an interrupted replay leaves nothing half-way. The rider's
    // weight, when first set, goes in the same commit.
    if (ns::Clock::isFake()) {
      SQLStatement::beginTransaction();
      transaction = true;
    }
    RideDriver::ensureRiderWeight(o.weight);
    // Route 0 is the choice of no route.
    const bool noRoute = o.plan.routeID && !cli::routeChoiceExists(*o.plan.routeID);
    if (noRoute || (o.plan.activityID && !Activity::activityWithID(*o.plan.activityID))) {
      const int status = noRoute ? cli::noSuchRecord(command, "route", *o.plan.routeID)
                                 : cli::noSuchRecord(command, "activity", *o.plan.activityID);
      if (transaction) SQLStatement::commit();
      transaction = false;
      app.release();
      return status;
    }
    if (command == "ride" && !ns::Clock::isFake()) {
      // On the real clock the track is ridden from now on, its spacing kept.
      const double shift = ns::Clock::now().dateByAddingTimeInterval(1).timeIntervalSinceDate(points.front().timestamp);
      for (loc::ScriptedSource::Fix& p : points) p.timestamp = p.timestamp.dateByAddingTimeInterval(shift);
    }
    RideReport report(command, o.json);
    // A snapshot that could not be written fails the command, once the ride is stored.
    bool snapshotFailed = false;
    const auto snapshot = [&](const RideOptions::Snapshot& shot) {
      const std::string error = cli::renderScreen(*shot.kind, shot.file, 1, nullptr);
      snapshotFailed = snapshotFailed || !error.empty();
      report.rideNote(error.empty() ? ns::format("snapshot of the %s screen: %@", shot.kind->name, shot.file) : error);
    };
    for (const RideOptions::Snapshot& shot : o.snapshots)
      if (shot.at) o.plan.moments.push_back(*shot.at);
    std::vector<double> reached;
    o.plan.atMoment = [&](double t) {
      reached.push_back(t);
      for (const RideOptions::Snapshot& shot : o.snapshots)
        if (shot.at == t) snapshot(shot);
    };
    // What a signal says from the moment the ride is stored: on the real clock once the Done has written it
    // (a signal waits for the Done to be whole), on the fake one at the commit.
    const auto sayStored = [&signals](const std::optional<RideOutcome>& done) {
      const bool stored = done && done->ok && done->runID > 0 && done->outcome != "discarded";
      signals.say(stored ? "" : "ended by %s; no ride was stored");
      if (stored) cli::RideSignals::noteDone("ride " + std::to_string(done->runID) + " was stored");
    };
    o.plan.finishWhole = [&](const std::function<RideOutcome()>& finishing) {
      RideOutcome done;
      signals.holdDuring([&] {
        done = finishing();
        if (!transaction) sayStored(done);
      });
      return done;
    };
    RideDriver ride(o.plan, report);
    if (!o.json) printAnnouncementsAsTheyPlay(rideTranscriptTime);
    std::optional<RideOutcome> outcome;
    // A signal during the ride says what became of the messages made so far before it ends the command.
    signals.endOnMainLoop([&command](const std::string& signal) {
      std::fflush(stdout);
      sayMessagesNotSent(command, signal);
    });
    if (command == "ride") {
      const ns::Date first = points.front().timestamp, last = points.back().timestamp;
      // The first fix arrives, then the rider presses Start; the fixes that share the first fix's moment come
      // after the Start, so that the ride keeps their metres and heights as the rest of the track's.
      loc::ScriptedSource::shared().addFixes({points.front()});
      ns::RunLoop::main().runUntil(first);
      points.erase(points.begin());
      loc::ScriptedSource::shared().addFixes(std::move(points));
      outcome = ride.ride(last);
    } else {
      std::string problem;
      if (const std::optional<double> span = RideDriver::useStoredLocations(o.replayRunID, &problem)) {
        outcome = ride.ride(std::nullopt, *span + 2);
      } else {
        std::fprintf(stderr, "kelvo replay: run %d %s\n", o.replayRunID, cli::terminalSafe(problem).c_str());
      }
    }
    signals.endOnMainLoopNoMore();
    printAnnouncementsAsTheyPlay(nullptr);
    if (!transaction) sayStored(outcome);
    for (const RideOptions::Snapshot& shot : o.snapshots)
      if (!shot.at) snapshot(shot);
    // The totals are read before the commit and printed after it: only what was stored is reported.
    std::vector<std::pair<std::string, double>> totals;
    if (outcome && outcome->ok) totals = Run::totalsForRun(outcome->runID);
    ns::PausePoints::reach("ride-commit");
    // Stored whole or not at all: a signal during the commit ends the command after it. What the stored ride
    // owes outside the database (its calendar event, its uploads) is done after the commit; a failure there
    // (a full disk) leaves that work to the next command, and the ride is still reported as stored.
    std::string afterStored;
    signals.holdDuring([&] {
      const std::int64_t commits = SQLStatement::commitCount();
      try {
        if (transaction) SQLStatement::commit();
      } catch (const kelvo::Exception& e) {
        if (SQLStatement::commitCount() == commits) throw;
        afterStored = cli::failureText(e);
      }
      transaction = false;
      sayStored(outcome);
    });
    ns::PausePoints::reach("ride-stored");
    // From here a signal ends the command once it has said what became of the ride's messages.
    signals.keepSignals();
    const auto endedBy = [] {
      const int signal = cli::RideSignals::caught();
      return signal ? cli::RideSignals::signalName(signal) : std::string();
    };
    if (outcome && outcome->ok) {
      // A time the ride never reached (its length is known only at its end) draws nothing: said, and failed
      // as a snapshot that cannot be written is.
      for (const RideOptions::Snapshot& shot : o.snapshots) {
        if (!shot.at || std::find(reached.begin(), reached.end(), *shot.at) != reached.end()) continue;
        report.rideNote(ns::format("the ride ended before %@ s, so the %s screen was not drawn to %@",
                                   ns::format("%g", *shot.at), shot.kind->name, shot.file));
        snapshotFailed = true;
      }
      report.finish(outcome->runID, outcome->outcome, totals);
      status = snapshotFailed || !afterStored.empty() ? 1 : 0;
      if (const std::vector<std::string> left = Run::takeOwedWorkLeft(outcome->runID);
          !left.empty() || !afterStored.empty()) {
        std::string what;
        for (std::size_t i = 0; i < left.size(); ++i)
          what += (i == 0 ? "" : i + 1 == left.size() ? " and " : ", ") + left[i];
        if (what.empty()) what = "what it owes outside the database";
        std::fflush(stdout);
        std::fprintf(stderr,
                     "kelvo %s: ride %d was stored, but %s could not be done now%s; the next kelvo command does it\n",
                     command.c_str(), outcome->runID, cli::terminalSafe(what).c_str(),
                     afterStored.empty() ? "" : cli::terminalSafe(" (" + afterStored + ")").c_str());
      }
    } else if (!afterStored.empty()) {
      std::fprintf(stderr, "kelvo %s: %s\n", command.c_str(), cli::terminalSafe(afterStored).c_str());
    }
    std::fflush(stdout);
    // Every message of the ride still on its way (the done tweet, and those each service gets after the one
    // before it is answered) is answered, refused or cut by its own request's time limit, a service that lets
    // one run out its time is not tried again, and what was not sent is said, once each. The other requests
    // get what is left of the same bounded real time, so that the rider is not kept much past a minute.
    const double waitBegan = ns::Clock::monotonicSeconds();
    AutoMessage::waitForMessagesOnTheirWay(
        [&command](const std::string& what) {
          std::fprintf(stderr, "kelvo %s: %s\n", command.c_str(), cli::terminalSafe(what).c_str());
        },
        endedBy);
    const double waitLeft = AutoMessage::waitAfterRideLimit() - (ns::Clock::monotonicSeconds() - waitBegan);
    ns::RunLoop::main().runUntil(
        [&endedBy] {
          // An answer dated on the fake clock, which stands still now, is not waited for.
          const bool onTheNetwork = !ns::Clock::isFake() || net::URLConnection::transfersUnderWay() > 0;
          return (HTTPAsyncConnection::inFlightCount() == 0 && FBRequest::inFlightCount() == 0) || !onTheNetwork ||
                 !endedBy().empty();
        },
        std::clamp(waitLeft, 0.0, kRequestsWait));
    // A signal that ended the wait: what was still on its way is said with the rest, then the command ends by it.
    sayMessagesNotSent(command, endedBy());
    if (const int signal = cli::RideSignals::caught()) cli::RideSignals::endBy(signal);
    app.release();
  } catch (const kelvo::Exception& e) {
    // A ride stored before the failure stays stored: said with it.
    const std::string done = cli::RideSignals::doneSoFar();
    if (e.name() != RideDriver::kEndedAndSaid)
      std::fprintf(stderr, "kelvo %s: %s%s\n", command.c_str(), cli::terminalSafe(cli::failureText(e)).c_str(),
                   done.empty() ? "" : ("; " + done).c_str());
    else
      SQLStatement::stopWaitingForLocks();  // the database is still held: the release does not wait for it again
    if (transaction && gSQL) SQLStatement::rollback();
    signals.endOnMainLoopNoMore();
    try {
      app.release();
    } catch (const kelvo::Exception&) {
    }
    status = 1;
  }
  // A signal kept since the ride was stored ends the command now, as it would have then.
  if (const int signal = cli::RideSignals::caught()) cli::RideSignals::endBy(signal);
  return status;
}

}  // namespace
