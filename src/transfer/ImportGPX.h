#pragma once
// GPX import: ImportGPXTypeCheck decides whether a file is GPX at all,
// ImportGPXAnalyze reads it once for its name, description, type, start time
// and whether it carries the ride's own block, and ImportGPX reads it a second
// time into the rows of a new unconfirmed ride: one moving stretch per track
// segment (per route, when only route points carry times), or the own block
// alone when the file has one. A file without a track or route point is refused.
//
// Point times are XML Schema dateTime texts (XMLSchemaDateFromString): any
// fraction, a zone offset read as written, "Z" or no zone read in UTC (or,
// with gGPXImportUseLocalTimeZone, in the device's zone); any other text is no
// time. The ride starts at the earliest track point, or at the metadata time
// when that is earlier and within a ride's span of every point.
//
// In a ride of times, a point whose time is missing or unreadable keeps its
// place: it takes a time between the timed points around it in its stretch
// (in proportion to the distance along them), or, with no timed point on one
// side, is left out; the import notes either. A file without a readable point
// time is a path.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ns/Date.h"
#include "transfer/Import.h"

namespace kelvo {

class ImportGPXTypeCheck : public xml::ParserDelegate {
 public:
  bool canImportFileURL_url_mimeType(const ns::URL& fileURL, const std::optional<ns::URL>& url,
                                     const std::optional<std::string>& mimeType);
  void parser_didStartElementInPlace(xml::Parser*, std::string_view elementName,
                                     const xml::Attributes& attributes) override;
  void parser_parseErrorOccurred(xml::Parser*, int code, int line, int column, const std::string& message) override;

  bool canImport() const { return canImport_; }
  const std::optional<std::string>& errorStr() const { return errorStr_; }

 private:
  bool canImport_ = false;
  std::optional<std::string> errorStr_;
};

class ImportGPXAnalyze : public xml::ParserDelegate {
 public:
  explicit ImportGPXAnalyze(const Import::ImportDict& importDict) : importDict_(importDict) {}
  static std::unique_ptr<ImportGPXAnalyze> initWithImportDict(const Import::ImportDict& importDict) {
    return std::make_unique<ImportGPXAnalyze>(importDict);
  }
  // False after a parse error, or when the document holds no gpx element (errorStr set).
  bool analyzeFileURL(const ns::URL& fileURL);
  // The same on bytes already read, and on a file read as it is parsed.
  bool analyzeData(const ns::Data& data);
  bool analyzeFile(ImportFile& file);

  void parser_didStartElementInPlace(xml::Parser*, std::string_view elementName,
                                     const xml::Attributes& attributes) override;
  void parser_foundCharactersInPlace(xml::Parser*, std::string_view text) override;
  void parser_foundCDATA(xml::Parser*, const std::string& data) override;
  void parser_didEndElementInPlace(xml::Parser*, std::string_view elementName) override;
  void parser_parseErrorOccurred(xml::Parser*, int code, int line, int column, const std::string& message) override;

  const std::optional<ns::Date>& gpxStartTime() const { return gpxStartTime_; }
  const std::optional<std::string>& gpxRouteName() const { return gpxRouteName_; }
  const std::optional<std::string>& gpxNotes() const { return gpxNotes_; }
  const std::optional<std::string>& gpxType() const { return gpxType_; }
  bool haveTavixXML() const { return haveTavixXML_; }
  // Whether the file holds track points, and whether times came with route points.
  bool haveTrackPoints() const { return haveTrackPoints_; }
  bool haveTrackPointTimes() const { return oldestTrkptTime_.has_value(); }
  bool haveRoutePointTimes() const { return haveRoutePointTimes_; }
  const std::optional<std::string>& errorStr() const { return errorStr_; }

 private:
  bool analyzeWith(const std::function<void(xml::Parser&)>& parse);

