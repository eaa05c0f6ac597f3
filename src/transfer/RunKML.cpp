/*
 * Writes one run to a file as a KML document: styles, the route's official path, the run itself, a
 * ranked leaderboard and distance marks, in that order. Paths go through segmenter callbacks that
 * read the delegate fields, which both paths share and which are therefore set again before each.
 * For a run still being recorded, the present time and distance come from Model, and the other
 * runs are placed and ranked as they stood at that point. KMLRun holds one leaderboard entry.
 * Marks refer by name to the styles written first, so both sides must build the same names.
 */
#include "transfer/RunKML.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "foundation/EditionConfig.h"
#include "foundation/Globals.h"
#include "foundation/Identity.h"
#include "foundation/KelvoValues.h"
#include "foundation/Units.h"
#include "recording/Model.h"
#include "storage/Activity.h"
#include "storage/ActivityType.h"
#include "storage/Competitor.h"
#include "storage/Route.h"
#include "storage/Run.h"
#include "storage/RunAltitude.h"
#include "storage/RunCoords.h"
#include "storage/RunCoordsByTime.h"
#include "storage/RunState.h"
#include "storage/SpecialRuns.h"
#include "transfer/RunXML.h"

namespace kelvo {

namespace {

// Indexed by icon number. The entries must spell the same names as the format in
// competitorIconStyle.
constexpr const char* kCompetitorIconStyles[6] = {"competitor0IconStyle", "competitor1IconStyle",
                                                  "competitor2IconStyle", "competitor3IconStyle",
                                                  "competitor4IconStyle", "competitor5IconStyle"};

// Used both to define the styles and to refer to them, so the two can't drift apart. Numbers
// outside the table, negative ones included, get a name built in the same form.
std::string competitorIconStyle(std::int32_t iconID) {
  if (iconID >= 0 && iconID < 6) return kCompetitorIconStyles[iconID];
  return ns::format("competitor%dIconStyle", iconID);
}

// Icons are not packed into the file; it holds only their addresses, and a viewer fetches the
// images from the sharing server.
std::string iconURL(const std::string& file) { return "http://" + EditionConfig::sharingServerHost() + "/i/" + file; }

std::int32_t wholeDigitsForDouble(double value) {
  std::int32_t digits = 1;
  for (double v = std::fabs(value); v >= 10; v /= 10) ++digits;
  return digits;
}

std::string coordinate(double value) {
  char buffer[32];
  CoordPrecisionStringFromDouble(value, false, buffer);
  return buffer;
}

// Changes the first byte only. The cast to unsigned char is needed because std::toupper is
// undefined for negative char values, which bytes outside ASCII can be.
std::string capitalized(std::string text) {
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text;
}

}  // namespace

// ---- KMLRun ----

std::shared_ptr<KMLRun> KMLRun::initWithRunID_speedBased_runTimeOffset_distanceOffset(std::int32_t runID,
                                                                                      bool speedBased,
                                                                                      double runTimeOffset,
                                                                                      double distanceOffset) {
  // Builds a leaderboard entry in one of two ways. With an offset of 0 or more it describes the
  // run as it stood at that time and distance; with both negative it uses the finished run's
  // totals and its last point.
  auto coords = RunCoords::coordsWithRunID(runID);
  // A series can be there with no visible point (a demo's run-time limit); nothing to place then.
  if (!coords || coords->count() < 1) return nullptr;
  auto self = std::make_shared<KMLRun>();
  self->runID_ = runID;
  if (runTimeOffset >= 0 || distanceOffset >= 0) {
    RunCoordsByTime byTime(runID, coords);
    // The two lookups cross over: runTime_ is how long this run took to reach the given distance,
    // and distance_ is how far it had come at the given time. With offsets of 600 s and 2000 m, a
    // faster run might hold 580 s and 2060 m, and either value ranks it ahead.
    self->runTime_ = byTime.getRunTimeForDistance(distanceOffset);
    self->distance_ = byTime.getDistanceForRunTime(runTimeOffset);
    // Only the average that matches speedBased is filled in, so entries can be compared only with
    // others built with the same flag. The average is read at distance_, which must be set by now.
    if (speedBased) {
      RunAverageSpeedByDistance view(runID, coords);
      self->haveAverageSpeed_ = view.getAverageSpeedForDistance_pAverageSpeed(self->distance_, &self->averageSpeed_);
    } else {
      RunAveragePaceByDistance view(runID, coords);
      self->haveAveragePace_ = view.getAveragePaceForDistance_pAveragePace(self->distance_, &self->averagePace_);
    }
    double latitude = 0, longitude = 0;
    byTime.getLatitude_longitude_forRunTime(&latitude, &longitude, runTimeOffset);
    self->location_ = KelvoLocation::locationWithLatitude_longitude(latitude, longitude);
  } else {
    Run::
        getInfoForRun_pRouteID_pActivityID_pStartTime_pStartTimeZone_pRunTime_pStoppedTime_pDistance_pAscent_pDescent_pCalories_pWeight_pOfficial(
            runID, nullptr, nullptr, nullptr, nullptr, &self->runTime_, nullptr, &self->distance_, nullptr, nullptr,
            nullptr, nullptr, nullptr);
    if (speedBased) {
      // For a finished run the average comes from its totals, not from the by-distance series used
      // above.
      self->averageSpeed_ = ComputeSpeed(self->distance_, self->runTime_);
      self->haveAverageSpeed_ = true;
    } else {
      self->averagePace_ = ComputePace(self->distance_, self->runTime_);
      self->haveAveragePace_ = true;
    }
    // The count check at the top guarantees that there is a last entry.
    const RunCoordsEntry* last = coords->lastEntry();
    self->location_ = KelvoLocation::locationWithLatitude_longitude(last->latitude, last->longitude);
  }
  return self;
}

// A negative result puts this run earlier on the leaderboard, so the higher speed wins. Any
// gBestRunHas other than 0 overrides the average and ranks by time or distance instead.
int KMLRun::compareAverageSpeed(const KMLRun& other) const {
  if (gBestRunHas != 0) return compare(other);
  return averageSpeed_ > other.averageSpeed_ ? -1 : averageSpeed_ < other.averageSpeed_ ? 1 : 0;
}

// The mirror of compareAverageSpeed: a lower pace is better, so 300 sorts ahead of 330.
int KMLRun::compareAveragePace(const KMLRun& other) const {
  if (gBestRunHas != 0) return compare(other);
  return averagePace_ < other.averagePace_ ? -1 : averagePace_ > other.averagePace_ ? 1 : 0;
}

// Ranks by the run's time or distance: 1 puts the shorter time first, 2 the longer time, and 3 or
// more the longer distance. The last two swap the operands to turn the order round. Any other
// value calls all runs equal, which leaves them in the order in which they were added.
int KMLRun::compare(const KMLRun& other) const {
  auto order = [](double a, double b) { return a < b ? -1 : a > b ? 1 : 0; };
  switch (gBestRunHas) {
    case 1: return order(runTime_, other.runTime_);
    case 2: return order(other.runTime_, runTime_);
    default: return gBestRunHas >= 3 ? order(other.distance_, distance_) : 0;
  }
}

// ---- RunKML ----

RunKML::RunKML(std::int32_t runID, bool includeTavixXML)
    : ExportFile(true), mainRunID_(runID), includeTavixXML_(includeTavixXML) {}

// Loads everything the document needs, then writes it in one go. Coordinates, their by-time view
// and a segmenter are required, while altitudes, route and activity may be missing and are checked
// where they are used. The segmenter is handed a plain pointer to this object and must not be run
// after it is gone.
std::shared_ptr<RunKML> RunKML::initWithRunID_includeTavixXML(std::int32_t runID, bool includeTavixXML) {
  std::shared_ptr<RunKML> self(new RunKML(runID, includeTavixXML));
  self->mainRunCoords_ = RunCoords::coordsWithRunID(runID);
  self->mainRunCoordsByTime_ = RunCoordsByTime::initWithRunID(runID);
  self->mainRunCoordsSegmenter_ = RunCoordsSegmenter::initWithRunID_delegate(runID, self.get());
  if (!self->mainRunCoords_ || !self->mainRunCoordsByTime_ || !self->mainRunCoordsSegmenter_) return nullptr;
  self->mainAltitudeByDistance_ = RunAltitudeByDistance::initWithRunID(runID);
  self->mainRunRouteID_ = Run::getRouteForRun(runID);
  if (self->mainRunRouteID_ > 0) self->mainRunRoute_ = Route::routeWithRouteID(self->mainRunRouteID_);
  self->mainRunActivity_ = Run::activityForRun(runID);
  self->pathOnly_ = Run::getPathOnlyForRun(runID);
  // Decides whether the figures come from Model or from the stored run throughout the document.
  self->liveRun_ = runID == Model::getCurrentLiveRunID() && !Model::doneInvoked();
  // The device's zone is set first, and the call below is then given the same field for the run's
  // own zone.
  self->timeZone_ = ns::TimeZone::defaultTimeZone();
  Run::
      getInfoForRun_pRouteID_pActivityID_pStartTime_pStartTimeZone_pRunTime_pStoppedTime_pDistance_pAscent_pDescent_pCalories_pWeight_pOfficial(
          runID, nullptr, nullptr, &self->startTime_, &self->timeZone_, nullptr, nullptr, nullptr, nullptr, nullptr,
          nullptr, nullptr, nullptr);
  // Opened only after the required data is known to be there, so a run that can't be exported
  // doesn't get as far as creating a file.
  if (!self->openWithFormat("f%d.kml")) return nullptr;
  self->dateFormatterDate_.setDateStyle(ns::DateFormatterStyle::Medium);
  self->dateFormatterDate_.setTimeStyle(ns::DateFormatterStyle::None);
  // The formatters must get their zone after the run's details are read, so that dates and times
  // show in the zone of the run.
  self->dateFormatterDate_.setTimeZone(self->timeZone_);
  self->dateFormatterTime_.setDateStyle(ns::DateFormatterStyle::None);
  self->dateFormatterTime_.setTimeStyle(ns::DateFormatterStyle::Short);
  self->dateFormatterTime_.setTimeZone(self->timeZone_);
  self->generateFile();
  if (!self->closeFile()) return nullptr;
  return self;
}

bool RunKML::haveCoordinates() const { return mainRunCoords_ && mainRunCoords_->count() > 0; }

// A run without an activity is measured in the app-wide unit.
std::int32_t RunKML::distanceMeasure() const {
  return mainRunActivity_ ? mainRunActivity_->distanceMeasure() : gAppDistanceMeasure;
}

// Without an activity the run counts as pace based.
bool RunKML::speedBased() const { return mainRunActivity_ && mainRunActivity_->speedBased(); }

// The run's length in whole and part units, taken from its last point and capped at
// gMaxDistanceMajor. The cap bounds the number of distance marks and of their styles, and because
// both use this method they agree on how many there are. Without coordinates the length is 0 and
// there are none.
double RunKML::distanceMajor() const {
  if (!haveCoordinates()) return 0;
  double d = DistanceMajor(distanceMeasure(), mainRunCoords_->lastEntry()->distance);
  return std::min(d, gMaxDistanceMajor);
}

// Appends the document from top to bottom. Each helper writes complete elements, so a new part
// belongs between two of these calls. The extra namespace and the block that uses it depend on the
// same flag.
void RunKML::generateFile() {
  appendCString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  appendCString("<kml xmlns=\"http://www.opengis.net/kml/2.2\"");
  if (includeTavixXML_) appendCStringWithFormat(" xmlns:tavix=\"%@\"", XMLEscapedString(RunXMLNamespaceURI(), true));
  appendCString(">\n<Document>\n");
  appendCStringWithFormat("<name>%@</name>\n",
                          XMLEscapedString(Run::filenameForRun_fileType_runFileType(mainRunID_, fileType(), 0), false));
  // The description is HTML inside CDATA: escaped for HTML, then wrapped.
  // The file's ride is called by its own activity's word ("to import the run").
  auto type = mainRunActivity_ ? mainRunActivity_->activityType() : nullptr;
  const std::string importFmt =
      type ? type->activityTypeLocStrWithFormat("ImportIntoAppFor%@Fmt") : LocStr("ImportIntoAppFmt");
  const std::string label = XMLEscapedString(ns::format(importFmt.c_str(), GetAppName()), false);
  std::optional<std::string> url =
      Run::serverDataFileURLForRun_scheme_fileType_runFileType(mainRunID_, "http", fileType(), 0);
  appendCString("<description>\n");
  // If the run has no server address, the label goes out as plain text without a link.
  appendNSString(
      XMLCDATAString(url ? ns::format("<a href=\"%@\">%@</a>", XMLEscapedString(*url, true), label) : label));
  appendCString("\n</description>\n");
  appendStyles();

  appendRouteFolder();

  // Both offsets stay at -1 unless the run is live and has a valid run time. KMLRun takes negative
  // offsets as a request for the finished totals, so the two are always set together.
  double runTimeOffset = -1, distanceOffset = -1;
  if (double runTime = 0; liveRun_ && Model::getRunTime(&runTime) && runTime >= 0) {
    runTimeOffset = runTime;
    distanceOffset = Model::getRunDistance();
  }
  std::shared_ptr<KelvoLocation> currentLocation;
  // Gives null when there is no current location, in which case appendRunFolder writes no current
  // mark.
  auto modelLocation = [] {
    std::optional<loc::Location> l = Model::getCurrentLocation();
    return l ? KelvoLocation::locationWithLatitude_longitude(l->coordinate().latitude, l->coordinate().longitude)
             : nullptr;
  };
  // With a demo or a made-up location source, the place is read from the run's own points at the
  // present run time. The model's location is only the fallback when the run has no point to
  // offer.
  if (Model::inDemoMode() || Model::fauxLocationManagerLoaded()) {
    auto k = KMLRun::initWithRunID_speedBased_runTimeOffset_distanceOffset(mainRunID_, speedBased(), runTimeOffset,
                                                                           distanceOffset);
    currentLocation = k ? k->location() : modelLocation();
  } else {
    currentLocation = modelLocation();
  }
  appendRunFolder(currentLocation);
  appendLeaderboardFolderWithRunTimeOffset_distanceOffset(runTimeOffset, distanceOffset);
  appendSplitsFolder();
  if (includeTavixXML_) {
    appendCString("<ExtendedData>\n");
    // RunXML writes to the same open file, so its block lands between the ExtendedData tags.
    RunXML(mainRunID_, outFile_).generateFile();
    appendCString("</ExtendedData>\n");
  }
  appendCString("</Document>\n</kml>\n");
}

// Writes the styles that later marks and paths name in their styleUrl. A name changed here has to
// be changed where it is used as well.
void RunKML::appendStyles() {
  auto lineStyle = [this](const char* id, const char* color) {
    appendCStringWithFormat(
        "<Style id=\"%s\">\n<LineStyle>\n<color>%s</color>\n<width>4</width>\n</LineStyle>\n"
        "</Style>\n",
        id, color);
  };
  auto iconStyle = [this](const std::string& id, const std::string& image) {
    appendCStringWithFormat(
        "<Style id=\"%@\">\n<IconStyle><Icon><href>%@</href></Icon>\n"
        "<hotSpot x=\"0.5\" y=\"0.0\" xunits=\"fraction\" yunits=\"fraction\"/>\n"
        "</IconStyle>\n</Style>\n",
        id, XMLEscapedString(iconURL(image), false));
  };
  // KML puts colours in the order alpha, blue, green, red, so aaff0000 is a partly transparent
  // blue.
  lineStyle("currentPathStyle", "aaff0000");
  lineStyle("officialPathStyle", "888d1baa");
  // One word gives both names: Best becomes the style bestIconStyle and the image iconBest.png.
  for (const char* name : {"Best", "Median", "Worst", "Current", "Start", "Finish"}) {
    std::string lower = name;
    lower[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(lower[0])));
    iconStyle(lower + "IconStyle", ns::format("icon%s.png", name));
  }
  for (int i = 0; i <= 5; ++i) iconStyle(competitorIconStyle(i), ns::format("iconCompetitor%d.png", i));
  const double d = distanceMajor();
  // The same limit as in appendSplitsFolder: a run of one unit or less gets no distance marks. At
  // 5.3 kilometers the loop writes kilometer1IconStyle to kilometer5IconStyle, with images
  // iconKilometer1.png to iconKilometer5.png.
  if (d > 1) {
    const std::string word = distanceMeasure() == 2 ? "kilometer" : "mile";
    for (double i = 1; i <= std::floor(d); ++i) {
      iconStyle(ns::format("%@%.0fIconStyle", word, i), ns::format("icon%@%.0f.png", capitalized(word), i));
    }
  }
}

