#pragma once
// SLHexParser reads a dongle firmware image: Intel HEX data records plus one
// version line (";", base address at characters 3-6, major, minor and revision
// at 9-14). It keeps the data records in file order as program lines, joining
// an odd-length line with a contiguous next one or padding it with 0xFF, so
// every program line carries an even number of bytes, and no more than one
// firmware data frame holds: a run of joins is refused at the first line past
// that, so its memory and time stay in proportion to the file.
//
// Lines end at any line break (LF, VT, FF, CR, CR LF, NEL, U+2028, U+2029),
// read as UTF-8 when the file is valid UTF-8 and one character per byte
// otherwise. A file with a version line shorter than its fields, a record
// with more or fewer characters than its byte count declares, a field that is
// not hexadecimal, no version line or no program line does not parse at all:
// a damaged image must never reach the dongle. Record checksums are not
// verified. Only a regular file of at most kMaxFileBytes is read (an image
// fills 13 KB).

#include <cstdint>
#include <string>
#include <vector>

namespace sl {

class SLHexDataLine {
 public:
  std::int32_t length() const { return length_; }
  void setLength(std::int32_t length) { length_ = length; }
  // The 4 address characters followed by the 2 record-type characters.
  const std::string& address() const { return address_; }
  void setAddress(const std::string& address) { address_ = address; }
  // Hex digits, 2 per byte.
  const std::string& data() const { return data_; }
  void setData(const std::string& data) { data_ = data; }
  const std::string& checksum() const { return checksum_; }
  void setChecksum(const std::string& checksum) { checksum_ = checksum; }

  // False (length unchanged) unless the text is hexadecimal.
  bool setLengthFromString(const std::string& hex);
  std::uint16_t addressAsNumber() const;
  std::vector<std::uint8_t> getBytes() const;
  // ":" LL AAAATT DD.. CC
  std::string lineAsString() const;

 private:
  std::int32_t length_ = 0;
  std::string address_;
  std::string data_;
  std::string checksum_;
};

class SLHexParser {
 public:
  // The most data bytes one firmware data frame carries.
  static constexpr std::int32_t kMaxLineBytes = 252;
  // The largest image file read.
  static constexpr std::int64_t kMaxFileBytes = 1 << 20;

  SLHexParser();
  SLHexParser(const SLHexParser&) = delete;
  SLHexParser& operator=(const SLHexParser&) = delete;

  // True only when the file reads whole, with a version line and at least one program line.
  bool parseHexFile(const std::string& path);
  // The same over the file's text.
  bool parseHexText(const std::string& text);
  bool parseVersionLine(const std::string& line);

  const std::vector<SLHexDataLine>& programLines() const { return programLines_; }
  std::uint8_t versionMajor() const { return versionMajor_; }
  std::uint8_t versionMinor() const { return versionMinor_; }
  std::uint8_t versionRevision() const { return versionRevision_; }
  std::uint16_t baseAddress() const { return baseAddress_; }
  // Every program byte in order.
  std::vector<std::uint8_t> programBytes() const;
  // Why the last parse failed ("" after a success).
  const std::string& error() const { return error_; }
  // The most bytes a line joined of several records held during the last parse.
  std::int32_t longestJoinedLine() const { return longestJoinedLine_; }

 private:
  bool fail(const std::string& why);

  std::vector<SLHexDataLine> programLines_;
  std::uint8_t versionMajor_ = 0;
  std::uint8_t versionMinor_ = 0;
  std::uint8_t versionRevision_ = 0;
  std::uint16_t baseAddress_ = 0;
  std::int32_t longestJoinedLine_ = 0;
  std::string error_;
};

}  // namespace sl