  const Import::ImportDict& importDict_;
  std::optional<ns::Date> gpxStartTime_;
  std::optional<std::string> gpxRouteName_, gpxNotes_, gpxType_;
  bool haveTavixXML_ = false;
  std::optional<std::string> errorStr_;
  std::optional<ns::Date> metadataTime_;
  // The earliest and latest times of the track points, and of the route points.
  std::optional<ns::Date> oldestTrkptTime_, newestTrkptTime_, oldestRteptTime_, newestRteptTime_;
  std::optional<std::string> metadataName_, metadataDesc_, rteName_, rteDesc_, rteType_, trkName_, trkDesc_, trkType_;
  bool inMetadata_ = false, inRte_ = false, inTrk_ = false, inTrkpt_ = false, inRtept_ = false;
  // The open elements, innermost last, as far as the names and types need them: a name or a type is the
  // metadata's, a route's or a track's only as its own child, never a point's, a link's or an author's.
  enum class Open : std::uint8_t { Other, Metadata, Rte, Trk };
  std::vector<Open> open_;
  bool haveRoutePointTimes_ = false;
  bool haveTrackPoints_ = false;
  std::optional<std::string> rootElement_;
  bool sawGpx_ = false;
  std::string elementCharacters_;
  bool addElementCharacters_ = false;
};

class ImportGPX : public Import {
 public:
  bool canImportFileURL_url_mimeType(const ns::URL& fileURL, const std::optional<ns::URL>& url,
                                     const std::optional<std::string>& mimeType) override;
  // The file is read once; the analysis and the import both parse those bytes.
  void importFileURL(const ns::URL& fileURL) override;

  void parser_didStartElementInPlace(xml::Parser*, std::string_view elementName,
                                     const xml::Attributes& attributes) override;
  void parser_didEndElementInPlace(xml::Parser*, std::string_view elementName) override;

 protected:
  std::string noPointText() const override;

 private:
  // Seconds from the ride's start; the start is the first known time.
  double offsetOf(ns::Date time);
  // A stretch's start and end: a track segment's, or a timed route's.
  void stretchBegins();
  void stretchEnds();
  // The points without a time that wait for the next timed point (at `offset`, `lat`, `lon`) are placed
  // between it and the stretch's timed point before them.
  void placeUntimedBefore(double offset, double lat, double lon);
  // Those that wait with no timed point to come in their stretch are left out.
  void leaveOutUntimed();

  std::unique_ptr<ImportGPXAnalyze> gpxAnalyze_;
  std::optional<ns::Date> gpxStartTime_;
  bool gpxPathOnly_ = true;
  bool inPt_ = false;
  double ptLat_ = 0, ptLon_ = 0;
  bool ptHasEle_ = false;
  double ptEle_ = 0;
  std::optional<ns::Date> ptTime_;
  bool trksegNewBeginTime_ = false;
  // The first and last point times of the segment being read; times may not go back within one.
  std::optional<ns::Date> trksegBeginTime_, segmentLastTime_;
  bool inTrkseg_ = false;
  // The last time of the latest segment that had one: the next may not begin before it, and its stopped time
  // counts from it.
  std::optional<ns::Date> trksegEndTime_;
  // A file whose times are its route points' alone rides each route as a stretch, as a track segment is.
  bool routesAreStretches_ = false;
  // A planned route beside a recorded track is not part of the ride.
  bool routesIgnored_ = false;
  bool inRouteStretch_ = false;
  int waypoints_ = 0;
  // The ride has times: a point without one waits in untimed_ for the next timed point of its stretch.
  bool timedRide_ = false;
  struct UntimedPoint {
    double lat, lon;
    bool hasEle;
    double ele;
  };
  std::vector<UntimedPoint> untimed_;
  // The stretch's last timed point: its offset and place.
  struct TimedPoint {
    double offset, lat, lon;
  };
  std::optional<TimedPoint> lastTimed_;
  int untimedPlaced_ = 0, untimedLeftOut_ = 0;
};

}  // namespace kelvo
