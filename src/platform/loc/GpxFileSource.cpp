#include "loc/GpxFileSource.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <expat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

#include "loc/UntimedPoints.h"
#include "ns/DateTimeText.h"
#include "ns/Format.h"
#include "ns/RegularFile.h"

namespace loc {

namespace {

bool parseInt(std::string_view s, std::size_t pos, std::size_t len, int* out) {
  if (pos + len > s.size()) return false;
  int v = 0;
  for (std::size_t i = pos; i < pos + len; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  *out = v;
  return true;
}

// Days from 1970-01-01 of a proleptic Gregorian date.
long daysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// A plain decimal of at most 15 digits ("45.0000298", "-12.5", "267"): its
// digits as an integer and the power of ten below them are both exact
// doubles, so one division rounds to the nearest double, as strtod does.
// false for anything else (left to the general reading).
bool parsePlainDecimal(std::string_view text, double* out) {
  static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  std::size_t i = text[0] == '-' ? 1 : 0;
  const bool negative = i == 1;
  std::uint64_t digits = 0;
  int count = 0;
  int fraction = -1;  // digits after the point; -1 before it
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      if (++count > 15) return false;
      digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
      if (fraction >= 0) ++fraction;
    } else if (c == '.' && fraction < 0) {
      fraction = 0;
    } else {
      return false;
    }
  }
  if (count == 0) return false;
  double v = static_cast<double>(digits);
  if (fraction > 0) v /= kPowersOfTen[fraction];
  *out = negative ? -v : v;
  return true;
}

// std::from_chars rounds as strtod does, so both give the same double; what it
// does not take whole (a leading '+', hexadecimal, out of range) goes to strtod,
// so the same texts are accepted as before.
bool parseDouble(std::string_view text, double* out) {
  if (text.empty()) return false;
  if (parsePlainDecimal(text, out)) return true;
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc{} || end != text.data() + text.size()) {
    const std::string copy(text);
    char* stop = nullptr;
    v = std::strtod(copy.c_str(), &stop);
    if (stop == copy.c_str() || *stop != '\0') return false;
  }
  if (!std::isfinite(v)) return false;
  *out = v;
  return true;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A long track's fixes fill megabytes of fresh memory as they are read, and a fault for each small page costs
// about as much as the parse: the large pages inside that room are asked for where the system gives them.
void adviseLargePages(void* room, std::size_t bytes) {
  constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
  const auto start = reinterpret_cast<std::uintptr_t>(room);
  const std::uintptr_t from = (start + kLargePage - 1) / kLargePage * kLargePage;
  const std::uintptr_t to = (start + bytes) / kLargePage * kLargePage;
  if (room && to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

std::string_view trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && isSpace(s[b])) ++b;
  while (e > b && isSpace(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Reads GPX as it streams through expat, keeping only the fixes themselves:
// track points when the file has any, else its route points and waypoints.
// Each list is checked as it grows; the first fault of the list that is
// replayed is the one reported.
class GpxReader {
 public:
  GpxReader(const TrackAccuracy& accuracy, std::size_t expectedPoints) : accuracy_(accuracy) {
    track_.points.reserve(expectedPoints);
    adviseLargePages(track_.points.data(), track_.points.capacity() * sizeof(ScriptedSource::Fix));
    parser_ = XML_ParserCreate(nullptr);
    if (!parser_) return;
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, &GpxReader::start, &GpxReader::end);
    XML_SetCharacterDataHandler(parser_, &GpxReader::characters);
    XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetExternalEntityRefHandler(parser_, &GpxReader::externalEntity);
  }
  ~GpxReader() {
    if (parser_) XML_ParserFree(parser_);
  }
  GpxReader(const GpxReader&) = delete;
  GpxReader& operator=(const GpxReader&) = delete;

  // false once the text is not well-formed (with *error set).
  bool feed(const char* data, std::size_t size, bool last, std::string* error) {
    if (!parser_) {
      if (error) *error = "GPX not read: out of memory";
      return false;
    }
    if (XML_Parse(parser_, data, static_cast<int>(size), last ? XML_TRUE : XML_FALSE) == XML_STATUS_OK) return true;
    reportError(error);
    return false;
  }

  // Room for `size` bytes inside the parser, to be read into and then handed
  // over with feedBuffer: the text is not copied once more. nullptr (with
  // *error set) when the parser has no room.
  void* buffer(std::size_t size, std::string* error) {
    void* room = parser_ ? XML_GetBuffer(parser_, static_cast<int>(size)) : nullptr;
    if (!room && error) *error = "GPX not read: out of memory";
    return room;
  }
  bool feedBuffer(std::size_t size, bool last, std::string* error) {
    if (XML_ParseBuffer(parser_, static_cast<int>(size), last ? XML_TRUE : XML_FALSE) == XML_STATUS_OK) return true;
    reportError(error);
    return false;
  }

  std::optional<std::vector<ScriptedSource::Fix>> finish(std::string* error) {
    List& list = haveTrack_ ? track_ : others_;
    // Points without a time after the last timed one of their segment are left out, as the import leaves them.
    list.untimed.clear();
    if (list.error.empty() && list.points.empty() && list.count > 0)
      list.error = ns::format("GPX %@ has no point with a valid time", std::string(haveTrack_ ? "track" : "file"));
    if (!list.error.empty()) {
      if (error) *error = list.error;
      return std::nullopt;
    }
    // The room guessed from the file's size is not given back: that would copy
    // the whole list, with both copies held at the same time.
    return std::move(list.points);
  }

 private:
  enum class Kind { Track, Route, Waypoint };
  struct Point {
    Kind kind = Kind::Track;
    bool ok = false;
    double lat = 0, lon = 0, ele = 0;
    bool hasEle = false;
    bool badEle = false;
    std::optional<ns::Date> time;
  };
  struct List {
    std::vector<ScriptedSource::Fix> points;
    int count = 0;
    std::string error;  // the first fault; nothing is kept after it
    // The points without a time since the segment's last timed point, and whether it has had one.
    std::vector<Point> untimed;
    bool segmentTimed = false;
  };

  void reportError(std::string* error) const {
    if (!error) return;
    const XML_LChar* message = XML_ErrorString(XML_GetErrorCode(parser_));
    *error = ns::format("GPX not well-formed at line %d: %@", static_cast<int>(XML_GetCurrentLineNumber(parser_)),
                        std::string(message ? message : "unknown error"));
  }

  static GpxReader& self(void* user) { return *static_cast<GpxReader*>(user); }

  // Most elements are none of these: the first letter settles them without a compare.
  static bool kindOf(const char* name, Kind* kind) {
    if (name[0] == 't' && std::strcmp(name, "trkpt") == 0) {
      *kind = Kind::Track;
    } else if (name[0] == 'r' && std::strcmp(name, "rtept") == 0) {
      *kind = Kind::Route;
    } else if (name[0] == 'w' && std::strcmp(name, "wpt") == 0) {
      *kind = Kind::Waypoint;
    } else {
      return false;
    }
    return true;
  }

  // Declining every external entity keeps the parser off the file system and network.
  static int externalEntity(XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) {
    return XML_STATUS_OK;
  }

  static void start(void* user, const XML_Char* name, const XML_Char** atts) {
    GpxReader& r = self(user);
    r.segmentBoundary(name);
    Kind kind;
    if (kindOf(name, &kind)) {
      Point p;
      p.kind = kind;
      const char* lat = nullptr;
      const char* lon = nullptr;
      for (int i = 0; atts && atts[i] && atts[i + 1]; i += 2) {
        if (std::strcmp(atts[i], "lat") == 0) lat = atts[i + 1];
        if (std::strcmp(atts[i], "lon") == 0) lon = atts[i + 1];
      }
      p.ok = lat && lon && parseDouble(trim(lat), &p.lat) && parseDouble(trim(lon), &p.lon) && std::fabs(p.lat) <= 90 &&
             std::fabs(p.lon) <= 180;
      r.current_ = p;
      r.inPoint_ = true;
    }
    r.text_.clear();
  }

  // Text counts only inside a point, up to the next tag.
  static void characters(void* user, const XML_Char* s, int len) {
    GpxReader& r = self(user);
    if (r.inPoint_) r.text_.append(s, static_cast<std::size_t>(len));
  }

  static void end(void* user, const XML_Char* name) {
    GpxReader& r = self(user);
    r.segmentBoundary(name);
    if (r.inPoint_) {
      Kind kind;
      if (std::strcmp(name, "ele") == 0) {
        const std::string_view ele = trim(r.text_);
        r.current_.hasEle = parseDouble(ele, &r.current_.ele);
        r.current_.badEle = !ele.empty() && !r.current_.hasEle;
      } else if (std::strcmp(name, "time") == 0) {
        // Read as the import reads it (a time without a zone in UTC).
        r.current_.time = ns::dateFromXMLSchemaText(trim(r.text_), false);
      } else if (kindOf(name, &kind) && kind == r.current_.kind) {
        r.add(r.current_);
        r.inPoint_ = false;
      }
    }
    r.text_.clear();
  }

  void add(const Point& p) {
    if (p.kind == Kind::Track && !haveTrack_) {
      haveTrack_ = true;
      others_ = List{};  // a file with a track replays only the track
    }
    if (p.kind != Kind::Track && haveTrack_) return;
    List& list = p.kind == Kind::Track ? track_ : others_;
    const int index = ++list.count;
    if (!list.error.empty()) return;
    if (!p.ok || p.badEle) {
      list.error =
          ns::format("GPX point %d has %@", index, std::string(!p.ok ? "no valid position" : "a bad elevation"));
    } else if (!p.time) {
      list.untimed.push_back(p);
      return;
    } else if (!list.points.empty() && *p.time < list.points.back().timestamp) {
      // A replay cannot go back in time: the file is damaged or its points are out of order.
      list.error = ns::format("GPX point %d has a time earlier than the point before it", index);
    }
    if (!list.error.empty()) {
      list.points = std::vector<ScriptedSource::Fix>();
      return;
    }
    placeUntimed(list, p);
    list.points.push_back(fixOf(p, *p.time));
    list.segmentTimed = true;
  }

  ScriptedSource::Fix fixOf(const Point& p, ns::Date time) const {
    // Neither course nor speed: -1, as a location made without them.
    return ScriptedSource::Fix{Coordinate2D{p.lat, p.lon},
                               p.hasEle ? p.ele : 0.0,
                               accuracy_.horizontal,
                               p.hasEle ? accuracy_.vertical : -1.0,
                               -1.0,
                               -1.0,
                               time};
  }

  // The points without a time before `next` take their times between the segment's timed point before them
  // and it; with none before them in the segment they are left out.
  void placeUntimed(List& list, const Point& next) {
    if (list.untimed.empty()) return;
    if (list.segmentTimed) {
      const ScriptedSource::Fix& before = list.points.back();
      const ns::Date origin = list.points.front().timestamp;
      std::vector<Coordinate2D> path{before.coordinate};
      for (const Point& u : list.untimed) path.push_back({u.lat, u.lon});
      path.push_back({next.lat, next.lon});
      const std::vector<double> at = untimedPointOffsets(before.timestamp.timeIntervalSinceDate(origin),
                                                         next.time->timeIntervalSinceDate(origin), path);
      for (std::size_t i = 0; i < list.untimed.size(); ++i)
        list.points.push_back(fixOf(list.untimed[i], origin.dateByAddingTimeInterval(at[i])));
    }
    list.untimed.clear();
  }

  // A track segment or a route begins or ends: its points without a time after its last timed one are left
  // out, and the next segment's first ones wait for a timed point of their own.
  void segmentBoundary(const char* name) {
    const bool trackSegment = std::strcmp(name, "trkseg") == 0;
    if (!trackSegment && std::strcmp(name, "rte") != 0) return;
    List& list = trackSegment ? track_ : others_;
    list.untimed.clear();
    list.segmentTimed = false;
  }

  TrackAccuracy accuracy_;
  XML_Parser parser_ = nullptr;
  Point current_;
  bool inPoint_ = false;
  std::string text_;
  bool haveTrack_ = false;
  List track_, others_;
};

// A GPX track point takes at least this many bytes of text.
constexpr std::size_t kBytesPerPoint = 80;

}  // namespace

std::optional<ns::Date> dateFromISO8601(std::string_view text) {
  int y, mo, d, h, mi, s;
  if (text.size() < 19 || text[4] != '-' || text[7] != '-' || (text[10] != 'T' && text[10] != ' ') || text[13] != ':' ||
      text[16] != ':')
    return std::nullopt;
  if (!parseInt(text, 0, 4, &y) || !parseInt(text, 5, 2, &mo) || !parseInt(text, 8, 2, &d) ||
      !parseInt(text, 11, 2, &h) || !parseInt(text, 14, 2, &mi) || !parseInt(text, 17, 2, &s))
    return std::nullopt;
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) return std::nullopt;
  std::size_t pos = 19;
  double fraction = 0;
  if (pos < text.size() && text[pos] == '.') {
    double scale = 0.1;
    ++pos;
    std::size_t digits = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      fraction += (text[pos] - '0') * scale;
      scale /= 10;
      ++pos;
      ++digits;
    }
    if (digits == 0) return std::nullopt;
  }
  long offset = 0;
  if (pos < text.size()) {
    if (text[pos] == 'Z' && pos + 1 == text.size()) {
      pos = text.size();
    } else if ((text[pos] == '+' || text[pos] == '-') && text.size() == pos + 6 && text[pos + 3] == ':') {
      int oh, om;
      if (!parseInt(text, pos + 1, 2, &oh) || !parseInt(text, pos + 4, 2, &om)) return std::nullopt;
      offset = (oh * 3600L + om * 60L) * (text[pos] == '+' ? 1 : -1);
    } else {
      return std::nullopt;
    }
  }
  double epoch = static_cast<double>(daysFromCivil(y, mo, d) * 86400L + h * 3600L + mi * 60L + s - offset) + fraction;
  return ns::Date::dateWithTimeIntervalSince1970(epoch);
}

