/*
 * Builds FIT files byte by byte and offers two ready-made rides, a small one with unusual records
 * and one of any length. define() writes a definition message and remembers its layout under the
 * local number; data() and compressed() look that layout up and let record() encode the values, so
 * a definition has to come before its records. Everything collects in data_ until finish() puts a
 * header in front and a checksum behind. finish() changes nothing in the writer, so more records
 * may follow and it can be called again.
 */
#include "support/FitWriter.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace kelvo::test {

namespace {

// The low five bits of a base type are its number, the top bit only marks types with a byte order:
// 0x84 gives 4 and so two bytes.
std::uint8_t elementSize(std::uint8_t baseType) {
  switch (baseType & 0x1F) {
    case 3:
    case 4:
    case 11: return 2;
    case 5:
    case 6:
    case 8:
    case 12: return 4;
    case 9: return 8;
    default: return 1;
  }
}

}  // namespace

// Bit by bit, so it checks the decoder's nibble table rather than sharing it.
std::uint16_t FitWriter::crc(const std::uint8_t* bytes, std::size_t size, std::uint16_t start) {
  // Passing an earlier result as start continues a checksum over the next piece of data.
  std::uint16_t c = start;
  for (std::size_t i = 0; i < size; ++i) {
    c ^= bytes[i];
    // Each step shifts right and applies the reflected polynomial when a 1 falls out. The single
    // byte 0x01 from start 0 becomes 0xA001 after the first bit and 0xC0C1 after all eight.
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? static_cast<std::uint16_t>((c >> 1) ^ 0xA001) : c >> 1;
  }
  return c;
}

// Using a local number again replaces its layout for the records that follow, as the fixtures
// below do.
void FitWriter::define(std::uint8_t local, std::uint16_t global, const std::vector<Field>& fields, bool bigEndian) {
  data_.push_back(static_cast<std::uint8_t>(0x40 | (local & 0x0F)));
  data_.push_back(0);
  // This byte tells the reader which order the global number and the field values of this type
  // use.
  data_.push_back(bigEndian ? 1 : 0);
  if (bigEndian) {
    data_.push_back(static_cast<std::uint8_t>(global >> 8));
    data_.push_back(static_cast<std::uint8_t>(global));
  } else {
    data_.push_back(static_cast<std::uint8_t>(global));
    data_.push_back(static_cast<std::uint8_t>(global >> 8));
  }
  // The field count takes one byte, so a definition holds at most 255 fields.
  data_.push_back(static_cast<std::uint8_t>(fields.size()));
  for (const Field& f : fields) data_.insert(data_.end(), {f.num, f.size, f.baseType});
  definitions_[local & 0x0F] = {fields, bigEndian};
}

// Each field fills exactly its defined size whatever the value is, so the record length matches
// the definition. Values beyond the last field are ignored.
void FitWriter::record(const Definition& def, const std::vector<Value>& values) {
  for (std::size_t i = 0; i < def.fields.size(); ++i) {
    const Field& f = def.fields[i];
    std::vector<std::uint8_t> bytes(f.size, 0xFF);
    if (i < values.size()) {
      const Value& v = values[i];
      if (v.isBytes) {
        std::fill(bytes.begin(), bytes.end(), 0);
        // Text is cut or zero-filled: "Rider" in a 16-byte field gives five letters and eleven
        // zeros. Text that fills the field gets no terminator.
        std::copy_n(v.bytes.begin(), std::min<std::size_t>(v.bytes.size(), f.size), bytes.begin());
      } else {
        // Shifting a 64-bit number by 64 or more is undefined, so bytes from the ninth on are 0.
        // The number 700 (0x02BC) in two bytes becomes BC 02.
        for (std::size_t b = 0; b < f.size; ++b) bytes[b] = b < 8 ? static_cast<std::uint8_t>(v.number >> (8 * b)) : 0;
        const std::uint8_t element = elementSize(f.baseType);
        // Elements are turned round one by one, so an array keeps its element order: 700 becomes
        // 02 BC. One-byte elements and raw bytes stay as they are.
        if (def.bigEndian && element > 1) {
          for (std::size_t at = 0; at + element <= bytes.size(); at += element) {
            std::reverse(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                         bytes.begin() + static_cast<std::ptrdiff_t>(at + element));
          }
        }
      }
    }
    data_.insert(data_.end(), bytes.begin(), bytes.end());
  }
}

