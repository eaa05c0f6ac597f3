// Firmware images and the dongle update: the HEX parser on small texts, the
// completion checksum worked out by hand, and whole updates against the
// FakeDongle, which holds its acknowledgements so each step can be watched.
#include <gtest/gtest.h>

#include <fstream>

#include "firmware/SLFirmwareUpdater.h"
#include "firmware/SLHexParser.h"
#include "sensors/SensorRig.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

const char* kVersion = ";00380000010203\n";  // base 0x3800, version 1.2.3

struct LineShape {
  std::string address;
  int length;
};

std::vector<LineShape> shapes(const sl::SLHexParser& p) {
  std::vector<LineShape> out;
  for (const auto& line : p.programLines()) out.push_back({line.address(), line.length()});
  return out;
}

bool operator==(const LineShape& a, const LineShape& b) { return a.address == b.address && a.length == b.length; }
std::ostream& operator<<(std::ostream& os, const LineShape& s) { return os << s.address << "/" << s.length; }

TEST(HexParserTest, OddLinesAreJoinedOrPadded) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<LineShape> lines;
    std::string firstData;
  };
  const Case cases[] = {
      {"3 then 5 contiguous bytes join to 8",
       ":03000000010203F0\n:0500030004050607080E\n",
       {{"000000", 8}},
       "0102030405060708"},
      {"3 bytes before a distant line gain 0xFF",
       ":03000000010203F0\n:0401000011223344AA\n",
       {{"000000", 4}, {"010000", 4}},
       "010203FF"},
      {"joins chain until even",
       ":03000000010203F0\n:040003000405060700\n:01000700087F\n",
       {{"000000", 8}},
       "0102030405060708"},
      {"other records and text are ignored",
       "hello\n:020000040000FA\n:0200000001AA53\n:00000001FF\n",
       {{"000000", 2}},
       "01AA"},
      {"CR, LF and blank lines all split",
       ":0200000001AA53\r\n\r\n:0200100002BB00\r",
       {{"000000", 2}, {"001000", 2}},
       "01AA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sl::SLHexParser p;
    ASSERT_TRUE(p.parseHexText(kVersion + c.text)) << p.error();
    EXPECT_EQ(shapes(p), c.lines);
    EXPECT_EQ(p.programLines()[0].data(), c.firstData);
    EXPECT_EQ(p.baseAddress(), 0x3800);
    EXPECT_EQ(p.versionMajor(), 1);
    EXPECT_EQ(p.versionMinor(), 2);
    EXPECT_EQ(p.versionRevision(), 3);
  }
}

TEST(HexParserTest, DamagedImagesAreRefusedWhole) {
  const std::string line = ":0200000001AA53\n";
  const std::string longLine = ":FD000000" + std::string(2 * 253, 'A') + "00\n";
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"no version line", line},
      {"no program line", kVersion},
      {"a version line cut short", ";003800000102\n" + line},
      {"a version line not hexadecimal", ";00380000010G03\n" + line},
      {"a data line shorter than its bytes", std::string(kVersion) + line + ":0400100001AA53\n"},
      {"a record header cut short", std::string(kVersion) + ":0200\n" + line},
      {"data that is not hexadecimal", std::string(kVersion) + ":02000000Z1AA53\n"},
      {"a line too long for one data frame", std::string(kVersion) + longLine},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sl::SLHexParser p;
    EXPECT_FALSE(p.parseHexText(c.text));
    EXPECT_TRUE(p.programLines().empty());
    EXPECT_FALSE(p.error().empty());
  }
}