namespace {

ns::Date timeOf(const Location& l) { return l.timestamp(); }
ns::Date timeOf(const ScriptedSource::Fix& f) { return f.timestamp; }

template <typename Point>
bool checkBounds(const std::vector<Point>& points, std::string* error) {
  if (points.empty()) return true;
  for (std::size_t i = 1; i < points.size(); ++i) {
    double gap = timeOf(points[i]).timeIntervalSinceDate(timeOf(points[i - 1]));
    if (gap > kTrackMaxFixGap) {
      if (error) {
        *error = ns::format("points %d and %d lie %.0f s apart; a track may have gaps of at most %.0f s", i, i + 1, gap,
                            kTrackMaxFixGap);
      }
      return false;
    }
  }
  double span = timeOf(points.back()).timeIntervalSinceDate(timeOf(points.front()));
  if (span > kTrackMaxSpan) {
    if (error) *error = ns::format("the track spans %.0f s; at most %.0f s are replayed", span, kTrackMaxSpan);
    return false;
  }
  return true;
}

std::vector<Location> locationsOf(std::vector<ScriptedSource::Fix>&& fixes) {
  std::vector<Location> points;
  points.reserve(fixes.size());
  for (const ScriptedSource::Fix& f : fixes) points.push_back(f.location());
  fixes = std::vector<ScriptedSource::Fix>();
  return points;
}

}  // namespace