// Draws the route's official run as a path of its own, and writes nothing if the run has no route,
// the route no official run, or that run no segmenter. The segmenter is local, which suffices
// because the path is finished before this method returns. When the official run is the exported
// run itself, the duplicate flag is set.
void RunKML::appendRouteFolder() {
  if (mainRunRouteID_ <= 0 || !mainRunRoute_) return;
  std::int32_t officialRunID = Route::getOfficialRunIDForRouteID(mainRunRouteID_);
  if (officialRunID <= 0) return;
  auto segmenter = RunCoordsSegmenter::initWithRunID_delegate(officialRunID, this);
  if (!segmenter) return;
  appendPathWithRunCoordsSegmenter_altitudeByDistance_name_pathStyle_isDuplicate(
      segmenter.get(), RunAltitudeByDistance::initWithRunID(officialRunID),
      ns::format(LocStr("KMLRouteFmt").c_str(), Route::nameForRouteID(mainRunRouteID_).value_or("")),
      "officialPathStyle", officialRunID == mainRunID_,
      Run::getPathOnlyForRun(officialRunID) ? RunCoords::coordsWithRunID(officialRunID) : nullptr);
}

// Writes the run's start mark, its current or finish mark and its path. The start and finish marks
// and the path need coordinates; the current mark needs only a location.
void RunKML::appendRunFolder(const std::shared_ptr<KelvoLocation>& currentLocation) {
  appendCString("<Folder>\n");
  // The localised format goes out as it is and has to bring its own tags, so only the values put
  // into it are escaped.
  appendNSString(ns::format(LocStr("KMLNameOnFmt").c_str(),
                            XMLEscapedString(mainRunActivity_ ? mainRunActivity_->name() : std::string(), false),
                            XMLEscapedString(dateFormatterDate_.stringFromDate(startTime_), false)));
  appendCString("<open>1</open>\n");
  const bool coords = haveCoordinates();
  if (coords) {
    const RunCoordsEntry& first = mainRunCoords_->array()[0];
    appendLatitude_longitude_name_desc_iconStyle_visibility(
        first.latitude, first.longitude,
        ns::format(LocStr("KMLStartNameFmt").c_str(), dateFormatterTime_.stringFromDate(startTime_)), std::nullopt,
        "startIconStyle", true);
  }
  if (liveRun_ && currentLocation) {
    double runTime = 0;
    Model::getRunTime(&runTime);
    // Run time leaves out the stops, so they are added back to get the clock time: a start at 9:00
    // with 1800 s of running and 300 s stopped gives 9:35.
    ns::Date now = startTime_.dateByAddingTimeInterval(runTime + Model::getStoppedTime());
    const char* key =
        Model::getRunState() == RunStateRunning ? "KMLCurrentNameNowNoAverageFmt" : "KMLCurrentNameStoppedNoAverageFmt";
    appendLatitude_longitude_name_desc_iconStyle_visibility(
        currentLocation->latitude(), currentLocation->longitude(),
        ns::format(LocStr(key).c_str(), dateFormatterTime_.stringFromDate(now)), summaryForRun(), "currentIconStyle",
        true);
  } else if (!liveRun_ && coords) {
    double runTime = 0, stoppedTime = 0;
    Run::
        getInfoForRun_pRouteID_pActivityID_pStartTime_pStartTimeZone_pRunTime_pStoppedTime_pDistance_pAscent_pDescent_pCalories_pWeight_pOfficial(
            mainRunID_, nullptr, nullptr, nullptr, nullptr, &runTime, &stoppedTime, nullptr, nullptr, nullptr, nullptr,
            nullptr, nullptr);
    const RunCoordsEntry* last = mainRunCoords_->lastEntry();
    std::string name =
        pathOnly_
            ? LocStr("KMLFinishName")
            : ns::format(LocStr("KMLFinishNameNoAverageFmt").c_str(),
                         dateFormatterTime_.stringFromDate(startTime_.dateByAddingTimeInterval(runTime + stoppedTime)));
    appendLatitude_longitude_name_desc_iconStyle_visibility(last->latitude, last->longitude, name, summaryForRun(),
                                                            "finishIconStyle", true);
  }
  if (coords)
    appendPathWithRunCoordsSegmenter_altitudeByDistance_name_pathStyle_isDuplicate(
        mainRunCoordsSegmenter_.get(), mainAltitudeByDistance_, LocStr("KMLPath"), "currentPathStyle", false,
        pathOnly_ ? mainRunCoords_ : nullptr);
  appendCString("</Folder>\n");
}

