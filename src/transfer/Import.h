#pragma once
// Import: GPX and KML files and links become rides. ImportGlobals (one, from
// classInit to classRelease) takes the URLs the application is handed or the
// import screen is given, downloads web files (ImportDownload), tries the GPX
// importer and then the KML importer, and presents the confirmation screen.
//
// Import is the base of the two importers: it makes the ride's row, writes its
// coordinate, altitude, state and stop rows, sums its totals, matches route,
// activity and competitor names with the stored ones and reads the ride's own
// block (RunXML) back into an exact copy of the exported ride. The row stays
// marked import=1 until the confirmation screen clears it; every such row is
// deleted by deleteImports.
//
// Numbers read from a file are taken strictly, in the C locale: text that is
// not a finite decimal number in range ("nan", "inf", hexadecimal, a comma)
// reads as 0, so nothing but finite values reaches the database. What cannot
// be a ride is refused whole, with a message naming it: positions that are no
// place on Earth, track times that go backwards within a segment or lie more
// than kImportMaxSpan from the start, and own-block totals that are not finite,
// negative where a time or distance is meant, or beyond any ride.
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "loc/GpxFileSource.h"
#include "loc/Location.h"
#include "ns/Date.h"
#include "ns/PerformQueue.h"
#include "ns/RegularFile.h"
#include "ns/URL.h"
#include "ns/Value.h"
#include "xml/Parser.h"

namespace kelvo {

class ActivityIndicatorAlertView;
class ImportDownload;
class SQLStatement;

inline constexpr const char* kImportDictKeyCreateRouteName = "kImportDictKeyCreateRouteName";
inline constexpr const char* kImportDictKeyCreateActivityName = "kImportDictKeyCreateActivityName";
inline constexpr const char* kImportDictKeyCreateActivityTypeID = "kImportDictKeyCreateActivityTypeID";
inline constexpr const char* kImportDictKeyCreateActivitySpeedBased = "kImportDictKeyCreateActivitySpeedBased";
inline constexpr const char* kImportDictKeyCreateCompetitorName = "kImportDictKeyCreateCompetitorName";
inline constexpr const char* kImportDictKeyCreateCompetitorInitials = "kImportDictKeyCreateCompetitorInitials";

// The largest file imported, local or downloaded (the ride's track bound); a download is stopped there,
// counted as decoded, and ends within its deadline (seconds).
inline constexpr std::int64_t kImportMaxFileBytes = loc::kTrackMaxFileBytes;
inline constexpr double kImportDownloadDeadline = 600;

// The number in `text` (surrounding white space allowed); nullopt unless the
// whole text is a finite decimal number ("12", "-3.5", "1e3").
std::optional<double> ImportNumberFromString(std::string_view text);
// ImportNumberFromString, or 0.
double ImportDoubleValue(std::string_view text);
// The integer part of a number text ("3", "2.9" → 2), 0 when not a number or
// outside the int range.
std::int32_t ImportIntValue(std::string_view text);
// The text without leading and trailing white space and line ends.
std::string ImportTrimmed(std::string_view text);
// A parse error as the import reports it: the parser's message with its line and column.
std::string ImportParseErrorText(const std::string& message, int line, int column);
// The longest a ride may span, start to last point (a week: far above any real one).
inline constexpr double kImportMaxSpan = 7 * 86400.0;
// The most an own block's distance, ascent or descent may be (100,000 km).
inline constexpr double kImportMaxDistance = 1e8;
// Why the texts of a point's latitude and longitude are no position (nullopt
// when they are one): nan, inf, a number too large for a double, or one out of
// range. A missing value (nullptr) and text that is no number read as 0.
std::optional<std::string> ImportPositionProblem(const std::string* latitude, const std::string* longitude);
// Whether the text is a number too large for a double, or nan or inf.
bool ImportNumberIsNotFinite(std::string_view text);
// The longest texts taken from a file, in characters: names (route, activity,
// competitor and initials) and notes; the rest is cut at a grapheme boundary
// (FirstCharacters), so a flag or an accented letter is kept whole or not at all.
inline constexpr std::size_t kImportMaxNameCharacters = 1000;
inline constexpr std::size_t kImportMaxNotesCharacters = 100000;
struct ImportBounded {
  std::string text;        // at most the bound's characters of the text
  std::size_t characters;  // of the whole text
  bool cut;
};
// The text's first `maxCharacters` UTF-8 characters, or fewer where the bound falls inside a grapheme.
ImportBounded ImportBoundedText(std::string_view text, std::size_t maxCharacters);
// Why a document whose first element is `rootElement` and that holds no element of
// the importer's kind cannot be imported ("an HTML page, which holds no GPX track").
std::string ImportNoDocumentText(std::string_view rootElement, const char* kind);
// The text's lines (\n, \r\n or \r), each trimmed.
std::vector<std::string> ImportTrimmedLines(std::string_view text);
// The file's bytes for the parser, which reads UTF-8, UTF-16, ISO-8859-1 and
// US-ASCII documents (any other declared encoding is a parse error); nullopt
// when the file cannot be read or is larger than kImportMaxFileBytes (logged under `tag`).
std::optional<ns::Data> ImportReadFile(const std::string& path, const char* tag);

// The same file handed to the parser a piece at a time, as often as it is
// parsed: a long track is never held whole in memory.
class ImportFile {
 public:
  // nullptr when the file cannot be read or is larger than kImportMaxFileBytes (logged under `tag`).
  static std::unique_ptr<ImportFile> open(const std::string& path, const char* tag);
  ~ImportFile();
  ImportFile(const ImportFile&) = delete;
  ImportFile& operator=(const ImportFile&) = delete;

