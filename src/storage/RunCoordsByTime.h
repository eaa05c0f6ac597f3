#pragma once
// Views of one run's coordinate series as RunDataPoints. RunCoordsByTime
// converts between time offset, run time and distance, gives speed, pace and
// position at any time or distance, and feeds the map path (broken where the
// user stopped). The four views by distance feed the rate graphs, each plotting
// one value against distance, broken around points without a value.
//
// A view holds the cached series and copies nothing: a live series refreshed
// by the cache shows through at once. Every lookup is a binary search over the
// visible points plus constant work; it clamps to the first and last visible
// point and interpolates in between, never extrapolating. With no visible
// point (a demo run-time limit before the first one) plain lookups give 0 and
// guarded ones false.

#include <cstdint>
#include <memory>

#include "storage/RunCoords.h"
#include "storage/RunDataPoints.h"

namespace kelvo {

// What the five views share: the series, its count and the three offsets.
class RunCoordsView : public RunDataPoints {
 public:
  const std::shared_ptr<RunCoords>& runCoords() const { return runCoords_; }

  std::int32_t count() const override { return runCoords_->count(); }
  double timeOffsetAtIndex(std::int32_t index) const override;
  double runTimeOffsetAtIndex(std::int32_t index) const override;
  double distanceOffsetAtIndex(std::int32_t index) const override;

 protected:
  RunCoordsView(std::int32_t runID, std::shared_ptr<RunCoords> runCoords);

  // Entry i, for i in [0, count()).
  const RunCoordsEntry& entry(std::int32_t i) const { return runCoords_->array()[i]; }
  double lookup(double x, float RunCoordsEntry::*key, float RunCoordsEntry::*value) const;
  bool rateLookup(double x, float RunCoordsEntry::*key, float RunCoordsEntry::*value, double* p) const;
  // The rate speed by distance, and its pace.
  bool speedForDistance(double distance, double* pSpeed) const;
  bool paceForDistance(double distance, double* pPace) const;
  bool averageSpeedForDistance(double distance, double* pAverageSpeed) const;
  // (first distance, min, last visible distance - first, max - min).
  gfx::Rect distanceBounds(double minValue, double maxValue) const;

 private:
  std::shared_ptr<RunCoords> runCoords_;
};

class RunCoordsByTime : public RunCoordsView {
 public:
  // Nothing when the run has no coordinates.
  static std::shared_ptr<RunCoordsByTime> initWithRunID(std::int32_t runID);
  RunCoordsByTime(std::int32_t runID, std::shared_ptr<RunCoords> runCoords)
      : RunCoordsView(runID, std::move(runCoords)) {}

  gfx::Point pointAtIndex(std::int32_t index) const override;
  gfx::Rect bounds() const override;
  bool beginNewSegmentAtIndex(std::int32_t index) const override;
  bool drawPointAtIndex(std::int32_t index) const override;

  double getRunTimeForTime(double timeOffset) const;
  double getRunTimeForDistance(double distance) const;
  double getTimeForRunTime(double runTime) const;
  double getTimeForDistance(double distance) const;
  double getDistanceForRunTime(double runTime) const;
  double getCaloriesForDistance(double distance) const;

  bool getSpeedForRunTime_pSpeed(double runTime, double* pSpeed) const;
  bool getSpeedForDistance_pSpeed(double distance, double* pSpeed) const;
  bool getPaceForRunTime_pPace(double runTime, double* pPace) const;
  bool getPaceForDistance_pPace(double distance, double* pPace) const;

  void latitude_longitude_atIndex(double* pLatitude, double* pLongitude, std::int32_t index) const;
  void getLatitude_longitude_forDistance(double* pLatitude, double* pLongitude, double distance) const;
  void getLatitude_longitude_forRunTime(double* pLatitude, double* pLongitude, double runTime) const;
  gfx::Point getPointForDistance(double distance) const;
  gfx::Point getPointForRunTime(double runTime) const;

  // The fastest rate (lowest pace) over the points in [from, to] and the rate
  // at `from`; false, leaving the output alone, when there is none.
  bool getMaxSpeed_betweenDistanceOffset_andDistanceOffset(double* pMaxSpeed, double from, double to) const;
  bool getMinPace_betweenDistanceOffset_andDistanceOffset(double* pMinPace, double from, double to) const;

 private:
  void position(double* pLatitude, double* pLongitude, double x, float RunCoordsEntry::*key) const;
  // First and last index of the points within [from, to] (empty when e < b).
  void spanForDistances(double from, double to, std::int32_t* b, std::int32_t* e) const;
  // The two above, as speed or as pace.
  bool bestRateBetween(double from, double to, bool pace, double* p) const;
};

// What the four views by distance share: each plots one rate field of the
// entries (as speed or as pace) against distance, broken where that field has
// no value (negative), within the series' own bounds for that value.
struct RunRateByDistanceKind {
  float RunCoordsEntry::*rate;
  bool asPace;
  double (RunCoords::*minValue)() const;
  double (RunCoords::*maxValue)() const;
};

class RunRateByDistance : public RunCoordsView {
 public:
  gfx::Point pointAtIndex(std::int32_t index) const override;
  gfx::Rect bounds() const override;
  bool beginNewSegmentAtIndex(std::int32_t index) const override;
  bool drawPointAtIndex(std::int32_t index) const override;

 protected:
  RunRateByDistance(std::int32_t runID, std::shared_ptr<RunCoords> runCoords, const RunRateByDistanceKind& kind)
      : RunCoordsView(runID, std::move(runCoords)), kind_(kind) {}

 private:
  RunRateByDistanceKind kind_;
};

class RunSpeedByDistance : public RunRateByDistance {
 public:
  static std::shared_ptr<RunSpeedByDistance> initWithRunID(std::int32_t runID);
  RunSpeedByDistance(std::int32_t runID, std::shared_ptr<RunCoords> runCoords);

  bool getSpeedForDistance_pSpeed(double distance, double* pSpeed) const { return speedForDistance(distance, pSpeed); }
};

class RunPaceByDistance : public RunRateByDistance {
 public:
  static std::shared_ptr<RunPaceByDistance> initWithRunID(std::int32_t runID);
  RunPaceByDistance(std::int32_t runID, std::shared_ptr<RunCoords> runCoords);

  bool getSpeedForDistance_pSpeed(double distance, double* pSpeed) const { return speedForDistance(distance, pSpeed); }
  bool getPaceForDistance_pPace(double distance, double* pPace) const { return paceForDistance(distance, pPace); }
};

class RunAverageSpeedByDistance : public RunRateByDistance {
 public:
  static std::shared_ptr<RunAverageSpeedByDistance> initWithRunID(std::int32_t runID);
  RunAverageSpeedByDistance(std::int32_t runID, std::shared_ptr<RunCoords> runCoords);

  bool getAverageSpeedForDistance_pAverageSpeed(double distance, double* pAverageSpeed) const {
    return averageSpeedForDistance(distance, pAverageSpeed);
  }
};

class RunAveragePaceByDistance : public RunRateByDistance {
 public:
  static std::shared_ptr<RunAveragePaceByDistance> initWithRunID(std::int32_t runID);
  RunAveragePaceByDistance(std::int32_t runID, std::shared_ptr<RunCoords> runCoords);

  bool getAverageSpeedForDistance_pAverageSpeed(double distance, double* pAverageSpeed) const {
    return averageSpeedForDistance(distance, pAverageSpeed);
  }
  bool getAveragePaceForDistance_pAveragePace(double distance, double* pAveragePace) const;
};

}  // namespace kelvo
