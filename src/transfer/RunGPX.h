#pragma once
// RunGPX: one stored run as a GPX 1.1 document: metadata, one track whose
// segments are the run's moving stretches, and on request the run's own XML
// block (RunXML) that lets an import rebuild the run exactly. The file is
// complete when the factory returns; it stays in the temporary folder.

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "ns/Date.h"
#include "ns/Value.h"
#include "storage/RunCoordsSegmenter.h"
#include "transfer/ExportFile.h"

namespace kelvo {

class Activity;
class ActivityType;
class RunAltitudeByDistance;
class RunCoords;

// A track point's time: the text of ISO8601StringFromDate, made without a
// date formatter per point (a third of a long ride's export went there).
// Years outside 1583..9999 go through the formatter itself.
std::string GPXTimeStringFromDate(ns::Date date);

class RunGPX : public ExportFile, public RunCoordsSegmenterDelegate {
 public:
  static std::string fileType() { return "gpx"; }
  static std::string mimeType() { return "application/gpx+xml"; }
  // Nothing (and no file) when the run has no coordinates, no segmenter can
  // be made for it or the file could not be written.
  static std::shared_ptr<RunGPX> initWithRunID_includeTavixXML(std::int32_t runID, bool includeTavixXML);

  const std::shared_ptr<ActivityType>& activityType() const { return activityType_; }
  std::int32_t runID() const { return runID_; }

  void runCoordsSegmenterBeginSegement(RunCoordsSegmenter* segmenter) override;
  void runCoordsSegmenterCoords_timeOffset_latitude_longitude(RunCoordsSegmenter* segmenter, double timeOffset,
                                                              double latitude, double longitude) override;
  void runCoordsSegmenterEndSegement(RunCoordsSegmenter* segmenter) override;

 private:
  RunGPX(std::int32_t runID, bool includeTavixXML);
  bool generateFile();
  // A path without times has no moving stretches: its points go out as one segment without times.
  void appendPath();
  void appendTrackPoint(double latitude, double longitude, std::optional<double> elevation,
                        std::optional<ns::Date> time);

  std::int32_t runID_;
  bool includeTavixXML_;
  std::shared_ptr<RunCoords> runCoords_;
  std::shared_ptr<RunAltitudeByDistance> altitudeByDistance_;
  std::shared_ptr<RunCoordsSegmenter> runCoordsSegmenter_;
  bool pathOnly_ = false;
  std::string routeName_;
  std::shared_ptr<Activity> activity_;
  std::shared_ptr<ActivityType> activityType_;
  ns::Date startTime_;
  std::string appName_;
  ns::Date now_;
  // The time of the last point written and how many before it shared that time.
  double lastPointTime_ = std::numeric_limits<double>::quiet_NaN();
  std::int32_t pointsAtTime_ = 0;
};

}  // namespace kelvo