  // Parses the whole file from its start. A read error, or a file grown past
  // the bound meanwhile, ends the parse as aborted (logged under the tag).
  bool parseWith(xml::Parser& parser);

 private:
  ImportFile(std::unique_ptr<ns::RegularFileReader> reader, const char* tag);
  std::unique_ptr<ns::RegularFileReader> reader_;
  const char* tag_;
};

class Import : public xml::ParserDelegate {
 public:
  using ImportDict = std::map<std::string, std::string>;

  Import();
  ~Import() override;
  Import(const Import&) = delete;
  Import& operator=(const Import&) = delete;

  // ---- class side ----
  static void classInit();
  static void classRelease();
  static void importURL(const ns::URL& url);
  // Whether `urlString` is a link of one of the own import schemes this
  // edition takes (every edition's with anyApp); *pNewURLString gets the web address.
  static bool isTavixImportURLString_anyApp_pNewURLString(const std::string& urlString, bool anyApp,
                                                          std::string* pNewURLString);
  static std::string importScheme() { return "tavix-import-file-http"; }
  static void presentImportVC();
  // Deletes every run still flagged as a pending import (import=1).
  static void deleteImports();
  static std::int32_t count();
  static void cleanInbox();
  // At launch: what an import cut short by the end of the process left, its
  // run still without a route (-2) and never flagged, and the files in Inbox
  // but `keep` (a file handed to this launch).
  static void deleteUnfinishedImports(const std::optional<std::string>& keep);
  // A file a user hands over that already lies in the Inbox is read where it
  // stands, and no clearing of the Inbox by this process removes it, whatever
  // name reaches it.
  static void spareInInbox(const std::string& path);
  // The Inbox's entry that is the file at `path` (the same file, not the same
  // name), or nothing.
  static std::optional<std::string> inboxEntryForFile(const std::string& path);
  // The competitor the last import was filed under (kelvo row), -1 for none.
  static std::int32_t getLastImportCompetitorID();
  static void setLastImportCompetitorID(std::int32_t competitorID);

  // ---- instance side ----
  virtual bool canImportFileURL_url_mimeType(const ns::URL& fileURL, const std::optional<ns::URL>& url,
                                             const std::optional<std::string>& mimeType);
  // The base parse, after allocateRun: every row in one transaction; on a
  // parse error the run is deleted and errorStr set.
  virtual void importFileURL(const ns::URL& fileURL);

