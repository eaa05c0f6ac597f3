#pragma once
// kelvo::test::FitWriter: builds FIT files for tests, benchmarks and checked-in
// fixtures, including the ones a careful writer would never make: definitions
// in either byte order, compressed-timestamp records, fields and messages
// outside any profile, data sizes and CRCs that lie.
//
//   FitWriter w;                                  // 14-byte header, protocol 1.0
//   w.define(0, 20, {{253, 4, 0x86}, {3, 1, 0x02}});
//   w.data(0, {702940800u, 140});
//   w.compressed(0, 5, {141});                    // fields after the timestamp
//   std::vector<std::uint8_t> file = w.finish();
//
// Values are written in the byte order of their definition, element by element
// (an element's size comes from the base type), so a 3-byte `byte` field keeps
// its bytes in order in either architecture. Standalone: no application code.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kelvo::test {

class FitWriter {
 public:
  struct Field {
    std::uint8_t num;
    std::uint8_t size;
    std::uint8_t baseType;
  };

  // A field's value: a number (its low `size` bytes, little-endian) or raw bytes
  // (a string or byte array; cut or padded with 0 to the field's size).
  struct Value {
    Value(std::uint64_t n) : number(n) {}  // NOLINT: values read best unwrapped
    Value(std::int64_t n) : number(static_cast<std::uint64_t>(n)) {}
    Value(int n) : number(static_cast<std::uint64_t>(static_cast<std::int64_t>(n))) {}
    Value(unsigned n) : number(n) {}
    Value(const char* s) : bytes(s), isBytes(true) {}
    Value(std::string s) : bytes(std::move(s)), isBytes(true) {}
    std::uint64_t number = 0;
    std::string bytes;
    bool isBytes = false;
  };

  struct Options {
    std::uint8_t headerSize = 14;  // 12 or 14 (any value is written as given)
    std::uint8_t protocolVersion = 0x10;
    std::uint16_t profileVersion = 100;
    std::int64_t dataSizeAdjust = 0;  // added to the true data size in the header
    bool wrongCrc = false;            // the file CRC's bytes flipped
  };

  FitWriter() = default;
  explicit FitWriter(const Options& options) : options_(options) {}

  void define(std::uint8_t local, std::uint16_t global, const std::vector<Field>& fields, bool bigEndian = false);
  // A data record with one value per defined field (missing values are written as all 0xFF).
  void data(std::uint8_t local, const std::vector<Value>& values);
  // A compressed-timestamp record: local type 0-3, time offset 0-31; values for the defined fields.
  void compressed(std::uint8_t local, std::uint8_t timeOffset, const std::vector<Value>& values);
  // Bytes put into the data as they are.
  void raw(const std::vector<std::uint8_t>& bytes);

  const std::vector<std::uint8_t>& dataBytes() const { return data_; }
  // The whole file: header, data, CRC.
  std::vector<std::uint8_t> finish() const;

  static std::uint16_t crc(const std::uint8_t* bytes, std::size_t size, std::uint16_t start = 0);
  static bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

 private:
  struct Definition {
    std::vector<Field> fields;
    bool bigEndian = false;
  };
  void record(const Definition& def, const std::vector<Value>& values);

  Options options_;
  std::map<std::uint8_t, Definition> definitions_;
  std::vector<std::uint8_t> data_;
};

// FIT time (seconds since 1989-12-31T00:00:00Z) of 2011-05-01T08:00:00Z, where test rides start.
inline constexpr std::uint32_t kFitRideStart = 673171200;
// Degrees as FIT semicircles.
std::int32_t fitSemicircles(double degrees);

// The checked-in activity fixture: file id and creator, a message outside the
// profile, an event, records in both byte orders (some with compressed
// timestamps, one field outside the profile), lap, session, activity and user profile.
std::vector<std::uint8_t> fitActivityFixture();
// A ride of `seconds` records at 1 Hz heading north from 47N 8E, with heart
// rate, altitude and distance, ending with lap, session and activity.
std::vector<std::uint8_t> fitRide(int seconds);

}  // namespace kelvo::test
