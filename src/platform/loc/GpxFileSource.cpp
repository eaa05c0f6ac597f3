#include "loc/GpxFileSource.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>

#include "ns/Format.h"
#include "xml/Parser.h"

namespace loc {

namespace {

bool parseInt(const std::string& s, std::size_t pos, std::size_t len, int* out) {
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

bool parseDouble(const std::string& text, double* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || *end != '\0' || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

std::string trim(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  std::size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

class GpxDelegate : public xml::ParserDelegate {
 public:
  void parser_didStartElement(xml::Parser*, const std::string& name,
                              const std::map<std::string, std::string>& attributes) override {
    if (name == "trkpt" || name == "rtept" || name == "wpt") {
      Point p;
      p.kind = name;
      auto lat = attributes.find("lat");
      auto lon = attributes.find("lon");
      p.ok = lat != attributes.end() && lon != attributes.end() && parseDouble(trim(lat->second), &p.lat) &&
             parseDouble(trim(lon->second), &p.lon) && std::fabs(p.lat) <= 90 && std::fabs(p.lon) <= 180;
      current_ = p;
      inPoint_ = true;
    }
    text_.clear();
  }
  void parser_foundCharacters(xml::Parser*, const std::string& text) override { text_ += text; }
  void parser_didEndElement(xml::Parser*, const std::string& name) override {
    if (!inPoint_) return;
    if (name == "ele") {
      const std::string ele = trim(text_);
      current_.hasEle = parseDouble(ele, &current_.ele);
      current_.badEle = !ele.empty() && !current_.hasEle;
    } else if (name == "time") {
      current_.time = dateFromISO8601(trim(text_));
    } else if (name == current_.kind) {
      points_.push_back(current_);
      inPoint_ = false;
    }
    text_.clear();
  }

  struct Point {
    std::string kind;
    bool ok = false;
    double lat = 0, lon = 0, ele = 0;
    bool hasEle = false;
    bool badEle = false;
    std::optional<ns::Date> time;
  };
  std::vector<Point> points_;

 private:
  Point current_;
  bool inPoint_ = false;
  std::string text_;
};

bool readFile(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

std::optional<ns::Date> dateFromISO8601(const std::string& text) {
  int y, mo, d, h, mi, s;
  if (text.size() < 19 || text[4] != '-' || text[7] != '-' || (text[10] != 'T' && text[10] != ' ') ||
      text[13] != ':' || text[16] != ':')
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

int queueTrack(std::vector<Location> points, ScriptedSource& source, std::optional<ns::Date> start) {
  if (points.empty()) return 0;
  if (start) {
    double shift = start->timeIntervalSinceDate(points.front().timestamp());
    for (Location& p : points) {
      p = Location(p.coordinate(), p.altitude(), p.horizontalAccuracy(), p.verticalAccuracy(), p.course(), p.speed(),
                   p.timestamp().dateByAddingTimeInterval(shift));
    }
  }
  source.addLocations(points);
  return static_cast<int>(points.size());
}

std::optional<std::vector<Location>> GpxFileSource::parse(const std::string& text, std::string* error,
                                                          const TrackAccuracy& accuracy) {
  GpxDelegate delegate;
  xml::Parser parser;
  parser.setDelegate(&delegate);
  if (!parser.parse(std::string_view(text))) {
    if (error) *error = ns::format("GPX not well-formed at line %d: %@", parser.lineNumber(), parser.errorMessage());
    return std::nullopt;
  }
  // Track points when there are any; a file of routes or waypoints only is replayed as it is.
  bool haveTrack = false;
  for (const auto& p : delegate.points_) haveTrack = haveTrack || p.kind == "trkpt";
  std::vector<Location> out;
  int index = 0;
  for (const auto& p : delegate.points_) {
    if (haveTrack && p.kind != "trkpt") continue;
    ++index;
    if (!p.ok || !p.time || p.badEle) {
      if (error) {
        *error = ns::format("GPX point %d has %@", index,
                            !p.ok ? "no valid position" : (!p.time ? "no valid time" : "a bad elevation"));
      }
      return std::nullopt;
    }
    // A replay cannot go back in time: the file is damaged or its points are out of order.
    if (!out.empty() && *p.time < out.back().timestamp()) {
      if (error) *error = ns::format("GPX point %d has a time earlier than the point before it", index);
      return std::nullopt;
    }
    out.emplace_back(Coordinate2D{p.lat, p.lon}, p.hasEle ? p.ele : 0.0, accuracy.horizontal,
                     p.hasEle ? accuracy.vertical : -1.0, *p.time);
  }
  return out;
}

int GpxFileSource::loadFile(const std::string& path, ScriptedSource& source, std::optional<ns::Date> start,
                            std::string* error, const TrackAccuracy& accuracy) {
  std::string text;
  if (!readFile(path, &text)) {
    if (error) *error = ns::format("cannot read %@", path);
    return -1;
  }
  auto points = parse(text, error, accuracy);
  if (!points) return -1;
  return queueTrack(std::move(*points), source, start);
}

}  // namespace loc