  void allocateRun();
  void insertNewSegment();
  void insertLatitude_longitude_timeOffset(double latitude, double longitude, double timeOffset);
  void insertLatitude_longitude(double latitude, double longitude);
  void insertAltitude_timeOffset(double altitude, double timeOffset);
  void insertAltitude(double altitude);
  void insertAltitude_timeOffset_distanceDelta(double altitude, double timeOffset, double distanceDelta);
  void insertRunState_timeOffset(std::int32_t runState, double timeOffset);
  void insertAction_timeOffset(std::int32_t action, double timeOffset);
  void addRunTime(double seconds) { totalRunTime_ += seconds; }
  void addStoppedTime(double seconds) { totalStoppedTime_ += seconds; }
  void updateStartTime_startTimeZone(ns::Date startTime, const std::optional<std::string>& startTimeZone);
  void updateRouteName(const std::string& routeName);
  bool updateActivityFromString(const std::string& text);
  void updateNotes(const std::string& notes);
  void updatePathOnly(bool pathOnly);

  void parser_didStartElement(xml::Parser*, const std::string& elementName,
                              const std::map<std::string, std::string>& attributes) override;
  void parser_foundCharacters(xml::Parser*, const std::string& text) override;
  void parser_foundCharactersInPlace(xml::Parser*, std::string_view text) override;
  void parser_foundCDATA(xml::Parser*, const std::string& data) override;
  void parser_didEndElement(xml::Parser*, const std::string& elementName) override;
  void parser_parseErrorOccurred(xml::Parser*, int code, int line, int column, const std::string& message) override;

  std::int32_t runID() const { return runID_; }
  const ImportDict& importDict() const { return importDict_; }
  bool haveTavixXML() const { return haveTavixXML_; }
  void setHaveTavixXML(bool v) { haveTavixXML_ = v; }
  const std::optional<std::string>& errorStr() const { return errorStr_; }
  void setErrorStr(std::optional<std::string> v) { errorStr_ = std::move(v); }
  double totalRunTime() const { return totalRunTime_; }
  double totalStoppedTime() const { return totalStoppedTime_; }
  double totalDistance() const { return totalDistance_; }
  // What the import shortened or made of what it could not take as it was, one sentence each ("shortened
  // the route name from 30000 to 1000 characters").
  const std::vector<std::string>& shortenedTexts() const { return shortenedTexts_; }

  // One own-block table's text into its rows (table "runState",
  // "stopDetection", "coordinate" or "altitude") of runID, sequence numbers
  // counted from 0 in line order. Stops at a row that cannot be part of a ride
  // (a time offset outside 0 to kImportMaxSpan, a position that is no place)
  // and answers why. Public for the fuzz target.
  static std::optional<std::string> insertTavixTable_text_runID(const std::string& table, std::string_view text,
                                                                std::int32_t runID);

 protected:
  // Refuses the file: the reason becomes the error (logged), the parse stops and the run goes. The
  // message names `line`, else the line the parser is at.
  void refuse(xml::Parser* parser, const std::string& why, std::optional<int> line = std::nullopt);
  // The own block's part of an element's start and end, which every importer's events pass through first.
  void ownBlockElementStarted(std::string_view elementName);
  void ownBlockElementEnded(xml::Parser* parser, std::string_view elementName);
  // The base parse on the file's bytes, already read.
  void importData(const ns::Data& data);
  // The same on a file read as it is parsed.
  void importFile(ImportFile& file);
  // Why a file without the own block in which the parse found no point holds no ride (the file is then
  // refused: an empty ride is no import).
  virtual std::string noPointText() const { return "it holds no point of a ride"; }
  // Says (in shortenedTexts, and the log) what the import made of something it could not take as it was.
  void note(std::string text);

  // Collected text of the current element (when collecting).
  std::string elementCharacters_;
  bool addElementCharacters_ = false;

 private:
  // The base parse, `parse` running the parser over the document.
  void importWith(const std::function<void(xml::Parser&)>& parse);
  void tavixElementEnded(xml::Parser* parser, const std::string& lowerName);
  void updateColumn_text(const char* column, const std::string& text);
  void updateColumn_double(const char* column, double value);
  void updateColumn_bool(const char* column, bool value);
  void updateColumn_int(const char* column, std::int32_t value);
  void processTavixActivity();
  // Stores the own block's start once both its texts are known; a start that cannot be stored as it was
  // refuses the import.
  void processTavixStartTime(xml::Parser* parser);
  void matchCompetitor_byInitials(const std::string& text, bool byInitials);
  // The text within `maxCharacters`; a cut is noted under `what` ("the route name").
  std::string bounded(std::string_view text, std::size_t maxCharacters, const char* what);

