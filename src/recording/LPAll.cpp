/*
 * Packs each fix into a fixed-size record, gathers the records in one memory buffer and writes
 * that buffer to rows numbered from 0 within a run. A start picks up the last row if it has room,
 * each fix is appended, and flush stores the buffer under blobID_. blobRecordCount_ is the number
 * of rows stored: when it equals blobID_ the current row does not exist yet, and when it is one
 * higher the row is there to be rewritten. Fixes live only in memory until a flush.
 */
#include "recording/LPAll.h"

#include <cstring>

#include <sqlite3.h>

#include "foundation/Exception.h"
#include "foundation/Globals.h"
#include "storage/SQLStatement.h"

namespace kelvo {

namespace {

constexpr std::size_t kBufferSize = LPAllRecordsPerBlob * LocationBlobRecord::kSize;

// Writes the lowest byte first whatever the byte order of the machine. Example: 1.0 becomes 00 00
// 00 00 00 00 F0 3F.
void putFloat64(std::uint8_t* out, double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, 8);
  for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

void putFloat32(std::uint8_t* out, float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, 4);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

double getFloat64(const std::uint8_t* in) {
  std::uint64_t bits = 0;
  // The cast must come before the shift: a byte would otherwise widen only to int, too narrow for
  // shifts up to 56.
  for (int i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>(in[i]) << (8 * i);
  double v;
  std::memcpy(&v, &bits, 8);
  return v;
}

float getFloat32(const std::uint8_t* in) {
  std::uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits |= static_cast<std::uint32_t>(in[i]) << (8 * i);
  float v;
  std::memcpy(&v, &bits, 4);
  return v;
}

}  // namespace

// Two 8-byte doubles and six 4-byte floats fill 40 bytes. decode uses the same offsets, and rows
// already stored depend on them.
void LocationBlobRecord::encode(std::uint8_t* out) const {
  putFloat64(out, latitude);
  putFloat64(out + 8, longitude);
  putFloat32(out + 16, timeOffset);
  putFloat32(out + 20, hAccuracy);
  putFloat32(out + 24, altitude);
  putFloat32(out + 28, vAccuracy);
  putFloat32(out + 32, speed);
  putFloat32(out + 36, course);
}

LocationBlobRecord LocationBlobRecord::decode(const std::uint8_t* in) {
  LocationBlobRecord r;
  r.latitude = getFloat64(in);
  r.longitude = getFloat64(in + 8);
  r.timeOffset = getFloat32(in + 16);
  r.hAccuracy = getFloat32(in + 20);
  r.altitude = getFloat32(in + 24);
  r.vAccuracy = getFloat32(in + 28);
  r.speed = getFloat32(in + 32);
  r.course = getFloat32(in + 36);
  return r;
}

LPAll::LPAll() : data_(std::make_unique<std::uint8_t[]>(kBufferSize)) {
  // While gSQL is null the statements wait for the first start or flush.
  if (gSQL) prepareStatements();
}

LPAll::~LPAll() = default;

void LPAll::prepareStatements() {
  insertStmt_ = std::make_unique<SQLStatement>("INSERT INTO locationBlob(runID, blobID, blob) VALUES (?, ?, ?)");
  updateStmt_ = std::make_unique<SQLStatement>("UPDATE locationBlob SET blob=? WHERE runID=? AND blobID=?");
  countStmt_ = std::make_unique<SQLStatement>("SELECT COUNT(*) FROM locationBlob WHERE runID=?");
  selectStmt_ = std::make_unique<SQLStatement>("SELECT blob FROM locationBlob WHERE runID=? AND blobID=?");
}

void LPAll::startRun_when_startTime_badGPSTime(std::int32_t runID, ns::Date when, ns::Date startTime,
                                               double badGPSTime) {
  LP::startRun_when_startTime_badGPSTime(runID, when, startTime, badGPSTime);
  if (!insertStmt_) prepareStatements();
  // After a stop of this same run, the buffer and counters still match what was flushed, so they
  // can be used without reading the database.
  const bool resumed = runID == stoppedRunID_;
  stoppedRunID_ = -1;
  countStmt_->bindInt(runID);
  int counted = SQLITE_DONE;
  try {
    counted = countStmt_->step();
  } catch (const kelvo::Exception& e) {
    // Another process holds the database: a resume goes on with the blob as its stop flushed it.
    countStmt_->reset();
    // For a run that is not resumed, the row count is unknown and the old counters belong to
    // something else, so the error goes to the caller.
    if (e.name() != "SQLStatement busy" || !resumed) throw;
    return;
  }
  blobID_ = 0;
  locationRecordCount_ = 0;
  blobRecordCount_ = counted == SQLITE_ROW ? countStmt_->columnInt() : 0;
  countStmt_->reset();
  if (blobRecordCount_ <= 0) return;

  // Rows count from 0: with 3 rows the last is 2.
  blobID_ = blobRecordCount_ - 1;
  selectStmt_->bindInt(runID);
  selectStmt_->bindInt(blobID_);
  ns::Data blob;
  if (selectStmt_->step() == SQLITE_ROW) blob = selectStmt_->columnNSData();
  selectStmt_->reset();
  const std::size_t records = blob.size() / LocationBlobRecord::kSize;
  if (records < static_cast<std::size_t>(LPAllRecordsPerBlob)) {
    // Continue the last blob; a trailing partial record is dropped with the rewrite.
    locationRecordCount_ = static_cast<std::int32_t>(records);
    // blobID_ stays one below blobRecordCount_, so the next flush rewrites this row with old and
    // new records together.
    std::memcpy(data_.get(), blob.data(), records * LocationBlobRecord::kSize);
  } else {
    // The last row is full. With 3 rows blobID_ becomes 3, equal to the count, so the next flush
    // inserts.
    ++blobID_;
  }
}

void LPAll::stopRun(ns::Date when) {
  // The flush comes before the resume mark: if it throws, the mark stays unset and the next start
  // must read the database.
  flush();
  stoppedRunID_ = runID_;
  LP::stopRun(when);
}

void LPAll::locationManagerDidUpdateToLocation_runState_disposition(const loc::Location& location,
                                                                    std::int32_t /*runState*/,
                                                                    std::int32_t /*disposition*/) {
  // Disposition is not looked at, so a current fix handed over again at a start or a flush is
  // recorded like a live one.
  if (!gLocationRecordsEnabled || runID_ <= 0 || !running_ || !runStartTime_) return;
  // Empties a full buffer first, so that the write below stays inside it.
  if (locationRecordCount_ >= LPAllRecordsPerBlob) flush();
  LocationBlobRecord r;
  r.latitude = location.coordinate().latitude;
  r.longitude = location.coordinate().longitude;
  r.timeOffset = static_cast<float>(location.timestamp().timeIntervalSinceDate(*runStartTime_));
  r.hAccuracy = static_cast<float>(location.horizontalAccuracy());
  r.altitude = static_cast<float>(location.altitude());
  r.vAccuracy = static_cast<float>(location.verticalAccuracy());
  r.speed = static_cast<float>(location.speed());
  r.course = static_cast<float>(location.course());
  r.encode(data_.get() + static_cast<std::size_t>(locationRecordCount_) * LocationBlobRecord::kSize);
  ++locationRecordCount_;
}

void LPAll::locationManagerDidFailWithError_runState(const ns::Error& /*error*/, std::int32_t /*runState*/) {}

void LPAll::flush() {
  if (locationRecordCount_ <= 0) return;
  if (!insertStmt_) prepareStatements();
  // Bound straight from the buffer: the blob being filled is written again at every save.
  const std::uint8_t* blob = data_.get();
  const std::size_t blobSize = static_cast<std::size_t>(locationRecordCount_) * LocationBlobRecord::kSize;
  // Either branch changes the counters only after its step has returned, so a step that throws
  // leaves the records in the buffer for another try.
  if (blobRecordCount_ == blobID_) {
    insertStmt_->bindInt(runID_);
    insertStmt_->bindInt(blobID_);
    insertStmt_->bindBytesInPlace(blob, blobSize);
    insertStmt_->step();
    insertStmt_->reset();
    ++blobRecordCount_;
  } else {
    // The bind order follows the UPDATE text, with the blob first, unlike the INSERT.
    updateStmt_->bindBytesInPlace(blob, blobSize);
    updateStmt_->bindInt(runID_);
    updateStmt_->bindInt(blobID_);
    updateStmt_->step();
    updateStmt_->reset();
  }
  // Only a full row is closed. A partial one keeps its records in the buffer, since the next flush
  // replaces the whole row.
  if (locationRecordCount_ >= LPAllRecordsPerBlob) {
    ++blobID_;
    locationRecordCount_ = 0;
  }
}

}  // namespace kelvo