// With an undefined local number only the record header is written, without any field bytes.
void FitWriter::data(std::uint8_t local, const std::vector<Value>& values) {
  data_.push_back(local & 0x0F);
  auto it = definitions_.find(local & 0x0F);
  if (it != definitions_.end()) record(it->second, values);
}

void FitWriter::compressed(std::uint8_t local, std::uint8_t timeOffset, const std::vector<Value>& values) {
  // The header keeps two bits for the local number and five for the time: local 1 with offset 3
  // gives 0x80 + 0x20 + 3 = 0xA3. Definitions under 4 to 15 cannot be reached this way.
  data_.push_back(static_cast<std::uint8_t>(0x80 | (local & 0x03) << 5 | (timeOffset & 0x1F)));
  auto it = definitions_.find(local & 0x03);
  if (it != definitions_.end()) record(it->second, values);
}

void FitWriter::raw(const std::vector<std::uint8_t>& bytes) { data_.insert(data_.end(), bytes.begin(), bytes.end()); }

std::vector<std::uint8_t> FitWriter::finish() const {
  std::vector<std::uint8_t> file(options_.headerSize, 0);
  // The adjustment changes only the size stated in the header; the data itself is written whole.
  const auto size = static_cast<std::uint32_t>(static_cast<std::int64_t>(data_.size()) + options_.dataSizeAdjust);
  const std::uint8_t fixed[12] = {options_.headerSize,
                                  options_.protocolVersion,
                                  static_cast<std::uint8_t>(options_.profileVersion),
                                  static_cast<std::uint8_t>(options_.profileVersion >> 8),
                                  static_cast<std::uint8_t>(size),
                                  static_cast<std::uint8_t>(size >> 8),
                                  static_cast<std::uint8_t>(size >> 16),
                                  static_cast<std::uint8_t>(size >> 24),
                                  '.',
                                  'F',
                                  'I',
                                  'T'};
  // A header shorter than 12 bytes cuts these fields off, and a longer one keeps zeros behind
  // them.
  std::copy_n(fixed, std::min<std::size_t>(12, file.size()), file.begin());
  if (file.size() >= 14) {
    // The header checksum covers only the 12 bytes in front of it, so those must be complete
    // first.
    const std::uint16_t headerCrc = crc(file.data(), 12);
    file[12] = static_cast<std::uint8_t>(headerCrc);
    file[13] = static_cast<std::uint8_t>(headerCrc >> 8);
  }
  file.insert(file.end(), data_.begin(), data_.end());
  // The file checksum runs over header and data, the header's own checksum included.
  std::uint16_t c = crc(file.data(), file.size());
  if (options_.wrongCrc) c ^= 0x5A5A;
  file.push_back(static_cast<std::uint8_t>(c));
  file.push_back(static_cast<std::uint8_t>(c >> 8));
  return file;
}

bool FitWriter::writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// 180 degrees correspond to 2^31, so 90 degrees give 1073741824. The input must lie from -180 to
// just below 180, because 180 itself would be one more than the type can hold.
std::int32_t fitSemicircles(double degrees) {
  return static_cast<std::int32_t>(std::lround(degrees * 2147483648.0 / 180.0));
}

namespace {

constexpr std::uint8_t kEnum = 0x00, kU8 = 0x02, kU16 = 0x84, kS32 = 0x85, kU32 = 0x86, kStr = 0x07, kU32Z = 0x8C,
                       kByte = 0x0D;

// The offset keeps heights down to 500 m below sea level non-negative; 400 m gives 4500.
unsigned altitude(double metres) { return static_cast<unsigned>(std::lround((metres + 500) * 5)); }

// Ends a ride with lap, session and activity messages, redefining the same local number for each.
// Distance is stored in centimetres, so 25 m becomes 2500.
void closing(FitWriter& w, std::uint8_t local, std::uint32_t end, std::uint32_t elapsedMs, std::uint32_t meters) {
  w.define(local, 19, {{253, 4, kU32}, {2, 4, kU32}, {7, 4, kU32}, {9, 4, kU32}, {0, 1, kEnum}, {1, 1, kEnum}});
  w.data(local, {end, kFitRideStart, elapsedMs, meters * 100, 9, 1});
  w.define(local, 18, {{253, 4, kU32}, {2, 4, kU32}, {7, 4, kU32}, {9, 4, kU32}, {5, 1, kEnum}, {6, 1, kEnum}});
  w.data(local, {end, kFitRideStart, elapsedMs, meters * 100, 2, 0});
  w.define(local, 34,
           {{253, 4, kU32}, {0, 4, kU32}, {5, 4, kU32}, {1, 2, kU16}, {2, 1, kEnum}, {3, 1, kEnum}, {4, 1, kEnum}});
  // The third value is the local time, set two hours ahead of the end.
  w.data(local, {end, elapsedMs, end + 7200, 1, 0, 26, 1});
}

}  // namespace