bool checkTrackBounds(const std::vector<Location>& points, std::string* error) { return checkBounds(points, error); }

bool checkTrackBounds(const std::vector<ScriptedSource::Fix>& fixes, std::string* error) {
  return checkBounds(fixes, error);
}

bool checkTrackFileSize(const std::string& path, std::string* error) {
  struct stat st {};
  // One that cannot be looked at is left to the reader, which says why.
  if (ns::statInputFile(path, &st) != 0) return true;
  if (S_ISDIR(st.st_mode)) {
    if (error) *error = ns::format("cannot read %@", path);
    return false;
  }
  // A FIFO or a device would block the reader or never end.
  if (!S_ISREG(st.st_mode)) {
    if (error) *error = ns::format("%@ is not a regular file", path);
    return false;
  }
  if (st.st_size > kTrackMaxFileBytes) {
    if (error) {
      *error = ns::format("%@ is %lld bytes; track files of at most %lld bytes are read", path,
                          static_cast<long long>(st.st_size), static_cast<long long>(kTrackMaxFileBytes));
    }
    return false;
  }
  return true;
}

bool readTrackFile(const std::string& path, std::string* text, std::string* error) {
  if (!checkTrackFileSize(path, error)) return false;
  std::string problem;
  // Read from what was opened: one more byte than the bound tells a file that grew since its size was taken.
  std::optional<ns::Data> bytes = ns::contentsOfRegularFile(path, kTrackMaxFileBytes, &problem);
  if (!bytes) {
    if (error) *error = ns::format("cannot read %@", path);
    text->clear();
    return false;
  }
  text->assign(bytes->begin(), bytes->end());
  return true;
}

