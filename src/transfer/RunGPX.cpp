/*
 * Writes one stored run to a file as a GPX track. The factory loads the run's points, altitudes,
 * names and start time, opens the file, and has generateFile append the document from top to
 * bottom. For a timed run the points arrive through callbacks: segment() calls back into this
 * object to begin a segment, add a point and end a segment, while a path without times is walked
 * directly. Both ways meet in appendTrackPoint, and all text goes to the one open file, so the
 * order of calls is the order of the document.
 */
#include "transfer/RunGPX.h"

#include <cmath>
#include <cstdio>

#include "foundation/Helpers.h"
#include "foundation/Identity.h"
#include "foundation/Units.h"
#include "ns/DateFormatter.h"
#include "ns/Locale.h"
#include "ns/TimeZone.h"
#include "storage/Activity.h"
#include "storage/ActivityType.h"
#include "storage/Route.h"
#include "storage/Run.h"
#include "storage/RunAltitude.h"
#include "storage/RunCoords.h"
#include "transfer/RunXML.h"

namespace kelvo {

// Turns seconds since 1970 into a UTC date with whole-number arithmetic. Years are counted from 1
// March, so a leap day falls at the very end of one. For t = 0 the shifted day is 719468, era 4,
// doe 135080, yoe 369, doy 306 and mp 10, which gives day 1, month 1 and year 369 + 1600 + 1 =
// 1970.
std::string GPXTimeStringFromDate(ns::Date date) {
  const double t = date.wholeSecondsSince1970();
  constexpr double kFirst = -12212553600.0;  // 1583-01-01
  constexpr double kEnd = 253402300800.0;    // 10000-01-01
  // Written as a negated range test so that a NaN, which fails both comparisons, also goes to the
  // formatter instead of reaching the integer cast.
  if (!(t >= kFirst && t < kEnd)) return ISO8601StringFromDate(date);
  const auto seconds = static_cast<std::int64_t>(t);
  std::int64_t days = seconds / 86400, secs = seconds % 86400;
  // C++ division rounds toward zero, so times before 1970 must borrow a day: t = -1 gives days 0
  // and secs -1, corrected to day -1 and 86399, that is 1969-12-31T23:59:59Z.
  if (secs < 0) {
    secs += 86400;
    --days;
  }
  // Days since 1970-01-01 to a civil date, in 400-year eras from 0000-03-01.
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t doe = days - era * 146097;
  // Takes out the leap days counted in doe, allowing for the centuries that have none, so that
  // dividing by 365 gives a year from 0 to 399.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // From March on, five months in a row hold 153 days, so mp runs from 0 for March to 11 for
  // February.
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February close a year that began in March, so they belong to the next civil year.
  const int year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02dZ", year, month, day,
                static_cast<int>(secs / 3600), static_cast<int>(secs % 3600 / 60), static_cast<int>(secs % 60));
  return buffer;
}

RunGPX::RunGPX(std::int32_t runID, bool includeTavixXML)
    : ExportFile(false), runID_(runID), includeTavixXML_(includeTavixXML) {}

// The segmenter is handed a plain pointer to this object, so it must not be run once the object is
// gone. Altitudes may be missing; points then go out without an elevation. Each field has to be
// set before generateFile reads it.
std::shared_ptr<RunGPX> RunGPX::initWithRunID_includeTavixXML(std::int32_t runID, bool includeTavixXML) {
  std::shared_ptr<RunGPX> self(new RunGPX(runID, includeTavixXML));
  self->runCoords_ = RunCoords::coordsWithRunID(runID);
  self->altitudeByDistance_ = RunAltitudeByDistance::initWithRunID(runID);
  self->runCoordsSegmenter_ = RunCoordsSegmenter::initWithRunID_delegate(runID, self.get());
  if (!self->runCoords_ || !self->runCoordsSegmenter_) return nullptr;
  if (!self->openWithFormat("f%d.gpx")) return nullptr;

  std::int32_t routeID = 0, activityID = 0;
  ns::Date startTime;
  Run::
      getInfoForRun_pRouteID_pActivityID_pStartTime_pStartTimeZone_pRunTime_pStoppedTime_pDistance_pAscent_pDescent_pCalories_pWeight_pOfficial(
          runID, &routeID, &activityID, &startTime, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
          nullptr, nullptr);
  self->startTime_ = startTime;
  self->pathOnly_ = Run::getPathOnlyForRun(runID);
  self->routeName_ = Route::nameForRouteID(routeID).value_or("");
  self->activity_ = Activity::activityWithID(activityID);
  self->activityType_ = self->activity_ ? self->activity_->activityType() : nullptr;
  self->appName_ = GetAppName();
  self->now_ = ns::Date::date();

  bool written = self->generateFile();
  // closeFile stands first in the test so that it runs whatever generateFile returned.
  if (!self->closeFile() || !written) return nullptr;
  return self;
}