// Writes one mark. Name and description are left out when absent, and an empty style name leaves
// out the reference. KML wants longitude before latitude, the reverse of this method's parameters.
void RunKML::appendLatitude_longitude_name_desc_iconStyle_visibility(double latitude, double longitude,
                                                                     const std::optional<std::string>& name,
                                                                     const std::optional<std::string>& desc,
                                                                     const std::string& iconStyle, bool visibility) {
  appendCString("<Placemark>\n");
  if (name) appendCStringWithFormat("<name>%@</name>\n", XMLEscapedString(*name, false));
  appendCStringWithFormat("<visibility>%d</visibility>\n", visibility ? 1 : 0);
  if (desc) appendCStringWithFormat("<description>%@</description>\n", XMLEscapedString(*desc, false));
  if (!iconStyle.empty()) appendCStringWithFormat("<styleUrl>#%@</styleUrl>\n", iconStyle);
  appendCStringWithFormat("<Point>\n<coordinates>%@,%@</coordinates>\n</Point>\n", coordinate(longitude),
                          coordinate(latitude));
  appendCString("</Placemark>\n");
}

// Writes one path as a folder of line segments. If path is given, its points are sent through the
// same begin and end callbacks as one segment, with altitudes looked up by distance because it has
// no times. Otherwise the segmenter drives the callbacks, with altitudes looked up by time. The
// delegate fields must be set first, since the callbacks have no other way to learn the name,
// style or altitudes.
void RunKML::appendPathWithRunCoordsSegmenter_altitudeByDistance_name_pathStyle_isDuplicate(
    RunCoordsSegmenter* segmenter, const std::shared_ptr<RunAltitudeByDistance>& altitudeByDistance,
    const std::string& name, const std::string& pathStyle, bool isDuplicate, const std::shared_ptr<RunCoords>& path) {
  appendCString("<Folder>\n");
  if (!name.empty()) appendCStringWithFormat("<name>%@</name>\n", XMLCDATAString(name));
  appendCString("<open>0</open>\n");
  delegateSegmentNumber_ = 1;
  delegatePathStyle_ = pathStyle;
  delegateDuplicateFirstLocation_ = isDuplicate;
  if (path) {
    if (path->count() > 0) {
      delegateSegmentNumberFormat_ = "%d";
      runCoordsSegmenterBeginSegement(segmenter);
      for (std::int32_t i = 0; i < path->count(); ++i) {
        const RunCoordsEntry& e = path->array()[i];
        appendPathLocation(e.latitude, e.longitude,
                           altitudeByDistance
                               ? std::optional<double>(altitudeByDistance->getAltitudeForDistance(e.distance))
                               : std::nullopt);
      }
      runCoordsSegmenterEndSegement(segmenter);
    }
  } else {
    // Pads segment numbers to equal width: with 12 segments the format becomes %02d, which gives
    // 01 to 12.
    delegateSegmentNumberFormat_ = ns::format("%%0%dd", wholeDigitsForDouble(segmenter->count()));
    delegateAltitudeByDistance_ = altitudeByDistance;
    // Starts the count of equal times afresh. Otherwise a first point with the same offset as the
    // last point of the previous path would be taken for a repeat.
    delegateLastPointTime_ = std::numeric_limits<double>::quiet_NaN();
    delegatePointsAtTime_ = 0;
    segmenter->segment();
    // Lets go of the altitudes, which belong to this path alone.
    delegateAltitudeByDistance_.reset();
  }
  appendCString("</Folder>\n");
}