  std::int32_t runID_ = -1;
  ImportDict importDict_;
  bool haveTavixXML_ = false;
  std::optional<std::string> errorStr_;
  std::int32_t coordSequenceID_ = 0, altitudeSequenceID_ = 0, stopDetectionSequenceID_ = 0;
  std::unique_ptr<SQLStatement> insertCoordStmt_, insertAltitudeStmt_, insertRunState_, insertStopDetection_;
  // Point rows wait here and go kPointBatch to a statement, which costs SQLite
  // far less than a statement a row (each statement also saves the pages it
  // first touches, for its own undo); the end of the parse writes the rest.
  struct PendingRow {
    std::int32_t sequenceID;
    double values[4];
  };
  static constexpr std::size_t kPointBatch = 256;
  std::vector<PendingRow> pendingCoords_, pendingAltitudes_;
  std::unique_ptr<SQLStatement> insertCoordBatch_, insertAltitudeBatch_;
  void writePendingRows(bool all);
  std::optional<loc::Location> lastLocation_;
  double lastDistanceDelta_ = 0;
  bool haveLastAltitude_ = false;
  double lastAltitude_ = 0;
  double totalRunTime_ = 0, totalStoppedTime_ = 0, totalDistance_ = 0, totalAscent_ = 0, totalDescent_ = 0;
  std::optional<std::string> tavixActivityName_;
  std::int32_t tavixActivityTypeID_ = -1;
  bool haveTavixActivitySpeedBased_ = false;
  bool tavixActivitySpeedBased_ = false;
  std::optional<std::string> tavixStartTimeStr_, tavixStartTimeZoneStr_;
  bool tavixStartTaken_ = false;
  std::set<std::string> tavixTablesRead_;  // each table of the own block comes once
  bool altitudeHasDistanceDelta_ = false;
  std::vector<std::string> shortenedTexts_;
};

class ImportDownloadDelegate {
 public:
  virtual ~ImportDownloadDelegate() = default;
  virtual void importDownloadSucceeded(ImportDownload* download) = 0;
  virtual void importDownloadFailed(ImportDownload* download) = 0;
};

class ImportGlobals : public ImportDownloadDelegate {
 public:
  ImportGlobals();
  ~ImportGlobals() override;
  ImportGlobals(const ImportGlobals&) = delete;
  ImportGlobals& operator=(const ImportGlobals&) = delete;

  // The one instance between Import::classInit and classRelease, else nullptr.
  static ImportGlobals* shared();

  void handleURL();
  void importURL(const ns::URL& url);
  void importFileURL(const ns::URL& fileURL);
  void importFileURL_url_mimeType(const ns::URL& fileURL, const std::optional<ns::URL>& url,
                                  const std::optional<std::string>& mimeType);
  void importContinue1();
  void importWithFirstImporter();
  void importContinue2();
  void handleDownload();
  void importDownloadSucceeded(ImportDownload* download) override;
  void importDownloadFailed(ImportDownload* download) override;

  const std::optional<ns::URL>& importFileURL_inst() const { return importFileURL_; }
  const std::optional<ns::URL>& downloadURL() const { return downloadURL_; }
  ImportDownload* importDownload() const { return importDownload_.get(); }
  bool foundImporter() const { return foundImporter_; }
  const std::optional<std::string>& errorStr() const { return errorStr_; }
  // What the last import shortened or made of what it could not take as it was (Import::shortenedTexts).
  const std::vector<std::string>& shortenedTexts() const { return shortenedTexts_; }
  // "GPX", "KML" or "" for the last importer run.
  const std::string& foundType() const { return foundType_; }
  // Whether an import is between its URL and its outcome (alert or screen).
  bool busy() const;

 private:
  std::optional<ns::URL> importFileURL_;
  std::optional<ns::URL> importURL_;
  std::optional<std::string> importMimeType_;
  std::optional<ns::URL> downloadURL_;
  std::shared_ptr<ImportDownload> importDownload_;
  std::shared_ptr<ActivityIndicatorAlertView> aiaView_;
  bool foundImporter_ = false;
  std::optional<std::string> errorStr_;
  std::string foundType_;
  std::vector<std::string> shortenedTexts_;
  ns::PerformQueue perform_;
};

}  // namespace kelvo
