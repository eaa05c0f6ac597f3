/*
 * Reads track points from comma-separated text and queues them on a ScriptedSource. parse goes
 * line by line and gives up at the first bad one, so a track is taken whole or not at all.
 * loadFile chains reading, parsing and the bounds check, and passes the source on only after all
 * three succeed.
 */
#include "loc/CsvFileSource.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "loc/GpxFileSource.h"
#include "ns/Format.h"

namespace loc {

namespace {

// Strips double quotes too, so a quoted number still parses; split has already cut at commas by
// then, even those inside quotes.
std::string trim(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t\r\n\"");
  if (b == std::string::npos) return "";
  std::size_t e = s.find_last_not_of(" \t\r\n\"");
  return s.substr(b, e - b + 1);
}

bool parseDouble(const std::string& text, double* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  // The whole field must be one finite number: "12x", "inf" and "nan" are refused.
  if (end == text.c_str() || *end != '\0' || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  std::string f;
  while (std::getline(in, f, ',')) fields.push_back(trim(f));
  // getline yields nothing after a trailing comma, but "1,2,3," has to count as four fields.
  if (!line.empty() && line.back() == ',') fields.emplace_back();
  return fields;
}

}  // namespace

std::optional<std::vector<Location>> CsvFileSource::parse(const std::string& text, std::string* error) {
  std::vector<Location> out;
  std::stringstream in(text);
  std::string line;
  int lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    if (trim(line).empty()) continue;
    std::vector<std::string> f = split(line);
    double lat, lon, ele = 0, seconds;
    // Only the very first line can be a header, recognised by a first field that is no number.
    if (lineNumber == 1 && !f.empty() && !parseDouble(f[0], &lat)) continue;  // header
    // The order matters: lat and lon are range-checked only once both have parsed. Fields past the
    // fourth are ignored.
    if (f.size() < 4 || !parseDouble(f[0], &lat) || !parseDouble(f[1], &lon) || std::fabs(lat) > 90 ||
        std::fabs(lon) > 180) {
      if (error) *error = ns::format("CSV line %d: expected lat,lon,ele,time", lineNumber);
      return std::nullopt;
    }
    bool hasEle = !f[2].empty();
    if (hasEle && !parseDouble(f[2], &ele)) {
      if (error) *error = ns::format("CSV line %d: bad elevation", lineNumber);
      return std::nullopt;
    }
    std::optional<ns::Date> time;
    // A plain number is taken as seconds since 1970, anything else as an ISO 8601 date.
    if (parseDouble(f[3], &seconds)) {
      time = ns::Date::dateWithTimeIntervalSince1970(seconds);
    } else {
      time = dateFromISO8601(f[3]);
    }
    if (!time) {
      if (error) *error = ns::format("CSV line %d: bad time", lineNumber);
      return std::nullopt;
    }
    // An empty elevation is stored as 0 with vertical accuracy -1.0, which tells it from a real
    // height of 0.
    out.emplace_back(Coordinate2D{lat, lon}, ele, kTrackHorizontalAccuracy, hasEle ? kTrackVerticalAccuracy : -1.0,
                     *time);
  }
  return out;
}

int CsvFileSource::loadFile(const std::string& path, ScriptedSource& source, std::optional<ns::Date> start,
                            std::string* error) {
  std::string text;
  if (!readTrackFile(path, &text, error)) return -1;
  auto points = parse(text, error);
  // An empty but valid text gives an empty vector, not nullopt, and so still goes to the bounds
  // check.
  if (!points || !checkTrackBounds(*points, error)) return -1;
  return queueTrack(std::move(*points), source, start);
}

}  // namespace loc
