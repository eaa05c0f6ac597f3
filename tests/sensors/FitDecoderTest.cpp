// The streaming FIT decoder over files made by the test FIT writer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fit/Fit.h"
#include "fit/FitConvert.h"
#include "support/FitWriter.h"

namespace {

using kelvo::test::FitWriter;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kEnum = sl::FIT_BASE_TYPE_ENUM;
constexpr std::uint8_t kU8 = sl::FIT_BASE_TYPE_UINT8;
constexpr std::uint8_t kU16 = sl::FIT_BASE_TYPE_UINT16;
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
    while ((r = sl::FitConvert_Read(file.data() + at, n)) == sl::kFitConvertMessage) {
      const sl::FitMesgDef* def = sl::Fit_GetMesgDef(sl::FitConvert_GetMessageNumber());
      const std::uint8_t* m = sl::FitConvert_GetMessageData();
      d.messages.push_back({sl::FitConvert_GetMessageNumber(), Bytes(m, m + sl::Fit_GetMesgSize(def))});
    }
    d.result = r;
    if (r != sl::kFitConvertNeedMore) break;
  }
  return d;
}

std::uint32_t u32(const Bytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t u16(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8); }

// Offsets of the `record` fields in the decoded message.
enum RecordAt : std::size_t {
  kTimestamp = 0,
  kLat = 4,
  kLong = 8,
  kDistance = 12,
  kCompressed = 16,
  kHeartRate = 19,
  kAltitude = 20,
  kSpeed = 22
};

const std::vector<FitWriter::Field> kRecordFields = {
    {253, 4, kU32}, {0, 4, kS32}, {1, 4, kS32}, {3, 1, kU8}, {2, 2, kU16}};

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
  for (const char* p = check; *p; ++p) crc = sl::FitCRC_Get16(crc, static_cast<std::uint8_t>(*p));
  EXPECT_EQ(crc, 0xBB3D);
}

