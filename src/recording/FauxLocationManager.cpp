/*
 * Loads a run's stored location records into memory and hands them to the delegate in order as
 * their time comes. A start sets the time base and lines the clock up with the entry at
 * currentIndex_, and timerTick then delivers what is due. A stop drops only the timer, so the
 * index survives for the next start, while doneRun clears index and time base. elapsed turns clock
 * time into a recorded offset and locationOfEntry does the reverse, so the two formulas must
 * change together.
 */
#include "recording/FauxLocationManager.h"

#include <sqlite3.h>

#include <cstdio>

#include "foundation/Applog.h"
#include "foundation/Globals.h"
#include "foundation/Units.h"
#include "ns/Clock.h"
#include "ns/FileManager.h"
#include "ns/Format.h"
#include "ns/HomeFiles.h"
#include "recording/AlertNoFauxLocations.h"
#include "recording/LPAll.h"
#include "recording/Model.h"
#include "storage/Run.h"
#include "storage/SQLStatement.h"

namespace kelvo {

namespace {

// Stored offsets below this are damaged records; they replay at the start.
constexpr float kLowestTimeOffset = -100.0f;

}  // namespace

std::shared_ptr<FauxLocationManager> FauxLocationManager::initWithRunID_andTimeRatio(std::int32_t runID,
                                                                                     double /*timeRatio*/) {
  std::int32_t blobs = 0;
  {
    SQLStatement count("SELECT COUNT(*) FROM locationBlob WHERE runID=?");
    count.bindInt(runID);
    if (count.step() == SQLITE_ROW) blobs = count.columnInt();
  }
  std::vector<FauxLocationEntry> entries;
  if (blobs > 0) {
    // Rows are numbered in the order they were recorded, so this order keeps the entries in
    // sequence.
    SQLStatement select("SELECT blob FROM locationBlob WHERE runID=? ORDER BY blobID ASC");
    select.bindInt(runID);
    while (select.step() == SQLITE_ROW) {
      const ns::Data blob = select.columnNSData();
      // The integer division leaves out a partial record at the end of a blob.
      const std::size_t records = blob.size() / LocationBlobRecord::kSize;
      for (std::size_t i = 0; i < records; ++i) {
        const LocationBlobRecord r = LocationBlobRecord::decode(blob.data() + i * LocationBlobRecord::kSize);
        FauxLocationEntry e;
        e.index = static_cast<std::int32_t>(entries.size());
        // An offset of -250 becomes 0, while -5 is kept as it is.
        e.timeOffset = r.timeOffset < kLowestTimeOffset ? 0.0f : r.timeOffset;
        e.latitude = r.latitude;
        e.longitude = r.longitude;
        e.hAccuracy = r.hAccuracy;
        e.altitude = r.altitude;
        e.vAccuracy = r.vAccuracy;
        e.speed = r.speed;
        e.course = r.course;
        entries.push_back(e);
      }
    }
  }
  // Blobs too short to hold one record leave nothing to replay: the same as none.
  if (entries.empty()) {
    applog("FauxLocationManager init", "run %d has no location records", runID);
    AlertNoFauxLocations::showAlert(runID);
    return nullptr;
  }
  auto manager = std::make_shared<FauxLocationManager>(runID, std::move(entries));
  if (gPhoneSimulator) manager->writeCSV();
  return manager;
}

FauxLocationManager::FauxLocationManager(std::int32_t runID, std::vector<FauxLocationEntry> entries)
    : runID_(runID), fauxLocationEntries_(std::move(entries)) {
  setDistanceFilter(loc::kDistanceFilterNone);
  setDesiredAccuracy(loc::kLocationAccuracyBest);
}

FauxLocationManager::~FauxLocationManager() = default;

double FauxLocationManager::elapsed(ns::Date t) const {
  // With no start time the first term is 0. Example: 130 s after the start, with an adjustment of
  // 5 and 20 s stopped, gives 115.
  return t.timeIntervalSinceDate(startTime_.value_or(t)) + syncAdjustment_ - stoppedTime_;
}

void FauxLocationManager::synchronizeWith(ns::Date when) {
  // Past the last entry there is nothing to line up with: the next tick ends the replay again.
  if (currentIndex_ >= count()) return;
  const double recorded = when.timeIntervalSinceDate(startTime_.value_or(when)) - stoppedTime_;
  // Makes elapsed(when) equal to the next entry's offset. Example: 500 s after the start with 60 s
  // stopped gives 440 recorded; if the next entry is at 300, the adjustment is -140. That entry is
  // then stamped 300 + 140 + 60 = 500 s, the moment of the resume.
  syncAdjustment_ = fauxLocationEntries_[static_cast<std::size_t>(currentIndex_)].timeOffset - recorded;
}

void FauxLocationManager::startRun_startTime(ns::Date when, ns::Date startTime) {
  startTime_ = startTime;
  // Stays 0 when there is no current run or its info cannot be read.
  stoppedTime_ = 0;
  const std::int32_t runID = Model::getCurrentRunID();
  if (runID > 0) {
    double stopped = 0;
    if (Run::
            getInfoForRun_pRouteID_pActivityID_pStartTime_pStartTimeZone_pRunTime_pStoppedTime_pDistance_pAscent_pDescent_pCalories_pWeight_pOfficial(
                runID, nullptr, nullptr, nullptr, nullptr, nullptr, &stopped, nullptr, nullptr, nullptr, nullptr,
                nullptr, nullptr)) {
      stoppedTime_ = stopped;
    }
  }
  // Reads startTime_ and stoppedTime_, so both must be set before this call.
  synchronizeWith(when);
  timer_ = ns::Timer::scheduled(1.0, true, [this] { timerTick(); });
}

void FauxLocationManager::stopRun() { timer_.reset(); }

void FauxLocationManager::doneRun() {
  startTime_.reset();
  currentIndex_ = 0;
  syncAdjustment_ = 0;
  stoppedTime_ = 0;
}

FauxLocation FauxLocationManager::locationOfEntry(const FauxLocationEntry& e) const {
  const ns::Date timestamp = startTime_
                                 ? startTime_->dateByAddingTimeInterval(e.timeOffset - syncAdjustment_ + stoppedTime_)
                                 : ns::Clock::now();
  return loc::Location({e.latitude, e.longitude}, e.altitude, e.hAccuracy, e.vAccuracy, e.course, e.speed, timestamp);
}

// The reference points to a cached value that the next call replaces; copy it to keep it.
const std::optional<loc::Location>& FauxLocationManager::location() const {
  location_.reset();
  if (currentIndex_ <= count() && count() > 0) {
    // currentIndex_ names the next entry to deliver, so the latest one is just before it: index 5
    // gives entry 4.
    const std::int32_t i = currentIndex_ > 0 ? currentIndex_ - 1 : 0;
    location_ = locationOfEntry(fauxLocationEntries_[static_cast<std::size_t>(i)]);
  }
  return location_;
}

void FauxLocationManager::timerTick() {
  if (currentIndex_ < count()) {
    // The time is taken once per tick, and everything due by then goes out together. At 10.4,
    // entries at 9.8 and 10.1 are delivered and one at 10.9 waits.
    const double e = elapsed(ns::Clock::now());
    while (currentIndex_ < count()) {
      const FauxLocationEntry& entry = fauxLocationEntries_[static_cast<std::size_t>(currentIndex_)];
      if (e < entry.timeOffset) return;
      const FauxLocation fix = locationOfEntry(entry);
      // Moves on before the delegate is called, so location() already gives this fix inside the
      // callback, and a stop made there resumes with the following entry.
      ++currentIndex_;
      if (delegate()) delegate()->locationManager_didUpdateToLocation_fromLocation(this, fix, std::nullopt);
      // The delegate may have stopped the replay.
      if (!timer_) return;
    }
  }
  // End of the replay. The stop below calls stopRun, which drops the timer too.
  timer_.reset();
  // Reached in the same tick that delivers the last entry, or on the first tick after a start with
  // no entries left.
  applog("FauxLocationManager timer", "end of %d location records, stopping", count());
  Model::stopAndWarn(false);
}

void FauxLocationManager::writeCSV() const {
  const std::string path = ns::FileManager::documentsDirectory() + "/locationBlob.csv";
  std::FILE* f = ns::openFileForWriting(path, "w");
  // A failed export is only logged; the replay does not depend on it.
  if (!f) {
    applog("FauxLocationManager writeCSV", "cannot write %@", path);
    return;
  }
  std::fputs("sequenceID,timeOffset,latitude,longitude,hAccuracy,altitude,vAccuarcy,speedMeters,speed,pace,course\n",
             f);
  for (const FauxLocationEntry& e : fauxLocationEntries_) {
    char lat[32], lon[32];
    CoordPrecisionStringFromDouble(e.latitude, false, lat);
    CoordPrecisionStringFromDouble(e.longitude, false, lon);
    double mph = 0;
    std::string pace = FormatTimeIntervalForCSV(0);
    // Zero and negative speeds keep speed and pace at 0, which also avoids dividing by zero. Pace
    // takes the reciprocal: 4 m/s is 0.25 s per metre.
    if (e.speed > 0) {
      mph = SpeedMajor(1, e.speed);
      pace = FormatTimeIntervalForCSV(PaceMajor(1, 1.0 / e.speed));
    }
    const std::string line = ns::format("%d,%.1f,%s,%s,%.1f,%.1f,%.1f,%.1f,%.3f,%s,%.1f\n", e.index, e.timeOffset, lat,
                                        lon, e.hAccuracy, e.altitude, e.vAccuracy, e.speed, mph, pace, e.course);
    std::fputs(line.c_str(), f);
  }
  std::fclose(f);
}

}  // namespace kelvo
