// Least behaviour until the ride's sharing helpers land: the run-done e-mail
// and the calendar event are only noted; the map URL is the sharing server's
// file path of the ride.
#include "foundation/NeighbourCalls.h"
#include "ns/Format.h"
#include "storage/Run.h"

namespace kelvo {

std::string Run::googleMapsURLForRun_fileType(std::int32_t runID, const std::string& fileType) {
  return ns::format("http://127.0.0.1/run%d.%@", runID, fileType);
}

void Run::uploadRunDoneEmailForRun_emailAddr(std::int32_t runID, const std::string& emailAddr) {
  NeighbourCalls::note(ns::format("Run uploadRunDoneEmailForRun %d %@", runID, emailAddr));
}

void Run::setCalendarEventForRun_alertOnSuccess_alertOnFailure(std::int32_t runID, bool, bool) {
  NeighbourCalls::note(ns::format("Run setCalendarEventForRun %d", runID));
}

}  // namespace kelvo
