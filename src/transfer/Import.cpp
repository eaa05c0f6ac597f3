/*
 * Brings GPX and KML files into the database as runs flagged as imports, and steers the way there
 * from an opened address. ImportGlobals takes the address, downloads it if it is a web one, then
 * goes on in delayed steps: show a progress alert, let the first importer that accepts the file
 * parse it, and present the outcome. An importer feeds points and own-block elements to the Import
 * base, which queues points in memory and writes them in batches. The first error is kept in
 * errorStr_; importWith then deletes the run, otherwise it flags the run and stores totals and
 * creation requests.
 */
#include "transfer/Import.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>

#include "foundation/AppShell.h"
#include "foundation/Applog.h"
#include "foundation/Globals.h"
#include "foundation/Helpers.h"
#include "foundation/Identity.h"
#include "foundation/ui/ActivityIndicatorAlertView.h"
#include "foundation/ui/ScreenHelpers.h"
#include "ns/Clock.h"
#include "ns/FileIdentity.h"
#include "ns/FileManager.h"
#include "ns/HomeFiles.h"
#include "ns/NotificationCenter.h"
#include "ns/RegularFile.h"
#include "ns/StringEncoding.h"
#include "ns/TimeZone.h"
#include "storage/Activity.h"
#include "storage/ActivityType.h"
#include "storage/Competitor.h"
#include "storage/Route.h"
#include "storage/Run.h"
#include "storage/SQLStatement.h"
#include "storage/SQLTransaction.h"
#include "transfer/ImportDownload.h"
#include "transfer/ImportGPX.h"
#include "transfer/ImportKML.h"
#include "transfer/ImportVC.h"
#include "ui/AlertView.h"
#include "ui/NavigationController.h"

namespace kelvo {

namespace {

std::string inboxDirectory() { return ns::FileManager::documentsDirectory() + "/Inbox"; }

// Files are held by device and inode instead of by path, so a spared file is still recognised when
// it is reached under another path.
std::vector<ns::FileIdentity>& sparedInInbox() {
  static std::vector<ns::FileIdentity> spared;
  return spared;
}

bool spared(const std::optional<ns::FileIdentity>& file) {
  return file && std::find(sparedInInbox().begin(), sparedInInbox().end(), *file) != sparedInInbox().end();
}

// Every entry of the Inbox goes, in its folders too, but `keep` and the files a user handed over from there
// (and the folders that hold them). A link is removed as itself: what it names is no entry of the Inbox.
void clearInbox(const std::optional<std::string>& keep) {
  ns::clearFolder(inboxDirectory(), [&keep](const std::string& path, const struct stat& st) {
    // For a link, st describes the link itself, so its identity is looked up by path; for other
    // entries the values at hand are enough.
    const std::optional<ns::FileIdentity> file =
        S_ISLNK(st.st_mode) ? ns::fileIdentityAtPath(path)
                            : std::optional<ns::FileIdentity>(ns::FileIdentity{st.st_dev, st.st_ino});
    if ((keep && *keep == path) || spared(file)) return ns::ClearEntry::Keep;
    return S_ISDIR(st.st_mode) ? ns::ClearEntry::Clear : ns::ClearEntry::Remove;
  });
}

// Set between classInit and classRelease and null outside that span, which is why importURL tests
// it first.
std::unique_ptr<ImportGlobals> gImportGlobals;

constexpr const char* kHandleOpenURLNotification = "ApplicationHandleOpenURLNotification";

std::string asciiLower(std::string_view s) {
  std::string out(s);
  // The cast matters because tolower is undefined for negative values, which bytes of 0x80 and
  // above would be where char is signed.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool isSpaceOrLineEnd(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

bool sameIgnoringCase(const std::string& a, const std::string& b) { return ns::caseInsensitiveCompare(a, b) == 0; }

void showAlert(const std::string& title, const std::string& message) {
  auto alert = std::make_shared<ui::AlertView>(title, message, nullptr, LocStr("OK"), std::vector<std::string>{});
  alert->show();
}

// The own-block summary columns and how their text is read.
enum class ColumnKind { Double, Bool, Int };
// What a number of the block measures, for its bounds.
enum class Measure { Other, Duration, Distance };
// Maps one element of the own block to a column of the run row. The column name goes into the SQL
// text as it stands, so it must be a literal from the table below and not come from a file.
struct TavixColumn {
  const char* element;  // lower case, prefix included
  const char* column;
  ColumnKind kind;
  Measure measure = Measure::Other;
};
// Rows without a Measure are checked just for being finite; the times and distances must also lie
// between 0 and their limit. Element names are compared with a lower-cased name, so an entry
// written with capitals would not match.
constexpr TavixColumn kTavixColumns[] = {
    {"tavix:runtime", "runTime", ColumnKind::Double, Measure::Duration},
    {"tavix:stoppedtime", "stoppedTime", ColumnKind::Double, Measure::Duration},
    {"tavix:badgpstime", "badGPSTime", ColumnKind::Double, Measure::Duration},
    {"tavix:distance", "distance", ColumnKind::Double, Measure::Distance},
    {"tavix:ascent", "ascent", ColumnKind::Double, Measure::Distance},
    {"tavix:descent", "descent", ColumnKind::Double, Measure::Distance},
    {"tavix:calories", "calories", ColumnKind::Double},
    {"tavix:maxspeed", "maxSpeed", ColumnKind::Double},
    {"tavix:minpace", "minPace", ColumnKind::Double},
    {"tavix:weight", "weight", ColumnKind::Double},
    {"tavix:batteryusage", "batteryUsage", ColumnKind::Double},
    {"tavix:official", "official", ColumnKind::Bool},
    {"tavix:dontloadrundata", "dontLoadRunData", ColumnKind::Bool},
    {"tavix:pathonly", "pathOnly", ColumnKind::Bool},
    {"tavix:stopdetection", "stopDetection", ColumnKind::Bool},
    {"tavix:coordinatehasspeed", "coordinateHasSpeed", ColumnKind::Bool},
    {"tavix:altitudehasdistancedelta", "altitudeHasDistanceDelta", ColumnKind::Bool},
    {"tavix:altitudehasclimbspeed", "altitudeHasClimbSpeed", ColumnKind::Bool},
    {"tavix:runeditflags", "runEditFlags", ColumnKind::Int},
};

// Why an own-block total cannot be a ride's (nullopt when it can).
std::optional<std::string> tavixValueProblem(const TavixColumn& c, std::string_view text) {
  // This test has to come first: ImportDoubleValue turns "nan" or "1e999" into 0, which would then
  // pass the range checks below as a fair value.
  if (ImportNumberIsNotFinite(text))
    return ns::format("%@ \"%@\" is not a finite number", c.column, ImportTrimmed(text));
  const double value = ImportDoubleValue(text);
  if (c.measure == Measure::Other) return std::nullopt;
  if (value < 0) return ns::format("%@ %@ is negative", c.column, ImportTrimmed(text));
  if (c.measure == Measure::Duration && value > kImportMaxSpan)
    return ns::format("%@ %@ s is more than a ride can last (%.0f s)", c.column, ImportTrimmed(text), kImportMaxSpan);
  if (c.measure == Measure::Distance && value > kImportMaxDistance)
    return ns::format("%@ %@ m is more than a ride can cover (%.0f m)", c.column, ImportTrimmed(text),
                      kImportMaxDistance);
  return std::nullopt;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Reading numbers and lines

std::optional<double> ImportNumberFromString(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && isSpaceOrLineEnd(text[b])) ++b;
  while (e > b && isSpaceOrLineEnd(text[e - 1])) --e;
  text = text.substr(b, e - b);
  // from_chars takes no leading plus sign, so "+5" has to lose it to be read as 5.
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  // from_chars would take "inf", "nan" and (in hex mode) more: only plain decimals pass.
  for (char c : text)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == 'e' || c == 'E' || c == '+'))
      return std::nullopt;
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  // The whole text must be used up. "1-2" passes the character test above, but from_chars stops at
  // the minus sign, so the result is no number rather than 1. A value too large for a double fails
  // through ec.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Gives 0 for text that is no number. A caller that must tell a real 0 from bad text has to ask
// ImportNumberFromString, and one that must notice an infinity has to ask ImportNumberIsNotFinite.
double ImportDoubleValue(std::string_view text) { return ImportNumberFromString(text).value_or(0.0); }

// Uses strtod because, unlike the plain-decimal reader above, it recognises "inf" and "nan" and
// turns an overflow such as "1e999" into infinity. The text must be consumed to its end, so an
// ordinary word like "info" is not reported here. Empty text counts as missing, not as non-finite.
bool ImportNumberIsNotFinite(std::string_view text) {
  const std::string trimmed = ImportTrimmed(text);
  if (trimmed.empty()) return false;
  char* end = nullptr;
  const double value = std::strtod(trimmed.c_str(), &end);
  return end == trimmed.c_str() + trimmed.size() && !std::isfinite(value);
}

std::optional<std::string> ImportPositionProblem(const std::string* latitude, const std::string* longitude) {
  // Text that is no number at all reads as 0, as a missing value does.
  const bool finite =
      !(latitude && ImportNumberIsNotFinite(*latitude)) && !(longitude && ImportNumberIsNotFinite(*longitude));
  const double lat = latitude ? ImportDoubleValue(*latitude) : 0.0;
  const double lon = longitude ? ImportDoubleValue(*longitude) : 0.0;
  // The finite flag is needed beside the ranges, since "nan" has become 0 by now and 0 is a valid
  // latitude and longitude. The limits themselves, such as 90 and -180, are accepted.
  if (finite && lat >= -90 && lat <= 90 && lon >= -180 && lon <= 180) return std::nullopt;
  return ns::format(
      "latitude \"%@\", longitude \"%@\" is no position (latitudes run from -90 to 90, longitudes "
      "from -180 to 180)",
      latitude ? *latitude : std::string("0"), longitude ? *longitude : std::string("0"));
}

// Cuts the fraction off towards zero, so "2147483647.9" gives 2147483647. A number outside the
// 32-bit range gives 0 instead of the nearest limit; the test comes before the cast because
// casting such a double is undefined.
std::int32_t ImportIntValue(std::string_view text) {
  auto value = ImportNumberFromString(text);
  if (!value || *value >= 2147483648.0 || *value <= -2147483649.0) return 0;
  return static_cast<std::int32_t>(std::trunc(*value));
}

std::string ImportParseErrorText(const std::string& message, int line, int column) {
  return ns::format("%@ (line %d, column %d)", message, line, column);
}

// Returns the length of the full text along with the possibly shortened one, so that the caller
// can report both. Text of exactly maxCharacters is not cut.
ImportBounded ImportBoundedText(std::string_view text, std::size_t maxCharacters) {
  const std::size_t characters = CharacterCount(text);
  const bool cut = characters > maxCharacters;
  return {cut ? FirstCharacters(text, maxCharacters) : std::string(text), characters, cut};
}

std::string ImportNoDocumentText(std::string_view rootElement, const char* kind) {
  if (asciiLower(rootElement) == "html") return ns::format("it is an HTML page, which holds no %s", kind);
  // The root name comes from the file and can be very long, so the message carries at most 64
  // characters of it.
  return ns::format("it is a <%@> document, which holds no %s", ImportBoundedText(rootElement, 64).text, kind);
}

std::string ImportTrimmed(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && isSpaceOrLineEnd(text[b])) ++b;
  while (e > b && isSpaceOrLineEnd(text[e - 1])) --e;
  return std::string(text.substr(b, e - b));
}

// Accepts LF, CR and CR LF as line ends. Empty lines are kept, and empty text gives one empty
// line, so callers have to skip what is too short for them.
std::vector<std::string> ImportTrimmedLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Running one step past the last character closes a final line that has no line end.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '\n' && text[i] != '\r') continue;
    lines.push_back(ImportTrimmed(text.substr(start, i - start)));
    // For "a", CR, LF, "b" the line "a" ends at index 1, i moves on to 2 and start becomes 3, so
    // the pair does not produce an extra empty line.
    if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  return lines;
}

