#pragma once
// RunRowCounts: how many coordinate and altitude rows the ride being recorded
// has, kept by the writer as it inserts them, so the live series refreshing
// every few seconds need not count the rows again (a count grows with the
// ride). Only a run that a writer has announced is known; every other run, and
// any run after its writer stopped, is counted in the database as before.
// A rollback forgets everything, since rows counted may have gone with it.
//
// Main thread only.

#include <cstdint>
#include <optional>

namespace kelvo {

class RunRowCounts {
 public:
  enum Table { kCoordinate = 0, kAltitude = 1 };

  // The writer starts on `runID`, which holds these rows now.
  static void startRun(std::int32_t runID, std::int32_t coordinates, std::int32_t altitudes);
  // One row more of `table` for the run, when it is the one being written.
  static void rowWritten(Table table, std::int32_t runID);
  // Forgets the run (its writer stopped, or its rows were deleted or moved); -1 forgets every run.
  static void forget(std::int32_t runID);
  // The count the writer keeps, or nothing when the run is not being written.
  static std::optional<std::int32_t> count(Table table, std::int32_t runID);
};

}  // namespace kelvo
