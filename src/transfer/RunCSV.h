#pragma once
// The spreadsheet exports: RunCSV (a row per recorded location of a run),
// RunSplitsCSV (a row per split of a run) and RouteCSV (a row per ride of a
// route, or of all routes, with a totals row). Each writes an 18-column file
// into the temporary folder inside its factory and deletes it when released,
// so callers take data() first.
//
// Where the device writes decimals with a comma the separator is ";" and
// coordinates carry a decimal comma; date-times are quoted, as are the text
// fields of the route file, whose quotes are doubled.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ns/Date.h"
#include "ns/DateFormatter.h"
#include "transfer/ExportFile.h"

namespace kelvo {

class ActivityType;
class RunAltitudeByDistance;
class RunCoords;
struct RunCoordsEntry;
class RunSplits;
class RunStateByTime;
class StopDetectionByTime;

class RunCSV : public ExportFile {
 public:
  static std::string fileType() { return "csv"; }
  static std::string mimeType() { return "text/csv"; }
  // Nothing when the run has no coordinates, or no run-state log and is no path, or the file could not be
  // written.
  static std::shared_ptr<RunCSV> initWithRunID(std::int32_t runID);

 private:
  explicit RunCSV(std::int32_t runID) : ExportFile(true), runID_(runID) {}
  void generateFile();
  std::vector<std::string> pathRow(const RunCoordsEntry& e) const;

  std::int32_t runID_;
  bool includeTimeOffset_ = false;
  bool stopDetectionEnabled_ = false;
  std::shared_ptr<RunCoords> runCoords_;
  std::shared_ptr<RunAltitudeByDistance> altitudeByDistance_;
  // None for a path without times.
  std::shared_ptr<RunStateByTime> runStateByTime_;
  bool pathOnly_ = false;
  std::shared_ptr<StopDetectionByTime> stopDetectionByTime_;
  std::shared_ptr<ActivityType> activityType_;
  ns::Date startTime_;
  ns::DateFormatter dateFormatter_;
};

class RunSplitsCSV : public ExportFile {
 public:
  static std::string fileType() { return "csv"; }
  static std::string mimeType() { return "text/csv"; }
  // Nothing when the run has no coordinates or the file could not be written.
  static std::shared_ptr<RunSplitsCSV> initWithRunID(std::int32_t runID);

 private:
  RunSplitsCSV() : ExportFile(true) {}
  void generateFile();

  bool includeTimeOffset_ = false;
  std::shared_ptr<RunSplits> runSplits_;
  std::shared_ptr<ActivityType> activityType_;
  ns::Date startTime_;
  ns::DateFormatter dateFormatter_;
};

class RouteCSV : public ExportFile {
 public:
  std::string fileType() const { return "csv"; }
  std::string mimeType() const { return "text/csv"; }
  // A route ID below 1 means every route. Nothing when the file could not be written.
  static std::shared_ptr<RouteCSV> initWithRouteID(std::int32_t routeID);
  // The same file with the one row of a stored run, whoever rode it, and no totals row.
  static std::shared_ptr<RouteCSV> initWithRunID(std::int32_t runID);

 private:
  RouteCSV(std::int32_t routeID, std::int32_t runID) : ExportFile(true), routeID_(routeID), runID_(runID) {}
  static std::shared_ptr<RouteCSV> make(std::int32_t routeID, std::int32_t runID);
  void generateFile();

  std::int32_t routeID_;
  std::int32_t runID_;  // 0: every run of the route
  ns::DateFormatter dateFormatter_;
};

}  // namespace kelvo