int queueTrack(std::vector<ScriptedSource::Fix> fixes, ScriptedSource& source, std::optional<ns::Date> start) {
  if (fixes.empty()) return 0;
  if (start) {
    const double shift = start->timeIntervalSinceDate(fixes.front().timestamp);
    for (ScriptedSource::Fix& f : fixes) f.timestamp = f.timestamp.dateByAddingTimeInterval(shift);
  }
  const int count = static_cast<int>(fixes.size());
  source.addFixes(std::move(fixes));
  return count;
}

int queueTrack(std::vector<Location> points, ScriptedSource& source, std::optional<ns::Date> start) {
  std::vector<ScriptedSource::Fix> fixes;
  fixes.reserve(points.size());
  for (const Location& p : points) fixes.push_back(ScriptedSource::Fix::of(p));
  points = std::vector<Location>();
  return queueTrack(std::move(fixes), source, start);
}

std::optional<std::vector<ScriptedSource::Fix>> GpxFileSource::parseFixes(const std::string& text, std::string* error,
                                                                          const TrackAccuracy& accuracy) {
  GpxReader reader(accuracy, text.size() / kBytesPerPoint);
  // expat takes int lengths; feed big documents in pieces.
  constexpr std::size_t kChunk = 1u << 20;
  std::size_t offset = 0;
  do {
    const std::size_t n = std::min(kChunk, text.size() - offset);
    if (!reader.feed(text.data() + offset, n, offset + n == text.size(), error)) return std::nullopt;
    offset += n;
  } while (offset < text.size());
  return reader.finish(error);
}