// Every line break, wherever it stands, splits the image as LF does: no record is glued onto the
// line before it and lost. A lone 0x85 makes the file Latin-1, where it is NEL; inside a UTF-8
// character it is no break.
TEST(HexParserTest, EveryLineBreakSplitsWhereverItStands) {
  const std::string records[] = {";00380000010203", ":0400000011223344CC", ":020000040000FA", ":0401000055667788CC",
                                 ":00000001FF"};
  auto image = [&](const std::string& separator, int at) {
    std::string text;
    for (std::size_t i = 0; i < std::size(records); ++i) {
      text += records[i];
      if (i + 1 < std::size(records)) text += static_cast<int>(i) == at || at < 0 ? separator : "\n";
    }
    return text;
  };
  sl::SLHexParser reference;
  ASSERT_TRUE(reference.parseHexText(image("\n", -1))) << reference.error();
  ASSERT_EQ(reference.programBytes().size(), 8u);
  const std::uint16_t checksum = sl::SLFirmwareUpdater::checksumForImage(reference);
  struct Kind {
    const char* name;
    std::string separator;
  };
  const Kind kinds[] = {
      {"LF", "\n"},
      {"CR", "\r"},
      {"CR LF", "\r\n"},
      {"form feed", "\f"},
      {"vertical tab", "\v"},
      {"NEL in UTF-8", "\xC2\x85"},
      {"U+2028", "\xE2\x80\xA8"},
      {"U+2029", "\xE2\x80\xA9"},
      {"NEL as one Latin-1 byte", "\x85"},
      {"LF and a blank line of FF", "\n\f"},
  };
  for (const Kind& kind : kinds) {
    for (int at = -1; at < static_cast<int>(std::size(records)) - 1; ++at) {
      SCOPED_TRACE(std::string(kind.name) + (at < 0 ? " everywhere" : " after line " + std::to_string(at + 1)));
      sl::SLHexParser p;
      if (!p.parseHexText(image(kind.separator, at))) {
        ADD_FAILURE() << p.error();
        continue;
      }
      EXPECT_EQ(shapes(p), shapes(reference));
      EXPECT_EQ(p.programBytes(), reference.programBytes());
      EXPECT_EQ(sl::SLFirmwareUpdater::checksumForImage(p), checksum);
      EXPECT_EQ(p.versionRevision(), 3);
    }
  }

  // A UTF-8 comment whose character holds the byte 0x85 stays one line, ignored whole; a UTF-8
  // byte-order mark is no part of the first line.
  sl::SLHexParser p;
  ASSERT_TRUE(p.parseHexText(image("\n", -1) + "\n# \xC5\x85:0400200099999999CC\n")) << p.error();
  EXPECT_EQ(p.programBytes(), reference.programBytes());
  ASSERT_TRUE(p.parseHexText("\xEF\xBB\xBF" + image("\r\n", -1))) << p.error();
  EXPECT_EQ(p.programBytes(), reference.programBytes());
}

// A record with more characters than its byte count declares is refused, naming its line: what
// follows may be a record glued on by a break this reader does not know.
TEST(HexParserTest, ARecordLongerOrShorterThanDeclaredIsRefusedByLine) {
  struct Case {
    const char* name;
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"two records joined by a NUL",
       std::string(kVersion) + ":0200000001AA53" + std::string(1, '\0') + ":0200100002BB00\n",
       "line 2: longer than its 2 data bytes"},
      {"a program record joined by a file separator", std::string(kVersion) + ":0200000001AA53\x1C:0200100002BB00\n",
       "line 2: longer than its 2 data bytes"},
      {"an address record with a record glued on", std::string(kVersion) + ":020000040000FA:0200000001AA53\n",
       "line 2: longer than its 2 data bytes"},
      {"an end record with trailing text", std::string(kVersion) + ":0200000001AA53\n:00000001FF x\n",
       "line 3: longer than its 0 data bytes"},
      {"a trailing space", std::string(kVersion) + ":0200000001AA53 \n", "line 2: longer than its 2 data bytes"},
      {"one character short, lines counted over CR LF",
       std::string(";00380000010203\r\n\r\n") + ":0200000001AA53\r\n:0200100002BB0\r\n", "line 4: shorter than its 2"},
      {"a checksum that is not hexadecimal", std::string(kVersion) + ":0200000001AA5Z\n",
       "line 2: the record is not hexadecimal"},
      {"a non-ASCII character in the place of a digit", std::string(kVersion) + ":0200000001AA5\xC3\xA9\n",
       "line 2: the record is not hexadecimal"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sl::SLHexParser p;
    EXPECT_FALSE(p.parseHexText(c.text));
    EXPECT_TRUE(p.programLines().empty());
    EXPECT_NE(p.error().find(c.error), std::string::npos) << p.error();
  }
}

