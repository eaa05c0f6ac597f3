#include "storage/RunRowCounts.h"

namespace kelvo {

namespace {

struct LiveCounts {
  std::int32_t runID = -1;
  std::int32_t rows[2] = {0, 0};
};

LiveCounts gLive;

}  // namespace

void RunRowCounts::startRun(std::int32_t runID, std::int32_t coordinates, std::int32_t altitudes) {
  gLive.runID = runID;
  gLive.rows[kCoordinate] = coordinates;
  gLive.rows[kAltitude] = altitudes;
}

void RunRowCounts::rowWritten(Table table, std::int32_t runID) {
  if (runID == gLive.runID && runID > 0) ++gLive.rows[table];
}

void RunRowCounts::forget(std::int32_t runID) {
  if (runID == -1 || runID == gLive.runID) gLive = LiveCounts{};
}

std::optional<std::int32_t> RunRowCounts::count(Table table, std::int32_t runID) {
  if (runID != gLive.runID || runID <= 0) return std::nullopt;
  return gLive.rows[table];
}

}  // namespace kelvo
