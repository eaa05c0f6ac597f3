/*
 * Decides whether a file is GPX, surveys it and then turns its points into a ride. The import
 * opens the file once and parses it twice: the analysis pass finds the start time, names and
 * whether tracks or timed routes are present, and the second pass inserts points by offset from
 * that start. Those findings must be settled before the second pass, as they decide which points
 * count and what becomes of untimed ones. Where the file carries "tavix:" elements, the plain GPX
 * times, altitudes and names are not used.
 */
#include "transfer/ImportGPX.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "foundation/Applog.h"
#include "foundation/Globals.h"
#include "foundation/Helpers.h"
#include "foundation/Identity.h"
#include "loc/UntimedPoints.h"
#include "ns/Format.h"
#include "ns/StringEncoding.h"
#include "transfer/RunGPX.h"

namespace kelvo {

namespace {

// Whether an element's name is `word` (lower case) without regard to case.
bool named(std::string_view name, std::string_view word) {
  if (name.size() != word.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(name[i])) != word[i]) return false;
  return true;
}

// Compares the URL's extension without regard to case; a URL that yields no extension never
// matches.
bool extensionIs(const std::string& absoluteURL, const std::string& type) {
  auto ext = FileExtensionFromURL(absoluteURL);
  return ext && ns::caseInsensitiveCompare(*ext, type) == 0;
}

std::optional<ns::Date> pointTime(const std::string& text) {
  // Most times come without white space around them: read in place.
  const bool trimmed = !text.empty() && !std::isspace(static_cast<unsigned char>(text.front())) &&
                       !std::isspace(static_cast<unsigned char>(text.back()));
  return XMLSchemaDateFromString(trimmed ? text : ImportTrimmed(text), gGPXImportUseLocalTimeZone);
}

// Returns a reference to one of its arguments, so callers must pass optionals that outlive the
// result. When none is set, the result is c, itself empty.
const std::optional<std::string>& firstOf(const std::optional<std::string>& a, const std::optional<std::string>& b,
                                          const std::optional<std::string>& c) {
  return a ? a : (b ? b : c);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Type check

bool ImportGPXTypeCheck::canImportFileURL_url_mimeType(const ns::URL& fileURL, const std::optional<ns::URL>& url,
                                                       const std::optional<std::string>& mimeType) {
  canImport_ = false;
  // The cheap signs come first: the MIME type, then the address it came from, then the local
  // file's name. Only when all three fail is the content parsed, so a match here says nothing
  // about whether the file is well formed.
  if (mimeType && ns::caseInsensitiveCompare(*mimeType, RunGPX::mimeType()) == 0) canImport_ = true;
  if (!canImport_ && url && extensionIs(url->absoluteString(), RunGPX::fileType())) canImport_ = true;
  if (!canImport_ && extensionIs(fileURL.absoluteString(), RunGPX::fileType())) canImport_ = true;
  if (!canImport_) {
    if (auto file = ImportFile::open(fileURL.path(), "ImportGPXTypeCheck canImportFileURL")) {
      xml::Parser xmlParser;
      xmlParser.setDelegate(this);
      // The element callback may already have set canImport_ before the parse broke off, so a
      // failed parse has to take it back.
      if (!file->parseWith(xmlParser)) canImport_ = false;
    }
  }
  return canImport_;
}

void ImportGPXTypeCheck::parser_didStartElementInPlace(xml::Parser*, std::string_view elementName,
                                                       const xml::Attributes&) {
  // A gpx element at any depth counts, not just the root.
  if (named(elementName, "gpx")) canImport_ = true;
}

void ImportGPXTypeCheck::parser_parseErrorOccurred(xml::Parser*, int code, int line, int column,
                                                   const std::string& message) {
  errorStr_ = ImportParseErrorText(message, line, column);
  canImport_ = false;
  applog("ImportGPXTypeCheck parseErrorOccurred", "code=%d, domain=\"%@\", description=\"%@\"", code,
         "NSXMLParserErrorDomain", *errorStr_);
}

// ---------------------------------------------------------------------------------------------------------
// Analysis

bool ImportGPXAnalyze::analyzeFileURL(const ns::URL& fileURL) {
  auto file = ImportFile::open(fileURL.path(), "ImportGPXAnalyze analyzeFileURL");
  if (!file) {
    errorStr_ = LocStr("ImportFileUnreadable");
    return false;
  }
  return analyzeFile(*file);
}

bool ImportGPXAnalyze::analyzeData(const ns::Data& data) {
  return analyzeWith([&](xml::Parser& parser) { parser.parse(data); });
}

bool ImportGPXAnalyze::analyzeFile(ImportFile& file) {
  return analyzeWith([&](xml::Parser& parser) { file.parseWith(parser); });
}

// Runs one parse with this object as delegate and then settles the results from what the callbacks
// gathered. The parse function's own result is not used: failure shows as errorStr_ being set. On
// false, errorStr_ holds the reason.
bool ImportGPXAnalyze::analyzeWith(const std::function<void(xml::Parser&)>& parse) {
  open_.clear();
  xml::Parser xmlParser;
  xmlParser.setDelegate(this);
  parse(xmlParser);
  xmlParser.setDelegate(nullptr);
  // A page saved under a track's name (a web server's error or sign-in page) is no track, broken or not.
  if (rootElement_ && !sawGpx_) {
    errorStr_ = ImportNoDocumentText(*rootElement_, "GPX track");
    applog("ImportGPXAnalyze analyzeFileURL", "%@", *errorStr_);
    return false;
  }
  // Tested after the root element, so a malformed web page is reported as the wrong kind of
  // document rather than by its parse error.
  if (errorStr_) return false;
  // The ride is made of the track's points when the file holds any, else of its routes'.
  const std::optional<ns::Date>& oldestPointTime = haveTrackPoints_ ? oldestTrkptTime_ : oldestRteptTime_;
  const std::optional<ns::Date>& newestPointTime = haveTrackPoints_ ? newestTrkptTime_ : newestRteptTime_;
  // The bound of a ride's span holds over its points: a metadata time further from them than that is when the
  // file was written (or its route planned), not when the ride began.
  if (metadataTime_ && newestPointTime &&
      (newestPointTime->timeIntervalSinceDate(*metadataTime_) > kImportMaxSpan ||
       metadataTime_->timeIntervalSinceDate(*oldestPointTime) > kImportMaxSpan)) {
    applog("ImportGPXAnalyze analyzeFileURL", "the metadata time %@ lies beyond a ride's span from the points",
           ISO8601StringFromDate(*metadataTime_));
    metadataTime_.reset();
  }
  // The earlier of the two wins, so that track offsets don't fall below zero: metadata at 10:00:00
  // and a first point at 10:00:05 give 10:00:00, and that point lies at 5 s. Route point times are
  // not considered; without a metadata time, offsetOf takes the start from the first one it meets.
  if (metadataTime_ && oldestTrkptTime_)
    gpxStartTime_ = *metadataTime_ < *oldestTrkptTime_ ? metadataTime_ : oldestTrkptTime_;
  else
    gpxStartTime_ = metadataTime_ ? metadataTime_ : oldestTrkptTime_;
  // Name and description are chosen separately, each from metadata, then route, then track, so
  // they may come from different places.
  const std::optional<std::string>& name = firstOf(metadataName_, rteName_, trkName_);
  const std::optional<std::string>& desc = firstOf(metadataDesc_, rteDesc_, trkDesc_);
  if (name) {
    gpxRouteName_ = name;
    gpxNotes_ = desc;
  } else {
    // With no name at all the description serves as the name, and the notes stay empty so that the
    // text does not appear twice.
    gpxRouteName_ = desc;
  }
  gpxType_ = rteType_ ? rteType_ : trkType_;
  return true;
}

void ImportGPXAnalyze::parser_didStartElementInPlace(xml::Parser*, std::string_view name, const xml::Attributes&) {
  // Text belongs to the innermost element only: any child's start discards what its parent had
  // gathered and stops the gathering.
  elementCharacters_.clear();
  addElementCharacters_ = false;
  if (!rootElement_) rootElement_ = std::string(name);
  if (named(name, "gpx")) sawGpx_ = true;
  // One entry is pushed per element, whatever its name, so that the pop at each end tag keeps the
  // stack in step with the nesting.
  open_.push_back(named(name, "metadata") ? Open::Metadata
                  : named(name, "rte")    ? Open::Rte
                  : named(name, "trk")    ? Open::Trk
                                          : Open::Other);
  if (named(name, "metadata")) {
    inMetadata_ = true;
  } else if (named(name, "name") || named(name, "desc") || named(name, "type") || named(name, "author") ||
             named(name, "copyright") || named(name, "keywords") || named(name, "time")) {
    addElementCharacters_ = true;
  } else if (named(name, "rte")) {
    inRte_ = true;
  } else if (named(name, "trk")) {
    inTrk_ = true;
  } else if (named(name, "trkpt")) {
    inTrkpt_ = true;
    // Set by the mere presence of a track point, timed or not. One such point is enough for the
    // import to pass over the file's routes.
    haveTrackPoints_ = true;
  } else if (named(name, "rtept")) {
    inRtept_ = true;
  } else if (name.starts_with("tavix:")) {
    haveTavixXML_ = true;
  }
}

void ImportGPXAnalyze::parser_foundCharactersInPlace(xml::Parser*, std::string_view text) {
  if (addElementCharacters_) elementCharacters_ += text;
}

void ImportGPXAnalyze::parser_foundCDATA(xml::Parser*, const std::string& data) {
  if (addElementCharacters_) elementCharacters_ += data;
}

void ImportGPXAnalyze::parser_didEndElementInPlace(xml::Parser*, std::string_view name) {
  if (named(name, "metadata")) inMetadata_ = false;
  if (named(name, "rte")) inRte_ = false;
  if (named(name, "trk")) inTrk_ = false;
  if (named(name, "trkpt")) inTrkpt_ = false;
  if (named(name, "rtept")) inRtept_ = false;
  // Popped before parent is read, so that back() is the element around the one ending. At the root
  // the stack is empty and parent falls back to Other.
  if (!open_.empty()) open_.pop_back();
  const Open parent = open_.empty() ? Open::Other : open_.back();
  const std::string& text = elementCharacters_;
  addElementCharacters_ = false;
  // Also passes over elements whose text was not gathered, and empty ones, so an empty tag never
  // overwrites an earlier value.
  if (text.empty()) return;
  auto byPlace = [&](std::optional<std::string>& inMeta, std::optional<std::string>& inRoute,
                     std::optional<std::string>& inTrack) {
    if (inMetadata_)
      inMeta = text;
    else if (inRte_)
      inRoute = text;
    else if (inTrk_)
      inTrack = text;
  };
  if (named(name, "name")) {
    // Names need the direct parent, not just the enclosing flag: a name inside a track point or
    // inside the metadata's author would otherwise replace the one of the track or file.
    if (parent == Open::Metadata)
      metadataName_ = text;
    else if (parent == Open::Rte)
      rteName_ = text;
    else if (parent == Open::Trk)
      trkName_ = text;
  } else if (named(name, "desc")) {
    byPlace(metadataDesc_, rteDesc_, trkDesc_);
  } else if (named(name, "type")) {
    if (parent == Open::Rte)
      rteType_ = text;
    else if (parent == Open::Trk)
      trkType_ = text;
  } else if (named(name, "time")) {
    // An unreadable time is skipped without an error and leaves the bounds as they were.
    auto time = pointTime(text);
    if (!time) return;
    if (inMetadata_) {
      metadataTime_ = time;
      return;
    }
    if (!inTrkpt_ && !inRtept_) return;
    std::optional<ns::Date>& oldest = inTrkpt_ ? oldestTrkptTime_ : oldestRteptTime_;
    std::optional<ns::Date>& newest = inTrkpt_ ? newestTrkptTime_ : newestRteptTime_;
    // Minimum and maximum are tracked instead of first and last, as the points need not be in time
    // order at this stage.
    if (!oldest || *time < *oldest) oldest = time;
    if (!newest || *time > *newest) newest = time;
    if (inRtept_) haveRoutePointTimes_ = true;
  }
}

void ImportGPXAnalyze::parser_parseErrorOccurred(xml::Parser*, int code, int line, int column,
                                                 const std::string& message) {
  errorStr_ = ImportParseErrorText(message, line, column);
  applog("ImportGPXAnalyze parseErrorOccurred", "code=%d, domain=\"%@\", description=\"%@\"", code,
         "NSXMLParserErrorDomain", *errorStr_);
}

// ---------------------------------------------------------------------------------------------------------
// Import

bool ImportGPX::canImportFileURL_url_mimeType(const ns::URL& fileURL, const std::optional<ns::URL>& url,
                                              const std::optional<std::string>& mimeType) {
  ImportGPXTypeCheck check;
  return check.canImportFileURL_url_mimeType(fileURL, url, mimeType);
}

void ImportGPX::importFileURL(const ns::URL& fileURL) {
  // Kept as a member only for the duration of the import; each way out resets it, so what the
  // second pass needs is copied out before parsing.
  gpxAnalyze_ = ImportGPXAnalyze::initWithImportDict(importDict());
  std::unique_ptr<ImportFile> file = ImportFile::open(fileURL.path(), "ImportGPXAnalyze analyzeFileURL");
  if (!file) {
    setErrorStr(LocStr("ImportFileUnreadable"));
    gpxAnalyze_.reset();
    return;
  }
  if (!gpxAnalyze_->analyzeFile(*file)) {
    setErrorStr(gpxAnalyze_->errorStr());
    gpxAnalyze_.reset();
    return;
  }
  // The parser callbacks and stretch handling branch on this flag, so it has to be set before
  // importFile.
  setHaveTavixXML(gpxAnalyze_->haveTavixXML());
  // A file that holds a track is the recorded ride; the routes beside it are what was planned. Timed routes
  // alone are a ride of their own.
  routesIgnored_ = gpxAnalyze_->haveTrackPoints();
  // Route times count only when no track point exists. A file with an untimed track and timed
  // routes is therefore imported as an untimed path.
  routesAreStretches_ = gpxAnalyze_->haveRoutePointTimes() && !routesIgnored_;
  // Decides the fate of a point without a time: in a timed ride it waits for timed neighbours,
  // otherwise it is stored as part of a plain path.
  timedRide_ = routesIgnored_ ? gpxAnalyze_->haveTrackPointTimes() : routesAreStretches_;
  allocateRun();
  gpxStartTime_ = gpxAnalyze_->gpxStartTime();
  // A start time found here fixes the origin for all offsets. If there is none, gpxStartTime_
  // stays empty and offsetOf sets both it and the run's start later.
  if (!haveTavixXML()) {
    if (gpxStartTime_) updateStartTime_startTimeZone(*gpxStartTime_, std::nullopt);
    if (gpxAnalyze_->gpxRouteName()) updateRouteName(*gpxAnalyze_->gpxRouteName());
    if (gpxAnalyze_->gpxType()) updateActivityFromString(*gpxAnalyze_->gpxType());
    if (gpxAnalyze_->gpxNotes()) updateNotes(*gpxAnalyze_->gpxNotes());
  }
  importFile(*file);
  // Points outside any segment, or waiting when the parse stopped early, have no stretch end to
  // drop them. They must be counted here, before the notes are written.
  leaveOutUntimed();
  if (runID() > 0 && untimedPlaced_ > 0) {
    const bool one = untimedPlaced_ == 1;
    note(ns::format("gave %d point%s without a readable time %s from the timed points around %s", untimedPlaced_,
                    one ? "" : "s", one ? "its time" : "their times", one ? "it" : "them"));
  }
  if (runID() > 0 && untimedLeftOut_ > 0) {
    const bool one = untimedLeftOut_ == 1;
    note(
        ns::format("left out %d point%s without a readable time and with no timed point on one side of %s in %s "
                   "segment",
                   untimedLeftOut_, one ? "" : "s", one ? "it" : "them", one ? "its" : "their"));
  }
  // Has to follow the parse, as the first readable point time is what turns gpxPathOnly_ off.
  if (!haveTavixXML()) updatePathOnly(gpxPathOnly_);
  gpxAnalyze_.reset();
}

// Gives the waiting untimed points offsets between the last timed point and the one at the given
// place, then inserts them. The caller inserts that timed point afterwards, so points go in by
// path order. Without a timed point before them there is nothing to measure from, and they are
// left out.
void ImportGPX::placeUntimedBefore(double offset, double lat, double lon) {
  if (untimed_.empty()) return;
  if (!lastTimed_) {
    leaveOutUntimed();
    return;
  }
  // Along the path from the timed point before, through the waiting points, to this one.
  std::vector<loc::Coordinate2D> path{{lastTimed_->lat, lastTimed_->lon}};
  for (const UntimedPoint& p : untimed_) path.push_back({p.lat, p.lon});
  path.push_back({lat, lon});
  const std::vector<double> at = loc::untimedPointOffsets(lastTimed_->offset, offset, path);
  for (std::size_t i = 0; i < untimed_.size(); ++i) {
    const UntimedPoint& p = untimed_[i];
    // at[i] belongs to untimed_[i]; the altitude goes in at the same offset as its position so
    // that the two stay matched.
    insertLatitude_longitude_timeOffset(p.lat, p.lon, at[i]);
    if (p.hasEle) insertAltitude_timeOffset(p.ele, at[i]);
  }
  untimedPlaced_ += static_cast<int>(untimed_.size());
  untimed_.clear();
}

void ImportGPX::leaveOutUntimed() {
  if (untimed_.empty()) return;
  untimedLeftOut_ += static_cast<int>(untimed_.size());
  untimed_.clear();
}

// Not a pure conversion: the first call without a start time fixes the ride's start and gives 0.
// With a start of 10:00:00, a time of 10:01:30 gives 90.
double ImportGPX::offsetOf(ns::Date time) {
  if (!gpxStartTime_) {
    // Only route points carry times: the first of them starts the ride.
    gpxStartTime_ = time;
    updateStartTime_startTimeZone(time, std::nullopt);
  }
  return time.timeIntervalSinceDate(*gpxStartTime_);
}

// Resets what belongs to one stretch, but leaves trksegEndTime_ alone: the end of the previous
// stretch is needed for the order check and the stopped time.
void ImportGPX::stretchBegins() {
  trksegNewBeginTime_ = true;
  inTrkseg_ = true;
  trksegBeginTime_.reset();
  segmentLastTime_.reset();
  // Nothing is placed across a gap between stretches, as no distance bridges one.
  leaveOutUntimed();
  lastTimed_.reset();
  insertNewSegment();
}

void ImportGPX::stretchEnds() {
  inTrkseg_ = false;
  trksegNewBeginTime_ = false;
  leaveOutUntimed();
  lastTimed_.reset();
  // A segment without a timed point is no stretch: the gap to the next one is still the one stopped time.
  if (!trksegBeginTime_) return;
  // Written only for a stretch that had a timed point. Segments ending at 160 s and beginning at
  // 220 s, with an untimed one between, thus still give a single stop of 60 s.
  trksegEndTime_ = segmentLastTime_;
  const double offset = offsetOf(*trksegEndTime_);
  // These close what the first timed point opened with run state 1 and action 0, at the offset of
  // the last timed point.
  insertRunState_timeOffset(2, offset);
  insertAction_timeOffset(1, offset);
  addRunTime(trksegEndTime_->timeIntervalSinceDate(*trksegBeginTime_));
}

std::string ImportGPX::noPointText() const {
  std::string text = "it holds no track or route point to make a ride of";
  if (waypoints_ > 0)
    text +=
        ns::format(" (its %d waypoint%s single places, not a path)", waypoints_, waypoints_ == 1 ? " marks" : "s mark");
  return text;
}

void ImportGPX::parser_didStartElementInPlace(xml::Parser* parser, std::string_view name,
                                              const xml::Attributes& attributes) {
  // Called for every element before any early return below, so the block handling sees the whole
  // nesting.
  ownBlockElementStarted(name);
  if (named(name, "trkseg")) {
    if (haveTavixXML()) return;
    stretchBegins();
  } else if (named(name, "rte")) {
    // Untimed routes open no stretch, and neither do routes beside a track. inRouteStretch_
    // remembers that one was opened, so the end tag closes only what was begun.
    if (haveTavixXML() || !routesAreStretches_) return;
    inRouteStretch_ = true;
    stretchBegins();
  } else if (named(name, "wpt")) {
    ++waypoints_;
  } else if (named(name, "rtept") || named(name, "trkpt")) {
    // Returning before inPt_ is set also makes the time and altitude inside an ignored route point
    // go unused.
    if (routesIgnored_ && named(name, "rtept")) return;
    inPt_ = true;
    const char* lat = attributes.valueOf("lat");
    const char* lon = attributes.valueOf("lon");
    // A missing value reads as 0, as text that is no number does.
    const std::optional<double> latValue = lat ? ImportNumberFromString(lat) : 0.0;
    const std::optional<double> lonValue = lon ? ImportNumberFromString(lon) : 0.0;
    ptLat_ = latValue.value_or(0.0);
    ptLon_ = lonValue.value_or(0.0);
    // Both limits are inclusive, so 90 and -180 pass. The comparisons are written so that a NaN
    // fails them.
    const bool place = latValue && lonValue && ptLat_ >= -90 && ptLat_ <= 90 && ptLon_ >= -180 && ptLon_ <= 180;
    if (!haveTavixXML() && !place) {
      const std::optional<std::string> latText = lat ? std::optional<std::string>(lat) : std::nullopt;
      const std::optional<std::string> lonText = lon ? std::optional<std::string>(lon) : std::nullopt;
      if (const std::optional<std::string> problem =
              ImportPositionProblem(latText ? &*latText : nullptr, lonText ? &*lonText : nullptr)) {
        refuse(parser, "a point's " + *problem);
        return;
      }
    }
    // Cleared for each point, or one lacking an altitude or time would inherit its predecessor's.
    ptHasEle_ = false;
    ptTime_.reset();
  } else if (named(name, "time") || named(name, "ele")) {
    addElementCharacters_ = true;
  }
}

void ImportGPX::parser_didEndElementInPlace(xml::Parser* parser, std::string_view name) {
  ownBlockElementEnded(parser, name);
  if (named(name, "trkseg")) {
    if (haveTavixXML()) return;
    stretchEnds();
  } else if (named(name, "rte")) {
    if (!inRouteStretch_) return;
    inRouteStretch_ = false;
    stretchEnds();
  } else if (named(name, "rtept") || named(name, "trkpt")) {
    if (routesIgnored_ && named(name, "rtept")) return;
    inPt_ = false;
    // Insertion waits for the end tag because time and altitude are child elements, and both have
    // to be read first.
    if (!haveTavixXML() && ptTime_) {
      const double offset = offsetOf(*ptTime_);
      // Must run before lastTimed_ is replaced, since the waiting points lie between the old timed
      // point and this one.
      placeUntimedBefore(offset, ptLat_, ptLon_);
      insertLatitude_longitude_timeOffset(ptLat_, ptLon_, offset);
      if (ptHasEle_) insertAltitude_timeOffset(ptEle_, offset);
      lastTimed_ = TimedPoint{offset, ptLat_, ptLon_};
    } else if (!haveTavixXML() && timedRide_) {
      // Stored at time 0, it would stand at the ride's start in every view and export.
      untimed_.push_back({ptLat_, ptLon_, ptHasEle_, ptEle_});
    } else {
      // Reached in files without usable times, where the point is stored with no offset, and in
      // files with the \"tavix:\" elements.
      insertLatitude_longitude(ptLat_, ptLon_);
      if (!haveTavixXML() && ptHasEle_) insertAltitude(ptEle_);
    }
  } else if (named(name, "time")) {
    if (haveTavixXML() || !inPt_ || elementCharacters_.empty()) return;
    ptTime_ = pointTime(elementCharacters_);
    // Time texts none of which can be read make a path, as no times do.
    if (ptTime_) gpxPathOnly_ = false;
    if (ptTime_) {
      // Equal times are allowed; only a step back refuses the file. The check applies inside a
      // stretch, and segmentLastTime_ is empty at its start.
      if (inTrkseg_ && segmentLastTime_ && *ptTime_ < *segmentLastTime_) {
        refuse(parser, ns::format(inRouteStretch_ ? "the route's times go backwards, from %@ to %@"
                                                  : "the track's times go backwards within a segment, from %@ to %@",
                                  ISO8601StringFromDate(*segmentLastTime_), ISO8601StringFromDate(*ptTime_)));
        return;
      }
      // Stretches out of order would make the stopped time between them negative.
      if (inTrkseg_ && !segmentLastTime_ && trksegEndTime_ && *ptTime_ < *trksegEndTime_) {
        refuse(parser, ns::format(inRouteStretch_ ? "the routes are out of time order: one begins at %@, before the "
                                                    "one before it ends at %@"
                                                  : "the track's segments are out of time order: one begins at %@, "
                                                    "before the one before it ends at %@",
                                  ISO8601StringFromDate(*ptTime_), ISO8601StringFromDate(*trksegEndTime_)));
        return;
      }
      if (inTrkseg_) segmentLastTime_ = ptTime_;
      const double offset = offsetOf(*ptTime_);
      // The negated form also refuses an offset that is NaN, which a plain greater-than test would
      // let through. The absolute value covers points before the start as well.
      if (!(std::fabs(offset) <= kImportMaxSpan)) {
        refuse(parser, ns::format("the track spans more than a ride can last (%.0f s): a point lies %.0f s from its "
                                  "start",
                                  kImportMaxSpan, offset));
        return;
      }
    }
    // The stretch begins at the segment's first timed point, not at a point whose time text is none.
    if (!trksegNewBeginTime_ || !ptTime_) return;
    // Cleared at the first readable time, so that run state and action are opened once per stretch
    // even if its leading points have no time.
    trksegNewBeginTime_ = false;
    trksegBeginTime_ = ptTime_;
    const double offset = offsetOf(*ptTime_);
    insertRunState_timeOffset(1, offset);
    insertAction_timeOffset(0, offset);
    // Skipped for the first stretch, as nothing ended before it. An earlier end at 160 s and a
    // beginning at 220 s add 60 s.
    if (trksegEndTime_) addStoppedTime(ptTime_->timeIntervalSinceDate(*trksegEndTime_));
  } else if (named(name, "ele")) {
    if (haveTavixXML() || !inPt_ || elementCharacters_.empty()) return;
    // Only remembered here; the altitude is stored at the point's end tag, whichever of time and
    // altitude came first.
    ptEle_ = ImportDoubleValue(elementCharacters_);
    ptHasEle_ = true;
  }
}

}  // namespace kelvo