// GPX 1.1 fixes the order of the elements inside metadata and trk, so a new one can't be added at
// just any place. The flag passed to XMLEscapedString is true where the text lands between an
// attribute's quotes.
bool RunGPX::generateFile() {
  const std::string app = XMLEscapedString(appName_, false);
  appendCString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  appendCString("<gpx\n");
  appendCString("  version=\"1.1\"\n");
  appendCStringWithFormat("  creator=\"%@\"\n",
                          XMLEscapedString(ns::format("%@ - %@", appName_, GetProductURL()), true));
  appendCString("  xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n");
  if (includeTavixXML_) appendCStringWithFormat("  xmlns:tavix=\"%@\"\n", XMLEscapedString(RunXMLNamespaceURI(), true));
  appendCString("  xmlns=\"http://www.topografix.com/GPX/1/1\"\n");
  appendCString(
      "  xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1 http://www.topografix.com/GPX/1/1/gpx.xsd\">\n");

  appendCString("<metadata>\n");
  appendCStringWithFormat("<name>%@</name>\n",
                          XMLEscapedString(Run::filenameForRun_fileType_runFileType(runID_, fileType(), 0), false));
  appendCStringWithFormat("<desc>%@</desc>\n", XMLEscapedString(Run::emailSubjectForRun_runFileType(runID_, 0), false));
  // A GPX 1.1 author is a person record whose name an importer takes for the
  // file's name, so the maker is named only as the copyright holder.
  ns::DateFormatter dateFormatterCopyright;
  // A fixed locale keeps the year in Western digits and the Gregorian calendar, whatever the
  // device is set to.
  dateFormatterCopyright.setLocale(ns::Locale::localeWithLocaleIdentifier("en_US"));
  dateFormatterCopyright.setDateFormat("yyyy");
  appendCStringWithFormat("<copyright author=\"Tavix %@\"><year>%@</year></copyright>\n",
                          XMLEscapedString(appName_, true), dateFormatterCopyright.stringFromDate(now_));
  appendCStringWithFormat("<link href=\"%@\">\n", XMLEscapedString(GetProductURL(), true));
  appendCStringWithFormat("<text>Tavix %@</text>\n", app);
  appendCString("<type>text/html</type>\n");
  appendCString("</link>\n");
  appendCStringWithFormat("<time>%@</time>\n", ISO8601StringFromDate(now_));
  if (activityType_) {
    // No element is written around this text, so the localised format has to bring its own.
    appendNSStringWithFormat(activityType_->activityTypeLocStrWithFormat("GPXKeywordsFor%@Fmt"), app);
  }
  char minLat[32], minLon[32], maxLat[32], maxLon[32];
  CoordPrecisionStringFromDouble(runCoords_->minLatitude(), false, minLat);
  CoordPrecisionStringFromDouble(runCoords_->minLongitude(), false, minLon);
  CoordPrecisionStringFromDouble(runCoords_->maxLatitude(), false, maxLat);
  CoordPrecisionStringFromDouble(runCoords_->maxLongitude(), false, maxLon);
  appendCStringWithFormat("<bounds minlat=\"%s\" minlon=\"%s\" maxlat=\"%s\" maxlon=\"%s\"/>\n", minLat, minLon, maxLat,
                          maxLon);
  appendCString("</metadata>\n");

  appendCString("<trk>\n");
  appendCStringWithFormat("<name>%@</name>\n", XMLCDATAString(routeName_));
  appendCStringWithFormat("<type>%@</type>\n", XMLCDATAString(activity_ ? activity_->name() : std::string()));
  if (pathOnly_)
    appendPath();
  else
    runCoordsSegmenter_->segment();
  appendCString("</trk>\n");

  if (includeTavixXML_) {
    appendCString("<extensions>\n");
    // RunXML writes to the same open file, so its block lands between the two extension tags. Its
    // namespace is declared on the root element under the same flag.
    RunXML(runID_, outFile_).generateFile();
    appendCString("</extensions>\n");
  }
  appendCString("</gpx>\n");
  return true;
}

void RunGPX::appendPath() {
  const std::int32_t count = runCoords_->count();
  if (count <= 0) return;
  appendCString("<trkseg>\n");
  for (std::int32_t i = 0; i < count; ++i) {
    const RunCoordsEntry& e = runCoords_->array()[i];
    // A path's altitudes stand along its distance; its time offsets are all 0.
    appendTrackPoint(e.latitude, e.longitude,
                     altitudeByDistance_
                         ? std::optional<double>(altitudeByDistance_->getAltitudeForDistance(e.distance))
                         : std::nullopt,
                     std::nullopt);
  }
  appendCString("</trkseg>\n");
}

void RunGPX::appendTrackPoint(double latitude, double longitude, std::optional<double> elevation,
                              std::optional<ns::Date> time) {
  char lat[32], lon[32];
  CoordPrecisionStringFromDouble(latitude, false, lat);
  CoordPrecisionStringFromDouble(longitude, false, lon);
  appendCStringWithFormat("<trkpt lat=\"%s\" lon=\"%s\">", lat, lon);
  if (elevation) appendCStringWithFormat("<ele>%.1f</ele>", *elevation);
  if (time) appendCStringWithFormat("<time>%@</time>", GPXTimeStringFromDate(*time));
  appendCString("</trkpt>\n");
}

void RunGPX::runCoordsSegmenterBeginSegement(RunCoordsSegmenter*) { appendCString("<trkseg>\n"); }

// Several points can share one time offset, so the altitude is looked up by the offset and the
// point's place among its equals: offsets 10, 10, 12 give occurrences 0, 1, 0. The NaN that
// lastPointTime_ starts with equals nothing, so the first point gets 0. The count carries on
// across a segment break.
void RunGPX::runCoordsSegmenterCoords_timeOffset_latitude_longitude(RunCoordsSegmenter*, double timeOffset,
                                                                    double latitude, double longitude) {
  pointsAtTime_ = timeOffset == lastPointTime_ ? pointsAtTime_ + 1 : 0;
  lastPointTime_ = timeOffset;
  appendTrackPoint(latitude, longitude,
                   altitudeByDistance_ ? std::optional<double>(altitudeByDistance_->getAltitudeForTime_occurrence(
                                             timeOffset, pointsAtTime_))
                                       : std::nullopt,
                   startTime_.dateByAddingTimeInterval(timeOffset));
}

void RunGPX::runCoordsSegmenterEndSegement(RunCoordsSegmenter*) { appendCString("</trkseg>\n"); }

}  // namespace kelvo
