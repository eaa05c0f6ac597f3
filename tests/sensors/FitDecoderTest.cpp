// The streaming FIT decoder over files made by the test FIT writer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fit/Fit.h"
#include "fit/FitConvert.h"
#include "support/FitWriter.h"

namespace KELVO_FILE_NS {

using kelvo::test::FitWriter;
using Bytes = std::vector<std::uint8_t>;

// Builds small FIT byte streams with FitWriter, runs them through the streaming converter and
// checks the messages, the result and the fault that come out. The converter is a set of free
// functions that keep their state between calls, so decode() starts it anew before feeding bytes.
// The getters for fault, bytes read and local type then tell of the latest decode and have to be
// asked before another one starts. Most checks look at raw bytes at fixed offsets of the decoded
// message, where a field that the file leaves out keeps the invalid value of its profile type.
constexpr std::uint8_t kEnum = sl::FIT_BASE_TYPE_ENUM;
constexpr std::uint8_t kS8 = sl::FIT_BASE_TYPE_SINT8;
constexpr std::uint8_t kU8 = sl::FIT_BASE_TYPE_UINT8;
constexpr std::uint8_t kU8Z = sl::FIT_BASE_TYPE_UINT8Z;
constexpr std::uint8_t kS16 = sl::FIT_BASE_TYPE_SINT16;
constexpr std::uint8_t kF32 = sl::FIT_BASE_TYPE_FLOAT32;
constexpr std::uint8_t kU16 = sl::FIT_BASE_TYPE_UINT16;
constexpr std::uint8_t kU16Z = sl::FIT_BASE_TYPE_UINT16Z;
constexpr std::uint8_t kU32 = sl::FIT_BASE_TYPE_UINT32;
constexpr std::uint8_t kS32 = sl::FIT_BASE_TYPE_SINT32;
constexpr std::uint8_t kU32Z = sl::FIT_BASE_TYPE_UINT32Z;
constexpr std::uint8_t kByte = sl::FIT_BASE_TYPE_BYTE;

struct Message {
  std::uint16_t number;
  Bytes data;
};

struct Decoded {
  std::vector<Message> messages;
  // Stays -1 for an empty file, because the feeding loop in decode() then makes no pass.
  int result = -1;  // kFitConvertNeedMore when the bytes ran out
};

// Feeds the file in pieces of `piece` bytes (0: whole), collecting each message.
Decoded decode(const Bytes& file, std::size_t piece = 0, bool readHeader = true) {
  Decoded d;
  sl::FitConvert_Init(readHeader);
  if (piece == 0) piece = file.size() ? file.size() : 1;
  for (std::size_t at = 0; at < file.size(); at += piece) {
    const std::size_t n = std::min(piece, file.size() - at);
    int r;
    // The same pointer and length go in again after a message: the converter remembers how far
    // into this piece it has read. Moving the pointer on here would skip bytes. A new piece is due
    // only when the answer is no longer a message.
    while ((r = sl::FitConvert_Read(file.data() + at, n)) == sl::kFitConvertMessage) {
      // Messages outside the profile are read past without being reported, so the number found
      // here has a definition to take the size from.
      const sl::FitMesgDef* def = sl::Fit_GetMesgDef(sl::FitConvert_GetMessageNumber());
      const std::uint8_t* m = sl::FitConvert_GetMessageData();
      // The bytes are copied before the next read, so a collected message does not depend on what
      // the converter does with its buffer afterwards.
      d.messages.push_back({sl::FitConvert_GetMessageNumber(), Bytes(m, m + sl::Fit_GetMesgSize(def))});
    }
    d.result = r;
    // Any other result is final, and the pieces that are left are not fed.
    if (r != sl::kFitConvertNeedMore) break;
  }
  return d;
}

std::uint32_t u32(const Bytes& b, std::size_t at) {
  // The top byte is widened to unsigned first: as an int, a byte of 0x80 or more shifted by 24
  // would run into the sign bit.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t u16(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8); }
// Joins up to 8 bytes, lowest first, with no sign extension. A sint16 of -5 therefore comes back
// as 0xFFFB, which is how the expected values below are written.
std::uint64_t le(const Bytes& b, std::size_t at, std::size_t size) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < size; ++i) v |= static_cast<std::uint64_t>(b[at + i]) << (8 * i);
  return v;
}

