// The run row read whole, for hosts that report a ride's totals.
#include <sqlite3.h>

#include "storage/Run.h"

#include "storage/SQLStatement.h"

namespace kelvo {
namespace {

// Serves both as the SELECT list and as the keys of the result, so a name added here must be a
// column of run that reads as a number.
constexpr const char* kTotalColumns[] = {"runID",    "routeID", "activityID", "runTime",      "stoppedTime",
                                         "distance", "ascent",  "descent",    "calories",     "weight",
                                         "maxSpeed", "minPace", "badGPSTime", "stopDetection"};

}  // namespace

// MAX over no rows still yields one row, holding NULL, which SQLite converts to 0.0.
double Run::lastCoordinateTimeOffsetForRun(std::int32_t runID) {
  SQLStatement s("SELECT MAX(timeOffset) FROM coordinate WHERE runID=?");
  s.bindInt(runID);
  s.step();
  return s.columnDouble();
}

// Returns an empty list when the run does not exist.
std::vector<std::pair<std::string, double>> Run::totalsForRun(std::int32_t runID) {
  std::vector<std::pair<std::string, double>> totals;
  std::string sql = "SELECT ";
  for (const char* c : kTotalColumns) sql += std::string(c) + ", ";
  // Each name above ends in a comma, so one more column must close the list.
  sql += "startTime FROM run WHERE runID=?";
  SQLStatement s(sql.c_str());
  s.bindInt(runID);
  if (s.step() != SQLITE_ROW) return totals;
  for (const char* c : kTotalColumns) totals.emplace_back(c, s.columnDouble());
  return totals;
}

}  // namespace kelvo
