/*
 * Writes a run's points, a run's splits or a list of runs as separated text. In each class a
 * static function gathers the data, opens the file, calls generateFile and closes it; a failure on
 * the way returns null, so a returned object stands for a completely written file. A row is a
 * vector of 18 texts whose index is the column, and joined() turns it into a line. Field separator
 * and decimal sign depend on each other through decimalComma(), so header, coordinates and rows
 * must all follow it.
 */
#include "transfer/RunCSV.h"

#include <sqlite3.h>

#include <vector>

#include "foundation/Globals.h"
#include "foundation/Identity.h"
#include "foundation/Units.h"
#include "ns/Locale.h"
#include "ns/TimeZone.h"
#include "recording/Model.h"
#include "storage/Activity.h"
#include "storage/ActivityType.h"
#include "storage/Route.h"
#include "storage/Run.h"
#include "storage/RunAltitude.h"
#include "storage/RunCoords.h"
#include "storage/RunSplits.h"
#include "storage/RunState.h"
#include "storage/RunStateLog.h"
#include "storage/RunStopDetection.h"
#include "storage/SQLStatement.h"

namespace kelvo {

namespace {

bool decimalComma() { return gDecimalSeparator == ","; }
// Where the comma is the decimal sign it cannot also part the fields: 3,5 would read as two
// columns. The semicolon takes its place.
const char* separator() { return decimalComma() ? ";" : ","; }

std::string replaced(std::string text, char from, char to) {
  for (char& c : text)
    if (c == from) c = to;
  return text;
}

// Inside double quotes, each quote doubled.
std::string quoted(const std::string& text) {
  // A separator or line break inside a note or name stays part of its field this way.
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// Stored texts (names, notes, activity types) go out with every character they hold; bytes cut inside
// a character or put there by hand go out as U+FFFD, so each line is UTF-8.
std::string joined(const std::vector<std::string>& fields) {
  // Adds no quotes itself, so callers pass free text through quoted() first. Empty fields keep
  // their separators: 18 fields always give 17 of them, and the columns stay aligned.
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i) line += separator();
    line += fields[i];
  }
  return UTF8Text(line + "\n");
}

std::string coordinate(double value) {
  char buffer[32];
  CoordPrecisionStringFromDouble(value, decimalComma(), buffer);
  return buffer;
}

// Seconds per major unit, 0 when slower than the longest time shown.
double cappedPace(double secondsPerMeter) {
  // A pace equal to the limit is kept. An infinite pace is above the limit too and gives 0.
  double pace = PaceMajor(gAppDistanceMeasure, secondsPerMeter);
  return pace > gMaxTimeInterval ? 0.0 : pace;
}

void setUpDateFormatter(ns::DateFormatter& f, const ns::TimeZone& zone) {
  // A fixed locale keeps digits and calendar the same whatever the device is set to. It is built
  // here if the shared one is not there yet.
  f.setLocale(gUSLocale ? *gUSLocale : ns::Locale::localeWithLocaleIdentifier("en_US"));
  f.setDateFormat("yyyy-MM-dd HH:mm:ss");
  f.setTimeZone(zone);
}

// The ride's start, with `f` set up to write times in the ride's own zone.
ns::Date startTimeInItsZone(std::int32_t runID, ns::DateFormatter& f) {
  ns::Date start;
  ns::TimeZone zone = ns::TimeZone::defaultTimeZone();
  Run::
      getInfoForRun_pRouteID_pActivityID_pStartTime_pStartTimeZone_pRunTime_pStoppedTime_pDistance_pAscent_pDescent_pCalories_pWeight_pOfficial(
          runID, nullptr, nullptr, &start, &zone, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
          nullptr);
  // Comes after the query, which may replace the default zone with the one stored for the run.
  setUpDateFormatter(f, zone);
  return start;
}

// The header of the run and splits files: the localised format with its
// separators made to match the rows, filled with the unit labels.
std::string runHeader(const std::string& format, const ActivityType* type, bool includeTimeOffset) {
  // The extra heading is joined with a comma before the separators are changed, so it is converted
  // along with the rest.
  std::string fmt = includeTimeOffset ? ns::format("%@,%@", LocStr("RunCSVHeadersTimeOffset"), format) : format;
  // Done before the labels are filled in, so only the commas of the format change and a label
  // keeps its own.
  if (decimalComma()) fmt = replaced(fmt, ',', ';');
  const std::string time = type ? type->activityTypeLocStrWithFormat("%@Time") : LocStr("RunTime");
  const std::int32_t m = gAppDistanceMeasure;
  return UTF8Text(ns::format(fmt.c_str(), time, time, DistanceMinorLabel(m), DistanceMajorLabelShort(m),
                             SpeedMajorLabel(m), SpeedMajorLabel(m), DistanceMinorLabel(m), DistanceMinorLabel(m),
                             LocStr(gAppUseCalories ? "RouteRunCSVHeaderCalories" : "RouteRunCSVHeaderEnergyBurn")) +
                  "\n");
}

}  // namespace