TEST(HexParserTest, DataLinesRebuildTheirText) {
  sl::SLHexDataLine line;
  EXPECT_TRUE(line.setLengthFromString("1A"));
  EXPECT_FALSE(line.setLengthFromString("x1"));
  EXPECT_EQ(line.length(), 0x1A);
  line.setLength(3);
  line.setAddress("3C0000");
  line.setData("0A0b0C");
  line.setChecksum("7F");
  EXPECT_EQ(line.addressAsNumber(), 0x3C00);
  EXPECT_EQ(line.getBytes(), (std::vector<std::uint8_t>{0x0A, 0x0B, 0x0C}));
  EXPECT_EQ(line.lineAsString(), ":033C00000A0b0C7F");
}

TEST(HexParserTest, ChecksumOfASmallImageWorkedByHand) {
  sl::SLHexParser p;
  ASSERT_TRUE(p.parseHexText(std::string(kVersion) + ":0400000011223344CC\n"));
  // Words 0x2211 0x4433, then revision/minor 0x0203 and major/0xFF 0xFF01, over 0xF0F0:
  // 0xF0F0 ^ 0x2211 ^ 0x4433 ^ 0x0203 ^ 0xFF01 = 0x6BD0. The fill of 0x33FA - 4 bytes is
  // 6651 words of 0xFFFF, an odd number of inversions: 0x942F.
  EXPECT_EQ(sl::SLFirmwareUpdater::checksumForImage(p), 0x942F);
}

std::string writeImage(const TestHost& host, const std::string& name, const std::string& text) {
  const std::string path = host.documentsPath(name);
  std::ofstream(path) << text;
  return path;
}

TEST(HexParserTest, HexInfoTellsTheHighMemoryImage) {
  TestHost host;
  sl::SLFirmwareUpdater updater;
  const auto high = updater.getHexInfo(writeImage(host, "high.hex", std::string(kVersion) + ":0200000001AA53\n"));
  EXPECT_EQ(high.firmwareVersionMajor, 1);
  EXPECT_EQ(high.firmwareVersionRevision, 3);
  EXPECT_EQ(high.runningHighMem, 1);
  const auto low = updater.getHexInfo(writeImage(host, "low.hex", ";00000000040506\n:0200000001AA53\n"));
  EXPECT_EQ(low.firmwareVersionMajor, 4);
  EXPECT_EQ(low.runningHighMem, 0);
  const auto none = updater.getHexInfo(host.documentsPath("missing.hex"));
  EXPECT_EQ(none.firmwareVersionMajor, 0);
  EXPECT_EQ(none.runningHighMem, 0);
}

// An image of `records` contiguous records from 0x0001: the first of `firstBytes`, the others of
// `thenBytes`, and a last one of `lastBytes` when that is not 0.
std::string oddRun(std::uint32_t firstBytes, std::uint32_t thenBytes, std::size_t records,
                   std::uint32_t lastBytes = 0) {
  std::string text = kVersion;
  std::uint32_t address = 1;
  char head[16];
  for (std::size_t i = 0; i < records + (lastBytes ? 1 : 0); ++i) {
    const std::uint32_t n = i == 0 ? firstBytes : i == records ? lastBytes : thenBytes;
    std::snprintf(head, sizeof head, ":%02X%04X00", n, address & 0xFFFF);
    text += head + std::string(2 * n, 'A') + "00\n";
    address += n;
  }
  return text;
}