// Opens a segment and leaves its coordinate list open for the points that follow; the end callback
// closes it. The line is clamped to the ground, so viewers ignore the altitudes for drawing
// although they are in the file.
void RunKML::runCoordsSegmenterBeginSegement(RunCoordsSegmenter*) {
  appendCString("<Placemark>\n");
  appendNSString(ns::format(LocStr("KMLNameSegmentFmt").c_str(),
                            ns::format(delegateSegmentNumberFormat_.c_str(), delegateSegmentNumber_)));
  ++delegateSegmentNumber_;
  appendCStringWithFormat("<styleUrl>#%@</styleUrl>\n", delegatePathStyle_);
  appendCString(
      "<LineString>\n<extrude>0</extrude>\n<tessellate>1</tessellate>\n<altitudeMode>clampToGround</altitudeMode>\n"
      "<coordinates>\n");
  // Set for each segment, so that appendPathLocation can tell its first point from the rest.
  delegateFirstLocationInSegment_ = true;
}

// Points with the same time offset are told apart by their order: offsets 10, 10, 12 ask for
// occurrences 0, 1, 0. An altitude for a repeated time can then be matched to its own point.
void RunKML::runCoordsSegmenterCoords_timeOffset_latitude_longitude(RunCoordsSegmenter*, double timeOffset,
                                                                    double latitude, double longitude) {
  delegatePointsAtTime_ = timeOffset == delegateLastPointTime_ ? delegatePointsAtTime_ + 1 : 0;
  delegateLastPointTime_ = timeOffset;
  appendPathLocation(latitude, longitude,
                     delegateAltitudeByDistance_
                         ? std::optional<double>(delegateAltitudeByDistance_->getAltitudeForTime_occurrence(
                               timeOffset, delegatePointsAtTime_))
                         : std::nullopt);
}