// ---- RunCSV ----

std::shared_ptr<RunCSV> RunCSV::initWithRunID(std::int32_t runID) {
  std::shared_ptr<RunCSV> self(new RunCSV(runID));
  // Header and rows both look at this flag, so the extra first column appears in both or in
  // neither.
  self->includeTimeOffset_ = gPhoneSimulator;
  self->stopDetectionEnabled_ = Run::getStopDetection(runID);
  self->runCoords_ = RunCoords::coordsWithRunID(runID);
  self->altitudeByDistance_ = RunAltitudeByDistance::initWithRunID(runID);
  self->runStateByTime_ = RunStateByTime::initWithRunID(runID);
  self->stopDetectionByTime_ = StopDetectionByTime::initWithRunID(runID);
  // A timed run needs its run states, because generateFile takes the stopped time from them when
  // stop detection is off. Altitude and stop detection data may be missing; their columns then
  // show zero.
  self->pathOnly_ = Run::getPathOnlyForRun(runID);
  // A path without times has no run states; its rows are its points.
  if (!self->runCoords_ || (!self->runStateByTime_ && !self->pathOnly_)) return nullptr;
  self->activityType_ = Run::activityTypeForRun(runID);
  // Sets up dateFormatter_ as well as startTime_, and generateFile needs both.
  self->startTime_ = startTimeInItsZone(runID, self->dateFormatter_);
  if (!self->openWithFormat("f%d.csv")) return nullptr;
  self->generateFile();
  if (!self->closeFile()) return nullptr;
  return self;
}

void RunCSV::generateFile() {
  Run::calculateCaloriesForRun_flat_pCalories(runID_, false, nullptr);
  appendNSString(runHeader(LocStr("RunCSVHeadersCommasFmt"), activityType_.get(), includeTimeOffset_));

  const std::int32_t m = gAppDistanceMeasure;
  const std::int32_t count = runCoords_->count();
  // One vector serves all timed rows. Each of them sets all 18 fields, so no value is carried over
  // from the row before.
  std::vector<std::string> f(18);
  // How many points before this one share its time.
  std::int32_t pointsAtTime = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    const RunCoordsEntry& e = runCoords_->array()[i];
    const bool sharesPrevious = i > 0 && runCoords_->array()[i - 1].timeOffset == e.timeOffset;
    const bool sharesNext = i + 1 < count && runCoords_->array()[i + 1].timeOffset == e.timeOffset;
    // Equal times must stand next to each other for this count. For times 5, 7, 7, 7, 8 it gives
    // 0, 0, 1, 2, 0, and the altitude lookup uses it to tell the three points at 7 apart.
    pointsAtTime = sharesPrevious ? pointsAtTime + 1 : 0;
    if (pathOnly_) {
      if (includeTimeOffset_) appendNSStringWithFormat("%@%@", OneDecimalNumberString(e.timeOffset), separator());
      appendNSString(joined(pathRow(e)));
      continue;
    }
    // A point before the start counts as the start for the date and the stopped time; the extra
    // offset column still shows its negative value.
    const double t = e.timeOffset < 0 ? 0.0 : static_cast<double>(e.timeOffset);
    const double runTime = e.runTimeOffset, distance = e.distance;
    double stopped = 0;
    // The stopped time has one of two sources, never both: the detected stops when detection is
    // on, otherwise the time spent in the stopped state. Without detection data it stays 0.
    if (stopDetectionEnabled_) {
      if (stopDetectionByTime_) stopDetectionByTime_->getStoppedForTime_pStoppedTime(t, &stopped);
    } else {
      stopped = runStateByTime_->timeInState_atTime(RunStateStopped, t);
      if (stopped < 0) stopped = 0;
    }
    // The date uses the time since the start, while the next columns use the run time, so the two
    // drift apart once the run time stands still.
    f[0] = quoted(dateFormatter_.stringFromDate(startTime_.dateByAddingTimeInterval(t)));
    f[1] = FormatTimeIntervalForCSV(runTime);
    f[2] = OneDecimalNumberString(runTime);
    f[3] = FormatTimeIntervalForCSV(stopped);
    f[4] = OneDecimalNumberString(stopped);
    f[5] = coordinate(e.latitude);
    f[6] = coordinate(e.longitude);
    // Points sharing a second have one run time: each takes the height stored for it at its time, as the GPX
    // and KML files give it.
    const double altitude = !altitudeByDistance_ ? 0.0
                            : sharesPrevious || sharesNext
                                ? altitudeByDistance_->getAltitudeForTime_occurrence(e.timeOffset, pointsAtTime)
                                : altitudeByDistance_->getAltitudeForRunTime(runTime);
    f[7] = DistanceMinorString(m, altitude, false, false);
    f[8] = DistanceMajorString(m, distance, false, false, false);
    // A negative speed means there is none for this point. The three fields are emptied, not set
    // to zero, and must be cleared here because the vector still holds the previous row.
    if (e.rateSpeed < 0) {
      f[9] = f[10] = f[11] = "";
    } else {
      double pace = cappedPace(ComputePaceFromSpeed(e.rateSpeed));
      f[9] = SpeedMajorString(m, e.rateSpeed, false);
      f[10] = FormatTimeIntervalForCSV(pace);
      f[11] = ZeroDecimalsNumberString(pace);
    }
    // Columns 12 to 14 are averages from the start to this point, unlike the momentary values in 9
    // to 11.
    f[12] = SpeedMajorString(m, ComputeSpeed(distance, runTime), false);
    double averagePace = cappedPace(ComputePace(distance, runTime));
    f[13] = FormatTimeIntervalForCSV(averagePace);
    f[14] = ZeroDecimalsNumberString(averagePace);
    // Climb and descent are looked up by distance covered, so points at the same distance show the
    // same sums.
    f[15] = DistanceMinorString(m, altitudeByDistance_ ? altitudeByDistance_->getAscentForDistance(distance) : 0.0,
                                false, false);
    f[16] = DistanceMinorString(m, altitudeByDistance_ ? altitudeByDistance_->getDescentForDistance(distance) : 0.0,
                                false, false);
    f[17] = CaloriesString(e.calories, false);
    // Written in front of the line and outside the 18 fields, where runHeader puts its heading.
    if (includeTimeOffset_) appendNSStringWithFormat("%@%@", OneDecimalNumberString(e.timeOffset), separator());
    appendNSString(joined(f));
  }
}