TEST(FitDecoderTest, MessagesArePrefilledWithEachBaseTypesInvalidValue) {
  std::uint8_t mesg[sl::kFitMessageBufferSize];
  const sl::FitMesgDef* record = sl::Fit_GetMesgDef(sl::FIT_MESG_NUM_RECORD);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(sl::Fit_GetMesgSize(record), 32u);
  ASSERT_TRUE(sl::Fit_InitMesg(record, mesg));
  const Bytes m(mesg, mesg + 32);
  EXPECT_EQ(u32(m, kTimestamp), 0xFFFFFFFFu);
  EXPECT_EQ(u32(m, kLat), 0x7FFFFFFFu);
  EXPECT_EQ(Bytes(m.begin() + kCompressed, m.begin() + kCompressed + 3), (Bytes{0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(u16(m, 26), 0x7FFF);  // grade, sint16
  EXPECT_EQ(m[31], 0x7F);         // temperature, sint8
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
  };
  auto opts = [](std::uint8_t header, std::uint8_t protocol, std::int64_t adjust, bool wrongCrc) {
    FitWriter::Options o;
    o.headerSize = header;
    o.protocolVersion = protocol;
    o.dataSizeAdjust = adjust;
    o.wrongCrc = wrongCrc;
    return o;
  };
  const Case cases[] = {
      {"14-byte header", opts(14, 0x10, 0, false), sl::kFitConvertEndOfFile, 3},
      {"12-byte header", opts(12, 0x10, 0, false), sl::kFitConvertEndOfFile, 3},
      {"header of 255 bytes", opts(255, 0x10, 0, false), sl::kFitConvertEndOfFile, 3},
      {"protocol 1.5 is read", opts(14, 0x15, 0, false), sl::kFitConvertEndOfFile, 3},
      {"wrong CRC", opts(14, 0x10, 0, true), sl::kFitConvertError, 3},
      {"data size one past the last record", opts(14, 0x10, 1, false), sl::kFitConvertError, 3},
      {"data size inside the last record", opts(14, 0x10, -3, false), sl::kFitConvertError, 2},
      {"newer protocol", opts(14, 0x20, 0, false), sl::kFitConvertNewerProtocol, 0},
      {"header too short for the data size", opts(7, 0x10, 0, false), sl::kFitConvertError, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = activity(c.options).finish();
    const Decoded d = decode(file);
    EXPECT_EQ(d.result, c.result);
    EXPECT_EQ(d.messages.size(), c.messages);
    // The end sticks until the next start.
    EXPECT_EQ(sl::FitConvert_Read(file.data(), file.size()), c.result);
  }
  // A file cut short asks for more.
  Bytes cut = activity().finish();
  cut.resize(cut.size() - 5);
  EXPECT_EQ(decode(cut).result, sl::kFitConvertNeedMore);
}

TEST(FitDecoderTest, FieldsLandAtTheirProfileOffsets) {
  const Decoded d = decode(activity().finish());
  ASSERT_EQ(d.result, sl::kFitConvertEndOfFile);
  ASSERT_EQ(d.messages.size(), 3u);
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
  EXPECT_EQ(u32(r, kDistance), 0xFFFFFFFFu);
}

TEST(FitDecoderTest, BigEndianDefinitionsGiveLittleEndianValuesButKeepByteArrays) {
  for (bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
    FitWriter w;
    w.define(3, 20, {{253, 4, kU32}, {2, 2, kU16}, {8, 3, kByte}, {5, 4, kU32}}, bigEndian);
    w.data(3, {0x2A0B0C0Du, 0x0102, std::string("\x0a\x0b\x0c", 3), 0x11223344u});
    const Decoded d = decode(w.finish());
    ASSERT_EQ(d.result, sl::kFitConvertEndOfFile);
    ASSERT_EQ(d.messages.size(), 1u);
    const Bytes& r = d.messages[0].data;
    EXPECT_EQ(u32(r, kTimestamp), 0x2A0B0C0Du);
    EXPECT_EQ(u16(r, kAltitude), 0x0102);
    EXPECT_EQ(u32(r, kDistance), 0x11223344u);
    EXPECT_EQ(Bytes(r.begin() + kCompressed, r.begin() + kCompressed + 3), (Bytes{0x0a, 0x0b, 0x0c}));
  }
}

TEST(FitDecoderTest, CompressedTimestampsAddTheWrappedOffsetDifference) {
  FitWriter w;
  w.define(0, 20, {{253, 4, kU32}, {3, 1, kU8}});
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
  w.data(0, {0x1234, 0xABCDEF, 0x0190, 0x0555});
  // A message outside the profile, then data for a local type never defined.
  w.define(5, 999, {{1, 4, kU32}, {2, 1, kU8}});
  w.data(5, {7u, 8});
  w.raw({0x09});
  w.data(0, {0x4321, 0, 0x0191, 0x0556});
  const Decoded d = decode(w.finish());
  ASSERT_EQ(d.result, sl::kFitConvertEndOfFile);
  ASSERT_EQ(d.messages.size(), 2u);
  const Bytes& r = d.messages[0].data;
  EXPECT_EQ(Bytes(r.begin() + kDistance, r.begin() + kDistance + 4), (Bytes{0x34, 0x12, 0xFF, 0xFF}));
  EXPECT_EQ(r[kHeartRate], 0x90);
  EXPECT_EQ(u16(r, kAltitude), 0x0555);
  EXPECT_EQ(u16(d.messages[1].data, kAltitude), 0x0556);
}

TEST(FitDecoderTest, ADefinitionRepeatingFieldsKeepsNoMoreThanItHasRoomFor) {
  FitWriter w;
  std::vector<FitWriter::Field> fields(30, {3, 1, kU8});
  fields.push_back({2, 2, kU16});
  w.define(0, 20, fields);
  std::vector<FitWriter::Value> values;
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
  EXPECT_EQ(d.result, sl::kFitConvertNeedMore);
  ASSERT_EQ(d.messages.size(), 3u);
  EXPECT_EQ(d.messages[2].data[kHeartRate], 141);
}

}  // namespace