// Writes one coordinate line, with the altitude as an optional third value. If the duplicate flag
// is set, the first point of each segment goes out twice, so points A, B, C become A, A, B, C.
void RunKML::appendPathLocation(double latitude, double longitude, std::optional<double> altitude) {
  const std::string lon = coordinate(longitude), lat = coordinate(latitude);
  std::string line = altitude ? ns::format("%@,%@,%.1f\n", lon, lat, *altitude) : ns::format("%@,%@\n", lon, lat);
  if (delegateFirstLocationInSegment_ && delegateDuplicateFirstLocation_) appendNSString(line);
  appendNSString(line);
  delegateFirstLocationInSegment_ = false;
}

// Closes what the begin callback opened, in reverse order; each begin needs exactly one end.
void RunKML::runCoordsSegmenterEndSegement(RunCoordsSegmenter*) {
  appendCString("</coordinates>\n</LineString>\n</Placemark>\n");
}

// Builds the description of the current or finish mark as a list parted by commas. Values that are
// not above zero are left out, except the run time, which is dropped only for a path. A live run
// is read from Model and a finished one from storage.
std::string RunKML::summaryForRun() {
  double runTime = 0, stoppedTime = 0, distance = 0, ascent = 0, descent = 0, calories = 0;
  double averageSpeed = 0, averagePace = 0;
  bool haveSpeed = false, havePace = false;
  if (liveRun_) {
    Model::getRunTime(&runTime);
    stoppedTime = Model::getStoppedTime();
    distance = Model::getRunDistance();
    haveSpeed = Model::getRunAverageSpeed(&averageSpeed);
    havePace = Model::getRunAveragePace(&averagePace);
    ascent = Model::getRunAscent();
    descent = Model::getRunDescent();
    calories = Model::getRunCalories();
  } else {
    Run::
        getInfoForRun_pRouteID_pActivityID_pStartTime_pStartTimeZone_pRunTime_pStoppedTime_pDistance_pAscent_pDescent_pCalories_pWeight_pOfficial(
            mainRunID_, nullptr, nullptr, nullptr, nullptr, &runTime, &stoppedTime, &distance, &ascent, &descent,
            &calories, nullptr, nullptr);
    averageSpeed = ComputeSpeed(distance, runTime);
    averagePace = ComputePace(distance, runTime);
    // A speed needs some time and a pace some distance; without them the average is left out of
    // the text.
    haveSpeed = runTime > 0;
    havePace = distance > 0;
  }
  const std::int32_t m = distanceMeasure();
  std::string text;
  // The comma is written before a piece and only if there is text already, so leaving out any
  // piece never leaves a stray comma.
  auto add = [&text](const std::string& piece) {
    if (!text.empty()) text += ", ";
    text += piece;
  };
  auto type = mainRunActivity_ ? mainRunActivity_->activityType() : nullptr;
  if (!pathOnly_) {
    add(ns::format("%@ %@", type ? type->activityTypeLocStrWithFormat("%@TimeLower") : std::string(),
                   TimeIntervalFormatter::stringFromTimeInterval_unlimited(runTime, true)));
  }
  if (distance > 0) add(DistanceMajorString(m, distance, false, true, false));
  if (!pathOnly_) {
    // The unit of the average follows the activity: speed or pace, never both.
    if (speedBased() && haveSpeed) {
      add(ns::format(LocStr("KMLAverageSpeedFmt").c_str(), SpeedMajorString(m, averageSpeed, true)));
    } else if (!speedBased() && havePace) {
      add(ns::format(LocStr("KMLAveragePaceFmt").c_str(), PaceMajorString(m, averagePace, true)));
    }
  }
  if (calories > 0) {
    add(ns::format(LocStr(gAppUseCalories ? "KMLCaloriesFmt" : "KMLEnergyBurnFmt").c_str(),
                   CaloriesString(calories, true)));
  }
  if (ascent > 0) add(ns::format(LocStr("KMLAscentFmt").c_str(), DistanceMinorString(m, ascent, true, false)));
  if (descent > 0) add(ns::format(LocStr("KMLDescentFmt").c_str(), DistanceMinorString(m, descent, true, false)));
  if (stoppedTime > 0) {
    add(ns::format(LocStr("KMLStoppedTimeFmt").c_str(),
                   TimeIntervalFormatter::stringFromTimeInterval_unlimited(stoppedTime, true)));
  }
  return text;
}