// A point of a path: where it lies, its altitude, distance, climb and energy along the path; the fields of
// times and speeds stay empty, as a path has none.
std::vector<std::string> RunCSV::pathRow(const RunCoordsEntry& e) const {
  const std::int32_t m = gAppDistanceMeasure;
  // A new vector for each point, so columns 0 to 4 and 9 to 14 stay empty and the line still has
  // as many separators as a timed one.
  std::vector<std::string> f(18);
  f[5] = coordinate(e.latitude);
  f[6] = coordinate(e.longitude);
  const double distance = e.distance;
  // A path has no run time to look up, so the altitude is found by distance.
  f[7] = DistanceMinorString(m, altitudeByDistance_ ? altitudeByDistance_->getAltitudeForDistance(distance) : 0.0,
                             false, false);
  f[8] = DistanceMajorString(m, distance, false, false, false);
  f[15] = DistanceMinorString(m, altitudeByDistance_ ? altitudeByDistance_->getAscentForDistance(distance) : 0.0, false,
                              false);
  f[16] = DistanceMinorString(m, altitudeByDistance_ ? altitudeByDistance_->getDescentForDistance(distance) : 0.0,
                              false, false);
  f[17] = CaloriesString(e.calories, false);
  return f;
}

// ---- RunSplitsCSV ----

std::shared_ptr<RunSplitsCSV> RunSplitsCSV::initWithRunID(std::int32_t runID) {
  std::shared_ptr<RunSplitsCSV> self(new RunSplitsCSV());
  // Without points there are no splits to work out, and no file is opened.
  if (!RunCoords::coordsWithRunID(runID)) return nullptr;
  self->runSplits_ = std::make_shared<RunSplits>(runID);
  self->activityType_ = Run::activityTypeForRun(runID);
  self->startTime_ = startTimeInItsZone(runID, self->dateFormatter_);
  if (!self->openWithFormat("f%d.csv")) return nullptr;
  self->generateFile();
  if (!self->closeFile()) return nullptr;
  return self;
}

