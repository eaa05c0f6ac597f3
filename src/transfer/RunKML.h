#pragma once
// RunKML: one run, stored or live, as a KML 2.2 document for map viewers: the
// route's official path, a folder for the run (start, current or finish point
// and its path), a leaderboard of the route's special runs and competitors
// placed where each stood, one point per whole distance unit, and on request
// the run's own XML block. The file is complete when the factory returns and
// is deleted when the writer is released, so callers take data() first.
//
// KMLRun: one leaderboard entry, read at the live ride's present run time and
// distance when offsets are given, else from the stored totals.
//
// Main thread only.

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ns/Date.h"
#include "ns/DateFormatter.h"
#include "ns/TimeZone.h"
#include "storage/RunCoordsSegmenter.h"
#include "transfer/ExportFile.h"

namespace kelvo {

class Activity;
class KelvoLocation;
class Route;
class RunAltitudeByDistance;
class RunCoords;
class RunCoordsByTime;

class KMLRun {
 public:
  // Nothing when the run has no coordinates. Offsets below 0: the stored totals.
  static std::shared_ptr<KMLRun> initWithRunID_speedBased_runTimeOffset_distanceOffset(std::int32_t runID,
                                                                                       bool speedBased,
                                                                                       double runTimeOffset,
                                                                                       double distanceOffset);
  // Negative when this entry ranks before the other (gBestRunHas decides).
  int compareAverageSpeed(const KMLRun& other) const;
  int compareAveragePace(const KMLRun& other) const;
  int compare(const KMLRun& other) const;

  std::int32_t runID() const { return runID_; }
  double runTime() const { return runTime_; }
  double distance() const { return distance_; }
  double averageSpeed() const { return averageSpeed_; }
  bool haveAverageSpeed() const { return haveAverageSpeed_; }
  double averagePace() const { return averagePace_; }
  bool haveAveragePace() const { return haveAveragePace_; }
  const std::shared_ptr<KelvoLocation>& location() const { return location_; }

 private:
  std::int32_t runID_ = 0;
  double runTime_ = 0;
  double distance_ = 0;
  double averageSpeed_ = 0;
  bool haveAverageSpeed_ = false;
  double averagePace_ = 0;
  bool haveAveragePace_ = false;
  std::shared_ptr<KelvoLocation> location_;
};

class RunKML : public ExportFile, public RunCoordsSegmenterDelegate {
 public:
  static std::string fileType() { return "kml"; }
  static std::string mimeType() { return "application/vnd.google-earth.kml+xml"; }
  // Nothing (and no file) when the run's coordinates, their time view or its
  // segmenter cannot be had, or the file could not be written.
  static std::shared_ptr<RunKML> initWithRunID_includeTavixXML(std::int32_t runID, bool includeTavixXML);

  void runCoordsSegmenterBeginSegement(RunCoordsSegmenter* segmenter) override;
  void runCoordsSegmenterCoords_timeOffset_latitude_longitude(RunCoordsSegmenter* segmenter, double timeOffset,
                                                              double latitude, double longitude) override;
  void runCoordsSegmenterEndSegement(RunCoordsSegmenter* segmenter) override;

 private:
  RunKML(std::int32_t runID, bool includeTavixXML);
  void generateFile();
  void appendStyles();
  void appendRouteFolder();
  void appendRunFolder(const std::shared_ptr<KelvoLocation>& currentLocation);
  void appendLeaderboardFolderWithRunTimeOffset_distanceOffset(double runTimeOffset, double distanceOffset);
  void appendSplitsFolder();
  void appendLatitude_longitude_name_desc_iconStyle_visibility(double latitude, double longitude,
                                                               const std::optional<std::string>& name,
                                                               const std::optional<std::string>& desc,
                                                               const std::string& iconStyle, bool visibility);
  // `path`: the coordinates of a run that is a path without times, which has no moving stretches for the
  // segmenter to cut: they are drawn as one line, their altitudes taken along the distance.
  void appendPathWithRunCoordsSegmenter_altitudeByDistance_name_pathStyle_isDuplicate(
      RunCoordsSegmenter* segmenter, const std::shared_ptr<RunAltitudeByDistance>& altitudeByDistance,
      const std::string& name, const std::string& pathStyle, bool isDuplicate,
      const std::shared_ptr<RunCoords>& path = nullptr);
  void appendPathLocation(double latitude, double longitude, std::optional<double> altitude);
  void addKMLRun(std::int32_t runID, double runTimeOffset, double distanceOffset);
  std::string summaryForRun();
  // The run's distance in major units, capped; 0 without coordinates.
  double distanceMajor() const;
  std::int32_t distanceMeasure() const;
  bool speedBased() const;
  bool haveCoordinates() const;

  std::int32_t mainRunID_;
  bool includeTavixXML_;
  std::shared_ptr<RunCoords> mainRunCoords_;
  std::shared_ptr<RunCoordsByTime> mainRunCoordsByTime_;
  std::shared_ptr<RunCoordsSegmenter> mainRunCoordsSegmenter_;
  std::shared_ptr<RunAltitudeByDistance> mainAltitudeByDistance_;
  std::int32_t mainRunRouteID_ = 0;
  std::shared_ptr<Route> mainRunRoute_;
  std::shared_ptr<Activity> mainRunActivity_;
  bool pathOnly_ = false;
  bool liveRun_ = false;
  ns::Date startTime_;
  ns::TimeZone timeZone_;
  ns::DateFormatter dateFormatterDate_;
  ns::DateFormatter dateFormatterTime_;
  std::vector<std::shared_ptr<KMLRun>> kmlRunArray_;
  std::map<std::int32_t, std::shared_ptr<KMLRun>> kmlRunDict_;

  std::int32_t delegateSegmentNumber_ = 1;
  std::string delegateSegmentNumberFormat_;
  std::string delegatePathStyle_;
  bool delegateFirstLocationInSegment_ = false;
  bool delegateDuplicateFirstLocation_ = false;
  std::shared_ptr<RunAltitudeByDistance> delegateAltitudeByDistance_;
  // The time of the last path point written and how many before it shared that time.
  double delegateLastPointTime_ = std::numeric_limits<double>::quiet_NaN();
  std::int32_t delegatePointsAtTime_ = 0;
};

}  // namespace kelvo