// Adds a run to the leaderboard at most once, so one that is both the best run and a competitor's
// gets a single entry. IDs of 0 or below and runs without points are skipped without a message.
// The dictionary is there to find repeats, while the array keeps the order for sorting.
void RunKML::addKMLRun(std::int32_t runID, double runTimeOffset, double distanceOffset) {
  if (runID <= 0 || kmlRunDict_.count(runID)) return;
  auto entry =
      KMLRun::initWithRunID_speedBased_runTimeOffset_distanceOffset(runID, speedBased(), runTimeOffset, distanceOffset);
  if (!entry) return;
  kmlRunDict_[runID] = entry;
  kmlRunArray_.push_back(entry);
}

// Collects the runs to compare, ranks them and writes a mark for each. The main run joins always,
// the special runs and competitors only if the route has them switched on.
void RunKML::appendLeaderboardFolderWithRunTimeOffset_distanceOffset(double runTimeOffset, double distanceOffset) {
  // Given a starting value because the labelling loop below reads it even when the route has
  // special runs switched off.
  SpecialRuns special = SpecialRunsInvalid;
  addKMLRun(mainRunID_, runTimeOffset, distanceOffset);
  if (mainRunRouteID_ > 0 && mainRunRoute_) {
    if (mainRunRoute_->bmwEnabled()) {
      Route::getSpecialRuns_routeID_speedBased_includeCurrentLiveRun(&special, mainRunRouteID_, speedBased(), false);
      for (std::int32_t id : {special.best, special.median, special.worst})
        addKMLRun(id, runTimeOffset, distanceOffset);
    }
    if (mainRunRoute_->competitorsEnabled()) {
      if (auto ids = Route::competitorRunIDsForRouteID(mainRunRouteID_)) {
        for (std::int32_t id : *ids) addKMLRun(id, runTimeOffset, distanceOffset);
      }
    }
  }
  const bool bySpeed = speedBased();
  // The sort must be stable: runs that compare equal keep the order in which they were added, with
  // the main run ahead of the others.
  std::stable_sort(kmlRunArray_.begin(), kmlRunArray_.end(), [bySpeed](const auto& a, const auto& b) {
    return (bySpeed ? a->compareAverageSpeed(*b) : a->compareAveragePace(*b)) < 0;
  });

  appendCString("<Folder>\n");
  appendCStringWithFormat("<name>%@</name>\n", XMLEscapedString(LocStr("Leaderboard"), false));
  appendCString("<open>1</open>\n");
  const std::int32_t m = distanceMeasure();
  // Shows a competitor as far as the sharing setting allows: 0 gives the full name, 1 the
  // initials, and any other value, or no competitor at all, the substitute text.
  auto byShare = [](const std::shared_ptr<Competitor>& c, const std::string& hidden) -> std::string {
    if (!c) return hidden;
    switch (c->effectiveShare()) {
      case 0: return c->name();
      case 1: return c->initials();
      default: return hidden;
    }
  };
  for (const auto& entry : kmlRunArray_) {
    const std::int32_t id = entry->runID();
    std::string label, style;
    // The order of these tests decides the label when a run has several roles. The main run is
    // marked as the current one even if it is also the best, and a run that is both best and
    // median counts as best.
    if (id == mainRunID_) {
      label = byShare(Competitor::competitorWithCompetitorID(0), LocStr("KMLCurrent"));
      style = "currentIconStyle";
    } else if (id == special.best || id == special.median || id == special.worst) {
      const char* kind = id == special.best ? "Best" : id == special.median ? "Median" : "Worst";
      label = mainRunActivity_ ? mainRunActivity_->activityLocStrWithFormat(ns::format("%s%%@", kind).c_str()) : kind;
      style = ns::format("%s", id == special.best     ? "bestIconStyle"
                               : id == special.median ? "medianIconStyle"
                                                      : "worstIconStyle");
    } else {
      auto competitor = Competitor::competitorWithCompetitorID(Run::getCompetitorIDForRun(id));
      label =
          byShare(competitor, competitor ? ns::format(LocStr("KMLCompetitorNumberFmt").c_str(), competitor->number())
                                         : std::string());
      // A run whose competitor can't be found gets icon 0.
      style = competitorIconStyle(competitor ? competitor->competitorIconID() : 0);
    }
    auto timeText = [&] {
      return ns::format("%@ %@",
                        mainRunActivity_ ? mainRunActivity_->activityLocStrWithFormat("%@Time") : std::string(),
                        TimeIntervalFormatter::stringFromTimeInterval_unlimited(entry->runTime(), true));
    };
    // Empty when the entry holds no average of the kind the activity uses.
    auto rateText = [&]() -> std::optional<std::string> {
      if (speedBased() && entry->haveAverageSpeed()) return SpeedMajorString(m, entry->averageSpeed(), true);
      if (!speedBased() && entry->haveAveragePace()) return PaceMajorString(m, entry->averagePace(), true);
      return std::nullopt;
    };
    std::string value;
    // While the run is live, the figure shown is the one that can differ at this moment: the time
    // to reach the present distance if distance ranks the runs, otherwise the distance covered in
    // the present time. For a finished run it is the value that decided the ranking.
    if (liveRun_) {
      value = gBestRunHas >= 3 ? timeText() : DistanceMajorString(m, entry->distance(), false, true, false);
      if (auto rate = rateText()) value += ns::format(" - %@", *rate);
    } else if (gBestRunHas == 1 || gBestRunHas == 2) {
      value = timeText();
    } else if (gBestRunHas >= 3) {
      value = DistanceMajorString(m, entry->distance(), false, true, false);
    } else {
      value = ns::format(LocStr(speedBased() ? "KMLNameAverageSpeedFmt" : "KMLNameAveragePaceFmt").c_str(),
                         rateText().value_or(""));
    }
    // For a finished run only its own mark starts out visible and the others are there to be
    // switched on; for a live run all show.
    appendLatitude_longitude_name_desc_iconStyle_visibility(
        entry->location()->latitude(), entry->location()->longitude(), ns::format("%@ - %@", label, value),
        std::nullopt, style, liveRun_ || id == mainRunID_);
  }
  appendCString("</Folder>\n");
}