// Reads the whole file into memory, up to kImportMaxFileBytes. The reason for a failure goes to
// the log under the caller's tag; the caller just sees that there is no data.
std::optional<ns::Data> ImportReadFile(const std::string& path, const char* tag) {
  std::string problem;
  auto data = ns::contentsOfRegularFile(path, kImportMaxFileBytes, &problem);
  if (!data) applog(tag, "%@", problem);
  return data;
}

// Opens the file for reading in pieces under the same size limit as ImportReadFile. Returns null
// after logging the reason, so the result has to be tested before parseWith is called on it.
std::unique_ptr<ImportFile> ImportFile::open(const std::string& path, const char* tag) {
  std::string problem;
  auto reader = ns::RegularFileReader::open(path, kImportMaxFileBytes, &problem);
  if (!reader) {
    applog(tag, "%@", problem);
    return nullptr;
  }
  return std::unique_ptr<ImportFile>(new ImportFile(std::move(reader), tag));
}

ImportFile::ImportFile(std::unique_ptr<ns::RegularFileReader> reader, const char* tag)
    : reader_(std::move(reader)), tag_(tag) {}

ImportFile::~ImportFile() = default;

// Hands the parser a function that fills its buffer with the next bytes. The offset is local to
// the call, so a second parse starts again at the beginning of the file. A read error is logged
// here and passed to the parser as -1.
bool ImportFile::parseWith(xml::Parser& parser) {
  std::int64_t offset = 0;
  return parser.parse([&](char* into, std::size_t room) -> std::ptrdiff_t {
    std::string problem;
    const std::ptrdiff_t n = reader_->readAt(offset, into, room, &problem);
    if (n < 0) {
      applog(tag_, "%@", problem);
      return -1;
    }
    offset += n;
    return n;
  });
}

// ---------------------------------------------------------------------------------------------------------
// Class side

void Import::classInit() { gImportGlobals = std::make_unique<ImportGlobals>(); }

void Import::classRelease() { gImportGlobals.reset(); }

void Import::importURL(const ns::URL& url) {
  if (gImportGlobals) gImportGlobals->importURL(url);
}

bool Import::isTavixImportURLString_anyApp_pNewURLString(const std::string& urlString, bool anyApp,
                                                         std::string* pNewURLString) {
  const std::string sep = "://";
  std::size_t at = urlString.find(sep);
  // A second "://" means that the wrapped address carries a scheme of its own; putting http or
  // https in front of it would give a broken address.
  if (at == std::string::npos || urlString.find(sep, at + sep.size()) != std::string::npos) return false;
  const std::string scheme = urlString.substr(0, at), rest = urlString.substr(at + sep.size());
  const std::int32_t appKind = GetAppKind();
  struct Scheme {
    const char* name;
    int kind;  // -1: every edition
    bool https;
  };
  static constexpr Scheme kSchemes[] = {
      {"tavix-import-file-http", -1, false},           {"tavix-import-file-https", -1, true},
      {"tavix-stridelo-import-file-http", 0, false},   {"tavix-stridelo-import-file-https", 0, true},
      {"tavix-amblewise-import-file-http", 1, false},  {"tavix-amblewise-import-file-https", 1, true},
      {"tavix-pedaltrace-import-file-http", 3, false}, {"tavix-pedaltrace-import-file-https", 3, true},
  };
  for (const Scheme& s : kSchemes) {
    if (scheme != s.name) continue;
    if (s.kind >= 0 && !anyApp && appKind != s.kind) return false;
    if (pNewURLString) *pNewURLString = (s.https ? "https://" : "http://") + rest;
    return true;
  }
  return false;
}