void RunSplitsCSV::generateFile() {
  // The rows below have no offset column, so includeTimeOffset_ has to stay off in this class for
  // the headings to line up.
  appendNSString(runHeader(LocStr("RunSplitsCSVHeadersCommasFmt"), activityType_.get(), includeTimeOffset_));
  const std::int32_t m = gAppDistanceMeasure;
  std::vector<std::string> f(18);
  for (std::int32_t i = 0; i < runSplits_->count(); ++i) {
    RunSplitInfo s;
    runSplits_->getInfo_forSplitWithIndex(&s, i);
    double pace = cappedPace(s.pace), minPace = cappedPace(s.minPace);
    // The split's date comes from its total time and not its run time, so it includes the stops.
    f[0] = quoted(dateFormatter_.stringFromDate(startTime_.dateByAddingTimeInterval(s.totalTime)));
    f[1] = FormatTimeIntervalForCSV(s.runTime);
    f[2] = OneDecimalNumberString(s.runTime);
    f[3] = FormatTimeIntervalForCSV(s.stoppedTime);
    f[4] = OneDecimalNumberString(s.stoppedTime);
    f[5] = coordinate(s.latitude);
    f[6] = coordinate(s.longitude);
    f[7] = DistanceMinorString(m, s.altitude, false, false);
    f[8] = DistanceMajorString(m, s.distance, false, false, false);
    f[9] = SpeedMajorString(m, s.speed, false);
    f[10] = FormatTimeIntervalForCSV(pace);
    f[11] = ZeroDecimalsNumberString(pace);
    // Columns 12 to 14 hold the split's highest speed and fastest pace, where the file of points
    // has averages; this is why the two use different header formats.
    f[12] = SpeedMajorString(m, s.maxSpeed, false);
    f[13] = FormatTimeIntervalForCSV(minPace);
    f[14] = ZeroDecimalsNumberString(minPace);
    f[15] = DistanceMinorString(m, s.ascent, false, false);
    f[16] = DistanceMinorString(m, s.descent, false, false);
    f[17] = CaloriesString(s.calories, false);
    appendNSString(joined(f));
  }
}

// ---- RouteCSV ----

std::shared_ptr<RouteCSV> RouteCSV::initWithRouteID(std::int32_t routeID) { return make(routeID, 0); }

// One of the two IDs is always 0. With both at 0 generateFile lists the user's timed runs on every
// route.
std::shared_ptr<RouteCSV> RouteCSV::initWithRunID(std::int32_t runID) { return make(0, runID); }

std::shared_ptr<RouteCSV> RouteCSV::make(std::int32_t routeID, std::int32_t runID) {
  std::shared_ptr<RouteCSV> self(new RouteCSV(routeID, runID));
  // Only a starting value for the zone, since generateFile sets it again for each run.
  setUpDateFormatter(self->dateFormatter_, ns::TimeZone::defaultTimeZone());
  if (!self->openWithFormat("f%d.csv")) return nullptr;
  self->generateFile();
  if (!self->closeFile()) return nullptr;
  return self;
}

