// Building an automatic message's text: the begin sentence, the chosen items
// within the transport's limit, and the ending.
#include <sqlite3.h>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "foundation/EditionConfig.h"
#include "foundation/Globals.h"
#include "foundation/Helpers.h"
#include "foundation/Identity.h"
#include "foundation/Units.h"
#include "messaging/AutoMessage.h"
#include "messaging/EmailUpdates.h"
#include "ns/DateFormatter.h"
#include "ns/Format.h"
#include "ns/Graphemes.h"
#include "ns/Text.h"
#include "recording/Model.h"
#include "social/dailymile/Dailymile.h"
#include "social/facebook/TXFacebook.h"
#include "social/twitter/Twitter.h"
#include "storage/Activity.h"
#include "storage/ActivityType.h"
#include "storage/Competitor.h"
#include "storage/Route.h"
#include "storage/Run.h"
#include "storage/SQLStatement.h"
#include "transfer/RunGPX.h"
#include "transfer/RunKML.h"

namespace kelvo {

namespace {

// Appended after a shortened name. Its three characters plus the 17 kept add up to the maximum of
// 20, so the three constants have to change together.
constexpr const char* gEllipsis = "...";
constexpr std::size_t kTwitterRouteNameMax = 20;
constexpr std::size_t kTwitterRouteNameKept = 17;

// Sample values, in major or minor units, minutes and major units per hour.
constexpr double kDemoRunTimeMinutes = 17.33, kDemoStoppedTimeMinutes = 2.44, kDemoDistance = 3.4;
constexpr double kDemoRemainingTimeMinutes = 19.66, kDemoRemainingDistance = 2.8;
constexpr double kDemoSpeed = 12.3, kDemoPaceMinutes = 6.5, kDemoFastestSpeed = 14.3, kDemoFastestPaceMinutes = 6.1;
constexpr double kDemoAverageSpeed = 11.7, kDemoAveragePaceMinutes = 7.2;
constexpr double kDemoElevation = 132, kDemoCalories = 436, kDemoAscent = 280, kDemoDescent = 140, kDemoGrade = 3.0;
// Negative on purpose: the sample takes the "Behind" wording in items 9 and 10. The sign goes no
// further than that choice, since the figure is printed as an absolute value (-0.56 minutes
// becomes 33.6 seconds behind).
constexpr double kDemoBestDiffMinutes = -0.56, kDemoBestDiffDistance = -0.01;
constexpr double kDemoCompetitorDiffMinutes = 3.25, kDemoCompetitorDiffDistance = 0.5;
// The slots are, in order, the app name, the activity type's code and the file extension; items 12
// and 17 fill it with "kml" and "gpx".
constexpr const char* kDemoFilePathFmt = "/a72e/4afc/2007/f905/%@-%@-20100301-1132.%@";

// Inverts the conversion of one metre: if a metre is 0.001 major units, the result is 1000. The
// sample figures are multiplied by it, so that they pass through the same metre-based formatting
// as real ones.
double metersPerMajor() { return 1.0 / DistanceMajor(gAppDistanceMeasure, 1.0); }
// Measure 2 has the metre as its minor unit; any other measure counts in feet. A sample ascent of
// 280 thus stays 280 m or becomes 280 feet expressed in metres.
double metersPerMinor() { return gAppDistanceMeasure == 2 ? 1.0 : gMetersPerFoot; }

// Horizontal space only, including the no-break and ideographic spaces. Line breaks are left out,
// so trimming an item keeps a newline at its end, which the line-mode checks then see.
bool isBlank(char32_t c) {
  return c == ' ' || c == '\t' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}
bool isNewline(char32_t c) { return c == '\n' || c == '\r' || c == 0x85 || c == 0x2028 || c == 0x2029; }
// Decides both the separator before the next item and whether a final full stop is added. After
// "Done!" the next item follows a plain blank, after "5$" it follows ", ".
bool isPunctuation(char32_t c) {
  // ispunct also accepts symbols such as $ and +, which do not end a sentence, so they are taken
  // out again. The range check above keeps its argument within what the function accepts.
  if (c < 0x80)
    return std::ispunct(static_cast<int>(c)) && c != '$' && c != '+' && c != '<' && c != '=' && c != '>' && c != '^' &&
           c != '`' && c != '|' && c != '~';
  // Covers the ideographic full stop (0x3002) and the full-width marks up to 0xFF0F, so a Japanese
  // sentence that is already ended gets no extra "." behind it.
  return c == 0xA1 || c == 0xA7 || c == 0xAB || c == 0xB6 || c == 0xB7 || c == 0xBB || c == 0xBF ||
         (c >= 0x2010 && c <= 0x2027) || (c >= 0x2030 && c <= 0x205E) || (c >= 0x3001 && c <= 0x3003) ||
         (c >= 0x3008 && c <= 0x3011) || (c >= 0xFF01 && c <= 0xFF0F);
}

// The three character sets the text is trimmed and ended by.
struct CharacterSet {
  // A plain function pointer lets the three sets be compile-time constants of one type.
  bool (*contains)(char32_t);
  bool characterIsMember(char32_t c) const { return contains(c); }
};
constexpr CharacterSet whitespaceCharacterSet{isBlank};
constexpr CharacterSet newlineCharacterSet{isNewline};
constexpr CharacterSet punctuationCharacterSet{isPunctuation};

// The items' format keys by the part after the separator word, with the line and the comma variant
// written whole so that each key can be found.
struct ModeKeys {
  const char* suffix;
  const char* line;
  const char* comma;
};
// The suffix is what itemString passes to its fmt helper. Keys that are not simply separator word
// plus suffix, such as the route, link and best/median/worst ones, are built or named where they
// are used.
constexpr ModeKeys kModeKeys[] = {
    {"RunTimeFmt", "AutoMessageLineSepRunTimeFmt", "AutoMessageCommaSepRunTimeFmt"},
    {"StoppedTimeFmt", "AutoMessageLineSepStoppedTimeFmt", "AutoMessageCommaSepStoppedTimeFmt"},
    {"DistanceFmt", "AutoMessageLineSepDistanceFmt", "AutoMessageCommaSepDistanceFmt"},
    {"RemainingDistanceFmt", "AutoMessageLineSepRemainingDistanceFmt", "AutoMessageCommaSepRemainingDistanceFmt"},
    {"SpeedFmt", "AutoMessageLineSepSpeedFmt", "AutoMessageCommaSepSpeedFmt"},
    {"PaceFmt", "AutoMessageLineSepPaceFmt", "AutoMessageCommaSepPaceFmt"},
    {"AverageSpeedFmt", "AutoMessageLineSepAverageSpeedFmt", "AutoMessageCommaSepAverageSpeedFmt"},
    {"AveragePaceFmt", "AutoMessageLineSepAveragePaceFmt", "AutoMessageCommaSepAveragePaceFmt"},
    {"ElevationFmt", "AutoMessageLineSepElevationFmt", "AutoMessageCommaSepElevationFmt"},
    {"CaloriesFmt", "AutoMessageLineSepCaloriesFmt", "AutoMessageCommaSepCaloriesFmt"},
    {"EnergyBurnFmt", "AutoMessageLineSepEnergyBurnFmt", "AutoMessageCommaSepEnergyBurnFmt"},
    {"AscentFmt", "AutoMessageLineSepAscentFmt", "AutoMessageCommaSepAscentFmt"},
    {"RemainingTimeFmt", "AutoMessageLineSepRemainingTimeFmt", "AutoMessageCommaSepRemainingTimeFmt"},
    {"FastestSpeedFmt", "AutoMessageLineSepFastestSpeedFmt", "AutoMessageCommaSepFastestSpeedFmt"},
    {"FastestPaceFmt", "AutoMessageLineSepFastestPaceFmt", "AutoMessageCommaSepFastestPaceFmt"},
    {"ActivityNameFmt", "AutoMessageLineSepActivityNameFmt", "AutoMessageCommaSepActivityNameFmt"},
    {"AheadCompetitorFmt", "AutoMessageLineSepAheadCompetitorFmt", "AutoMessageCommaSepAheadCompetitorFmt"},
    {"BehindCompetitorFmt", "AutoMessageLineSepBehindCompetitorFmt", "AutoMessageCommaSepBehindCompetitorFmt"},
    {"CompetitorNumberFmt", "AutoMessageLineSepCompetitorNumberFmt", "AutoMessageCommaSepCompetitorNumberFmt"},
    {"DescentFmt", "AutoMessageLineSepDescentFmt", "AutoMessageCommaSepDescentFmt"},
    {"SplitSpeedFmt", "AutoMessageLineSepSplitSpeedFmt", "AutoMessageCommaSepSplitSpeedFmt"},
    {"SplitPaceFmt", "AutoMessageLineSepSplitPaceFmt", "AutoMessageCommaSepSplitPaceFmt"},
    {"NotesDemo", "AutoMessageLineSepNotesDemo", "AutoMessageCommaSepNotesDemo"},
    {"NotesFmt", "AutoMessageLineSepNotesFmt", "AutoMessageCommaSepNotesFmt"},
    {"GradeFmt", "AutoMessageLineSepGradeFmt", "AutoMessageCommaSepGradeFmt"},
};

// Looks the suffix up by a linear scan and picks the line or the comma spelling; `sep` matters
// just for the fallback below.
std::string modeKey(const char* suffix, bool line, const std::string& sep) {
  for (const ModeKeys& keys : kModeKeys)
    if (std::strcmp(keys.suffix, suffix) == 0) return line ? keys.line : keys.comma;
  // A suffix absent from the table still gives a key of the same shape: "AutoMessageCommaSep" and
  // "XFmt" become "AutoMessageCommaSepXFmt".
  return sep + suffix;
}

// The last character of the text, or 0.
char32_t lastChar(const std::string& text) {
  // 0 belongs to none of the character sets, so an empty text counts as one without an ending.
  if (text.empty()) return 0;
  // Steps back over UTF-8 continuation bytes (10xxxxxx) to the lead byte. For "é", stored as C3
  // A9, the index moves from A9 to C3 and the whole character is decoded.
  std::size_t i = text.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
  char32_t cp = 0;
  return ns::decodeUTF8(text, i, &cp) ? cp : static_cast<unsigned char>(text.back());
}

// Strips blanks from both ends by whole characters, as some of them take several bytes in UTF-8.
// Text made of blanks alone comes back empty, which appendItem takes as "no item".
std::string trimBlanks(const std::string& text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end) {
    char32_t cp = 0;
    std::size_t n = ns::decodeUTF8(text, begin, &cp);
    // Bytes that cannot be decoded end the trimming and stay in the text; this also guarantees
    // that the loop moves forward on each pass.
    if (!n || !whitespaceCharacterSet.characterIsMember(cp)) break;
    begin += n;
  }
  while (end > begin) {
    // Going backwards, the start of the last character has to be found before it can be decoded;
    // `end` then moves to that start, dropping all of its bytes at once.
    std::size_t i = end - 1;
    while (i > begin && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
    char32_t cp = 0;
    if (!ns::decodeUTF8(text, i, &cp) || !whitespaceCharacterSet.characterIsMember(cp)) break;
    end = i;
  }
  return text.substr(begin, end - begin);
}

// Lengths are counted in UTF-16 units, not bytes: "é" counts 1 and an emoji outside the basic
// plane 2. The transport limits are compared with this count.
std::int32_t length(const std::string& text) { return static_cast<std::int32_t>(ns::utf16Length(text)); }

// A localised text, or nothing when the table has none for the key.
std::optional<std::string> locText(const std::string& key) {
  std::string text = LocStr(key);
  // A missing entry shows as an empty text or as the key itself coming back. Treating both as
  // absent keeps a raw key name out of the message.
  if (text.empty() || text == key) return std::nullopt;
  return text;
}

std::string timeString(double seconds) {
  return TimeIntervalFormatter::stringFromTimeInterval_unlimited(seconds, false);
}
std::string distanceString(double meters) {
  return DistanceMajorString(gAppDistanceMeasure, meters, false, true, false);
}
std::string minorString(double meters) { return DistanceMinorString(gAppDistanceMeasure, meters, true, false); }

std::string lowercased(std::string s) {
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // bytes above 0x7F can be where char is signed.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Route names longer than 20 characters become 17 and "..."; the cut never
// splits a character that takes two units, nor a flag, an accented letter or
// an emoji with its skin tone (it then keeps fewer).
std::string shortRouteName(const std::string& name) {
  // Measured in UTF-16 units like the message itself; a name of exactly 20 is left whole.
  if (ns::utf16Length(name) <= kTwitterRouteNameMax) return name;
  // The unit count is first turned into a byte offset, then moved back to a character boundary. If
  // a flag of four units starts at unit 15, the cut falls at 15 and the result has 18 units
  // instead of 20.
  const std::size_t cut = ns::graphemeBoundaryAtOrBefore(name, ns::utf8OffsetOfUTF16(name, kTwitterRouteNameKept));
  return name.substr(0, cut) + gEllipsis;
}

// Reads one settings value. A missing row and a database Exception give the same result, nothing,
// so the caller goes on with an empty item list rather than failing the message.
std::optional<std::string> settingsText(const char* sql) {
  try {
    SQLStatement stmt(sql);
    if (stmt.step() != SQLITE_ROW) return std::nullopt;
    return stmt.columnNSString();
  } catch (const Exception&) {
    return std::nullopt;
  }
}

ns::DateFormatter& mediumFormatter() {
  // Built once on first use and then shared by reference; changing its styles at a call site would
  // change them for later messages too.
  static ns::DateFormatter f = [] {
    ns::DateFormatter d;
    d.setDateStyle(ns::DateFormatterStyle::Medium);
    d.setTimeStyle(ns::DateFormatterStyle::Medium);
    return d;
  }();
  return f;
}

ns::DateFormatter& shortTimeFormatter() {
  static ns::DateFormatter f = [] {
    ns::DateFormatter d;
    // Without a date: the short transports say just the time of day, while the e-mail's begin
    // sentence uses the formatter above with date and time.
    d.setDateStyle(ns::DateFormatterStyle::None);
    d.setTimeStyle(ns::DateFormatterStyle::Short);
    return d;
  }();
  return f;
}

}  // namespace

// Fetches the user's chosen items as the stored text that ItemNumberArrayFromItemList later
// splits. Nothing is returned for an unknown transport, and generate then builds a message from
// the begin sentence and the ending alone.
std::optional<std::string> AutoMessage::itemListForTransport_type(std::int32_t transport, std::int32_t type) {
  if (type < 0 || type > 5) {
    // The two calendar transports keep one list regardless of type, so a type outside 0 to 5 is
    // acceptable for them and for no other transport.
    if (transport != kAutoMessageTransportCalendarTitle && transport != kAutoMessageTransportCalendarNote)
      return std::nullopt;
  }
  switch (transport) {
    case kAutoMessageTransportTwitter: return Twitter::twitterGetItemListWithType(type);
    case kAutoMessageTransportFacebook: return TXFacebook::facebookGetItemListWithType(type);
    case kAutoMessageTransportEmail: return EmailUpdates::emailUpdatesGetItemListWithType(type);
    // Both calendar lists live in the single settings row with key 1, in separate columns.
    case kAutoMessageTransportCalendarTitle: return settingsText("SELECT titleItems FROM calendar WHERE key=1");
    case kAutoMessageTransportCalendarNote: return settingsText("SELECT noteItems FROM calendar WHERE key=1");
    case kAutoMessageTransportDailymileTitle:
    case kAutoMessageTransportDailymileMessage:
      return Dailymile::dailymileGetItemListWithType_transport(type, transport);
    default: return std::nullopt;
  }
}

// Adds text and its length together, without looking at the limit. The begin sentence and the
// ending come straight here, so they are kept even when items have been left out.
void AutoMessage::appendString(const std::string& text) {
  if (text.empty()) return;
  autoMessageString_ += text;
  autoMessageFullLength_ += length(text);
}

// Adds one item with its separator, or leaves it out when the transport's limit would be reached.
// `index` is the position in the user's list, not the item number.
void AutoMessage::appendItem(std::string text, std::int32_t index) {
  // Trimming comes first, so that blanks from a localised format neither double up with the
  // separator nor make an empty item look filled.
  text = trimBlanks(text);
  if (text.empty()) return;
  bool line = lineMode(autoMessageTransport_);
  // The first text gets no separator. After that, line mode starts a new line unless one has just
  // begun, and comma mode adds a blank after punctuation or ", " otherwise: "5 km" then "20 min"
  // gives "5 km, 20 min".
  if (!autoMessageString_.empty()) {
    char32_t last = lastChar(autoMessageString_);
    if (line)
      text = newlineCharacterSet.characterIsMember(last) ? text : "\n" + text;
    else
      text = (punctuationCharacterSet.characterIsMember(last) ? " " : ", ") + text;
  }
  // Zero or a negative value means the transport has no limit.
  std::int32_t limit = maxLengthForTransport(autoMessageTransport_);
  if (limit <= 0) {
    appendString(text);
    return;
  }
  // Measured after the separator was put in front, so the separator counts towards the limit.
  std::int32_t n = length(text);
  // Keeps room for the full stop that the ending may add. The dailymile title gets no ending, so
  // nothing is reserved there.
  std::int32_t e = autoMessageTransport_ == kAutoMessageTransportDailymileTitle ? 0 : 1;
  // With a limit of 140 and 130 units so far, an item of 8 fits (130 + 1 + 8 = 139) and one of 9
  // does not. Once an item has been left out, the later ones are too, even short ones, so the
  // message keeps a leading run of the list instead of having gaps.
  if (autoMessageFirstOmittedItemIndex_ < 0 && autoMessageFullLength_ + e + n < limit) {
    appendString(text);
    return;
  }
  if (autoMessageFirstOmittedItemIndex_ < 0) autoMessageFirstOmittedItemIndex_ = index;
  // The length goes on growing for omitted items, so it tells how long the full message would be,
  // while the string holds what was kept. The two therefore differ once something is omitted.
  autoMessageFullLength_ += n;
}

// Builds the message from scratch: item list, begin sentence, items in the user's order, ending.
// The order matters, since each separator and the ending depend on the last character written
// before them.
void AutoMessage::generate() {
  // All three results are reset together, so the object can be generated again; -1 means that no
  // item was omitted.
  autoMessageString_.clear();
  autoMessageFullLength_ = 0;
  autoMessageFirstOmittedItemIndex_ = -1;
  std::optional<std::string> list = itemListForTransport_type(autoMessageTransport_, autoMessageType_);
  // Until the calendar settings write their default lists ("-1": not set yet),
  // the event carries the e-mail subject and the ride's data text.
  if (list && *list == "-1" && !demo_ && autoMessageTransport_ == kAutoMessageTransportCalendarTitle) {
    // Written directly, bypassing the begin sentence, the limit and the ending; the length is set
    // by hand because appendString is not used.
    autoMessageString_ = Run::emailSubjectForRun_runFileType(runID_, 0);
    autoMessageFullLength_ = length(autoMessageString_);
    return;
  }
  if (list && *list == "-1" && !demo_ && autoMessageTransport_ == kAutoMessageTransportCalendarNote) {
    autoMessageString_ = Run::runDataEmailForRun_runDataExportType(runID_, 1);
    autoMessageFullLength_ = length(autoMessageString_);
    return;
  }
  std::vector<std::int32_t> items;
  if (list) items = ItemNumberArrayFromItemList(*list);
  appendString(beginString());
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Item numbers outside the known range are skipped, but `i` still advances, so a recorded
    // omission points at the right place in the stored list.
    if (items[i] < 0 || items[i] >= kAutoMessageItemCount) continue;
    appendItem(itemString(items[i]), static_cast<std::int32_t>(i));
  }
  // True means that the text still lacks its ending. Comma texts are judged by punctuation and
  // line texts by a newline, and it has to be worked out after the last item was added.
  bool punctuation = !punctuationCharacterSet.characterIsMember(lastChar(autoMessageString_));
  if (lineMode(autoMessageTransport_))
    punctuation = !newlineCharacterSet.characterIsMember(lastChar(autoMessageString_));
  appendString(endStringAddEndingPunctuation(punctuation));
}

// Gives the closing text for the transport; the flag says whether the message still lacks its own
// ending. The sentence-like transports get a full stop when needed, the e-mail closes with the
// product URL, and titles get nothing.
std::string AutoMessage::endStringAddEndingPunctuation(bool punctuation) {
  switch (autoMessageTransport_) {
    case kAutoMessageTransportEmail: return ns::format(punctuation ? "\n%@\n" : "\n\n%@\n", GetProductURL());
    case kAutoMessageTransportCalendarNote: return punctuation ? "\n" : "";
    case kAutoMessageTransportTwitter:
    case kAutoMessageTransportFacebook:
    case kAutoMessageTransportDailymileMessage: return punctuation ? "." : "";
    default: return "";
  }
}

// Builds the opening sentence from activity name, time and, for some transports, the app's name.
// Calendar transports and the dailymile title have no such sentence and give an empty text, so the
// first item then starts the message.
std::string AutoMessage::beginString() {
  // The three tables are indexed by message type, 0 to 5; types 4 and 5 share one sentence. A new
  // type needs an entry in each table and a wider range check below.
  static const char* const kEmail[] = {"AutoMessageLineSepStartedFmt",   "AutoMessageLineSepStoppedFmt",
                                       "AutoMessageLineSepContinuedFmt", "AutoMessageLineSepFinishedFmt",
                                       "AutoMessageLineSepOnFmt",        "AutoMessageLineSepOnFmt"};
  // The null entry means that type 3 has no opening sentence on dailymile; the check on `key`
  // below turns it into an empty text.
  static const char* const kDailymile[] = {"DailymileMessageCommaSepStartedFmt",   "DailymileMessageCommaSepStoppedFmt",
                                           "DailymileMessageCommaSepContinuedFmt", nullptr,
                                           "DailymileMessageCommaSepOnFmt",        "DailymileMessageCommaSepOnFmt"};
  static const char* const kComma[] = {"AutoMessageCommaSepStartedFmt",   "AutoMessageCommaSepStoppedFmt",
                                       "AutoMessageCommaSepContinuedFmt", "AutoMessageCommaSepFinishedFmt",
                                       "AutoMessageCommaSepOnFmt",        "AutoMessageCommaSepOnFmt"};
  const std::int32_t t = autoMessageTransport_, type = autoMessageType_;
  // Guards the table lookups, since calendar messages may carry a type outside the range.
  if (type < 0 || type > 5) return "";
  const char* key = nullptr;
  if (t == kAutoMessageTransportEmail)
    key = kEmail[type];
  else if (t == kAutoMessageTransportDailymileMessage)
    key = kDailymile[type];
  else if (t == kAutoMessageTransportTwitter || t == kAutoMessageTransportFacebook)
    key = kComma[type];
  if (!key) return "";
  std::optional<std::string> format = locText(key);
  if (!format) return "";

  // The present moment is the default. It stands for samples, for types other than start and done,
  // and whenever the ride's own time cannot be read.
  ns::Date when = ns::Date::date();
  if (type == kAutoMessageTypeOnStart && !demo_) {
    if (useCurrentRun_) {
      if (auto start = Model::getCurrentStartTime()) when = *start;
    } else {
      // Read into a local first, so that a failed lookup leaves `when` at the present moment.
      ns::Date start;
      if (Run::
              getInfoForRun_pRouteID_pActivityID_pStartTime_pStartTimeZone_pRunTime_pStoppedTime_pDistance_pAscent_pDescent_pCalories_pWeight_pOfficial(
                  runID_, nullptr, nullptr, &start, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                  nullptr, nullptr))
        when = start;
    }
  } else if (type == kAutoMessageTypeOnDone && !demo_ && !useCurrentRun_) {
    // A stored ride's end is not read but computed as start plus running and stopped time: 10:00
    // with 3600 s running and 600 s stopped gives 11:10. For the ride still in the model the
    // present moment is used.
    ns::Date start;
    double runTime = 0, stoppedTime = 0;
    if (Run::
            getInfoForRun_pRouteID_pActivityID_pStartTime_pStartTimeZone_pRunTime_pStoppedTime_pDistance_pAscent_pDescent_pCalories_pWeight_pOfficial(
                runID_, nullptr, nullptr, &start, nullptr, &runTime, &stoppedTime, nullptr, nullptr, nullptr, nullptr,
                nullptr, nullptr))
      when = start.dateByAddingTimeInterval(runTime + stoppedTime);
  }
  auto activity = demo_            ? Activity::selectedActivity()
                  : useCurrentRun_ ? Model::getRunActivity()
                                   : Run::activityForRun(runID_);
  std::string activityName = activity ? activity->name() : "";
  // The argument order here and below is a contract with the localised formats: e-mail takes name
  // and date, dailymile name and time, Twitter and Facebook name, tag and time.
  if (t == kAutoMessageTransportEmail)
    return ns::format(format->c_str(), activityName, mediumFormatter().stringFromDate(when));
  std::string time = shortTimeFormatter().stringFromDate(when);
  if (t == kAutoMessageTransportDailymileMessage) return ns::format(format->c_str(), activityName, time);
  // Facebook shows the plain app name; Twitter gets it as a lower-case mention, with a dot in
  // front when the language is "ja".
  std::string tag = GetAppName();
  if (t == kAutoMessageTransportTwitter)
    tag = ns::format(lowercased(GetSupportedLanguage()) == "ja" ? ".@%@" : "@%@", lowercased(GetAppName()));
  return ns::format(format->c_str(), activityName, tag, time);
}

// Produces the text of one item by number, for a sample, the ride in the model or a stored ride.
// An empty result means the item does not apply, and appendItem then drops it together with its
// separator. The numbers are matched against the stored lists, so renumbering the cases would
// change what users have chosen.
std::string AutoMessage::itemString(std::int32_t item) {
  const std::int32_t t = autoMessageTransport_;
  const bool line = lineMode(t);
  const std::string sep = line ? "AutoMessageLineSep" : "AutoMessageCommaSep";
  // Returns a temporary string. The c_str() calls below are valid because the temporary lives
  // until the end of the full expression; the pointer must not be kept beyond it.
  auto fmt = [&](const char* suffix) { return LocStr(modeKey(suffix, line, sep)); };

  // The stored ride's summary, read once.
  std::int32_t routeID = 0;
  double runTime = 0, stoppedTime = 0, distance = 0, ascent = 0, calories = 0;
  // Stays false for samples and the current ride too, so the checks on it have to come after those
  // two cases are ruled out.
  bool haveRow = false;
  if (!demo_ && !useCurrentRun_)
    haveRow = Run::
        getInfoForRun_pRouteID_pActivityID_pStartTime_pStartTimeZone_pRunTime_pStoppedTime_pDistance_pAscent_pDescent_pCalories_pWeight_pOfficial(
            runID_, &routeID, nullptr, nullptr, nullptr, &runTime, &stoppedTime, &distance, &ascent, nullptr, &calories,
            nullptr, nullptr);
  // For a stored ride the route was already filled in by the summary query; 0 or less means no
  // route.
  if (demo_)
    routeID = Route::selectedRouteID();
  else if (useCurrentRun_)
    routeID = Model::getRunRouteID();
  auto activity = demo_            ? Activity::selectedActivity()
                  : useCurrentRun_ ? Model::getRunActivity()
                                   : Run::activityForRun(runID_);
  // Without an activity the item falls back to speed instead of pace.
  const bool speedBased = activity ? activity->speedBased() : true;
  const double major = metersPerMajor();

  // Races compare at the ride's own moment (`rounded` false): the rounding to
  // the interval is for the figures said.
  auto getRunTime = [&](double* p, bool rounded = true) -> bool {
    // Gives seconds from whichever source applies, or false when there is none, in which case the
    // calling item is left out.
    if (demo_) {
      *p = kDemoRunTimeMinutes * 60;
    } else if (useCurrentRun_) {
      if (!Model::getRunTime(p)) return false;
    } else {
      if (!haveRow) return false;
      *p = runTime;
    }
    // Rounds down to a multiple of the announcement interval, so a message due at 20 minutes says
    // so even if it is built some seconds later: with 300 s, 1234 becomes 1200. An interval of 0
    // switches this off.
    if (rounded && autoMessageTimeInterval_ > 0)
      *p = std::floor(*p / autoMessageTimeInterval_) * autoMessageTimeInterval_;
    return true;
  };
  auto getDistance = [&](double* p, bool rounded = true) -> bool {
    if (demo_)
      *p = kDemoDistance * major;
    else if (useCurrentRun_)
      *p = Model::getRunDistance();
    else if (haveRow)
      *p = distance;
    else
      return false;
    // The same rounding in metres: with an interval of 1000, 3400 becomes 3000.
    if (rounded && autoMessageDistanceInterval_ > 0)
      *p = std::floor(*p / autoMessageDistanceInterval_) * autoMessageDistanceInterval_;
    return true;
  };
  // Speed (m/s) or pace (s/m) of one kind.
  auto rate = [&](double demoSpeed, double demoPaceMinutes, bool (*current)(double*), bool (*currentPace)(double*),
                  bool (*stored)(double*, std::int32_t), bool (*storedPace)(double*, std::int32_t),
                  const char* speedFmt, const char* paceFmt) -> std::string {
    // The callers pass four functions, and just one is called: speed or pace by the activity,
    // current or stored by the ride. A false result leaves the item out.
    double v = 0;
    if (speedBased) {
      // Brings the sample to metres per second: 12.3 units an hour at 1000 m each gives about
      // 3.42.
      if (demo_)
        v = demoSpeed * major / 3600.0;
      else if (!(useCurrentRun_ ? current(&v) : stored(&v, runID_)))
        return "";
      return ns::format(fmt(speedFmt).c_str(), SpeedMajorString(gAppDistanceMeasure, v, line));
    }
    // Brings the sample to seconds per metre: 6.5 minutes per unit of 1000 m gives 390 / 1000 =
    // 0.39.
    if (demo_)
      v = demoPaceMinutes * 60 / major;
    else if (!(useCurrentRun_ ? currentPace(&v) : storedPace(&v, runID_)))
      return "";
    return ns::format(fmt(paceFmt).c_str(), PaceMajorString(gAppDistanceMeasure, v, line));
  };

  switch (item) {
    case 0: {
      double v = 0;
      if (!getRunTime(&v)) return "";
      // The line format takes two arguments, an activity-specific label and the time; the comma
      // format takes the time alone. The two localised texts are not interchangeable.
      if (line)
        return ns::format(fmt("RunTimeFmt").c_str(), activity ? activity->activityLocStrWithFormat("%@Time") : "",
                          timeString(v));
      return ns::format(fmt("RunTimeFmt").c_str(), timeString(v));
    }
    case 1: {
      double v = demo_ ? kDemoStoppedTimeMinutes * 60 : useCurrentRun_ ? Model::getStoppedTime() : stoppedTime;
      if (!demo_ && !useCurrentRun_ && !haveRow) return "";
      return ns::format(fmt("StoppedTimeFmt").c_str(), timeString(v));
    }
    case 2: {
      double v = 0;
      if (!getDistance(&v)) return "";
      return ns::format(fmt("DistanceFmt").c_str(), distanceString(v));
    }
    case 3: {
      double v = 0;
      if (demo_)
        v = kDemoRemainingDistance * major;
      else if (!Model::getRunRemainingDistance(&v))
        return "";
      return ns::format(fmt("RemainingDistanceFmt").c_str(), distanceString(v));
    }
    case 4:
      return rate(kDemoSpeed, kDemoPaceMinutes, Model::getRunSpeed, Model::getRunPace, Run::getLastRunSpeed_forRun,
                  Run::getLastRunPace_forRun, "SpeedFmt", "PaceFmt");
    case 5:
      return rate(kDemoAverageSpeed, kDemoAveragePaceMinutes, Model::getRunAverageSpeed, Model::getRunAveragePace,
                  Run::getAverageSpeed_forRun, Run::getAveragePace_forRun, "AverageSpeedFmt", "AveragePaceFmt");
    case 6: {
      double v = 0;
      if (demo_)
        v = kDemoElevation * metersPerMinor();
      else if (!(useCurrentRun_ ? Model::getRunElevation(&v) : Run::getLastElevation_forRun(&v, runID_)))
        return "";
      return ns::format(fmt("ElevationFmt").c_str(), minorString(v));
    }
    case 7: {
      // Checked before use because the summary variables are 0 without a row, and a false zero
      // would otherwise be printed. Items 1 and 8 do the same.
      if (!demo_ && !useCurrentRun_ && !haveRow) return "";
      double kcal = demo_ ? kDemoCalories : useCurrentRun_ ? Model::getRunCalories() : calories;
      if (gAppUseCalories) return ns::format(fmt("CaloriesFmt").c_str(), ZeroDecimalsNumberString(kcal));
      // The calorie text has its own key, while for kilojoules the unit is appended to the number
      // and goes in as part of the argument.
      return ns::format(fmt("EnergyBurnFmt").c_str(), ZeroDecimalsNumberString(kcal * gKilojoulesPerCalorie) + " " +
                                                          LocStr("SettingsKilojoulesAbbrev"));
    }
    case 8: {
      if (!demo_ && !useCurrentRun_ && !haveRow) return "";
      double v = demo_ ? kDemoAscent * metersPerMinor() : useCurrentRun_ ? Model::getRunAscent() : ascent;
      return ns::format(fmt("AscentFmt").c_str(), minorString(v));
    }
    case 9:
    case 10: {
      // Items 9 and 10 share this code, for the time and the distance difference to the route's
      // best, median or worst ride. `kind` comes back from the lookup as 0, 1 or 2 and selects the
      // word.
      const bool time = item == 9;
      double value = 0, diff = 0;
      std::int32_t kind = 0;
      if (demo_) {
        diff = time ? kDemoBestDiffMinutes * 60 : kDemoBestDiffDistance * major;
      } else {
        // A sample skips this and keeps kind 0, "Best".
        if (!(time ? getRunTime(&value, false) : getDistance(&value, false))) return "";
        kind = time ? Route::bmwDiffTimeForRunTime_run_pBMWDiffTime(value, runID_, &diff)
                    : Route::bmwDiffDistanceForDistance_run_pBMWDiffDistance(value, runID_, &diff);
      }
      // Also protects the index into the table of words below.
      if (kind < 0 || kind > 2) return "";
      static const char* const kKinds[] = {"Best", "Median", "Worst"};
      // Formatted in two stages: the doubled percent sign leaves a "%@" for the activity to fill.
      // A comma text with a negative difference and kind 0 gives
      // "AutoMessageCommaSepBehindBest%@Fmt". A difference of exactly 0 counts as ahead.
      std::string pattern = ns::format("%@%@%@%%@Fmt", sep, diff >= 0 ? "Ahead" : "Behind", kKinds[kind]);
      std::string format = activity ? activity->activityLocStrWithFormat(pattern.c_str()) : "";
      if (format.empty()) return "";
      // The key already says ahead or behind, so the sign is dropped from the figure.
      return ns::format(format.c_str(), time ? timeString(std::fabs(diff)) : distanceString(std::fabs(diff)));
    }
    case 11: {
      const bool dmTitle = t == kAutoMessageTransportDailymileTitle,
                 dmMessage = t == kAutoMessageTransportDailymileMessage;
      // A ride on a known route shows its name, and a route without one omits the item. Otherwise
      // the text says that the route is new.
      if (routeID > 0) {
        std::string name = Route::nameForRouteID(routeID).value_or("");
        if (name.empty()) return "";
        // Shortened before formatting, so the limit of 20 applies to the name and not to the words
        // around it.
        if (t == kAutoMessageTransportTwitter) name = shortRouteName(name);
        const char* key = line                     ? "AutoMessageLineSepRouteNameFmt"
                          : (dmTitle || dmMessage) ? "DailymileCommaSepRouteNameFmt"
                                                   : "AutoMessageCommaSepRouteNameFmt";
        return ns::format(LocStr(key).c_str(), name);
      }
      if (line) return LocStr("AutoMessageLineSepRouteNewRoute");
      if (dmMessage) return LocStr("DailymileCommaSepRouteNewRoute");
      // The title has no wording for a new route, so the activity's name, or the sample route
      // name, is put into the route name format instead.
      if (dmTitle)
        return ns::format(LocStr("DailymileCommaSepRouteNameFmt").c_str(),
                          demo_      ? LocStr("DailymileCommaSepRouteDemoRouteName")
                          : activity ? activity->name()
                                     : "");
      return LocStr("AutoMessageCommaSepRouteNewRoute");
    }
    case 12: {
      std::string shortLink, longLink, importLink;
      std::optional<std::string> shortened;
      // Sample links are put together locally from the configured hosts, without touching a stored
      // ride.
      if (demo_) {
        std::string code = activity ? (ActivityType::activityTypeWithID(activity->activityTypeID())
                                           ? ActivityType::activityTypeWithID(activity->activityTypeID())->code()
                                           : "")
                                    : "";
        std::string path = ns::format(kDemoFilePathFmt, GetAppName(), code, "kml");
        shortened = EditionConfig::shortLinkURL() + "/V2stc";
        importLink = "http://" + EditionConfig::sharingServerHost() + path;
        longLink = ns::format("%@/?q=%@", EditionConfig::mapSiteURL(lowercased(GetPreferredLanguage())), importLink);
      } else {
        // Interval messages call this before the link is read below; the order has to stay.
        if (autoMessageType_ == kAutoMessageTypeAtTimeInterval ||
            autoMessageType_ == kAutoMessageTypeAtDistanceInterval)
          mapLinkUpdate();
        shortened = Run::shortenedGoogleMapsURLForRun(runID_);
        // The long and the import link appear in the e-mail text alone, so they are not built for
        // other transports.
        if (t == kAutoMessageTransportEmail) {
          longLink = Run::googleMapsURLForRun_fileType(runID_, RunKML::fileType());
          importLink = Run::serverDataFileURLForRun_scheme_fileType_runFileType(runID_, "http", RunKML::fileType(), 0)
                           .value_or("");
        }
      }
      // The e-mail gets up to three lines in one item: long link, short link if there is one,
      // import link. As a single item they are kept or dropped together.
      if (t == kAutoMessageTransportEmail) {
        std::string text = ns::format(LocStr("AutoMessageLineSepMapLinkLongFmt").c_str(), longLink);
        if (shortened && !shortened->empty())
          text += "\n" + ns::format(LocStr("AutoMessageLineSepMapLinkShortFmt").c_str(), *shortened);
        text += "\n" + ns::format(LocStr("AutoMessageLineSepImportLinkFmt").c_str(), importLink);
        return text;
      }
      // The other transports use just the short link; without it the item is omitted, with no
      // fallback to the long one.
      if (!shortened || shortened->empty()) return "";
      const char* key = t == kAutoMessageTransportCalendarNote ? "AutoMessageLineSepMapLinkLCalendarFmt"
                        : (t == kAutoMessageTransportDailymileTitle || t == kAutoMessageTransportDailymileMessage)
                            ? "DailymileCommaSepMapLinkFmt"
                            : "AutoMessageCommaSepMapLinkFmt";
      return ns::format(LocStr(key).c_str(), *shortened);
    }
    case 13: {
      // Stays null when announcements are off or the transport has none, which gives an empty
      // item.
      const char* key = nullptr;
      if (t == kAutoMessageTransportTwitter) {
        std::int32_t a = Twitter::twitterAnnouncementsType();
        // The setting's numbers differ by service: 2 selects the "All" text here, but 1 does for
        // Facebook below. The two branches cannot be merged.
        key = a == 0   ? nullptr
              : a == 2 ? "AutoMessageCommaSepWillSpeakTwitterAll"
                       : "AutoMessageCommaSepWillSpeakTwitterReplies";
      } else if (t == kAutoMessageTransportFacebook) {
        std::int32_t a = TXFacebook::facebookAnnouncementsType();
        key = a == 0   ? nullptr
              : a == 1 ? "AutoMessageCommaSepWillSpeakFacebookAll"
                       : "AutoMessageCommaSepWillSpeakFacebookMessages";
      } else if (t == kAutoMessageTransportDailymileMessage && Dailymile::dailymileAnnouncementsType() != 0) {
        key = "AutoMessageCommaSepWillSpeakDailymileMessages";
      }
      return key ? ns::format(LocStr(key).c_str(), GetAppName()) : "";
    }
    case 14: {
      double v = 0;
      if (demo_) {
        v = kDemoRemainingTimeMinutes * 60;
      } else if (useCurrentRun_) {
        double rt = 0;
        // Uses the rounded running time, so that the remaining time matches the running time
        // stated in the same message.
        if (!getRunTime(&rt) || !Model::getRunRemainingTime_runTime(&v, rt)) return "";
      }
      return ns::format(fmt("RemainingTimeFmt").c_str(), timeString(v));
    }
    case 15: {
      double v = 0;
      if (speedBased) {
        if (demo_) {
          v = kDemoFastestSpeed * major / 3600.0;
        } else if (useCurrentRun_) {
          if (!Model::getRunMaxSpeed(&v)) return "";
        } else {
          // Null is passed for the value not wanted: speed here, pace in the counterpart below.
          Run::getMaxSpeed_minPace_forRun_recomputeAndUpdate(&v, nullptr, runID_, true);
        }
        return ns::format(fmt("FastestSpeedFmt").c_str(), SpeedMajorString(gAppDistanceMeasure, v, line));
      }
      if (demo_) {
        v = kDemoFastestPaceMinutes * 60 / major;
      } else if (useCurrentRun_) {
        if (!Model::getRunMinPace(&v)) return "";
      } else {
        Run::getMaxSpeed_minPace_forRun_recomputeAndUpdate(nullptr, &v, runID_, true);
      }
      return ns::format(fmt("FastestPaceFmt").c_str(), PaceMajorString(gAppDistanceMeasure, v, line));
    }
    case 16: return activity ? ns::format(fmt("ActivityNameFmt").c_str(), activity->name()) : "";
    case 17: {
      // The link is offered in line mode alone; comma-separated messages omit it.
      if (!line) return "";
      std::string url;
      if (demo_) {
        std::string code;
        if (activity)
          if (auto type = ActivityType::activityTypeWithID(activity->activityTypeID())) code = type->code();
        url = "http://" + EditionConfig::sharingServerHost() + ns::format(kDemoFilePathFmt, GetAppName(), code, "gpx");
      } else {
        // The file is uploaded before its address is put into the message. In the simulator or
        // offline the upload is skipped, but the address is still looked up.
        if (!gPhoneSimulator && !gAppOffline) Run::uploadGPXFileForRun(runID_);
        url = Run::serverDataFileURLForRun_scheme_fileType_runFileType(runID_, "http", RunGPX::fileType(), 0)
                  .value_or("");
      }
      if (url.empty()) return "";
      return ns::format(LocStr("AutoMessageLineSepGPXLinkFmt").c_str(), url);
    }
    case 18:
    case 19: {
      // Items 18 and 19 share this code, for the time and the distance difference to each
      // competitor on the route.
      const bool time = item == 18;
      std::vector<std::string> texts;
      // Collects one phrase per competitor; zero or more reads as ahead, and the figure is printed
      // without its sign.
      auto add = [&](const std::string& label, double diff) {
        std::string value = time ? timeString(std::fabs(diff)) : distanceString(std::fabs(diff));
        texts.push_back(
            ns::format((diff >= 0 ? fmt("AheadCompetitorFmt") : fmt("BehindCompetitorFmt")).c_str(), label, value));
      };
      if (demo_) {
        add(LocStr("CompetitorDemoName1"),
            time ? kDemoCompetitorDiffMinutes * 60 : kDemoCompetitorDiffDistance * major);
      } else {
        // Competitors are found through the route, so a ride without one has none to compare with.
        if (routeID <= 0) return "";
        double value = 0;
        if (!(time ? getRunTime(&value, false) : getDistance(&value, false))) return "";
        auto runs = Route::competitorRunIDsForRouteID(routeID);
        if (!runs || runs->empty()) return "";
        for (std::int32_t competitorRunID : *runs) {
          auto competitor = Competitor::competitorWithCompetitorID(Run::getCompetitorIDForRun(competitorRunID));
          std::string label;
          if (competitor) {
            // The competitor's sharing level decides how they are named: 0 full name, 1 initials,
            // 2 a number. Any other level leaves the label empty, so no identity is shown.
            std::int32_t share = competitor->effectiveShare();
            if (share == 0)
              label = competitor->name();
            else if (share == 1)
              label = competitor->initials();
            else if (share == 2)
              label = ns::format(fmt("CompetitorNumberFmt").c_str(), competitor->number());
          }
          double diff =
              time ? Route::competitorDiffTimeForRunTime_run_competitorRunID(value, runID_, competitorRunID)
                   : Route::competitorDiffDistanceForDistance_run_competitorRunID(value, runID_, competitorRunID);
          add(label, diff);
        }
      }
      // The phrases are joined with the transport's own separator into a single item, so a length
      // limit keeps or drops the whole group and does not cut between competitors.
      std::string joined;
      for (const auto& text : texts)
        joined = joined.empty() ? text : ns::format(line ? "%@\n%@" : "%@, %@", joined, text);
      return joined;
    }
    case 20: {
      // The descent has its own query because the summary read above passes null for it.
      double v = demo_            ? kDemoDescent * metersPerMinor()
                 : useCurrentRun_ ? Model::getRunDescent()
                                  : Run::getDescentForRun_recomputeAndUpdate(runID_, true);
      return ns::format(fmt("DescentFmt").c_str(), minorString(v));
    }
    case 21:
      // The sample has no split figures of its own and reuses those of the current speed and pace.
      return rate(kDemoSpeed, kDemoPaceMinutes, Model::getRunSplitSpeed, Model::getRunSplitPace,
                  Run::getLastRunSplitSpeed_forRun, Run::getLastRunSplitPace_forRun, "SplitSpeedFmt", "SplitPaceFmt");
    case 22: {
      std::string notes;
      // The sample for a start message has no notes and omits the item; both the current and a
      // stored ride read theirs by ride ID.
      if (demo_)
        notes = autoMessageType_ == kAutoMessageTypeOnStart ? "" : fmt("NotesDemo");
      else
        notes = Run::getNotesForRun(runID_);
      if (notes.empty()) return "";
      return ns::format(fmt("NotesFmt").c_str(), notes);
    }
    case 23: {
      double v = 0;
      if (demo_)
        v = kDemoGrade;
      else if (useCurrentRun_ && !Model::getRunGradePercent(&v))
        return "";
      // The number is turned into text with one decimal first, as the localised format takes a
      // text argument: 3 becomes "3.0".
      return ns::format(fmt("GradeFmt").c_str(), ns::format("%.1f", v));
    }
    // Reached by numbers without a case. A new item needs a case here and, if it is the highest
    // number, a larger kAutoMessageItemCount, or generate skips it.
    default: return "";
  }
}

}  // namespace kelvo