std::optional<std::vector<ScriptedSource::Fix>> GpxFileSource::parseFileFixes(const std::string& path,
                                                                              std::string* error,
                                                                              const TrackAccuracy& accuracy) {
  // Never waiting on a FIFO put in the file's place.
  const int fd = ns::openRegularFile(path);
  std::FILE* file = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
  if (!file) {
    if (fd >= 0) ::close(fd);
    if (error) *error = ns::format("cannot read %@", path);
    return std::nullopt;
  }
  std::size_t expected = 0;
  if (std::fseek(file, 0, SEEK_END) == 0) {
    const long size = std::ftell(file);
    if (size > 0) expected = static_cast<std::size_t>(size) / kBytesPerPoint;
  }
  std::rewind(file);
  GpxReader reader(accuracy, expected);
  constexpr std::size_t kPiece = std::size_t{1} << 16;
  for (;;) {
    void* room = reader.buffer(kPiece, error);
    if (!room) {
      std::fclose(file);
      return std::nullopt;
    }
    const std::size_t n = std::fread(room, 1, kPiece, file);
    if (std::ferror(file) != 0) {
      std::fclose(file);
      if (error) *error = ns::format("cannot read %@", path);
      return std::nullopt;
    }
    const bool last = n < kPiece;
    if (!reader.feedBuffer(n, last, error)) {
      std::fclose(file);
      return std::nullopt;
    }
    if (last) break;
  }
  std::fclose(file);
  return reader.finish(error);
}

std::optional<std::vector<Location>> GpxFileSource::parse(const std::string& text, std::string* error,
                                                          const TrackAccuracy& accuracy) {
  auto fixes = parseFixes(text, error, accuracy);
  if (!fixes) return std::nullopt;
  return locationsOf(std::move(*fixes));
}

std::optional<std::vector<Location>> GpxFileSource::parseFile(const std::string& path, std::string* error,
                                                              const TrackAccuracy& accuracy) {
  auto fixes = parseFileFixes(path, error, accuracy);
  if (!fixes) return std::nullopt;
  return locationsOf(std::move(*fixes));
}

int GpxFileSource::loadFile(const std::string& path, ScriptedSource& source, std::optional<ns::Date> start,
                            std::string* error, const TrackAccuracy& accuracy) {
  if (!checkTrackFileSize(path, error)) return -1;
  auto fixes = parseFileFixes(path, error, accuracy);
  if (!fixes || !checkTrackBounds(*fixes, error)) return -1;
  return queueTrack(std::move(*fixes), source, start);
}

}  // namespace loc