void Import::presentImportVC() {
  auto importVC = std::make_shared<ImportVC>();
  auto nav = std::make_shared<ui::NavigationController>(importVC);
  if (!AppShell::presentModalOverSelectedTab(nav)) applog("Import presentImportVC", "no screen to present on");
}

// Reads from the row with key 1 of the kelvo table, the same row that setLastImportCompetitorID
// updates.
std::int32_t Import::getLastImportCompetitorID() {
  SQLStatement stmt("SELECT lastImportCompetitorID FROM kelvo WHERE key=1");
  stmt.step();
  return stmt.columnInt();
}

void Import::setLastImportCompetitorID(std::int32_t competitorID) {
  SQLStatement stmt("UPDATE kelvo SET lastImportCompetitorID=? WHERE key=1");
  stmt.bindInt(competitorID);
  stmt.step();
}

// Deletes the runs flagged as imports, whether or not their import was confirmed in part, together
// with a route that was made just for such a run.
void Import::deleteImports() {
  std::vector<std::int32_t> runIDs;
  {
    SQLStatement stmt("SELECT runID FROM run WHERE import=1");
    while (stmt.step() == SQLITE_ROW) runIDs.push_back(stmt.columnInt());
  }
  // Collected first: deleting while stepping would change the rows being read.
  for (std::int32_t runID : runIDs) {
    // A confirmation that stopped at a later check (or with the process) made the route the file named;
    // with its run gone it would stay behind, a route without rides that nobody asked for.
    const std::int32_t routeID = Run::getRouteForRun(runID);
    // The requested name, the run's route and the route's name are read before deleteRun, because
    // they are found through the run.
    std::string asked;
    if (auto stored = Run::getImportDictForRun(runID)) asked = (*stored)[kImportDictKeyCreateRouteName].stringValue();
    const std::optional<std::string> routeName = routeID > 0 ? Route::nameForRouteID(routeID) : std::nullopt;
    Run::deleteRun(runID);
    // The route goes when its name is the one the import asked to create and Route agrees that it
    // can be deleted. A run that was matched to an existing route has no such request, so that
    // route stays.
    if (!asked.empty() && routeName && sameIgnoringCase(*routeName, asked) && Route::canDeleteRouteID(routeID)) {
      applog("Import deleteImports", "route %d \"%@\" made for import run %d goes with it", routeID, *routeName, runID);
      Route::deleteRouteID(routeID);
    }
  }
}

void Import::deleteUnfinishedImports(const std::optional<std::string>& keep) {
  std::vector<std::int32_t> runIDs;
  {
    // allocateRun starts a row with routeID -2, and importWith sets the import flag at its end,
    // once the file has been accepted. A row with the first and without the second is therefore
    // treated as an import that broke off.
    SQLStatement stmt("SELECT runID FROM run WHERE routeID=-2 AND import=0");
    while (stmt.step() == SQLITE_ROW) runIDs.push_back(stmt.columnInt());
  }
  for (std::int32_t runID : runIDs) {
    applog("Import deleteUnfinishedImports", "run %d was left by an import that did not finish", runID);
    Run::deleteRun(runID);
  }
  clearInbox(keep);
}

std::int32_t Import::count() {
  SQLStatement stmt("SELECT COUNT(*) FROM run WHERE import=1");
  stmt.step();
  return stmt.columnInt();
}

void Import::cleanInbox() { clearInbox(std::nullopt); }

// Protects a file from later clearing of the Inbox. The file must exist at the time of the call,
// since its identity is read from disk; a path that gives none is ignored, and a file already
// listed is not added again.
void Import::spareInInbox(const std::string& path) {
  const std::optional<ns::FileIdentity> file = ns::fileIdentityAtPath(path);
  if (file && !spared(file)) sparedInInbox().push_back(*file);
}

