#pragma once
// Import: the GPX and KML import pipeline. Only the last-used competitor, which
// the competitor records reset, and what the launch calls are here so far.

#include <cstdint>

namespace kelvo {

class Import {
 public:
  static void classInit();
  static void classRelease();
  // Deletes every run still flagged as a pending import (import=1).
  static void deleteImports();
  // The competitor the last import was filed under (kelvo row), -1 for none.
  static std::int32_t getLastImportCompetitorID();
  static void setLastImportCompetitorID(std::int32_t competitorID);
};

}  // namespace kelvo
