#pragma once
// Import: the GPX and KML import pipeline. Only the last-used competitor, which
// the competitor records reset, is here so far.

#include <cstdint>

namespace kelvo {

class Import {
 public:
  // The competitor the last import was filed under (kelvo row), -1 for none.
  static std::int32_t getLastImportCompetitorID();
  static void setLastImportCompetitorID(std::int32_t competitorID);
};

}  // namespace kelvo