// Offsets of the `record` fields in the decoded message.
enum RecordAt : std::size_t {
  kTimestamp = 0,
  kLat = 4,
  kLong = 8,
  kDistance = 12,
  // Takes three bytes, 16 to 18, which puts heart rate at 19. Grade, cadence and temperature have
  // no name here; the tests write their offsets as 26, 28 and 31.
  kCompressed = 16,
  kHeartRate = 19,
  kAltitude = 20,
  kSpeed = 22
};

// Each entry is a field number, a size in bytes and a base type. In the file heart rate follows
// longitude directly, at byte 12 of the fields; in the decoded message it lies at 19, because
// distance and the compressed field keep their room even when absent.
const std::vector<FitWriter::Field> kRecordFields = {
    {253, 4, kU32}, {0, 4, kS32}, {1, 4, kS32}, {3, 1, kU8}, {2, 2, kU16}};

// Makes three messages: a file_id under local type 0 and two records under local type 1. The
// records differ in every field, so a mix-up of the two shows. The writer is returned unfinished,
// which lets a caller add more definitions and data before finish().
FitWriter activity(const FitWriter::Options& options = {}) {
  FitWriter w(options);
  w.define(0, 0, {{3, 4, kU32Z}, {4, 4, kU32}, {1, 2, kU16}, {2, 2, kU16}, {0, 1, kEnum}});
  w.data(0, {12345u, 702940800u, 1, 2, 4});
  w.define(1, 20, kRecordFields);
  w.data(1, {702940800u, 477218588, -1256690000, 140, 2600});
  w.data(1, {702940801u, 477218600, -1256690010, 141, 2601});
  return w;
}

TEST(FitDecoderTest, CrcIsTheArcCrc) {
  const char* check = "123456789";
  std::uint16_t crc = 0;
  // The sum starts at 0 and takes one byte at a time, each call continuing from the last result.
  // 0xBB3D is the well-known check value of CRC-16/ARC for these nine digits.
  for (const char* p = check; *p; ++p) crc = sl::FitCRC_Get16(crc, static_cast<std::uint8_t>(*p));
  EXPECT_EQ(crc, 0xBB3D);
}