std::vector<std::uint8_t> fitActivityFixture() {
  const std::uint32_t t0 = kFitRideStart;
  FitWriter w;
  w.define(0, 0, {{3, 4, kU32Z}, {4, 4, kU32}, {1, 2, kU16}, {2, 2, kU16}, {0, 1, kEnum}});
  w.data(0, {12345u, t0, 255, 1, 4});
  w.define(1, 49, {{0, 2, kU16}, {1, 1, kU8}});
  w.data(1, {100, 1});
  w.define(2, 0xFF00, {{0, 4, kU32}, {1, 2, kU16}});
  w.data(2, {0xDEADBEEFu, 7});
  w.define(2, 21, {{253, 4, kU32}, {3, 4, kU32}, {0, 1, kEnum}, {1, 1, kEnum}});
  w.data(2, {t0, 0u, 0, 0});
  // Altitude is (metres + 500) * 5; field 99 is no profile field.
  w.define(3, 20, {{253, 4, kU32}, {0, 4, kS32}, {1, 4, kS32}, {2, 2, kU16}, {3, 1, kU8}, {5, 4, kU32}, {99, 1, kU8}});
  for (std::uint32_t i = 0; i < 3; ++i) {
    // A step of 0.000045 degrees north is about 5 m, which agrees with the 500 cm added to the
    // distance per second.
    w.data(3, {t0 + i, fitSemicircles(47.0 + 0.0000450 * i), fitSemicircles(8.0), altitude(400 + i / 10.0), 130 + i,
               500u * i, 42});
  }
  // Big-endian, timestamps carried by the record headers.
  w.define(1, 20, {{0, 4, kS32}, {1, 4, kS32}, {2, 2, kU16}, {3, 1, kU8}, {8, 3, kByte}}, true);
  // The header holds just the low five bits of the time. The ride start is a multiple of 32, so
  // these offsets are 3, 4 and 5, and a reader adds them to the last full timestamp, t0 + 2.
  for (std::uint32_t i = 3; i < 6; ++i) {
    w.compressed(1, static_cast<std::uint8_t>((t0 + i) & 31),
                 {fitSemicircles(47.0 + 0.0000450 * i), fitSemicircles(8.0), altitude(400 + i / 10.0), 130 + i,
                  std::string("\x10\x20\x30", 3)});
  }
  // The sixth record lies 5 s and 25 m after the first, and the totals repeat that.
  closing(w, 2, t0 + 5, 5000, 25);
  w.define(4, 3, {{0, 16, kStr}, {4, 2, kU16}, {1, 1, kEnum}, {2, 1, kU8}, {3, 1, kU8}});
  w.data(4, {"Rider", 700, 1, 35, 180});
  return w.finish();
}

std::vector<std::uint8_t> fitRide(int seconds) {
  const std::uint32_t t0 = kFitRideStart;
  FitWriter w;
  w.define(0, 0, {{3, 4, kU32Z}, {4, 4, kU32}, {1, 2, kU16}, {2, 2, kU16}, {0, 1, kEnum}});
  w.data(0, {12345u, t0, 255, 1, 4});
  w.define(1, 20, {{253, 4, kU32}, {0, 4, kS32}, {1, 4, kS32}, {2, 2, kU16}, {3, 1, kU8}, {5, 4, kU32}, {6, 2, kU16}});
  for (int i = 0; i < seconds; ++i) {
    const auto n = static_cast<std::uint32_t>(i);
    // Heart rate repeats every 40 s between 120 and 159; altitude climbs 0.1 m a second and drops
    // back to 400 m after 600 s. The speed of 5000 mm/s fits the 5 m covered each second.
    w.data(1, {t0 + n, fitSemicircles(47.0 + 0.000045 * i), fitSemicircles(8.0), altitude(400 + (i % 600) / 10.0),
               120 + i % 40, 500u * n, 5000});
  }
  // The totals count whole seconds: 60 records end at second 59 and 295 m, while the lap says 60 s
  // and 300 m.
  closing(w, 2, t0 + static_cast<std::uint32_t>(seconds), static_cast<std::uint32_t>(seconds) * 1000,
          static_cast<std::uint32_t>(seconds) * 5);
  return w.finish();
}

}  // namespace kelvo::test
