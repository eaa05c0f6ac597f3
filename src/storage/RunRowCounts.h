#pragma once
// RunRowCounts: how many coordinate and altitude rows the ride being recorded
// has, kept by the writer as it inserts them, so the live series refreshing
// every few seconds need not count the rows again (a count grows with the
// ride). Only a run that a writer has announced is known, while nothing else has written its tables;
// every other run is counted in the database as before.
// A rollback forgets everything, since rows counted may have gone with it.
//
// The writer also hands over the last rows it wrote, as the table gives them
// back, so that a refresh reading the rows stored since its last read need not
// ask the database. They are offered only while they are the whole of what the
// table holds for the run from a sequence ID on: no row of the run stood at or
// above the writer's first sequence ID when it started, and nothing else has
// written the table since (its generation has moved only with the writer's
// own rows).
//
// Main thread only.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>

namespace kelvo {

class RunRowCounts {
 public:
  enum Table { kCoordinate = 0, kAltitude = 1 };

  // A coordinate row: timeOffset, latitude, longitude, distanceDelta, speed.
  struct CoordinateRow {
    double timeOffset = 0, latitude = 0, longitude = 0, distanceDelta = 0, speed = 0;
  };
  // An altitude row: timeOffset, altitude, distanceDelta, climbSpeed.
  struct AltitudeRow {
    double timeOffset = 0, altitude = 0, distanceDelta = 0, climbSpeed = 0;
  };

  // The writer starts on `runID`, which holds these rows now.
  static void startRun(std::int32_t runID, std::int32_t coordinates, std::int32_t altitudes);
  // One row more of `table` for the run, when it is the one being written.
  static void rowWritten(Table table, std::int32_t runID);
  // The same, with the values the row was written with.
  static void coordinateWritten(std::int32_t runID, const CoordinateRow& row);
  static void altitudeWritten(std::int32_t runID, const AltitudeRow& row);
  // Forgets the run (its writer stopped, or its rows were deleted or moved); -1 forgets every run.
  static void forget(std::int32_t runID);
  // Both counts (coordinates, altitudes) while nothing but the writer has written either table since it
  // counted them: a writer that starts the run again (a resume) goes on from them.
  static std::optional<std::pair<std::int32_t, std::int32_t>> heldCounts(std::int32_t runID);
  // The count the writer keeps, or nothing when the run is not being written.
  static std::optional<std::int32_t> count(Table table, std::int32_t runID);
  // The run's rows with sequence IDs from `from` on, in sequence order and with
  // the values a read of the table gives, or nothing when the writer does not
  // hold all of them (the caller reads the table).
  static std::optional<std::span<const CoordinateRow>> coordinatesFrom(std::int32_t runID, std::int32_t from);
  static std::optional<std::span<const AltitudeRow>> altitudesFrom(std::int32_t runID, std::int32_t from);
};

}  // namespace kelvo
