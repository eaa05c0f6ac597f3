/*
 * Writes one run as a flat sequence of tavix-prefixed XML elements: identifiers, a summary of the
 * stored run row, then four tables of comma-separated lines. generateFile fixes the order, and
 * each step appends to the same output, so the order of calls is the order in the document. The
 * summary and the tables share no state beyond runID_ and that output; each queries the database
 * for itself. Values come from SQL statements or from the run's coordinate and altitude arrays,
 * and an absent array leaves its table empty but still present.
 */
#include "transfer/RunXML.h"

#include <sqlite3.h>

#include "foundation/EditionConfig.h"
#include "foundation/Globals.h"
#include "foundation/Units.h"
#include "storage/Activity.h"
#include "storage/Competitor.h"
#include "storage/Route.h"
#include "storage/RunAltitude.h"
#include "storage/RunCoords.h"
#include "storage/SQLStatement.h"

namespace kelvo {

// The host comes from the edition's configuration, so editions with different sharing hosts yield
// different namespace URIs, and changing the host changes the identity of the XML vocabulary too.
std::string RunXMLNamespaceURI() { return "http://" + EditionConfig::sharingServerHost() + "/xmlschemas/1"; }

// Opens no enclosing element of its own: what it appends are siblings. A run without a row still
// gets the version, the instance ID and four empty or filled table elements, since appendSummary
// returning early does not stop appendTables.
void RunXML::generateFile() {
  appendCString("<tavix:xmlVersion>1</tavix:xmlVersion>\n");
  appendCStringWithFormat("<tavix:appInstanceID>%@</tavix:appInstanceID>\n", XMLEscapedString(gAppInstanceID, false));
  appendSummary();
  appendTables();
}

// Column reads carry no index: each call takes the next column of the SELECT. The reads below must
// therefore stay in the SELECT's order, and a column added to or removed from the query needs the
// matching read changed at the same place.
void RunXML::appendSummary() {
  SQLStatement stmt(
      "SELECT routeID, activityID, startTime, startTimeZone, runTime, stoppedTime, badGPSTime, distance, ascent, "
      "descent, calories, maxSpeed, minPace, weight, official, runEditFlags, dontLoadRunData, batteryUsage, "
      "pathOnly, competitorID, stopDetection, notes, coordinateHasSpeed, altitudeHasDistanceDelta, "
      "altitudeHasClimbSpeed FROM run WHERE runID=?");
  stmt.bindInt(runID_);
  if (stmt.step() != SQLITE_ROW) return;

  std::int32_t routeID = stmt.columnInt();
  std::int32_t activityID = stmt.columnInt();
  appendCStringWithFormat("<tavix:runID>%d</tavix:runID>\n", runID_);
  appendCStringWithFormat("<tavix:routeID>%d</tavix:routeID>\n", routeID);
  // The name is written just for a positive routeID; a positive ID whose name can't be found gives
  // an empty element rather than none.
  if (routeID > 0) {
    appendCStringWithFormat("<tavix:routeName>%@</tavix:routeName>\n",
                            XMLCDATAString(Route::nameForRouteID(routeID).value_or("")));
  }
  // An activity that can't be found still produces its three elements, with an empty name, type 0
  // and speedBased 0.
  auto activity = Activity::activityWithID(activityID);
  appendCStringWithFormat("<tavix:activityName>%@</tavix:activityName>\n",
                          XMLCDATAString(activity ? activity->name() : std::string()));
  appendCStringWithFormat("<tavix:activityTypeID>%d</tavix:activityTypeID>\n",
                          activity ? activity->activityTypeID() : 0);
  appendCStringWithFormat("<tavix:activitySpeedBased>%d</tavix:activitySpeedBased>\n",
                          activity && activity->speedBased() ? 1 : 0);
  appendCStringWithFormat("<tavix:startTime>%@</tavix:startTime>\n", XMLEscapedString(stmt.columnNSString(), false));
  appendCStringWithFormat("<tavix:startTimeZone>%@</tavix:startTimeZone>\n",
                          XMLEscapedString(stmt.columnNSString(), false));
  appendCStringWithFormat("<tavix:runTime>%.3f</tavix:runTime>\n", stmt.columnDouble());
  appendCStringWithFormat("<tavix:stoppedTime>%.3f</tavix:stoppedTime>\n", stmt.columnDouble());
  appendCStringWithFormat("<tavix:badGPSTime>%.3f</tavix:badGPSTime>\n", stmt.columnDouble());
  appendCStringWithFormat("<tavix:distance>%.1f</tavix:distance>\n", stmt.columnDouble());
  appendCStringWithFormat("<tavix:ascent>%.1f</tavix:ascent>\n", stmt.columnDouble());
  appendCStringWithFormat("<tavix:descent>%.1f</tavix:descent>\n", stmt.columnDouble());
  appendCStringWithFormat("<tavix:calories>%.3f</tavix:calories>\n", stmt.columnDouble());
  appendCStringWithFormat("<tavix:maxSpeed>%.1f</tavix:maxSpeed>\n", stmt.columnDouble());
  appendCStringWithFormat("<tavix:minPace>%.3f</tavix:minPace>\n", stmt.columnDouble());
  appendCStringWithFormat("<tavix:weight>%.1f</tavix:weight>\n", stmt.columnDouble());
  appendCStringWithFormat("<tavix:official>%d</tavix:official>\n", stmt.columnBOOL() ? 1 : 0);
  appendCStringWithFormat("<tavix:runEditFlags>%d</tavix:runEditFlags>\n", stmt.columnInt());
  appendCStringWithFormat("<tavix:dontLoadRunData>%d</tavix:dontLoadRunData>\n", stmt.columnBOOL() ? 1 : 0);
  appendCStringWithFormat("<tavix:batteryUsage>%.2f</tavix:batteryUsage>\n", stmt.columnDouble());
  // Held in a local because it is both written out and used to decide whether the competitor is
  // looked up.
  bool pathOnly = stmt.columnBOOL();
  appendCStringWithFormat("<tavix:pathOnly>%d</tavix:pathOnly>\n", pathOnly ? 1 : 0);
  // Both branches consume competitorID: the skip here, the columnInt() in the condition below.
  // Without the skip, a path-only run would read competitorID as stopDetection and shift every
  // later column by one.
  if (pathOnly) {
    stmt.columnSkip();
  } else if (auto competitor = Competitor::competitorWithCompetitorID(stmt.columnInt())) {
    // The share setting limits what leaves with the run: 0 writes the full name, 1 the initials,
    // and other values write neither.
    if (competitor->share() == 0) {
      appendCStringWithFormat("<tavix:competitorName>%@</tavix:competitorName>\n", XMLCDATAString(competitor->name()));
    } else if (competitor->share() == 1) {
      appendCStringWithFormat("<tavix:competitorInitials>%@</tavix:competitorInitials>\n",
                              XMLCDATAString(competitor->initials()));
    }
  }
  appendCStringWithFormat("<tavix:stopDetection>%d</tavix:stopDetection>\n", stmt.columnBOOL() ? 1 : 0);
  appendCStringWithFormat("<tavix:notes>%@</tavix:notes>\n", XMLCDATAString(stmt.columnNSString()));
  appendCStringWithFormat("<tavix:coordinateHasSpeed>%d</tavix:coordinateHasSpeed>\n", stmt.columnBOOL() ? 1 : 0);
  appendCStringWithFormat("<tavix:altitudeHasDistanceDelta>%d</tavix:altitudeHasDistanceDelta>\n",
                          stmt.columnBOOL() ? 1 : 0);
  appendCStringWithFormat("<tavix:altitudeHasClimbSpeed>%d</tavix:altitudeHasClimbSpeed>\n", stmt.columnBOOL() ? 1 : 0);
}

void RunXML::appendTables() {
  appendCString("<tavix:runStateTable>\n");
  {
    SQLStatement stmt("SELECT timeOffset, runState FROM runState WHERE runID=? ORDER BY timeOffset ASC");
    stmt.bindInt(runID_);
    while (stmt.step() == SQLITE_ROW) {
      // Read into a local first because C++ leaves the evaluation order of function arguments
      // unspecified; two column reads in one call could swap time and state. A row of 12.5 and 2
      // becomes "12.500,2".
      double timeOffset = stmt.columnDouble();
      appendCStringWithFormat("%.3f,%d\n", timeOffset, stmt.columnInt());
    }
  }
  appendCString("</tavix:runStateTable>\n");

  appendCString("<tavix:stopDetectionTable>\n");
  {
    // Ordered by sequenceID, not by time as the state table is, so the offsets written here need
    // not ascend.
    SQLStatement stmt("SELECT timeOffset, action FROM stopDetection WHERE runID=? ORDER BY sequenceID ASC");
    stmt.bindInt(runID_);
    while (stmt.step() == SQLITE_ROW) {
      double timeOffset = stmt.columnDouble();
      appendCStringWithFormat("%.3f,%d\n", timeOffset, stmt.columnInt());
    }
  }
  appendCString("</tavix:stopDetectionTable>\n");

  // These stay false when the run has no row, which makes the optional columns below print as
  // zero.
  bool coordinateHasSpeed = false, altitudeHasDistanceDelta = false, altitudeHasClimbSpeed = false;
  {
    SQLStatement stmt("SELECT coordinateHasSpeed FROM run WHERE runID=?");
    stmt.bindInt(runID_);
    if (stmt.step() == SQLITE_ROW) coordinateHasSpeed = stmt.columnBOOL();
  }
  {
    SQLStatement stmt("SELECT altitudeHasDistanceDelta, altitudeHasClimbSpeed FROM run WHERE runID=?");
    stmt.bindInt(runID_);
    if (stmt.step() == SQLITE_ROW) {
      altitudeHasDistanceDelta = stmt.columnBOOL();
      altitudeHasClimbSpeed = stmt.columnBOOL();
    }
  }

  appendCString("<tavix:coordinateTable>\n");
  if (auto coords = RunCoords::coordsWithRunID(runID_)) {
    const std::int32_t count = coords->count();
    char latitude[32], longitude[32];
    for (std::int32_t i = 0; i < count; ++i) {
      const RunCoordsEntry& e = coords->array()[i];
      CoordPrecisionStringFromDouble(e.latitude, false, latitude);
      CoordPrecisionStringFromDouble(e.longitude, false, longitude);
      // Each line keeps five fields whatever the flag says: without stored speeds the last is 0.0,
      // and the coordinateHasSpeed element tells that filler from a real zero. Deltas are rounded
      // one by one, so their sum can drift: three of 2.04 are written as 2.0 each, giving 6.0
      // instead of 6.12.
      appendCStringWithFormat("%.3f,%s,%s,%.1f,%.1f\n", static_cast<double>(e.timeOffset), latitude, longitude,
                              static_cast<double>(e.distanceDelta),
                              coordinateHasSpeed ? static_cast<double>(e.rateSpeed) : 0.0);
    }
  }
  appendCString("</tavix:coordinateTable>\n");

  appendCString("<tavix:altitudeTable>\n");
  if (auto altitude = RunAltitude::altitudeWithRunID(runID_)) {
    const std::int32_t count = altitude->count();
    for (std::int32_t i = 0; i < count; ++i) {
      const RunAltitudeEntry& e = altitude->array()[i];
      // As with coordinates, the columns hold their places: distance delta and climb speed each
      // fall back to zero under their own flag, so one can be real while the other is filler.
      appendCStringWithFormat("%.3f,%.1f,%.1f,%.3f\n", static_cast<double>(e.timeOffset),
                              static_cast<double>(e.altitude),
                              altitudeHasDistanceDelta ? static_cast<double>(e.distanceDelta) : 0.0,
                              altitudeHasClimbSpeed ? static_cast<double>(e.climbSpeed) : 0.0);
    }
  }
  appendCString("</tavix:altitudeTable>\n");
}

}  // namespace kelvo
