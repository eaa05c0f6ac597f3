#pragma once
// RunCoordsSegmenter: cuts a run's path into segments (a GPX track segment, a
// KML line) along its stop log and reports each segment's begin, locations
// and end to a delegate. A segment begins where movement (re)started and ends
// at a stop. The first location of a segment carries the time movement began,
// the last the time of the stop (a fix taken at a user stop's time is that
// last location, once); across a detected stop both segments share a
// location half-way between the last point before and the first point after
// it, so that the exported lines meet. Points recorded while stopped are left
// out.
//
// Every location passes a one-location buffer, so the stop that ends a segment
// can still change the time of its last location before it is reported.
//
// Made for one export, walked with count() (no callbacks) and then segment(),
// and dropped. The delegate is not owned and must outlive the walks. Main
// thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "storage/RunStopDetection.h"

namespace kelvo {

class RunCoords;
class RunCoordsSegmenter;

class RunCoordsSegmenterDelegate {
 public:
  virtual ~RunCoordsSegmenterDelegate() = default;
  virtual void runCoordsSegmenterBeginSegement(RunCoordsSegmenter* segmenter) = 0;
  virtual void runCoordsSegmenterCoords_timeOffset_latitude_longitude(RunCoordsSegmenter* segmenter, double timeOffset,
                                                                      double latitude, double longitude) = 0;
  virtual void runCoordsSegmenterEndSegement(RunCoordsSegmenter* segmenter) = 0;
};

struct SegmenterLocation {
  bool have = false;
  std::int32_t index = 0;
  // The second coordinate of a location between two coordinates, else -1.
  std::int32_t toIndex = -1;
  double timeOffset = 0;
  double latitude = 0;
  double longitude = 0;
};

class RunCoordsSegmenter {
 public:
  // Nothing when the run has no coordinates.
  static std::shared_ptr<RunCoordsSegmenter> initWithRunID_delegate(std::int32_t runID,
                                                                    RunCoordsSegmenterDelegate* delegate);
  RunCoordsSegmenter(std::shared_ptr<RunCoords> runCoords, const StopLogEntry* stopLog, std::int32_t stopLogCount,
                     RunCoordsSegmenterDelegate* delegate);
  RunCoordsSegmenter(const RunCoordsSegmenter&) = delete;
  RunCoordsSegmenter& operator=(const RunCoordsSegmenter&) = delete;

  // Walks the path and makes the callbacks.
  void segment();
  // Walks the path without callbacks; the number of segments.
  std::int32_t count();
  void reset();

  void beginSegment();
  void endSegment();
  void coordWithIndex_toIndex_timeOffset_latitude_longitude(std::int32_t index, std::int32_t toIndex, double timeOffset,
                                                            double latitude, double longitude);
  void flush();

  RunCoordsSegmenterDelegate* delegate() const { return delegate_; }
  void setDelegate(RunCoordsSegmenterDelegate* v) { delegate_ = v; }
  bool callDelegate() const { return callDelegate_; }
  void setCallDelegate(bool v) { callDelegate_ = v; }
  std::int32_t iSegmentCount() const { return iSegmentCount_; }
  bool inSegment() const { return inSegment_; }
  std::int32_t segementLocationCount() const { return segementLocationCount_; }
  const SegmenterLocation& bufferedLocation() const { return bufferedLocation_; }
  const SegmenterLocation& lastLocation() const { return lastLocation_; }
  const SegmenterLocation& halfWayLocation() const { return halfWayLocation_; }
  const std::shared_ptr<RunCoords>& runCoords() const { return runCoords_; }
  // The stop log without moving periods that have no coordinates and without
  // repeated begins.
  const std::vector<StopLogEntry>& newStopLogArray() const { return newStopLogArray_; }
  std::int32_t newStopLogCount() const { return static_cast<std::int32_t>(newStopLogArray_.size()); }

 private:
  void cleanStopLog(const StopLogEntry* stopLog, std::int32_t stopLogCount);
  // The index past the last point of the stretch that the cleaned entry k begins, its points from `from` on.
  std::int32_t stretchEnd(std::int32_t k, std::int32_t from) const;

  RunCoordsSegmenterDelegate* delegate_ = nullptr;
  bool callDelegate_ = true;
  std::int32_t iSegmentCount_ = 0;
  bool inSegment_ = false;
  std::int32_t segementLocationCount_ = 0;
  SegmenterLocation bufferedLocation_;
  SegmenterLocation lastLocation_;
  SegmenterLocation halfWayLocation_;
  std::shared_ptr<RunCoords> runCoords_;
  std::vector<StopLogEntry> newStopLogArray_;
};

}  // namespace kelvo
