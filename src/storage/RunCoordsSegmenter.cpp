#include "storage/RunCoordsSegmenter.h"

#include <algorithm>

#include "storage/RunCoords.h"

namespace kelvo {

namespace {

bool isBegin(std::int32_t action) { return action == 0 || action == 2; }

}  // namespace

std::shared_ptr<RunCoordsSegmenter> RunCoordsSegmenter::initWithRunID_delegate(std::int32_t runID,
                                                                               RunCoordsSegmenterDelegate* delegate) {
  auto coords = RunCoords::coordsWithRunID(runID);
  if (!coords || !coords->array()) return nullptr;
  StopLog stopLog(runID);
  return std::make_shared<RunCoordsSegmenter>(std::move(coords), stopLog.array(), stopLog.count(), delegate);
}

RunCoordsSegmenter::RunCoordsSegmenter(std::shared_ptr<RunCoords> runCoords, const StopLogEntry* stopLog,
                                       std::int32_t stopLogCount, RunCoordsSegmenterDelegate* delegate)
    : delegate_(delegate), runCoords_(std::move(runCoords)) {
  cleanStopLog(stopLog, stopLogCount);
}

void RunCoordsSegmenter::cleanStopLog(const StopLogEntry* log, std::int32_t n) {
  newStopLogArray_.clear();
  if (!log || n <= 0) return;
  const RunCoordsEntry* coords = runCoords_ ? runCoords_->array() : nullptr;
  std::int32_t coordCount = runCoords_ ? runCoords_->count() : 0;
  auto byTime = [](const RunCoordsEntry& a, const RunCoordsEntry& b) { return a.timeOffset < b.timeOffset; };
  const bool inTimeOrder = coords && std::is_sorted(coords, coords + coordCount, byTime);
  // Whether a point lies in the moving period from `begin` to `stop`. A user stop is stamped with its
  // stretch's last point, which the walk reports: a stretch of one point, begun and stopped at its time, is
  // no empty one.
  auto inside = [&](const StopLogEntry& begin, const StopLogEntry& stop) {
    auto within = [&](double t) {
      return t >= begin.timeOffset && (t < stop.timeOffset || (stop.action == 1 && t == stop.timeOffset));
    };
    if (!inTimeOrder)
      return std::any_of(coords, coords + coordCount, [&](const RunCoordsEntry& c) { return within(c.timeOffset); });
    // In time order only the first point at or after the begin can lie inside: a search, not a walk of the
    // path for each of a ride's thousands of periods.
    const RunCoordsEntry* first =
        std::lower_bound(coords, coords + coordCount, begin.timeOffset,
                         [](const RunCoordsEntry& c, double t) { return static_cast<double>(c.timeOffset) < t; });
    return first != coords + coordCount && within(first->timeOffset);
  };
  std::int32_t i = 0;
  while (i < n) {
    const StopLogEntry& e = log[i];
    if (i + 1 < n) {
      const StopLogEntry& next = log[i + 1];
      if (isBegin(e.action) && StopLogActionIsStop(next.action)) {
        // A moving period without a point would make an empty segment.
        if (!inside(e, next)) {
          i += 2;
          continue;
        }
      }
      if ((e.action == 0 && next.action == 0) || (e.action == 2 && next.action == 2)) {
        ++i;
        continue;
      }
    }
    newStopLogArray_.push_back(e);
    ++i;
  }
}

void RunCoordsSegmenter::reset() {
  iSegmentCount_ = 0;
  segementLocationCount_ = 0;
  inSegment_ = false;
  bufferedLocation_.have = false;
  lastLocation_.have = false;
  halfWayLocation_.have = false;
}

void RunCoordsSegmenter::flush() {
  if (!bufferedLocation_.have) return;
  lastLocation_ = bufferedLocation_;
  if (callDelegate_ && delegate_) {
    delegate_->runCoordsSegmenterCoords_timeOffset_latitude_longitude(
        this, bufferedLocation_.timeOffset, bufferedLocation_.latitude, bufferedLocation_.longitude);
  }
  bufferedLocation_.have = false;
}

void RunCoordsSegmenter::coordWithIndex_toIndex_timeOffset_latitude_longitude(std::int32_t index, std::int32_t toIndex,
                                                                              double timeOffset, double latitude,
                                                                              double longitude) {
  flush();
  bufferedLocation_ = SegmenterLocation{true, index, toIndex, timeOffset, latitude, longitude};
  ++segementLocationCount_;
}

void RunCoordsSegmenter::beginSegment() {
  flush();
  if (callDelegate_ && delegate_) delegate_->runCoordsSegmenterBeginSegement(this);
  inSegment_ = true;
  ++iSegmentCount_;
  segementLocationCount_ = 0;
}

void RunCoordsSegmenter::endSegment() {
  flush();
  if (callDelegate_ && delegate_) delegate_->runCoordsSegmenterEndSegement(this);
  inSegment_ = false;
}

std::int32_t RunCoordsSegmenter::count() {
  bool saved = callDelegate_;
  callDelegate_ = false;
  segment();
  callDelegate_ = saved;
  return iSegmentCount_;
}

std::int32_t RunCoordsSegmenter::stretchEnd(std::int32_t k, std::int32_t from) const {
  const RunCoordsEntry* coords = runCoords_->array();
  const std::int32_t coordCount = runCoords_->count();
  const std::int32_t n = newStopLogCount();
  const StopLogEntry* next = k + 1 < n ? &newStopLogArray_[static_cast<std::size_t>(k + 1)] : nullptr;
  std::int32_t end = from;
  while (end < coordCount && (!next || coords[end].timeOffset < next->timeOffset ||
                              (next->action == 1 && coords[end].timeOffset == next->timeOffset)))
    ++end;
  // A stretch stopped at the moment the next one begins shares that second with it. The next one's points
  // start at its first, which no distance joins to the point before: the first such point of that second
  // that lies elsewhere than the point before it (a stop's repeat of its last fix lies on it), else the last.
  const StopLogEntry* after = k + 2 < n ? &newStopLogArray_[static_cast<std::size_t>(k + 2)] : nullptr;
  if (!next || next->action != 1 || !after || !isBegin(after->action) || after->timeOffset != next->timeOffset)
    return end;
  std::int32_t last = -1;
  for (std::int32_t i = from + 1; i < end; ++i) {
    const RunCoordsEntry& c = coords[i];
    if (c.timeOffset != next->timeOffset || c.distanceDelta != 0.0f) continue;
    if (c.latitude != coords[i - 1].latitude || c.longitude != coords[i - 1].longitude) return i;
    last = i;
  }
  return last > 0 ? last : end;
}

void RunCoordsSegmenter::segment() {
  reset();
  if (!runCoords_) return;
  const RunCoordsEntry* coords = runCoords_->array();
  const std::int32_t coordCount = runCoords_->count();
  const std::int32_t n = newStopLogCount();
  std::int32_t j = 0;

  for (std::int32_t k = 0; k < n; ++k) {
    const StopLogEntry& e = newStopLogArray_[static_cast<std::size_t>(k)];
    const StopLogEntry* prev = k > 0 ? &newStopLogArray_[static_cast<std::size_t>(k - 1)] : nullptr;
    const StopLogEntry* next = k + 1 < n ? &newStopLogArray_[static_cast<std::size_t>(k + 1)] : nullptr;
    const double t = e.timeOffset;

    if (isBegin(e.action)) {
      // A begin without a stop before it (a resumed process) must not nest segments.
      if (inSegment_) endSegment();
      beginSegment();
      while (j < coordCount && coords[j].timeOffset < t) ++j;
      if (j >= coordCount) {
        // Nothing is left to report: this begin keeps an empty segment.
        endSegment();
        return;
      }
      const std::int32_t end = stretchEnd(k, j);
      bool first = true;
      for (; j < end; ++j) {
        const RunCoordsEntry& c = coords[j];
        // The fix a user stop is stamped with is the last of its stretch; the
        // stop's flush stores it twice, and the repeat adds nothing to the path.
        if (!first && next && c.timeOffset == next->timeOffset && c.timeOffset == coords[j - 1].timeOffset &&
            c.latitude == coords[j - 1].latitude && c.longitude == coords[j - 1].longitude) {
          continue;
        }
        if (first && prev && prev->action == 3 && halfWayLocation_.have) {
          coordWithIndex_toIndex_timeOffset_latitude_longitude(halfWayLocation_.index, halfWayLocation_.toIndex, t,
                                                               halfWayLocation_.latitude, halfWayLocation_.longitude);
          halfWayLocation_.have = false;
          coordWithIndex_toIndex_timeOffset_latitude_longitude(j, -1, c.timeOffset, c.latitude, c.longitude);
        } else {
          // The segment starts when movement began, not at its first fix.
          coordWithIndex_toIndex_timeOffset_latitude_longitude(j, -1, first ? t : c.timeOffset, c.latitude,
                                                               c.longitude);
        }
        first = false;
      }
    } else if (e.action == 1) {
      if (inSegment_) {
        if (bufferedLocation_.have) bufferedLocation_.timeOffset = t;
      } else {
        // A second stop in a row: a one-point segment holds the rider's place until it.
        beginSegment();
        if (lastLocation_.have) {
          coordWithIndex_toIndex_timeOffset_latitude_longitude(lastLocation_.index, lastLocation_.toIndex, t,
                                                               lastLocation_.latitude, lastLocation_.longitude);
        }
      }
      endSegment();
    } else if (e.action == 3) {
      if (bufferedLocation_.have) {
        bool madeHalfWay = false;
        if (next && next->action == 2) {
          std::int32_t after = runCoords_->findIndexAtOrAfterTimeOffset(next->timeOffset);
          if (after >= 0 && after < coordCount && coords[after].timeOffset > bufferedLocation_.timeOffset) {
            const RunCoordsEntry& a = coords[after];
            halfWayLocation_ = SegmenterLocation{true,
                                                 bufferedLocation_.index,
                                                 after,
                                                 t,
                                                 (bufferedLocation_.latitude + a.latitude) / 2.0,
                                                 (bufferedLocation_.longitude + a.longitude) / 2.0};
            bufferedLocation_ = halfWayLocation_;
            madeHalfWay = true;
          }
        }
        if (!madeHalfWay && t > bufferedLocation_.timeOffset) bufferedLocation_.timeOffset = t;
      }
      // A detected stop while no segment is open has nothing to end.
      if (inSegment_) endSegment();
    }
  }
  if (inSegment_) endSegment();
}

}  // namespace kelvo
