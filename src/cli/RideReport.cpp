/*
 * Turns ride snapshots and end totals into terminal text or one JSON document, as chosen by the
 * json_ flag. Each snapshot passed to rideStep becomes either printed lines, through snapshotText
 * and comparisonText, or a value appended to updates_, which finish or finishDemo later writes out
 * with the totals. The text form converts to the rider's distance measure, while the JSON form
 * keeps the snapshot's own numbers. rideStarted has to come before finishDemo, which takes the
 * run's ID from what it stored.
 */
#include "cli/RideReport.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "cli/Arguments.h"
#include "foundation/Globals.h"
#include "foundation/Units.h"
#include "foundation/codec/SBJsonWriter.h"
#include "ns/Format.h"
#include "recording/Model.h"
#include "recording/RunStateMachine.h"
#include "storage/Activity.h"

namespace cli {
namespace {

using namespace kelvo;

void out(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  // Each line is out at once, also into a file: a ride that ends badly still shows how far it came.
  std::fflush(stdout);
}

// Figures to the millimetre and millisecond, without trailing zeros.
std::string figure(double v) {
  // Text totals reach this with unchecked values, so a NaN or infinity prints as the word null.
  if (!std::isfinite(v)) return "null";
  // The three fixed decimals guarantee a point, which stops the zero stripping: 100.000 becomes
  // "100." and then "100", never "1".
  std::string s = ns::format("%.3f", v);
  while (s.size() > 1 && s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  // A tiny negative such as -0.0004 formats as "-0.000" and strips to "-0", so the sign is dropped
  // here.
  return s == "-0" ? "0" : s;
}

// Goes through the text of figure(), so JSON carries the same rounded digits as the text totals,
// not a binary fraction's long tail. Non-finite values must be caught first, because figure()
// would hand "null" to the decimal parser and the result is dereferenced unchecked.
ns::Value number(double v) {
  if (!std::isfinite(v)) return ns::Value();
  return ns::Value(*ns::Decimal::fromString(figure(v)));
}

ns::Value number(std::optional<double> v) { return v ? number(*v) : ns::Value(); }

// For text lines only; snapshotValue writes the state's number instead.
const char* stateName(std::int32_t state) {
  switch (state) {
    case RunStateReady: return "ready";
    case RunStateRunning: return "running";
    case RunStateStopped: return "stopped";
    case RunStateDone: return "done";
    default: return "?";
  }
}

std::string time(double seconds) { return TimeIntervalFormatter::stringFromTimeInterval_unlimited(seconds, true); }

// The run's activity decides the unit, and the app-wide setting serves when there is no run
// activity. It is looked up anew for each snapshot.
std::int32_t distanceMeasure() {
  auto activity = Model::getRunActivity();
  return activity ? activity->distanceMeasure() : gAppDistanceMeasure;
}

// "+35 s", "-1:05": positive is ahead.
std::string timeDifference(double seconds) {
  // Rounded before the sign and the form are chosen: 59.6 becomes 60 and takes the time() form
  // instead of reading "60 s", and -0.4 becomes zero and reads "+0 s".
  const double rounded = std::round(seconds);
  const char* sign = rounded < 0 ? "-" : "+";
  if (std::fabs(rounded) < 60) return ns::format("%s%.0f s", sign, std::fabs(rounded));
  return sign + time(std::fabs(rounded));
}

// The sign comes from the difference rounded in the minor unit, so a shortfall too small to show
// there does not get a minus. The magnitude is formatted separately, without its sign.
std::string distanceDifference(std::int32_t measure, double meters) {
  const bool behind = roundp(DistanceMinor(measure, meters), 0) < 0;
  return (behind ? "-" : "+") + DistanceMinorString(measure, std::fabs(meters), true, true);
}

// The lines under a step: how the ride stands against the route's earlier rides, and what is left.
std::vector<std::string> comparisonText(const RideSnapshot& s) {
  std::vector<std::string> lines;
  const std::int32_t measure = distanceMeasure();
  for (const RideComparison& c : s.compare) {
    // The two subtractions run in opposite directions so that plus means ahead in both: an earlier
    // time of 335 s against 300 s now gives "+35 s", and 1200 m now against 1000 m then is 200 m
    // ahead.
    lines.push_back(ns::format("  vs %s run %d: time %s (%s), distance %s (%s)", c.kind, c.runID, time(c.time),
                               timeDifference(c.time - s.runTime),
                               DistanceMajorString(measure, c.distance, false, true, true),
                               distanceDifference(measure, s.distance - c.distance)));
  }
  // The remaining time is shown only beside a remaining distance; the JSON form writes the two
  // independently.
  if (s.toGoDistance) {
    lines.push_back(ns::format("  to go %s%s", DistanceMajorString(measure, *s.toGoDistance, false, true, true),
                               s.toGoTime ? ", " + time(*s.toGoTime) : std::string()));
  }
  return lines;
}

std::string snapshotText(const RideSnapshot& s) {
  auto activity = Model::getRunActivity();
  const std::int32_t measure = distanceMeasure();
  // Without a run activity the line shows speeds.
  const bool speedBased = !activity || activity->speedBased();
  // Takes both forms of a rate and formats the one that suits the activity, with "-" for a missing
  // value. The "fastest" column therefore pairs the highest speed with the lowest pace.
  auto rate = [&](std::optional<double> speed, std::optional<double> pace) {
    if (speedBased) return speed ? SpeedMajorString(measure, *speed, true) : std::string("-");
    return pace ? PaceMajorString(measure, *pace, true) : std::string("-");
  };
  // Pace is derived from the current speed, so it stays empty, and prints "-", when there is no
  // speed.
  std::optional<double> currentPace;
  if (s.speed) currentPace = ComputePaceFromSpeed(*s.speed);
  return ns::format(
      "%8s  %-7s  run %s  stopped %s  distance %s  %s %s  avg %s  fastest %s  ascent %s  descent %s  "
      "%s %s  gps %d",
      time(s.t), stateName(s.state), time(s.runTime), time(s.stoppedTime),
      DistanceMajorString(measure, s.distance, false, true, true), speedBased ? "speed" : "pace",
      rate(s.speed, currentPace), rate(s.averageSpeed, s.averagePace), rate(s.maxSpeed, s.minPace),
      DistanceMinorString(measure, s.ascent, true, true), DistanceMinorString(measure, s.descent, true, true),
      gAppUseCalories ? "calories" : "kilojoules", CaloriesString(s.calories, false), s.gps);
}

// Keys stay the same from step to step: a missing figure is an empty value, and "compare" is an
// empty array when there is nothing to race.
ns::Value snapshotValue(const RideSnapshot& s) {
  ns::Array compare;
  for (const RideComparison& c : s.compare) {
    compare.push_back(ns::Dict{{"kind", ns::Value(c.kind)},
                               {"runID", ns::Value(c.runID)},
                               {"time", number(c.time)},
                               {"distance", number(c.distance)}});
  }
  return ns::Dict{{"t", number(s.t)},
                  {"state", ns::Value(s.state)},
                  {"runTime", number(s.runTime)},
                  {"stoppedTime", number(s.stoppedTime)},
                  {"distance", number(s.distance)},
                  {"speed", number(s.speed)},
                  {"averageSpeed", number(s.averageSpeed)},
                  {"averagePace", number(s.averagePace)},
                  {"maxSpeed", number(s.maxSpeed)},
                  {"minPace", number(s.minPace)},
                  {"ascent", number(s.ascent)},
                  {"descent", number(s.descent)},
                  {"calories", number(s.calories)},
                  {"gpsStatus", ns::Value(s.gps)},
                  {"compare", ns::Value(std::move(compare))},
                  {"toGoDistance", number(s.toGoDistance)},
                  {"toGoTime", number(s.toGoTime)}};
}

// The document through the project's JSON writer, one value a line so a changed figure shows as one line.
void printJSON(const ns::Dict& document) {
  SBJsonWriter writer;
  writer.setHumanReadable(true);
  // If the writer returns no text, the output is still a JSON value.
  out(writer.stringWithObject(ns::Value(document)).value_or("null"));
}

}  // namespace

void RideReport::rideStarted(std::int32_t runID, ns::Date start) {
  // Stored before the JSON check because finishDemo needs it in both modes.
  runID_ = runID;
  if (json_) return;
  if (command_ == "demo") {
    out(ns::format("demo of ride %d started at %@", runID, start.description()));
  } else {
    out(ns::format("ride %d started at %@", runID, start.description()));
  }
}

void RideReport::rideStep(const RideSnapshot& s) {
  if (json_) {
    // Nothing is printed in JSON mode until the end, so updates_ grows by one entry per step.
    updates_.push_back(snapshotValue(s));
    return;
  }
  out(snapshotText(s));
  for (const std::string& line : comparisonText(s)) out(line);
}

void RideReport::rideNote(const std::string& text) {
  // Notes go to stderr in both modes, so they never mix into the JSON document on stdout.
  std::fprintf(stderr, "kelvo %s: %s\n", command_.c_str(), terminalSafe(text).c_str());
}

void RideReport::finish(std::int32_t runID, const std::string& outcome,
                        const std::vector<std::pair<std::string, double>>& totals) {
  if (json_) {
    ns::Dict run;
    for (const auto& [name, value] : totals) run[name] = number(value);
    // With no totals, "run" is an empty value rather than an empty object, which tells a missing
    // row apart.
    printJSON(ns::Dict{{"runID", ns::Value(runID)},
                       {"outcome", ns::Value(outcome)},
                       {"run", totals.empty() ? ns::Value() : ns::Value(std::move(run))},
                       {"updates", ns::Value(updates_)}});
    return;
  }
  out(ns::format("run %d: %s", runID, terminalSafe(outcome)));
  for (const auto& [name, value] : totals) out(ns::format("  %-13s %@", name, figure(value)));
}

void RideReport::finishDemo(const RideSnapshot& s, double timeRatio) {
  // One table feeds both output forms, so names and values agree. The ID fits a double exactly,
  // and figure() prints it without decimals: 12 gives "12".
  const std::pair<const char*, double> totals[] = {{"runID", static_cast<double>(runID_)},
                                                   {"elapsed", s.t},
                                                   {"runTime", s.runTime},
                                                   {"stoppedTime", s.stoppedTime},
                                                   {"distance", s.distance},
                                                   {"ascent", s.ascent},
                                                   {"descent", s.descent},
                                                   {"calories", s.calories},
                                                   {"maxSpeed", s.maxSpeed},
                                                   {"minPace", s.minPace},
                                                   {"timeRatio", timeRatio}};
  if (json_) {
    ns::Dict live;
    for (const auto& [name, value] : totals) live[name] = number(value);
    printJSON(ns::Dict{{"runID", ns::Value(runID_)},
                       {"outcome", ns::Value("demo ended")},
                       {"live", ns::Value(std::move(live))},
                       {"updates", ns::Value(updates_)}});
    return;
  }
  out(ns::format("demo of ride %d: ended", runID_));
  for (const auto& [name, value] : totals) out(ns::format("  %-13s %@", name, figure(value)));
}

}  // namespace cli