// Records of odd length that follow on join into one line, and a long run of them could join
// without end: a 1-byte record followed by 2-byte records, or a linker's image whose first record
// of 15 bytes stands at 0x0001 before records of 16. No firmware data frame carries more than 252
// bytes, so the join stops at the first line past that and refuses the image there, holding no
// more than a frame and a record at any time however long the run: the parser's memory and time
// stay in proportion to the file. A run that ends within a frame still joins whole.
TEST(HexParserTest, ALongRunOfJoinedRecordsStopsAtTheFirstLineNoFrameCarries) {
  struct Case {
    const char* name;
    std::string text;
    bool parses;
    std::vector<LineShape> lines;  // when it parses
  };
  const Case cases[] = {
      {"1 byte, then 5,000 records of 2", oddRun(1, 2, 5001), false, {}},
      {"a linker's 15 bytes at 0x0001, then 2,000 records of 16", oddRun(15, 16, 2001), false, {}},
      {"3 bytes, then 2,000 records of 4", oddRun(3, 4, 2001), false, {}},
      {"1 byte, then 125 of 2: 251 bytes, padded to 252", oddRun(1, 2, 126), true, {{"000100", 252}}},
      {"1 byte, 125 of 2 and 1 byte: 252 bytes", oddRun(1, 2, 126, 1), true, {{"000100", 252}}},
      {"1 byte, then 126 of 2: 253 bytes", oddRun(1, 2, 127), false, {}},
      {"1 byte, 125 of 2 and 3 bytes: 254 bytes", oddRun(1, 2, 126, 3), false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sl::SLHexParser p;
    EXPECT_EQ(p.parseHexText(c.text), c.parses) << p.error();
    EXPECT_LE(p.longestJoinedLine(), sl::SLHexParser::kMaxLineBytes + 255);
    if (c.parses) {
      EXPECT_EQ(shapes(p), c.lines);
    } else {
      EXPECT_TRUE(p.programLines().empty());
      EXPECT_NE(p.error().find("the program line at 0001"), std::string::npos) << p.error();
      EXPECT_NE(p.error().find("252"), std::string::npos) << p.error();
    }
  }
}

struct RecordingUpdaterDelegate : sl::SLFirmwareUpdaterDelegate {
  std::vector<float> progress;
  std::vector<int> errors;
  std::vector<int> completions;
  std::vector<sl::SLFirmwareVersionInfo> infos;
  void firmwareUpdater_receivedDeviceInfo(sl::SLFirmwareUpdater*, sl::SLFirmwareVersionInfo info) override {
    infos.push_back(info);
  }
  void firmwareUpdater_transferProgress(sl::SLFirmwareUpdater*, float p) override { progress.push_back(p); }
  void firmwareUpdater_transferError(sl::SLFirmwareUpdater*, std::uint8_t s) override { errors.push_back(s); }
  void firmwareUpdater_transferComplete(sl::SLFirmwareUpdater*, std::uint8_t s) override { completions.push_back(s); }
};

const std::string kImage = std::string(kVersion) +
                           ":03000000010203F0\n"
                           ":0500030004050607080E\n"
                           ":0401000011223344AA\n"
                           ":01020000FF00\n";

TEST(FirmwareUpdaterTest, AWholeUpdateSendsEachLineOnlyAfterTheLastWasAcknowledged) {
  SensorRig rig;
  ASSERT_TRUE(rig.waitForVersion());
  RecordingUpdaterDelegate delegate;
  auto updater = sl::SLFirmwareUpdater::initWithHardwareController(rig.hardware);
  ASSERT_EQ(rig.hardware->firmwareUpdater(), updater);
  updater->setDelegate(&delegate);

  updater->getFirmwareInfo();
  ASSERT_TRUE(waitFor([&] { return !delegate.infos.empty(); }));
  EXPECT_EQ(delegate.infos[0].hardwareVersion, 1);
  EXPECT_EQ(delegate.infos[0].bootLoaderVersion, 2);
  EXPECT_EQ(delegate.infos[0].firmwareVersionMinor, 2);
  EXPECT_EQ(rig.delegate.versions.size(), 1u);  // the connector's side did not hear it

  rig.dongle.clearRecords();
  rig.dongle.setFirmwareStatuses({0, 0, 8, -1, 0});
  rig.dongle.holdFirmwareAcks(true);
  ASSERT_TRUE(updater->startUpdate(writeImage(rig.host, "image.hex", kImage)));
  const auto& lines = updater->hexParser().programLines();
  ASSERT_EQ(lines.size(), 3u);  // 8 joined bytes, 4 bytes, 1 byte padded to 2

  auto held = [&] { return waitFor([&] { return rig.dongle.heldFirmwareAcks() == 1; }); };
  ASSERT_TRUE(held());
  EXPECT_EQ(rig.dongle.hostFrames().back(), (ns::Data{0xEE, 0x01, 0x06, 0xE2, 1, 2, 3, 0x00, 0x38}));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Nothing more goes out while the dongle has not answered.
    ns::RunLoop::main().runUntil([] { return false; }, 0.02);
    EXPECT_EQ(rig.dongle.firmwareLines().size(), i);
    ASSERT_TRUE(rig.dongle.releaseFirmwareAck());
    ASSERT_TRUE(held()) << i;
    ASSERT_EQ(rig.dongle.firmwareLines().size(), i + 1);
    EXPECT_EQ(rig.dongle.firmwareLines()[i].bytes, lines[i].getBytes());
    EXPECT_EQ(rig.dongle.firmwareLines()[i].address, lines[i].addressAsNumber());
  }
  EXPECT_EQ(delegate.progress, (std::vector<float>{0.0f, 1.0f / 3, 2.0f / 3}));
  ASSERT_TRUE(rig.dongle.releaseFirmwareAck());
  ASSERT_TRUE(held());
  const std::uint16_t checksum = sl::SLFirmwareUpdater::checksumForImage(updater->hexParser());
  EXPECT_EQ(rig.dongle.hostFrames().back(), (ns::Data{0xEE, 0x01, 0x03, 0xE4, static_cast<std::uint8_t>(checksum),
                                                      static_cast<std::uint8_t>(checksum >> 8)}));
  ASSERT_TRUE(rig.dongle.releaseFirmwareAck());
  ASSERT_TRUE(waitFor([&] { return !delegate.completions.empty(); }));
  EXPECT_EQ(delegate.completions, std::vector<int>{8});
  EXPECT_TRUE(delegate.errors.empty());

  std::vector<std::uint8_t> received;
  for (const auto& line : rig.dongle.firmwareLines())
    received.insert(received.end(), line.bytes.begin(), line.bytes.end());
  EXPECT_EQ(received, updater->hexParser().programBytes());
  rig.hardware->setFirmwareUpdater(nullptr);
}

