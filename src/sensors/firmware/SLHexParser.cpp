#include "firmware/SLHexParser.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "ns/RegularFile.h"
#include "ns/StringEncoding.h"
#include "ns/Text.h"

namespace sl {

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The hexadecimal number in text[at, at+count); false when a character is not a hex digit or missing.
bool hexNumber(const std::string& text, std::size_t at, std::size_t count, std::uint32_t* value) {
  if (at + count > text.size()) return false;
  std::uint32_t v = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    const int d = hexDigit(text[i]);
    if (d < 0) return false;
    v = v << 4 | static_cast<std::uint32_t>(d);
  }
  *value = v;
  return true;
}

bool allHex(const std::string& text) {
  for (char c : text) {
    if (hexDigit(c) < 0) return false;
  }
  return true;
}

struct TextLine {
  std::string text;  // as the file's bytes carry it
  std::size_t number = 0;
  std::size_t characters = 0;
};

bool isLineBreak(char32_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }

// The file's lines, split at every line break Unicode names, in whichever form the bytes carry it:
// UTF-8 when the whole file is valid UTF-8 (a leading byte-order mark is not part of the text),
// otherwise one character per byte, so a lone 0x85 is the Latin-1 NEL. CR LF is one break, so line
// numbers are those an editor shows.
std::vector<TextLine> splitLines(const std::string& bytes) {
  const bool utf8 = ns::isValidUTF8(bytes);
  std::size_t at = utf8 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  std::vector<TextLine> lines(1);
  lines.back().number = 1;
  while (at < bytes.size()) {
    char32_t c = static_cast<unsigned char>(bytes[at]);
    std::size_t length = 1;
    if (utf8 && c >= 0x80) length = std::max<std::size_t>(1, ns::decodeUTF8(bytes, at, &c));
    if (isLineBreak(c)) {
      if (c == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n') ++length;
      lines.push_back({{}, lines.back().number + 1, 0});
    } else {
      lines.back().text.append(bytes, at, length);
      ++lines.back().characters;
    }
    at += length;
  }
  return lines;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// SLHexDataLine

bool SLHexDataLine::setLengthFromString(const std::string& hex) {
  std::uint32_t v = 0;
  if (hex.empty() || hex.size() > 4 || !hexNumber(hex, 0, hex.size(), &v)) return false;
  length_ = static_cast<std::int32_t>(v);
  return true;
}

std::uint16_t SLHexDataLine::addressAsNumber() const {
  std::uint32_t v = 0;
  return hexNumber(address_, 0, 4, &v) ? static_cast<std::uint16_t>(v) : 0;
}

std::vector<std::uint8_t> SLHexDataLine::getBytes() const {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(data_.size() / 2);
  for (std::size_t at = 0; at + 2 <= data_.size(); at += 2) {
    std::uint32_t v = 0;
    if (!hexNumber(data_, at, 2, &v)) break;
    bytes.push_back(static_cast<std::uint8_t>(v));
  }
  return bytes;
}

std::string SLHexDataLine::lineAsString() const {
  char length[16];
  std::snprintf(length, sizeof length, "%02X", static_cast<unsigned>(length_));
  return ":" + std::string(length) + address_ + data_ + checksum_;
}

// ---------------------------------------------------------------------------------------------
// SLHexParser

SLHexParser::SLHexParser() { programLines_.reserve(50); }

bool SLHexParser::fail(const std::string& why) {
  error_ = why;
  programLines_.clear();
  return false;
}

bool SLHexParser::parseHexFile(const std::string& path) {
  std::string problem;
  const std::optional<ns::Data> bytes = ns::contentsOfRegularFile(path, kMaxFileBytes, &problem);
  if (!bytes) {
    programLines_.clear();
    versionMajor_ = versionMinor_ = versionRevision_ = 0;
    baseAddress_ = 0;
    longestJoinedLine_ = 0;
    return fail(problem);
  }
  return parseHexText(std::string(bytes->begin(), bytes->end()));
}

bool SLHexParser::parseVersionLine(const std::string& line) {
  std::uint32_t base = 0, major = 0, minor = 0, revision = 0;
  if (line.empty() || line[0] != ';' || !hexNumber(line, 3, 4, &base) || !hexNumber(line, 9, 2, &major) ||
      !hexNumber(line, 11, 2, &minor) || !hexNumber(line, 13, 2, &revision)) {
    return false;
  }
  baseAddress_ = static_cast<std::uint16_t>(base);
  versionMajor_ = static_cast<std::uint8_t>(major);
  versionMinor_ = static_cast<std::uint8_t>(minor);
  versionRevision_ = static_cast<std::uint8_t>(revision);
  return true;
}

bool SLHexParser::parseHexText(const std::string& text) {
  programLines_.clear();
  versionMajor_ = versionMinor_ = versionRevision_ = 0;
  baseAddress_ = 0;
  longestJoinedLine_ = 0;
  error_.clear();

  // Empty lines are skipped. A record is ":" and hexadecimal digits, exactly as many as its byte count
  // declares: anything more is refused rather than skipped, as it may be a record glued on.
  std::vector<SLHexDataLine> kept;
  bool versionFound = false;
  for (const TextLine& textLine : splitLines(text)) {
    const std::string& line = textLine.text;
    if (line.empty()) continue;
    const std::string where = "line " + std::to_string(textLine.number);
    if (line[0] == ';') {
      if (!parseVersionLine(line)) return fail(where + ": the version line is short or not hexadecimal");
      versionFound = true;
      continue;
    }
    if (line[0] != ':') continue;
    std::uint32_t length = 0, address = 0, type = 0;
    if (!hexNumber(line, 1, 2, &length) || !hexNumber(line, 3, 4, &address) || !hexNumber(line, 7, 2, &type)) {
      return fail(where + ": the record header is short or not hexadecimal");
    }
    const std::size_t expected = 9 + 2 * length + 2;
    if (textLine.characters != expected) {
      return fail(where + (textLine.characters < expected ? ": shorter" : ": longer") + " than its " +
                  std::to_string(length) + " data bytes and checksum (" + std::to_string(textLine.characters) +
                  " characters where the record has " + std::to_string(expected) + ")");
    }
    if (!allHex(line.substr(1))) return fail(where + ": the record is not hexadecimal");
    if (type != 0) continue;
    SLHexDataLine data;
    data.setLength(static_cast<std::int32_t>(length));
    data.setAddress(line.substr(3, 6));
    data.setData(line.substr(9, 2 * length));
    data.setChecksum(line.substr(line.size() - 2));
    kept.push_back(std::move(data));
  }

  for (std::size_t i = 0; i < kept.size(); ++i) {
    SLHexDataLine& line = kept[i];
    if (line.length() % 2 != 0) {
      SLHexDataLine* next = i + 1 < kept.size() ? &kept[i + 1] : nullptr;
      if (next && static_cast<std::uint16_t>(line.addressAsNumber() + line.length()) == next->addressAsNumber()) {
        // Joined under this line's address and checksum, and taken up again as the next line. A
        // joined line only grows, so one past what a frame carries is refused at once: a long run
        // of odd records would otherwise be copied whole at every join.
        const std::int32_t length = line.length() + next->length();
        if (length > kMaxLineBytes) {
          return fail("the program line at " + line.address().substr(0, 4) + " joins records past the " +
                      std::to_string(kMaxLineBytes) + " bytes a firmware data frame carries");
        }
        SLHexDataLine joined;
        joined.setLength(length);
        joined.setAddress(line.address());
        joined.setData(line.data() + next->data());
        joined.setChecksum(line.checksum());
        longestJoinedLine_ = std::max(longestJoinedLine_, joined.length());
        *next = std::move(joined);
        line = SLHexDataLine();
        continue;
      }
      line.setLength(line.length() + 1);
      line.setData(line.data() + "FF");
    }
    if (line.length() > kMaxLineBytes) {
      return fail("the program line at " + line.address().substr(0, 4) + " holds " + std::to_string(line.length()) +
                  " bytes, more than the " + std::to_string(kMaxLineBytes) + " a firmware data frame carries");
    }
    if (line.length() > 0) programLines_.push_back(line);
  }

  if (!versionFound) return fail("no version line");
  if (programLines_.empty()) return fail("no program line");
  return true;
}

std::vector<std::uint8_t> SLHexParser::programBytes() const {
  std::vector<std::uint8_t> bytes;
  for (const auto& line : programLines_) {
    const auto b = line.getBytes();
    bytes.insert(bytes.end(), b.begin(), b.end());
  }
  return bytes;
}

}  // namespace sl