TEST(FitDecoderTest, MessagesArePrefilledWithEachBaseTypesInvalidValue) {
  std::uint8_t mesg[sl::kFitMessageBufferSize];
  const sl::FitMesgDef* record = sl::Fit_GetMesgDef(sl::FIT_MESG_NUM_RECORD);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(sl::Fit_GetMesgSize(record), 32u);
  // A decoded message starts from this fill and the file's fields are written over it, so these
  // values are what a reader sees for a field the file does not have.
  ASSERT_TRUE(sl::Fit_InitMesg(record, mesg));
  const Bytes m(mesg, mesg + 32);
  EXPECT_EQ(u32(m, kTimestamp), 0xFFFFFFFFu);
  EXPECT_EQ(u32(m, kLat), 0x7FFFFFFFu);
  EXPECT_EQ(Bytes(m.begin() + kCompressed, m.begin() + kCompressed + 3), (Bytes{0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(u16(m, 26), 0x7FFF);  // grade, sint16
  EXPECT_EQ(m[31], 0x7F);         // temperature, sint8
  // The lookup goes by field number, not by position: 13 is temperature, the last byte of the 32.
  // An unknown field gives a marker value and an unknown message gives null, so callers have to
  // tell both from a real answer.
  EXPECT_EQ(sl::Fit_GetFieldOffset(record, 13), 31);
  EXPECT_EQ(sl::Fit_GetFieldOffset(record, 99), sl::kFitFieldAbsent);
  EXPECT_EQ(sl::Fit_GetMesgDef(999), nullptr);
  // file_id's serial number is uint32z: invalid is 0.
  const sl::FitMesgDef* fileId = sl::Fit_GetMesgDef(sl::FIT_MESG_NUM_FILE_ID);
  ASSERT_TRUE(sl::Fit_InitMesg(fileId, mesg));
  EXPECT_EQ(u32(Bytes(mesg, mesg + 4), 0), 0u);
}

TEST(FitDecoderTest, HowAFileEnds) {
  struct Case {
    const char* name;
    FitWriter::Options options;
    int result;
    std::size_t messages;
    // Left at None for files that end well and also for the newer protocol, which has a result of
    // its own and sets no fault.
    sl::FitConvertFault fault = sl::FitConvertFault::None;
  };
  auto opts = [](std::uint8_t header, std::uint8_t protocol, std::int64_t adjust, bool wrongCrc) {
    FitWriter::Options o;
    o.headerSize = header;
    o.protocolVersion = protocol;
    o.dataSizeAdjust = adjust;
    o.wrongCrc = wrongCrc;
    return o;
  };
  // The major protocol version is the high half of the byte, so 0x15 is 1.5 and is read, while
  // 0x20 is 2.0 and is refused before any message. An adjustment of -3 ends the declared data
  // inside the last record, which leaves two of the three messages. The data size fills header
  // bytes 4 to 7, so a header of 7 bytes is one too short to hold it.
  const Case cases[] = {
      {"14-byte header", opts(14, 0x10, 0, false), sl::kFitConvertEndOfFile, 3},
      {"12-byte header", opts(12, 0x10, 0, false), sl::kFitConvertEndOfFile, 3},
      {"header of 255 bytes", opts(255, 0x10, 0, false), sl::kFitConvertEndOfFile, 3},
      {"protocol 1.5 is read", opts(14, 0x15, 0, false), sl::kFitConvertEndOfFile, 3},
      {"wrong CRC", opts(14, 0x10, 0, true), sl::kFitConvertError, 3, sl::FitConvertFault::CrcOrRecord},
      {"data size one past the last record", opts(14, 0x10, 1, false), sl::kFitConvertError, 3,
       sl::FitConvertFault::CrcOrRecord},
      {"data size inside the last record", opts(14, 0x10, -3, false), sl::kFitConvertError, 2,
       sl::FitConvertFault::CrcOrRecord},
      {"newer protocol", opts(14, 0x20, 0, false), sl::kFitConvertNewerProtocol, 0},
      {"header too short for the data size", opts(7, 0x10, 0, false), sl::kFitConvertError, 0,
       sl::FitConvertFault::HeaderTooShort},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = activity(c.options).finish();
    const Decoded d = decode(file);
    EXPECT_EQ(d.result, c.result);
    EXPECT_EQ(d.messages.size(), c.messages);
    EXPECT_EQ(sl::FitConvert_GetFault(), c.fault);
    // The end sticks until the next start.
    EXPECT_EQ(sl::FitConvert_Read(file.data(), file.size()), c.result);
  }
  // A file cut short asks for more.
  Bytes cut = activity().finish();
  // Takes away the two CRC bytes and the last three bytes of the final record. The declared data
  // size is not reached, so the converter waits instead of reporting an error.
  cut.resize(cut.size() - 5);
  EXPECT_EQ(decode(cut).result, sl::kFitConvertNeedMore);
}

TEST(FitDecoderTest, FieldsLandAtTheirProfileOffsets) {
  const Decoded d = decode(activity().finish());
  ASSERT_EQ(d.result, sl::kFitConvertEndOfFile);
  ASSERT_EQ(d.messages.size(), 3u);
  // The definition lists the fields as 3, 4, 1, 2, 0, and the offsets checked here come from the
  // profile. Field 5 is missing from the file, yet its two bytes at 12 stay reserved, so the type
  // lands at 14.
  const Bytes& id = d.messages[0].data;
  EXPECT_EQ(d.messages[0].number, sl::FIT_MESG_NUM_FILE_ID);
  EXPECT_EQ(u32(id, 0), 12345u);
  EXPECT_EQ(u32(id, 4), 702940800u);
  EXPECT_EQ(u16(id, 8), 1);
  EXPECT_EQ(u16(id, 10), 2);
  EXPECT_EQ(u16(id, 12), 0xFFFF);  // number: not in the file
  EXPECT_EQ(id[14], 4);
  const Bytes& r = d.messages[2].data;
  EXPECT_EQ(d.messages[2].number, sl::FIT_MESG_NUM_RECORD);
  EXPECT_EQ(u32(r, kTimestamp), 702940801u);
  EXPECT_EQ(static_cast<std::int32_t>(u32(r, kLat)), 477218600);
  EXPECT_EQ(static_cast<std::int32_t>(u32(r, kLong)), -1256690010);
  EXPECT_EQ(r[kHeartRate], 141);
  EXPECT_EQ(u16(r, kAltitude), 2601);
  // The definition has no distance, so the prefilled invalid value is still there.
  EXPECT_EQ(u32(r, kDistance), 0xFFFFFFFFu);
}

TEST(FitDecoderTest, BigEndianDefinitionsGiveLittleEndianValuesButKeepByteArrays) {
  for (bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
    FitWriter w;
    // The byte array stands between numbers on purpose of the check: distance after it comes out
    // right only if all three bytes were consumed in their stored order.
    w.define(3, 20, {{253, 4, kU32}, {2, 2, kU16}, {8, 3, kByte}, {5, 4, kU32}}, bigEndian);
    w.data(3, {0x2A0B0C0Du, 0x0102, std::string("\x0a\x0b\x0c", 3), 0x11223344u});
    const Decoded d = decode(w.finish());
    ASSERT_EQ(d.result, sl::kFitConvertEndOfFile);
    ASSERT_EQ(d.messages.size(), 1u);
    const Bytes& r = d.messages[0].data;
    // Both rounds expect the same decoded bytes. In the big-endian round the file holds the
    // altitude as 01 02, and the converter has to turn it into 02 01 for u16() to give 0x0102.
    EXPECT_EQ(u32(r, kTimestamp), 0x2A0B0C0Du);
    EXPECT_EQ(u16(r, kAltitude), 0x0102);
    EXPECT_EQ(u32(r, kDistance), 0x11223344u);
    EXPECT_EQ(Bytes(r.begin() + kCompressed, r.begin() + kCompressed + 3), (Bytes{0x0a, 0x0b, 0x0c}));
  }
}

TEST(FitDecoderTest, CompressedTimestampsAddTheWrappedOffsetDifference) {
  FitWriter w;
  w.define(0, 20, {{253, 4, kU32}, {3, 1, kU8}});
  // 1000 % 32 is 8, so this is 1000 + 29 - 8 = 1021, which is 31 * 32 + 29.
  w.data(0, {1000u + 29u - (1000u % 32u), 100});  // a timestamp whose low 5 bits are 29
  w.define(1, 20, {{3, 1, kU8}});
  w.compressed(1, 31, {101});  // +2
  w.compressed(1, 2, {102});   // wraps 31 -> 2: +3
  w.compressed(1, 2, {103});   // same offset: +0
  w.compressed(1, 1, {104});   // 2 -> 1: +31
  const Decoded d = decode(w.finish());
  ASSERT_EQ(d.result, sl::kFitConvertEndOfFile);
  ASSERT_EQ(d.messages.size(), 5u);
  const std::uint32_t t0 = u32(d.messages[0].data, kTimestamp);
  // A compressed header carries only the low 5 bits of the time, and the step is (new offset - old
  // offset) mod 32. From 1021 the times run 1023, 1026, 1026 and 1057. An equal offset means no
  // time passed, and going back from 2 to 1 means 31 seconds forward.
  const std::uint32_t expected[] = {t0, t0 + 2, t0 + 5, t0 + 5, t0 + 36};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(u32(d.messages[i].data, kTimestamp), expected[i]) << i;
    EXPECT_EQ(d.messages[i].data[kHeartRate], 100 + i);
  }
}

TEST(FitDecoderTest, ShortFieldsLongFieldsAndStrangersAreHandled) {
  FitWriter w;
  // distance sized 2 against the profile's 4; heart rate sized 2 against 1 (the second byte dropped);
  // field 77 is not in the profile.
  w.define(0, 20, {{5, 2, kU16}, {77, 3, kU8}, {3, 2, kU8}, {2, 2, kU16}});
  // Stored low byte first, 0x0190 is 90 01, so heart rate keeps 0x90. The short distance is
  // widened to four bytes with zeros above it, not left with the 0xFF bytes of the prefill.
  w.data(0, {0x1234, 0xABCDEF, 0x0190, 0x0555});
  // A message outside the profile.
  w.define(5, 999, {{1, 4, kU32}, {2, 1, kU8}});
  w.data(5, {7u, 8});
  // Local type 0 still has its definition after the foreign message. The five data bytes of that
  // message have to be skipped exactly, or this record's header would be looked for in the wrong
  // place.
  w.data(0, {0x4321, 0, 0x0191, 0x0556});
  const Decoded d = decode(w.finish());
  ASSERT_EQ(d.result, sl::kFitConvertEndOfFile);
  ASSERT_EQ(d.messages.size(), 2u);
  const Bytes& r = d.messages[0].data;
  EXPECT_EQ(u32(r, kDistance), 0x1234u);
  EXPECT_EQ(r[kHeartRate], 0x90);
  EXPECT_EQ(u16(r, kAltitude), 0x0555);
  EXPECT_EQ(u16(d.messages[1].data, kAltitude), 0x0556);
}

TEST(FitDecoderTest, NumbersAreReadByTheTypeTheFileStores) {
  struct Case {
    const char* name;
    std::uint16_t global;
    FitWriter::Field stored;
    FitWriter::Value value;
    std::size_t at;    // of the profile field in the message
    std::size_t size;  // of the profile field
    std::uint64_t expected;
  };
  // Three steps decide each value: take the first element in the stored type, turn that type's
  // invalid value into the profile's, then turn a number outside the profile type's range into
  // invalid too. So 0xFFFF as a uint16 distance gives 0xFFFFFFFF and not 65535, and 300 does not
  // fit the uint8 heart rate and gives 0xFF. Signed values are extended: -1 as a sint16 latitude
  // stays -1 in four bytes. The float bits 0x43160000 are 150.0, which would fit a heart rate, but
  // floats are not converted.
  const Case cases[] = {
      {"event field 3 as a 1-byte enum", 21, {3, 1, kEnum}, 0, 4, 4, 0},
      {"an invalid enum stays invalid", 21, {3, 1, kEnum}, 0xFF, 4, 4, 0xFFFFFFFF},
      {"distance as uint16", 20, {5, 2, kU16}, 1234, kDistance, 4, 1234},
      {"an invalid uint16 stays invalid", 20, {5, 2, kU16}, 0xFFFF, kDistance, 4, 0xFFFFFFFF},
      {"heart rate as uint16", 20, {3, 2, kU16}, 150, kHeartRate, 1, 150},
      {"a heart rate beyond uint8 is invalid", 20, {3, 2, kU16}, 300, kHeartRate, 1, 0xFF},
      {"an array gives its first element", 20, {3, 4, kU16}, 0x00070097u, kHeartRate, 1, 0x97},
      {"altitude as uint32", 20, {2, 4, kU32}, 2600u, kAltitude, 2, 2600},
      {"an altitude beyond uint16 is invalid", 20, {2, 4, kU32}, 70000u, kAltitude, 2, 0xFFFF},
      {"grade as sint8", 20, {9, 1, kS8}, -5, 26, 2, 0xFFFB},
      {"a grade beyond sint16 is invalid", 20, {9, 4, kS32}, -40000, 26, 2, 0x7FFF},
      {"an invalid sint32 stays invalid", 20, {9, 4, kS32}, 0x7FFFFFFF, 26, 2, 0x7FFF},
      {"temperature as sint16", 20, {13, 2, kS16}, -20, 31, 1, 0xEC},
      {"latitude as sint16", 20, {0, 2, kS16}, -1, kLat, 4, 0xFFFFFFFF},
      {"an invalid uint8z stays invalid", 20, {6, 1, kU8Z}, 0, kSpeed, 2, 0xFFFF},
      {"a negative speed is invalid", 20, {6, 1, kS8}, -3, kSpeed, 2, 0xFFFF},
      {"a float is no number to widen", 20, {3, 4, kF32}, 0x43160000u, kHeartRate, 1, 0xFF},
      {"a serial number as uint16", 0, {3, 2, kU16}, 5, 0, 4, 5},
      // Stored in another type of the profile field's size: read by its own sign and invalid value.
      {"altitude as sint16", 20, {2, 2, kS16}, 2600, kAltitude, 2, 2600},
      {"a negative altitude as sint16 is invalid", 20, {2, 2, kS16}, -5, kAltitude, 2, 0xFFFF},
      {"a negative heart rate as sint8 is invalid", 20, {3, 1, kS8}, -3, kHeartRate, 1, 0xFF},
      {"a latitude beyond sint32 as uint32 is invalid", 20, {0, 4, kU32}, 3000000000u, kLat, 4, 0x7FFFFFFF},
      {"a grade beyond sint16 as uint16 is invalid", 20, {9, 2, kU16}, 40000, 26, 2, 0x7FFF},
      {"an invalid uint8z heart rate", 20, {3, 1, kU8Z}, 0, kHeartRate, 1, 0xFF},
      {"an invalid sint16 altitude", 20, {2, 2, kS16}, 0x7FFF, kAltitude, 2, 0xFFFF},
      {"an invalid uint16z altitude", 20, {2, 2, kU16Z}, 0, kAltitude, 2, 0xFFFF},
      {"an invalid sint32 distance", 20, {5, 4, kS32}, 0x7FFFFFFF, kDistance, 4, 0xFFFFFFFF},
      {"an invalid uint32 latitude", 20, {0, 4, kU32}, 0xFFFFFFFFu, kLat, 4, 0x7FFFFFFF},
      {"an invalid sint8 heart rate", 20, {3, 1, kS8}, 0x7F, kHeartRate, 1, 0xFF},
      {"an invalid uint8 temperature", 20, {13, 1, kU8}, 0xFF, 31, 1, 0x7F},
      {"an invalid uint16z manufacturer", 0, {1, 2, kU16Z}, 0, 8, 2, 0xFFFF},
      // An array of bytes is no number laid together: its first element.
      {"altitude as uint8[2]", 20, {2, 2, kU8}, 0x2010, kAltitude, 2, 16},
      {"altitude as byte[2]", 20, {2, 2, kByte}, 0x2010, kAltitude, 2, 16},
  };
  for (const auto& c : cases) {
    for (bool bigEndian : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (bigEndian ? ", big-endian" : ""));
      FitWriter w;
      // A one-byte field follows the tested one to show that the converter moved on by the stored
      // size, not by the profile's. It is checked for records only, where field 4 is the cadence
      // at offset 28.
      w.define(0, c.global, {c.stored, {4, 1, kU8}}, bigEndian);
      w.data(0, {c.value, 42});
      const Decoded d = decode(w.finish());
      ASSERT_EQ(d.result, sl::kFitConvertEndOfFile);
      ASSERT_EQ(d.messages.size(), 1u);
      EXPECT_EQ(le(d.messages[0].data, c.at, c.size), c.expected);
      if (c.global == sl::FIT_MESG_NUM_RECORD) {
        EXPECT_EQ(d.messages[0].data[28], 42);  // cadence, after it
      }
    }
  }
}

TEST(FitDecoderTest, EveryMessagesTimestampMovesTheRunningTimestamp) {
  FitWriter w;
  w.define(0, 20, {{253, 4, kU32}, {3, 1, kU8}});
  w.data(0, {1000000000u, 100});
  w.define(1, 20, {{3, 1, kU8}});
  // A message outside the profile, big-endian, carries the time the next record counts from.
  w.define(2, 999, {{1, 1, kU8}, {253, 4, kU32}}, true);
  w.data(2, {7, 1000000100u});
  // 1000000000 has low bits 0 and 1000000100 has 4. The offset here is 5, so counting from the
  // foreign message gives one second more, 1000000101; counting from the first record would give
  // 1000000005.
  w.compressed(1, (1000000101u & 31), {101});
  // An invalid timestamp moves nothing.
  w.data(2, {7, 0xFFFFFFFFu});
  // Offset 6 is one second after 1000000101. Had the invalid value been taken as a time, adding 7
  // to 0xFFFFFFFF would have overflowed to 6.
  w.compressed(1, (1000000102u & 31), {102});
  const Decoded d = decode(w.finish());
  ASSERT_EQ(d.result, sl::kFitConvertEndOfFile);
  ASSERT_EQ(d.messages.size(), 3u);
  EXPECT_EQ(u32(d.messages[1].data, kTimestamp), 1000000101u);
  EXPECT_EQ(u32(d.messages[2].data, kTimestamp), 1000000102u);
}

TEST(FitDecoderTest, ProfileRecordsWithoutProfileFieldsAreStillMessages) {
  const std::uint32_t t0 = 1000000000u;
  FitWriter w;
  // Timestamps only in the record headers: a definition of no fields at all, then one of
  // fields outside the profile.
  w.define(0, 20, {});
  // No full timestamp has come before this header, so only its low 5 bits are known. That is why
  // the checks below compare these bits for the first message and then count from whatever time it
  // got.
  w.compressed(0, t0 & 31, {});
  w.define(1, 20, {{99, 2, kU16}, {98, 1, kU8}});
  w.compressed(1, (t0 + 1) & 31, {5, 6});
  w.compressed(1, (t0 + 2) & 31, {5, 6});
  // A normal header and nothing the profile knows: a record of invalid values.
  w.define(2, 20, {{99, 1, kU8}});
  w.data(2, {1});
  // Outside the profile nothing is a message.
  w.define(3, 999, {});
  w.compressed(3, (t0 + 3) & 31, {});
  // Replaces the earlier definition of local type 2. A compressed header has two bits for the
  // local type and can name only 0 to 3.
  w.define(2, 20, {{3, 1, kU8}});
  w.compressed(2, (t0 + 4) & 31, {140});
  const Decoded d = decode(w.finish());
  ASSERT_EQ(d.result, sl::kFitConvertEndOfFile);
  ASSERT_EQ(d.messages.size(), 5u);
  const std::uint32_t t = u32(d.messages[0].data, kTimestamp);
  EXPECT_EQ(t & 31, t0 & 31);
  EXPECT_EQ(u32(d.messages[1].data, kTimestamp), t + 1);
  EXPECT_EQ(u32(d.messages[2].data, kTimestamp), t + 2);
  // The record with a normal header and no timestamp field stays invalid here: the running time is
  // filled in for compressed headers only.
  EXPECT_EQ(u32(d.messages[3].data, kTimestamp), 0xFFFFFFFFu);
  EXPECT_EQ(d.messages[3].data[kHeartRate], 0xFF);
  EXPECT_EQ(u32(d.messages[4].data, kTimestamp), t + 4);
  EXPECT_EQ(d.messages[4].data[kHeartRate], 140);
  for (const Message& m : d.messages) EXPECT_EQ(m.number, sl::FIT_MESG_NUM_RECORD);
}

TEST(FitDecoderTest, ALocalTypeUsedBeforeItsDefinitionEndsTheFileThere) {
  // 0x09 names local type 9 in its low four bits. 0xA5 is 1 01 00101 in binary: the compressed
  // mark, local type 1 and offset 5. Neither type has been defined at that point.
  const std::pair<const char*, std::uint8_t> headers[] = {{"normal header", 0x09}, {"compressed header", 0xA5}};
  for (const auto& [name, header] : headers) {
    SCOPED_TRACE(name);
    FitWriter w;
    w.define(0, 20, {{253, 4, kU32}, {3, 1, kU8}});
    w.data(0, {1000000000u, 100});
    // The position of the bad header in the file: 14 header bytes, 12 of definition and 6 of data
    // make 32. The header byte itself counts as read, so the converter reports 33.
    const std::size_t at = 14 + w.dataBytes().size();
    w.raw({header});
    w.data(0, {1000000001u, 101});
    // With one-byte pieces the count still runs over the whole file, so the reported position does
    // not depend on how the bytes arrive. The valid record behind the bad header is not decoded
    // either way.
    for (std::size_t piece : {0u, 1u}) {
      const Decoded d = decode(w.finish(), piece);
      EXPECT_EQ(d.result, sl::kFitConvertError);
      EXPECT_EQ(d.messages.size(), 1u);
      EXPECT_EQ(sl::FitConvert_GetFault(), sl::FitConvertFault::UndefinedLocalMesg);
      EXPECT_EQ(sl::FitConvert_GetLocalMesgType(), header == 0x09 ? 9 : 1);
      EXPECT_EQ(sl::FitConvert_GetBytesRead(), at + 1);
    }
  }
}

TEST(FitDecoderTest, AChainedFileBeginsWhereTheFileBeforeItEnded) {
  const Bytes first = activity().finish();
  FitWriter second;
  second.define(0, 20, {{253, 4, kU32}, {3, 1, kU8}});
  second.data(0, {1000000000u, 150});
  Bytes chained = first;
  const Bytes more = second.finish();
  chained.insert(chained.end(), more.begin(), more.end());

  const Decoded one = decode(chained);
  EXPECT_EQ(one.result, sl::kFitConvertEndOfFile);
  EXPECT_EQ(one.messages.size(), 3u);
  // The converter stops after the first file's CRC although more bytes were passed in. Its count
  // is then the offset of the next file, and has to be read before decode() starts the converter
  // again.
  ASSERT_EQ(sl::FitConvert_GetBytesRead(), first.size());
  ASSERT_TRUE(sl::Fit_IsFileHeader(chained.data() + first.size(), chained.size() - first.size()));
  const Decoded two = decode(Bytes(chained.begin() + static_cast<std::ptrdiff_t>(first.size()), chained.end()));
  EXPECT_EQ(two.result, sl::kFitConvertEndOfFile);
  ASSERT_EQ(two.messages.size(), 1u);
  EXPECT_EQ(two.messages[0].data[kHeartRate], 150);

  // Bytes that are no FIT file after it.
  const std::string text = "not a FIT file";
  EXPECT_FALSE(sl::Fit_IsFileHeader(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  // The signature is in bytes 8 to 11, so 11 bytes cannot hold a full header.
  EXPECT_FALSE(sl::Fit_IsFileHeader(more.data(), 11));
  Bytes shortHeader = more;
  // A declared header size of 8 leaves the signature outside the header, so this is refused even
  // though the four signature bytes are still in place.
  shortHeader[0] = 8;
  EXPECT_FALSE(sl::Fit_IsFileHeader(shortHeader.data(), shortHeader.size()));
}

TEST(FitDecoderTest, ADefinitionRepeatingFieldsKeepsNoMoreThanItHasRoomFor) {
  FitWriter w;
  // Thirty entries write the same heart-rate byte, and altitude comes as the 31st.
  std::vector<FitWriter::Field> fields(30, {3, 1, kU8});
  fields.push_back({2, 2, kU16});
  w.define(0, 20, fields);
  std::vector<FitWriter::Value> values;
  // The values count up from 1, so the last one written equals the number of entries kept.
  for (int i = 0; i < 30; ++i) values.emplace_back(i + 1);
  values.emplace_back(0x0777);
  w.data(0, values);
  w.define(1, 20, {{2, 2, kU16}});
  w.data(1, {0x0888});
  const Decoded d = decode(w.finish());
  ASSERT_EQ(d.result, sl::kFitConvertEndOfFile);
  ASSERT_EQ(d.messages.size(), 2u);
  EXPECT_EQ(d.messages[0].data[kHeartRate], sl::kFitMaxKeptFields);
  EXPECT_EQ(u16(d.messages[0].data, kAltitude), 0xFFFF);  // past the kept entries: skipped
  // Fields beyond the limit are still consumed by their size. Otherwise the next definition would
  // be read out of step and this altitude would be wrong.
  EXPECT_EQ(u16(d.messages[1].data, kAltitude), 0x0888);
}

TEST(FitDecoderTest, AnyPieceSizeDecodesLikeTheWholeFile) {
  FitWriter w = activity();
  w.define(2, 20, {{253, 4, kU32}, {8, 3, kByte}, {6, 2, kU16}}, true);
  w.data(2, {702940810u, std::string("\x01\x02\x03", 3), 4200});
  w.compressed(2, 14, {std::string("\x04\x05\x06", 3), 4300});
  const Bytes file = w.finish();
  const Decoded whole = decode(file);
  ASSERT_EQ(whole.result, sl::kFitConvertEndOfFile);
  ASSERT_EQ(whole.messages.size(), 5u);
  // One-byte pieces split every number, definition and CRC between calls, and the larger sizes
  // split at shifting places. Whatever the converter has half read must survive until the next
  // piece.
  for (std::size_t piece : {1u, 2u, 3u, 7u, 64u}) {
    SCOPED_TRACE(piece);
    const Decoded d = decode(file, piece);
    EXPECT_EQ(d.result, whole.result);
    ASSERT_EQ(d.messages.size(), whole.messages.size());
    for (std::size_t i = 0; i < d.messages.size(); ++i) {
      EXPECT_EQ(d.messages[i].number, whole.messages[i].number);
      EXPECT_EQ(d.messages[i].data, whole.messages[i].data);
    }
  }
}

TEST(FitDecoderTest, WithoutHeaderReadingRecordsStartAtTheFirstByte) {
  const FitWriter w = activity();
  const Decoded d = decode(w.dataBytes(), 5, false);
  // Without a header no data size is known and no CRC is expected, so running out of bytes can
  // never count as the end of the file.
  EXPECT_EQ(d.result, sl::kFitConvertNeedMore);
  ASSERT_EQ(d.messages.size(), 3u);
  EXPECT_EQ(d.messages[2].data[kHeartRate], 141);
}

}  // namespace KELVO_FILE_NS