void RunKML::appendSplitsFolder() {
  const double d = distanceMajor();
  if (d <= 1) return;
  appendCString("<Folder>\n");
  appendNSString(LocStr("KMLNameSplits"));
  appendCString("<open>1</open>\n");
  const std::int32_t m = distanceMeasure();
  const double n = std::floor(d);
  // Pads the numbers so that they sort as text: with 12 units the format becomes %02.0f and the
  // third mark reads 03.
  const std::string numberFormat = ns::format("%%0%d.0f", wholeDigitsForDouble(n));
  const std::string unitLabel = capitalized(DistanceMajorLabelLongSingular(m));
  const std::string word = m == 2 ? "kilometer" : "mile";
  // Turns the conversion round to get the length of one unit: if a distance of 1.0 is 0.001 of a
  // unit, one unit is 1000 long.
  const double unitLength = 1.0 / DistanceMajor(m, 1.0);
  // The lookup gives the time since the start, so the previous mark's time is taken off: marks at
  // 300 s and 620 s make splits of 300 s and 320 s.
  double previousRunTime = 0;
  for (double i = 1; i <= n; ++i) {
    const double distance = i * unitLength;
    double latitude = 0, longitude = 0;
    mainRunCoordsByTime_->getLatitude_longitude_forDistance(&latitude, &longitude, distance);
    const double runTime = mainRunCoordsByTime_->getRunTimeForDistance(distance);
    const std::string number = ns::format(numberFormat.c_str(), i);
    std::string name;
    // A path has no times to work out a rate from, so its marks carry only unit and number.
    if (pathOnly_) {
      name = ns::format(LocStr("KMLSplitNameFmt").c_str(), unitLabel, number);
    } else if (speedBased()) {
      name = ns::format(LocStr("KMLSplitNameSpeedFmt").c_str(), unitLabel, number,
                        SpeedMajorString(m, ComputeSpeed(unitLength, runTime - previousRunTime), true));
    } else {
      name = ns::format(LocStr("KMLSplitNamePaceFmt").c_str(), unitLabel, number,
                        PaceMajorString(m, ComputePace(unitLength, runTime - previousRunTime), true));
    }
    // This name must match the one built in appendStyles, down to the unpadded number; the padded
    // form is for the label only.
    appendLatitude_longitude_name_desc_iconStyle_visibility(latitude, longitude, name, std::nullopt,
                                                            ns::format("%@%.0fIconStyle", word, i), true);
    previousRunTime = runTime;
  }
  appendCString("</Folder>\n");
}

}  // namespace kelvo