// Finds the Inbox path of a file that may have been named by another path, by comparing identities
// instead of strings. Gives nothing when the file cannot be identified or is not in the Inbox.
std::optional<std::string> Import::inboxEntryForFile(const std::string& path) {
  const std::optional<ns::FileIdentity> file = ns::fileIdentityAtPath(path);
  if (!file) return std::nullopt;
  // Its folders too, never through a link.
  std::error_code ec;
  // Errors of the walk land in ec and end the loop, so a missing or unreadable Inbox gives no
  // result instead of an exception.
  for (auto it = std::filesystem::recursive_directory_iterator(inboxDirectory(), ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code kind;
    if (it->is_regular_file(kind) && ns::fileIdentityAtPath(it->path().string()) == file) return it->path().string();
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------------------------
// Instance side: rows

Import::Import() {
  // The single-row statements are prepared once per importer and reset after each use, which saves
  // preparing them again for the many rows of a track. The multi-row ones are built in
  // writePendingRows when first needed.
  insertCoordStmt_ = std::make_unique<SQLStatement>(
      "INSERT INTO coordinate (runID, sequenceID, timeOffset, latitude, longitude, distanceDelta, speed) VALUES (?, "
      "?, ?, ?, ?, ?, ?)");
  insertAltitudeStmt_ = std::make_unique<SQLStatement>(
      "INSERT INTO altitude (runID, sequenceID, timeOffset, altitude, distanceDelta, climbSpeed) VALUES (?, ?, ?, ?, "
      "?, ?)");
  insertRunState_ =
      std::make_unique<SQLStatement>("INSERT INTO runState (runID, timeOffset, runState) VALUES (?, ?, ?)");
  insertStopDetection_ = std::make_unique<SQLStatement>(
      "INSERT INTO stopDetection (runID, sequenceID, timeOffset, action) VALUES (?, ?, ?, ?)");
}

Import::~Import() = default;

// The base accepts no file; ImportGlobals asks the format classes, which answer for their own
// type.
bool Import::canImportFileURL_url_mimeType(const ns::URL&, const std::optional<ns::URL>&,
                                           const std::optional<std::string>&) {
  return false;
}

// Creates the run row that the points will refer to. Until this has set a positive runID_, the
// insert and update methods do nothing, so it must come before the first of them. Route -2 and
// competitor -1 stand for "not chosen yet", and the zero totals are filled in by importWith or by
// the own block.
void Import::allocateRun() {
  runID_ = Run::
      addRunWithRouteID_activityID_startTime_runTime_stoppedTime_distance_ascent_descent_calories_weight_official_runEditFlags_coordinateHasSpeed_altitudeHasClimbSpeed(
          -2, Activity::selectedActivityID(), ns::Clock::now(), 0, 0, 0, 0, 0, 0, gWeight, false, 0, false, false);
  Run::setCompetitorID_forRun(-1, runID_);
}

// Starts a stretch that is not joined to the previous one: the next point gets a distance of 0,
// and the next altitude adds no climb. Totals and sequence numbers carry on, so the rows of one
// run stay numbered without a break.
void Import::insertNewSegment() {
  lastLocation_.reset();
  lastDistanceDelta_ = 0;
  haveLastAltitude_ = false;
}

void Import::insertLatitude_longitude_timeOffset(double latitude, double longitude, double timeOffset) {
  // With haveTavixXML_ set, the rows come from the block's own tables. Track points added as well
  // would repeat sequence numbers, since both ways count from 0.
  if (haveTavixXML_ || runID_ <= 0) return;
  loc::Location here({latitude, longitude}, 0, 5, -1, ns::Date());
  double delta = lastLocation_ ? GetDistanceBetweenLocations(*lastLocation_, here) : 0.0;
  if (!std::isfinite(delta)) delta = 0;
  lastLocation_ = here;
  lastDistanceDelta_ = delta;
  // A sum that would overflow to infinity keeps its old value, so one absurd point cannot spoil
  // the stored distance.
  if (std::isfinite(totalDistance_ + delta)) totalDistance_ += delta;
  // The row waits in memory with its sequence number already given, so numbering follows the order
  // of the calls and not the moment of writing.
  pendingCoords_.push_back({coordSequenceID_++, {timeOffset, latitude, longitude, delta}});
  if (pendingCoords_.size() >= kPointBatch) writePendingRows(false);
}

void Import::insertLatitude_longitude(double latitude, double longitude) {
  insertLatitude_longitude_timeOffset(latitude, longitude, 0);
}

void Import::insertAltitude_timeOffset_distanceDelta(double altitude, double timeOffset, double distanceDelta) {
  if (haveTavixXML_ || runID_ <= 0) return;
  // Climb is summed from neighbouring altitudes: 100, 130, 110 gives an ascent of 30 and a descent
  // of 20. The first altitude of a segment has nothing to be compared with and just sets the
  // reference.
  if (haveLastAltitude_) {
    // Absurd elevations (any finite number parses) must not sum to infinity.
    const double change = altitude - lastAltitude_;
    if (change > 0 && std::isfinite(totalAscent_ + change)) totalAscent_ += change;
    if (change < 0 && std::isfinite(totalDescent_ - change)) totalDescent_ -= change;
  }
  lastAltitude_ = altitude;
  haveLastAltitude_ = true;
  // An altitude row has three values; the fourth is filler for the shared row type and is not
  // bound.
  pendingAltitudes_.push_back({altitudeSequenceID_++, {timeOffset, altitude, distanceDelta, 0}});
  if (pendingAltitudes_.size() >= kPointBatch) writePendingRows(false);
}

// Moves queued rows into the database. With all false it writes full batches and leaves the rest
// queued; with all true it also writes the remainder one row at a time. importWith has to call it
// with true at the end, or the last points of a track would be missing.
void Import::writePendingRows(bool all) {
  // Rows of a table go in the order they came, so they are stored as one at a time would store them.
  auto write = [&](std::vector<PendingRow>& rows, std::size_t values, SQLStatement& one,
                   std::unique_ptr<SQLStatement>& batch, const char* insert) {
    std::size_t done = 0;
    for (; rows.size() - done >= kPointBatch; done += kPointBatch) {
      // Built for the first full batch and then reused, so a short track that never fills one does
      // not pay for preparing it.
      if (!batch) {
        std::string sql = insert;
        // The placeholders are runID, sequenceID, the values and a closing 0: 4 values make 7, and
        // 3 values make 6. A new column has to be added here, in the bind calls and in both INSERT
        // texts.
        const std::string tuple = values == 4 ? "(?, ?, ?, ?, ?, ?, ?)" : "(?, ?, ?, ?, ?, ?)";
        for (std::size_t i = 0; i < kPointBatch; ++i) sql += (i ? ", " : "") + tuple;
        batch = std::make_unique<SQLStatement>(sql.c_str());
      }
      for (std::size_t i = done; i < done + kPointBatch; ++i) {
        batch->bindInt(runID_);
        batch->bindInt(rows[i].sequenceID);
        for (std::size_t v = 0; v < values; ++v) batch->bindDouble(rows[i].values[v]);
        // The last column, speed or climbSpeed, is stored as 0 for imported track points.
        batch->bindDouble(0);
      }
      batch->step();
      batch->reset();
    }
    for (; all && done < rows.size(); ++done) {
      one.bindInt(runID_);
      one.bindInt(rows[done].sequenceID);
      for (std::size_t v = 0; v < values; ++v) one.bindDouble(rows[done].values[v]);
      one.bindDouble(0);
      one.step();
      one.reset();
    }
    // Dropped in one go after the loops, because erasing from the front of the vector for each row
    // would move the others every time.
    rows.erase(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(done));
  };
  write(pendingCoords_, 4, *insertCoordStmt_, insertCoordBatch_,
        "INSERT INTO coordinate (runID, sequenceID, timeOffset, latitude, longitude, distanceDelta, speed) VALUES ");
  write(pendingAltitudes_, 3, *insertAltitudeStmt_, insertAltitudeBatch_,
        "INSERT INTO altitude (runID, sequenceID, timeOffset, altitude, distanceDelta, climbSpeed) VALUES ");
}

void Import::insertAltitude_timeOffset(double altitude, double timeOffset) {
  insertAltitude_timeOffset_distanceDelta(altitude, timeOffset, 0);
}

// Adds an altitude that belongs to the latest point and so takes over that point's distance. It
// must be called after the point is inserted, or it would carry the distance of the one before.
void Import::insertAltitude(double altitude) {
  // Tested here as well as in the called method, since otherwise the flag below would be set for a
  // ride whose columns come from its own block.
  if (haveTavixXML_ || runID_ <= 0) return;
  insertAltitude_timeOffset_distanceDelta(altitude, 0, lastDistanceDelta_);
  // The column needs writing once per run; the member saves an UPDATE for each further altitude.
  if (!altitudeHasDistanceDelta_) {
    updateColumn_bool("altitudeHasDistanceDelta", true);
    altitudeHasDistanceDelta_ = true;
  }
}

// Written at once instead of being queued, and not blocked by haveTavixXML_ as the point methods
// are.
void Import::insertRunState_timeOffset(std::int32_t runState, double timeOffset) {
  if (runID_ <= 0) return;
  SQLStatement& s = *insertRunState_;
  s.bindInt(runID_);
  s.bindDouble(timeOffset);
  s.bindInt(runState);
  s.step();
  s.reset();
}

void Import::insertAction_timeOffset(std::int32_t action, double timeOffset) {
  if (runID_ <= 0) return;
  SQLStatement& s = *insertStopDetection_;
  s.bindInt(runID_);
  // The number is used up after the guard, so calls made before there is a run leave no gap in the
  // sequence.
  s.bindInt(stopDetectionSequenceID_++);
  s.bindDouble(timeOffset);
  s.bindInt(action);
  s.step();
  s.reset();
}

// ---------------------------------------------------------------------------------------------------------
// Instance side: the run row

void Import::updateColumn_text(const char* column, const std::string& text) {
  if (runID_ <= 0) return;
  // A column name cannot be a bound parameter, so it is formatted into the SQL text. Pass a fixed
  // name here, not text from a file; the value itself is bound.
  SQLStatement s(ns::format("UPDATE run SET %s=? WHERE runID=?", column).c_str());
  s.bindNSString(text);
  s.bindInt(runID_);
  s.step();
}

void Import::updateColumn_double(const char* column, double value) {
  if (runID_ <= 0) return;
  SQLStatement s(ns::format("UPDATE run SET %s=? WHERE runID=?", column).c_str());
  s.bindDouble(value);
  s.bindInt(runID_);
  s.step();
}

void Import::updateColumn_bool(const char* column, bool value) {
  if (runID_ <= 0) return;
  SQLStatement s(ns::format("UPDATE run SET %s=? WHERE runID=?", column).c_str());
  s.bindBOOL(value);
  s.bindInt(runID_);
  s.step();
}

void Import::updateColumn_int(const char* column, std::int32_t value) {
  if (runID_ <= 0) return;
  SQLStatement s(ns::format("UPDATE run SET %s=? WHERE runID=?", column).c_str());
  s.bindInt(value);
  s.bindInt(runID_);
  s.step();
}

void Import::updateStartTime_startTimeZone(ns::Date startTime, const std::optional<std::string>& startTimeZone) {
  if (runID_ <= 0) return;
  // A file that names no zone gets the default zone of this device.
  const std::string zone = startTimeZone.value_or(ns::TimeZone::defaultTimeZone().name());
  SQLStatement s("UPDATE run SET startTime=?, startTimeZone=? WHERE runID=?");
  s.bindNSDate(startTime);
  s.bindNSString(zone);
  s.bindInt(runID_);
  s.step();
}

void Import::updateNotes(const std::string& notes) {
  if (runID_ <= 0) return;
  // Trimmed before it is measured, so blank space at the ends does not use up the limit.
  Run::setNotes_forRun(bounded(ImportTrimmed(notes), kImportMaxNotesCharacters, "the notes"), runID_);
}

// Returns the text cut to the limit and, when something was lost, adds a sentence about it to
// shortenedTexts_, which ImportGlobals copies after the import. The parameter what goes into that
// sentence, as in "shortened the notes from 900 to 800 characters".
std::string Import::bounded(std::string_view text, std::size_t maxCharacters, const char* what) {
  ImportBounded b = ImportBoundedText(text, maxCharacters);
  if (b.cut) {
    // A cut keeps whole graphemes, so it may stop a few characters short of the bound.
    std::string cut = ns::format("shortened %s from %@ to %@ characters", what, b.characters, CharacterCount(b.text));
    applog("Import bounded", "%@", cut);
    shortenedTexts_.push_back(std::move(cut));
  }
  return std::move(b.text);
}

// Adds a remark to the same list that bounded fills, so it reaches the caller along with the
// shortened texts.
void Import::note(std::string text) {
  applog("Import note", "%@", text);
  shortenedTexts_.push_back(std::move(text));
}

void Import::updatePathOnly(bool pathOnly) {
  if (runID_ <= 0) return;
  Run::setPathOnly_forRun(pathOnly, runID_);
}

// Assigns an existing route of that name, compared without regard to case. If there is none, the
// name is kept in importDict_ as a request; no route is created here. importWith stores the
// request with the run, and deleteImports reads it back.
void Import::updateRouteName(const std::string& routeName) {
  if (runID_ < 1) return;
  const std::string name = bounded(ImportTrimmed(routeName), kImportMaxNameCharacters, "the route name");
  for (const auto& route : Route::routes()) {
    if (!sameIgnoringCase(route->name(), name)) continue;
    // -2 is the value allocateRun uses for an unchosen route. A file naming a route just like that
    // entry is asking for a real route, so the name becomes a request instead of an assignment.
    if (route->routeID() == -2)
      importDict_[kImportDictKeyCreateRouteName] = name;
    else
      Run::setRoute_forRun(route->routeID(), runID_);
    return;
  }
  importDict_[kImportDictKeyCreateRouteName] = name;
}

// Picks the activity type from keywords found anywhere in the text. The list order decides: the
// first type with a hit is taken, and the result is false if that type has no activity. Without a
// run the answer is the same, but nothing is stored.
bool Import::updateActivityFromString(const std::string& text) {
  const std::string lowerText = asciiLower(text);
  for (const auto& type : ActivityType::activityTypes()) {
    const std::string keywords = type->activityTypeLocStrWithFormat("ActivityTypeImportKeywordsFor%@");
    bool found = false;
    std::size_t start = 0;
    // With keywords "ride,bike" and text "Bike trip", the first pass tries "ride" up to the comma
    // at 4, then start is 5 and the second takes "bike" up to the end at 9.
    while (start <= keywords.size() && !found) {
      std::size_t comma = keywords.find(',', start);
      if (comma == std::string::npos) comma = keywords.size();
      const std::string keyword = asciiLower(keywords.substr(start, comma - start));
      // The empty keyword must be skipped, as find reports an empty string in any text and a stray
      // comma would make the type match everything.
      if (!keyword.empty() && lowerText.find(keyword) != std::string::npos) found = true;
      start = comma + 1;
    }
    if (!found) continue;
    for (const auto& activity : Activity::activities()) {
      if (activity->activityTypeID() != type->activityTypeID()) continue;
      if (runID_ > 0) Run::setActivityID_forRun(activity->activityID(), runID_);
      return true;
    }
    return false;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------------------
// The own block

void Import::parser_didStartElement(xml::Parser*, const std::string& elementName,
                                    const std::map<std::string, std::string>&) {
  ownBlockElementStarted(elementName);
}

// Text is gathered from zero at each start tag, so at an end tag the buffer holds what came after
// the latest start. Elements outside the tavix prefix switch gathering off, which keeps long
// foreign text out of memory.
void Import::ownBlockElementStarted(std::string_view elementName) {
  elementCharacters_.clear();
  addElementCharacters_ = elementName.starts_with("tavix:");
}

void Import::parser_foundCharacters(xml::Parser* parser, const std::string& text) {
  parser_foundCharactersInPlace(parser, text);
}

void Import::parser_foundCharactersInPlace(xml::Parser*, std::string_view text) {
  // Appended rather than assigned, because a parser may deliver the text of one element in several
  // pieces, with CDATA in between.
  if (addElementCharacters_) elementCharacters_ += text;
}

void Import::parser_foundCDATA(xml::Parser*, const std::string& data) {
  if (addElementCharacters_) elementCharacters_ += data;
}

// Stops the import with a reason meant for the user. The first reason wins, and later calls are
// ignored. Without a line given, the parser's current one is used; with no parser either, as after
// the parse, the message has no line.
void Import::refuse(xml::Parser* parser, const std::string& why, std::optional<int> line) {
  if (errorStr_) return;
  if (!line && parser) line = parser->currentLineNumber();
  const std::string text = line ? ns::format("%@ (line %d)", why, *line) : why;
  applog("Import refused", "%@", text);
  // Must be set before abortParsing: the abort can come back through parser_parseErrorOccurred,
  // which keeps quiet when a reason is already there.
  errorStr_ = text;
  if (parser) parser->abortParsing();
}

void Import::parser_parseErrorOccurred(xml::Parser*, int code, int line, int column, const std::string& message) {
  // A refusal has said why already; the parser's "aborted" adds nothing.
  if (errorStr_) return;
  const std::string description = ImportParseErrorText(message, line, column);
  errorStr_ = description;
  applog("Import parseErrorOccurred", "code=%d, domain=\"%@\", description=\"%@\"", code, "NSXMLParserErrorDomain",
         description);
}

void Import::parser_didEndElement(xml::Parser* parser, const std::string& elementName) {
  ownBlockElementEnded(parser, elementName);
}

void Import::ownBlockElementEnded(xml::Parser* parser, std::string_view elementName) {
  // More than 6 characters means that something follows the prefix "tavix:". The prefix is
  // compared first, so the full name is lowered just for elements of the block.
  if (elementName.size() > 6 && asciiLower(elementName.substr(0, 6)) == "tavix:")
    tavixElementEnded(parser, asciiLower(elementName));
}

// Handles one finished element of the own block, with its name already in lower case. The activity
// and the start time are spread over several elements, so their parts are stored and the matching
// process method is tried after each; it acts once the set is complete, whatever the order.
void Import::tavixElementEnded(xml::Parser* parser, const std::string& name) {
  if (errorStr_) return;
  const std::string& text = elementCharacters_;
  if (name == "tavix:activityname") {
    tavixActivityName_ = bounded(text, kImportMaxNameCharacters, "the activity name");
    processTavixActivity();
  } else if (name == "tavix:activitytypeid") {
    if (!text.empty()) tavixActivityTypeID_ = ImportIntValue(text);
    processTavixActivity();
  } else if (name == "tavix:activityspeedbased") {
    // Noted even for an empty element, since processTavixActivity waits for the element to have
    // been seen, not for a value.
    haveTavixActivitySpeedBased_ = true;
    if (!text.empty()) tavixActivitySpeedBased_ = ImportIntValue(text) != 0;
    processTavixActivity();
  } else if (name == "tavix:starttime") {
    tavixStartTimeStr_ = text;
    processTavixStartTime(parser);
  } else if (name == "tavix:starttimezone") {
    tavixStartTimeZoneStr_ = text;
    processTavixStartTime(parser);
  }
  // From here on an empty element counts as absent, so it does not overwrite a column with 0 or an
  // empty text. The elements above had to be handled first, because for some of them being present
  // is enough. They match nothing below and fall through without effect.
  if (text.empty()) return;
  if (name == "tavix:routeid") {
    // ImportIntValue gives 0 for bad text too, so the text must first prove to be a number. A
    // route number other than 0 is not applied; the route is then found by its name.
    if (ImportNumberFromString(text) && ImportIntValue(text) == 0 && runID_ > 0) Run::setRoute_forRun(0, runID_);
  } else if (name == "tavix:routename") {
    updateRouteName(text);
  } else if (name == "tavix:notes") {
    // Stored without trimming, unlike updateNotes, so the block's notes keep their blank space.
    updateColumn_text("notes", bounded(text, kImportMaxNotesCharacters, "the notes"));
  } else if (name == "tavix:competitorname") {
    matchCompetitor_byInitials(bounded(text, kImportMaxNameCharacters, "the competitor's name"), false);
  } else if (name == "tavix:competitorinitials") {
    matchCompetitor_byInitials(bounded(text, kImportMaxNameCharacters, "the competitor's initials"), true);
  } else if (name == "tavix:runstatetable" || name == "tavix:stopdetectiontable" || name == "tavix:coordinatetable" ||
             name == "tavix:altitudetable") {
    const char* table = name == "tavix:runstatetable"        ? "runState"
                        : name == "tavix:stopdetectiontable" ? "stopDetection"
                        : name == "tavix:coordinatetable"    ? "coordinate"
                                                             : "altitude";
    // A second copy would number its rows from 0 again, over the first one's.
    if (!tavixTablesRead_.insert(table).second) {
      refuse(parser, ns::format("the ride's own block holds its %@ table twice", table));
    } else if (const std::optional<std::string> problem = insertTavixTable_text_runID(table, text, runID_)) {
      refuse(parser, *problem);
    }
  } else {
    for (const TavixColumn& c : kTavixColumns) {
      if (name != c.element) continue;
      if (c.kind == ColumnKind::Double) {
        if (const std::optional<std::string> problem = tavixValueProblem(c, text)) {
          // After a refusal the value is not written; the run will be deleted by importWith.
          refuse(parser, "the ride's own block has " + *problem);
          break;
        }
      }
      if (c.kind == ColumnKind::Double) updateColumn_double(c.column, ImportDoubleValue(text));
      if (c.kind == ColumnKind::Bool) updateColumn_bool(c.column, ImportIntValue(text) != 0);
      if (c.kind == ColumnKind::Int) updateColumn_int(c.column, ImportIntValue(text));
      break;
    }
  }
}

// Called after either of the two start elements and returns until both are there, so the second
// one to arrive does the work.
void Import::processTavixStartTime(xml::Parser* parser) {
  if (!tavixStartTimeStr_ || !tavixStartTimeZoneStr_ || runID_ <= 0) return;
  // The block rebuilds the ride as it was: its start is stored as the text it carries, which must be what
  // the database itself would hold, or the import says so; it never becomes the time of the import.
  const std::string& time = *tavixStartTimeStr_;
  const std::string& zone = *tavixStartTimeZoneStr_;
  const std::optional<ns::Date> date = SQLStatement::nsDateFromUTCSqlDate(time.c_str());
  // The text is read and written back, and the two must be identical. This also turns away a time
  // that can be read but is spelled differently, since the text itself is what gets stored.
  if (!date || SQLStatement::sqlUTCDateNSStringFromNSDate(*date) != time) {
    refuse(parser, ns::format("the ride's own block has the start time \"%@\", which is not a time as stored "
                              "(yyyy-MM-dd HH:mm:ss.SSS in UTC)",
                              ImportBoundedText(time, 64).text));
    return;
  }
  if (!ns::TimeZone::knownTimeZoneWithName(zone)) {
    refuse(parser, ns::format("the ride's own block names the start's time zone \"%@\", which is not known here",
                              ImportBoundedText(zone, 64).text));
    return;
  }
  SQLStatement s("UPDATE run SET startTime=?, startTimeZone=? WHERE runID=?");
  // Bound as text and not as a date, so the stored value is exactly the one just checked.
  s.bindNSString(time);
  s.bindNSString(zone);
  s.bindInt(runID_);
  s.step();
  // importWith looks at this after the parse and refuses a block that owed a start but did not
  // give one.
  tavixStartTaken_ = true;
}

// Chooses the activity for a ride from its own block: first one with the same name and type, then
// the first of the same type, and failing both a request to create it. A type of -1 means that
// none has been read yet.
void Import::processTavixActivity() {
  if (!tavixActivityName_ || tavixActivityTypeID_ == -1 || !haveTavixActivitySpeedBased_ || runID_ <= 0) return;
  const auto& activities = Activity::activities();
  for (const auto& a : activities) {
    if (!sameIgnoringCase(a->name(), *tavixActivityName_)) continue;
    // An entry with ID 0 is passed over, here and in the second loop, so the search goes on to the
    // next way of choosing.
    if (a->activityTypeID() == tavixActivityTypeID_ && a->activityID() != 0) {
      Run::setActivityID_forRun(a->activityID(), runID_);
      return;
    }
    // The first entry with this name settles the search by name, even if its type is different.
    break;
  }
  for (const auto& a : activities) {
    if (a->activityTypeID() != tavixActivityTypeID_) continue;
    if (a->activityID() != 0) {
      Run::setActivityID_forRun(a->activityID(), runID_);
      return;
    }
    break;
  }
  // The three values are stored together as text, because creating an activity needs its name,
  // type and speed setting.
  importDict_[kImportDictKeyCreateActivityName] = *tavixActivityName_;
  importDict_[kImportDictKeyCreateActivityTypeID] = ns::format("%d", tavixActivityTypeID_);
  importDict_[kImportDictKeyCreateActivitySpeedBased] = ns::format("%d", tavixActivitySpeedBased_ ? 1 : 0);
}

// Looks a competitor up by initials or by name. An entry with ID -1, the value allocateRun sets,
// does not count as a match. Without a match the text becomes a creation request, under separate
// keys for name and initials.
void Import::matchCompetitor_byInitials(const std::string& text, bool byInitials) {
  for (const auto& c : Competitor::competitors()) {
    if (!sameIgnoringCase(byInitials ? c->initials() : c->name(), text)) continue;
    if (c->competitorID() != -1 && runID_ > 0) {
      Run::setCompetitorID_forRun(c->competitorID(), runID_);
      return;
    }
    break;
  }
  importDict_[byInitials ? kImportDictKeyCreateCompetitorInitials : kImportDictKeyCreateCompetitorName] = text;
}

// Reads comma-separated rows into one of four tables and returns the reason when a row cannot be
// part of a ride. Rows before the bad one have been inserted by then; the caller refuses the file,
// and importWith deletes the run. An unknown table name, or having no run, inserts nothing and is
// no error.
std::optional<std::string> Import::insertTavixTable_text_runID(const std::string& table, std::string_view text,
                                                               std::int32_t runID) {
  if (runID <= 0) return std::nullopt;
  const char* sql = nullptr;
  int fields = 0;
  bool sequenced = true;
  if (table == "runState") {
    sql = "INSERT INTO runState (runID, timeOffset, runState) VALUES (?, ?, ?)";
    fields = 2;
    // The runState table has no sequenceID column, so no number may be bound for it or the later
    // values would shift by one place.
    sequenced = false;
  } else if (table == "stopDetection") {
    sql = "INSERT INTO stopDetection (runID, sequenceID, timeOffset, action) VALUES (?, ?, ?, ?)";
    fields = 2;
  } else if (table == "coordinate") {
    sql =
        "INSERT INTO coordinate (runID, sequenceID, timeOffset, latitude, longitude, distanceDelta, speed) VALUES "
        "(?, ?, ?, ?, ?, ?, ?)";
    // Counts the values in the text, without runID and sequenceID: the 7 placeholders of a
    // coordinate leave 5.
    fields = 5;
  } else if (table == "altitude") {
    sql =
        "INSERT INTO altitude (runID, sequenceID, timeOffset, altitude, distanceDelta, climbSpeed) VALUES (?, ?, "
        "?, ?, ?, ?)";
    fields = 4;
  } else {
    return std::nullopt;
  }
  SQLStatement stmt(sql);
  std::int32_t sequenceID = 0;
  for (const std::string& line : ImportTrimmedLines(text)) {
    // The shortest row of two fields, such as "0,1", has 3 characters; anything shorter is taken
    // as a blank or stray line.
    if (line.size() < 3) continue;
    // Missing fields read as 0, as text that is not a number does.
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // Stops after the expected number of fields, so "5,1,9" read for two fields gives "5" and "1"
    // and the rest is ignored. The parts are views into line and must not outlive this pass of the
    // loop.
    while (static_cast<int>(parts.size()) < fields) {
      std::size_t comma = line.find(',', start);
      if (comma == std::string::npos) {
        parts.emplace_back(std::string_view(line).substr(start));
        break;
      }
      parts.emplace_back(std::string_view(line).substr(start, comma - start));
      start = comma + 1;
    }
    parts.resize(static_cast<std::size_t>(fields));
    // The time offset comes first in every table; a coordinate's position follows it.
    const double offset = ImportDoubleValue(parts[0]);
    // The finite test stands beside the range because "nan" has been read as 0, which the range
    // alone would let through.
    if (ImportNumberIsNotFinite(parts[0]) || offset < 0 || offset > kImportMaxSpan) {
      return ns::format("the ride's own %@ table has the time offset \"%@\" (offsets run from 0 to %.0f s)", table,
                        ImportTrimmed(parts[0]), kImportMaxSpan);
    }
    if (table == "coordinate") {
      const std::string lat(parts[1]), lon(parts[2]);
      if (const std::optional<std::string> problem = ImportPositionProblem(&lat, &lon)) {
        return "the ride's own coordinate table has a " + *problem;
      }
    }
    stmt.bindInt(runID);
    // Counted here, after the checks and the skipping of short lines, so the stored rows are
    // numbered from 0 without gaps.
    if (sequenced) stmt.bindInt(sequenceID++);
    if (table == "runState" || table == "stopDetection") {
      stmt.bindDouble(ImportDoubleValue(parts[0]));
      stmt.bindInt(ImportIntValue(parts[1]));
    } else {
      for (const auto& p : parts) stmt.bindDouble(ImportDoubleValue(p));
    }
    stmt.step();
    stmt.reset();
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------------------------
// The base parse

void Import::importFileURL(const ns::URL& fileURL) {
  const ns::Date start = ns::Date::date();
  auto data = ImportReadFile(fileURL.path(), "Import importFileURL");
  if (data) {
    importData(*data);
    return;
  }
  errorStr_ = LocStr("ImportFileUnreadable");
  applog("Import importFileURL", "%.1f seconds", ns::Date::date().timeIntervalSinceDate(start));
  // A run may have been allocated before the file turned out to be unreadable; it has no rows
  // worth keeping. Setting runID_ to -1 makes the insert and update methods do nothing afterwards.
  if (runID_ > 0) Run::deleteRun(runID_);
  runID_ = -1;
}

void Import::importData(const ns::Data& data) {
  importWith([&](xml::Parser& parser) { parser.parse(data); });
}

void Import::importFile(ImportFile& file) {
  importWith([&](xml::Parser& parser) { file.parseWith(parser); });
}

// Runs one import from parse to stored run. The parse argument feeds the parser with this object
// as delegate, so rows and errors arrive through the callbacks above. Afterwards come the checks
// that need the whole file, then the queued rows, and last the flag, requests and totals.
void Import::importWith(const std::function<void(xml::Parser&)>& parse) {
  errorStr_.reset();
  const ns::Date start = ns::Date::date();
  {
    xml::Parser xmlParser;
    xmlParser.setDelegate(this);
    SQLStatement::beginTransaction();
    parse(xmlParser);
    // coordSequenceID_ counts the points accepted from the track, so 0 means that there were none.
    // A ride with its own block is exempt, since its points come from a table.
    if (!errorStr_ && !haveTavixXML_ && runID_ > 0 && coordSequenceID_ == 0) {
      errorStr_ = noPointText();
      applog("Import refused", "%@", *errorStr_);
    }
    // A block that rebuilds the ride from its tables, or names a start, must give it; a block of names and
    // notes alone leaves the start to the track, as it always did.
    const bool blockOwesAStart = tavixStartTimeStr_ || tavixStartTimeZoneStr_ || !tavixTablesRead_.empty();
    if (!errorStr_ && haveTavixXML_ && blockOwesAStart && runID_ > 0 && !tavixStartTaken_) {
      refuse(nullptr, tavixStartTimeStr_ ? "the ride's own block has no start time zone"
                                         : "the ride's own block has no start time");
    }
    // A refused or broken file's run goes with its rows: what waits is not written.
    if (!errorStr_) writePendingRows(true);
    pendingCoords_.clear();
    pendingAltitudes_.clear();
    // Commits after a refusal as well; rows that were already written, by full batches or by the
    // own block's tables, are removed with the run below.
    SQLStatement::commit();
    xmlParser.setDelegate(nullptr);
  }
  applog("Import importFileURL", "%.1f seconds", ns::Date::date().timeIntervalSinceDate(start));
  if (errorStr_) {
    if (runID_ > 0) Run::deleteRun(runID_);
    runID_ = -1;
    return;
  }
  if (runID_ <= 0) return;
  // Set this late on purpose of meaning: count and deleteImports go by this flag, so they see runs
  // whose file was accepted.
  Run::setImport_forRun(true, runID_);
  ns::Dict dict;
  for (const auto& [k, v] : importDict_) dict[k] = ns::Value(v);
  const std::optional<ns::Value> stored(std::in_place, std::move(dict));
  // Creation requests are saved with the run, so they are still there when the object that parsed
  // the file is gone.
  Run::setImportDict_forRun(stored, runID_);
  // The own block has written its totals column by column; the sums below belong to the track and
  // would replace them with zeros.
  if (haveTavixXML_) return;
  double calories = 0;
  Run::calculateCaloriesForRun_flat_pCalories(runID_, false, &calories);
  // A value that is not finite is stored as 0, as with the sums guarded during the insert calls.
  if (!std::isfinite(calories)) calories = 0;
  SQLStatement s(
      "UPDATE run SET runTime=?, stoppedTime=?, distance=?, ascent=?, descent=?, calories=?, weight=? WHERE runID=?");
  s.bindDouble(totalRunTime_);
  s.bindDouble(totalStoppedTime_);
  s.bindDouble(totalDistance_);
  s.bindDouble(totalAscent_);
  s.bindDouble(totalDescent_);
  s.bindDouble(calories);
  s.bindDouble(gWeight);
  s.bindInt(runID_);
  s.step();
}

// ---------------------------------------------------------------------------------------------------------
// ImportGlobals

ImportGlobals::ImportGlobals() {
  // The callback holds a plain pointer to this object, so the destructor has to remove the
  // observer.
  ns::NotificationCenter::defaultCenter().addObserver(this, kHandleOpenURLNotification,
                                                      [this](const ns::Notification&) { handleURL(); });
}

ImportGlobals::~ImportGlobals() {
  ns::NotificationCenter::defaultCenter().removeObserver(this);
  // The download has this object as its delegate and must be stopped before the object goes.
  if (importDownload_) importDownload_->cancel();
  if (aiaView_) {
    aiaView_->setDelegate(nullptr);
    aiaView_->dismissWithClickedButtonIndex_animated(0, false);
  }
}

ImportGlobals* ImportGlobals::shared() { return gImportGlobals.get(); }

// Covers the stages of an import: a download still running, a delayed step waiting to run, and the
// time the progress alert is up.
bool ImportGlobals::busy() const {
  return aiaView_ != nullptr || perform_.pendingCount() > 0 || (importDownload_ && !importDownload_->finished());
}

// Takes the address the app was opened with. One that is neither an import scheme nor a file is
// left in place, uncleared, for other code to use. An import address that cannot be parsed is
// logged and cleared, so it is not tried again.
void ImportGlobals::handleURL() {
  std::optional<std::string> text = AppShell::openedURL();
  if (!text) return;
  std::string webAddress;
  if (Import::isTavixImportURLString_anyApp_pNewURLString(*text, false, &webAddress)) {
    if (auto url = ns::URL::URLWithString(webAddress)) {
      importURL(*url);
    } else {
      applog("ImportGlobals handleURL", "not an address: %@", webAddress);
    }
  } else if (auto url = ns::URL::URLWithString(*text); url && url->scheme() == "file") {
    importFileURL(*url);
  } else {
    return;
  }
  AppShell::clearOpenedURL();
}

void ImportGlobals::importURL(const ns::URL& url) {
  if (url.scheme() == "file") {
    importFileURL(url);
  } else if (url.scheme() == "http" || url.scheme() == "https") {
    // Remembered because the importers are later told where the file came from, and by then just
    // the downloaded copy is at hand.
    downloadURL_ = url;
    // A new address replaces a download in progress, so two cannot both report back to this
    // object.
    if (importDownload_) importDownload_->cancel();
    importDownload_ = ImportDownload::initWithURL_delegate(url, this);
  }
}

void ImportGlobals::importFileURL(const ns::URL& fileURL) {
  importFileURL_url_mimeType(fileURL, std::nullopt, std::nullopt);
}

// Starts the import of a local file. The three arguments are copied to members because the work
// happens in importContinue1, half a second later, when the references may no longer be valid. The
// address and type are absent for a file that was not downloaded.
void ImportGlobals::importFileURL_url_mimeType(const ns::URL& fileURL, const std::optional<ns::URL>& url,
                                               const std::optional<std::string>& mimeType) {
  importFileURL_ = fileURL;
  importURL_ = url;
  importMimeType_ = mimeType;
  if (aiaView_) aiaView_->dismissWithClickedButtonIndex_animated(0, false);
  aiaView_ = ActivityIndicatorAlertView::initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(
      LocStr("ImportingFile"), "", nullptr, std::nullopt, {});
  if (aiaView_) aiaView_->show();
  // The import runs in one go without returning to the event loop, so starting it here directly
  // would hold up the alert just shown.
  perform_.after(0.5, "importContinue1", [this] { importContinue1(); });
}

// Second step: clears the results of the last import, checks the file, runs the importer and takes
// the progress alert down. The outcome is left in members for importContinue2.
void ImportGlobals::importContinue1() {
  foundImporter_ = false;
  errorStr_.reset();
  foundType_.clear();
  shortenedTexts_.clear();
  // A file past the bound, or not a regular file, is refused with its reason rather than as of no known type.
  const std::string problem = importFileURL_ ? ns::regularFileProblem(importFileURL_->path(), kImportMaxFileBytes) : "";
  if (!problem.empty()) {
    applog("ImportGlobals importContinue1", "%@", problem);
    // Marked as found although no importer was asked, so importContinue2 shows this reason and not
    // the message about an unknown type.
    foundImporter_ = true;
    errorStr_ = problem;
  }
  if (importFileURL_ && problem.empty()) {
    // One transaction from the run's row to its last point: a process that
    // ends half-way leaves no run behind.
    SQLStatement::beginTransaction();
    SQLCommitAfter([this] { importWithFirstImporter(); });
  }
  if (aiaView_) {
    // Moving the pointer out leaves aiaView_ empty before the dismissal, so the alert is no longer
    // counted as a running import.
    auto alert = std::move(aiaView_);
    alert->dismissWithClickedButtonIndex_animated(0, true);
  }
  perform_.after(0.5, "importContinue2", [this] { importContinue2(); });
}

// Asks the formats in turn, GPX before KML, and stops at the first that accepts the file, even if
// its import then fails. A further format needs a block of its own with the same test of
// foundImporter_.
void ImportGlobals::importWithFirstImporter() {
  {
    {
      auto gpx = std::make_unique<ImportGPX>();
      if (gpx->canImportFileURL_url_mimeType(*importFileURL_, importURL_, importMimeType_)) {
        foundImporter_ = true;
        foundType_ = "GPX";
        gpx->importFileURL(*importFileURL_);
        // Copied out now, since the importer is destroyed at the end of this block while
        // importContinue2 runs later.
        errorStr_ = gpx->errorStr();
        shortenedTexts_ = gpx->shortenedTexts();
      }
    }
    if (!foundImporter_) {
      auto kml = std::make_unique<ImportKML>();
      if (kml->canImportFileURL_url_mimeType(*importFileURL_, importURL_, importMimeType_)) {
        foundImporter_ = true;
        foundType_ = "KML";
        kml->importFileURL(*importFileURL_);
        errorStr_ = kml->errorStr();
        shortenedTexts_ = kml->shortenedTexts();
      }
    }
  }
}

// Last step, with three outcomes: a file that was recognised but failed shows its reason, an
// imported one opens the import screen, and one that no importer took is reported as an unknown
// type.
void ImportGlobals::importContinue2() {
  if (foundImporter_ && errorStr_) {
    showAlert(LocStr("ImportFailedTitle"), ns::format(LocStr("ImportFailedFoundErrorMessageFmt").c_str(), *errorStr_));
  } else if (foundImporter_) {
    Import::presentImportVC();
  } else {
    showAlert(LocStr("ImportFailedTitle"), LocStr("ImportFailedBadTypeMessage"));
  }
}

void ImportGlobals::handleDownload() {
  // Tested again because this runs half a second after the download reported success.
  if (!importDownload_) return;
  importFileURL_url_mimeType(importDownload_->fileURL(), downloadURL_, importDownload_->mimeType());
}

void ImportGlobals::importDownloadSucceeded(ImportDownload*) {
  // Deferred, so the import does not start inside the download's own callback.
  perform_.after(0.5, "handleDownload", [this] { handleDownload(); });
}

// Starts nothing: without a file there is no import to continue.
void ImportGlobals::importDownloadFailed(ImportDownload*) {}

}  // namespace kelvo
