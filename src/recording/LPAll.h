#pragma once
// LPAll: keeps every fix of a recording run, unfiltered, as 40-byte raw
// records packed into locationBlob rows of up to 2048 records, so a run can be
// replayed fix by fix later (FauxLocationManager). Governed by the support
// switch gLocationRecordsEnabled.
//
// The records of the blob being filled live in a buffer allocated once; the
// database is touched when a 2049th record arrives, at each stop and at each
// periodic save of the run record, when the blob row is inserted or rewritten
// in place. A resumed run keeps filling its last blob while it has room.

#include <cstdint>
#include <memory>

#include "ns/Value.h"
#include "recording/LP.h"

namespace kelvo {

class SQLStatement;

// One raw record: little-endian, no padding, 40 bytes on every build.
struct LocationBlobRecord {
  double latitude = 0;
  double longitude = 0;
  float timeOffset = 0;  // seconds since the run's start time
  float hAccuracy = 0;   // negative: invalid
  float altitude = 0;
  float vAccuracy = 0;  // negative: invalid
  float speed = 0;      // negative: none
  float course = 0;     // negative: none

  static constexpr std::size_t kSize = 40;
  void encode(std::uint8_t* out) const;
  static LocationBlobRecord decode(const std::uint8_t* in);
};

inline constexpr std::int32_t LPAllRecordsPerBlob = 2048;

class LPAll : public LP {
 public:
  LPAll();
  ~LPAll() override;

  void startRun_when_startTime_badGPSTime(std::int32_t runID, ns::Date when, ns::Date startTime,
                                          double badGPSTime) override;
  void stopRun(ns::Date when) override;
  void locationManagerDidUpdateToLocation_runState_disposition(const loc::Location& location, std::int32_t runState,
                                                               std::int32_t disposition) override;
  void locationManagerDidFailWithError_runState(const ns::Error& error, std::int32_t runState) override;
  // Writes the buffer into the blob being filled; moves to the next blob when it is full.
  void flush();

  std::int32_t blobID() const { return blobID_; }
  std::int32_t blobRecordCount() const { return blobRecordCount_; }
  std::int32_t locationRecordCount() const { return locationRecordCount_; }

 private:
  void prepareStatements();

  std::int32_t blobID_ = 0;
  std::int32_t blobRecordCount_ = 0;
  std::int32_t locationRecordCount_ = 0;
  // The run whose stop flushed the blob as it stands.
  std::int32_t stoppedRunID_ = -1;
  std::unique_ptr<std::uint8_t[]> data_;
  std::unique_ptr<SQLStatement> insertStmt_;
  std::unique_ptr<SQLStatement> updateStmt_;
  std::unique_ptr<SQLStatement> countStmt_;
  std::unique_ptr<SQLStatement> selectStmt_;
};

}  // namespace kelvo