void RouteCSV::generateFile() {
  const std::int32_t m = gAppDistanceMeasure;
  const std::string calories = LocStr(gAppUseCalories ? "RouteRunCSVHeaderCalories" : "RouteRunCSVHeaderEnergyBurn");
  // Here the semicolon form is a text of its own, not converted from the comma form as in
  // runHeader.
  const std::string header = LocStr(decimalComma() ? "RouteCSVHeadersSemicolonsFmt" : "RouteCSVHeadersCommasFmt");
  appendNSString(UTF8Text(ns::format(header.c_str(), DistanceMajorLabelShort(m), SpeedMajorLabel(m),
                                     DistanceMinorLabel(m), DistanceMinorLabel(m), calories, SpeedMajorLabel(m)) +
                          "\n"));

  // The list takes in the user's own timed runs and narrows from there. The leading space matters,
  // because the text is appended directly to "FROM run".
  std::string conditions = " WHERE competitorID=0 AND pathOnly=0";
  if (routeID_ >= 1) conditions += ns::format(" AND routeID=%d", routeID_);
  // The run still being recorded is left out of the list and so of the totals.
  if (std::int32_t live = Model::getCurrentLiveRunID(); live > 0) conditions += ns::format(" AND runID<>%d", live);
  // Replaces the conditions built so far, so it has to come last. Run 12 gives " WHERE runID=12",
  // which also finds a path or another competitor's run.
  if (runID_ > 0) conditions = ns::format(" WHERE runID=%d", runID_);

  std::int32_t rows = 0;
  {
    std::string sql =
        "SELECT routeID, activityID, startTime, startTimeZone, runTime, stoppedTime, distance, ascent, descent, "
        "calories, maxSpeed, minPace, notes FROM run" +
        conditions + " ORDER BY startTime";
    SQLStatement stmt(sql.c_str());
    std::vector<std::string> f(18);
    while (stmt.step() == SQLITE_ROW) {
      // Each column call moves on to the next column, so the reads must keep the order of the
      // SELECT. Several reads in one declaration are still carried out from left to right.
      std::int32_t routeID = stmt.columnInt();
      auto activity = Activity::activityWithID(stmt.columnInt());
      std::optional<ns::Date> startTime = stmt.columnNSDate();
      std::optional<ns::TimeZone> zone = stmt.columnNSTimeZone();
      double runTime = stmt.columnDouble(), stoppedTime = stmt.columnDouble(), distance = stmt.columnDouble();
      double ascent = stmt.columnDouble(), descent = stmt.columnDouble(), kcal = stmt.columnDouble();
      double maxSpeed = stmt.columnDouble(), minPace = stmt.columnDouble();
      std::string notes = stmt.columnNSString();
      // Set for each row, with the default for a run that has no zone; otherwise it would be
      // written in the zone of the run before.
      dateFormatter_.setTimeZone(zone.value_or(ns::TimeZone::defaultTimeZone()));
      double averagePace = cappedPace(ComputePace(distance, runTime)), fastestPace = cappedPace(minPace);
      // A run whose route has no name gets an empty pair of quotes, and the column remains.
      f[0] = quoted(Route::nameForRouteID(routeID).value_or(""));
      f[1] = quoted(activity ? activity->name() : std::string());
      f[2] = quoted(startTime ? dateFormatter_.stringFromDate(*startTime) : std::string());
      f[3] = FormatTimeIntervalForCSV(runTime);
      f[4] = ZeroDecimalsNumberString(runTime);
      f[5] = FormatTimeIntervalForCSV(stoppedTime);
      f[6] = ZeroDecimalsNumberString(stoppedTime);
      f[7] = DistanceMajorString(m, distance, false, false, false);
      f[8] = SpeedMajorString(m, ComputeSpeed(distance, runTime), false);
      f[9] = FormatTimeIntervalForCSV(averagePace);
      f[10] = ZeroDecimalsNumberString(averagePace);
      f[11] = DistanceMinorString(m, ascent, false, false);
      f[12] = DistanceMinorString(m, descent, false, false);
      f[13] = CaloriesString(kcal, false);
      f[14] = SpeedMajorString(m, maxSpeed, false);
      f[15] = FormatTimeIntervalForCSV(fastestPace);
      f[16] = ZeroDecimalsNumberString(fastestPace);
      f[17] = quoted(notes);
      appendNSString(joined(f));
      ++rows;
    }
  }
  // The totals of a single run would only repeat its row, and an empty list has none.
  if (rows < 2) return;

  std::string sql =
      "SELECT SUM(runTime), SUM(stoppedTime), SUM(distance), SUM(ascent), SUM(descent), SUM(calories) FROM run" +
      conditions;
  // Uses the same conditions as the list, so the sums cover the runs written above.
  SQLStatement stmt(sql.c_str());
  if (stmt.step() != SQLITE_ROW) return;
  double runTime = stmt.columnDouble(), stoppedTime = stmt.columnDouble(), distance = stmt.columnDouble();
  double ascent = stmt.columnDouble(), descent = stmt.columnDouble(), kcal = stmt.columnDouble();
  // The pace comes from the summed distance and time, not from the mean of the runs' paces. 10 km
  // in 3000 s and 5 km in 2100 s make 5100 s for 15 km, or 340 s per km, where the mean of 300 and
  // 420 would be 360.
  double pace = PaceMajor(m, ComputePace(distance, runTime));
  if (pace > gMaxTimeInterval) pace = 0;
  // Aligned with the header: the totals stand under the columns they sum.
  std::vector<std::string> f(18);
  // Fields 0 to 2 and 14 to 17 stay empty: names, dates, highest speed, fastest pace and notes
  // have no sum.
  f[3] = FormatTimeIntervalForCSV(runTime);
  f[4] = ZeroDecimalsNumberString(runTime);
  f[5] = FormatTimeIntervalForCSV(stoppedTime);
  f[6] = ZeroDecimalsNumberString(stoppedTime);
  f[7] = DistanceMajorString(m, distance, false, false, true);
  f[8] = SpeedMajorString(m, ComputeSpeed(distance, runTime), false);
  f[9] = PaceMajorString(m, ComputePace(distance, runTime), false);
  f[10] = ZeroDecimalsNumberString(pace);
  f[11] = DistanceMinorString(m, ascent, false, true);
  f[12] = DistanceMinorString(m, descent, false, true);
  f[13] = CaloriesString(kcal, false);
  appendNSString(joined(f));
}

}  // namespace kelvo