TEST(FirmwareUpdaterTest, AnErrorStatusEndsTheUpdate) {
  struct Case {
    const char* name;
    FakeDongle::FirmwareStatuses statuses;
    int error;
    std::size_t linesSent;
  };
  const Case cases[] = {
      {"start refused", {4, 0, 0, -1, 0}, 4, 0},
      {"second line refused", {0, 0, 0, 1, 6}, 6, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SensorRig rig;
    ASSERT_TRUE(rig.waitForVersion());
    RecordingUpdaterDelegate delegate;
    auto updater = sl::SLFirmwareUpdater::initWithHardwareController(rig.hardware);
    updater->setDelegate(&delegate);
    rig.dongle.setFirmwareStatuses(c.statuses);
    ASSERT_TRUE(updater->startUpdate(writeImage(rig.host, "image.hex", kImage)));
    ASSERT_TRUE(waitFor([&] { return !delegate.errors.empty(); }));
    ns::RunLoop::main().runUntil([] { return false; }, 0.05);
    EXPECT_EQ(delegate.errors, std::vector<int>{c.error});
    EXPECT_EQ(rig.dongle.firmwareLines().size(), c.linesSent);
    EXPECT_TRUE(delegate.completions.empty());
    // A late acknowledgement moves nothing.
    updater->processAck_forCommand(0, 0xE3);
    EXPECT_EQ(updater->currentIndex(), static_cast<std::int32_t>(c.linesSent));
    rig.hardware->setFirmwareUpdater(nullptr);
  }
}

TEST(FirmwareUpdaterTest, AnImageThatDoesNotParseSendsNothing) {
  SensorRig rig;
  ASSERT_TRUE(rig.waitForVersion());
  auto updater = sl::SLFirmwareUpdater::initWithHardwareController(rig.hardware);
  // The updater reads its image through the parser: a run of joined records is refused there too,
  // at its first line no frame carries.
  const std::pair<const char*, std::string> images[] = {{"no version line", ":0200000001AA53\n"},
                                                        {"1 byte, then 10,000 records of 2", oddRun(1, 2, 10001)}};
  for (const auto& [name, text] : images) {
    SCOPED_TRACE(name);
    rig.dongle.clearRecords();
    EXPECT_FALSE(updater->startUpdate(writeImage(rig.host, "bad.hex", text)));
    EXPECT_LE(updater->hexParser().longestJoinedLine(), sl::SLHexParser::kMaxLineBytes + 255);
    ns::RunLoop::main().runUntil([] { return false; }, 0.05);
    EXPECT_TRUE(rig.dongle.hostFrames().empty());
  }
  rig.hardware->setFirmwareUpdater(nullptr);
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
