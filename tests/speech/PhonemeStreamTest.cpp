// The phoneme stream: records in binary and text form, pinned to their bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/phostrm/PHOSTRM.h"
#include "support/voicekit/VoiceKit.h"

namespace speech {
namespace KELVO_FILE_NS {

// A read-write memory stream over a buffer.
struct Memory {
  // The 0xEE fill makes a 0x00 in the buffer proof that the writer put it there. desc points into
  // bytes, so bytes must not be resized, and a copied Memory would still work on the first one's
  // buffer.
  std::vector<std::uint8_t> bytes;
  BB_MmIdTag desc{};
  BB_MmHndlTag* h = nullptr;
  explicit Memory(std::size_t size, bool bounded = true) : bytes(size, 0xEE) {
    desc = {bytes.data(),
            {},
            static_cast<std::int32_t>(size),
            static_cast<std::uint16_t>(BB_MM_MEMORY | BB_MM_READ | BB_MM_WRITE | (bounded ? BB_MM_BOUNDED : 0))};
    h = BB_mmOpen(&desc, 3);
  }
  // Allocates one byte more than the content and sets it to 0x00, the end marker the readers stop
  // at; an empty content gives a stream that is at its end from the start.
  explicit Memory(const std::vector<std::uint8_t>& content) : Memory(content.size() + 1) {
    if (!content.empty()) std::memcpy(bytes.data(), content.data(), content.size());
    bytes[content.size()] = 0;
  }
  // Takes the first n bytes of the buffer whatever the stream position is, zero bytes included.
  std::string text(std::size_t n) const { return std::string(bytes.begin(), bytes.begin() + static_cast<long>(n)); }
};

// A phoneme record with room for 4 pitch points and an 8-byte name.
struct Pho {
  char name[8] = {};
  PHOSTRM_PitchPoint points[4] = {};
  // The two capacities, 4 points and 8 name bytes, must match the arrays above. The record points
  // into its own Pho, so a copied Pho would still refer to the first one's name and points.
  PHOSTRM_PhoRec rec{4, 8, 0, name, points, 0};
  Pho() = default;
  // The name may have at most 7 letters and the list at most 4 points, as neither is checked here.
  // pitchCount serves as the index while filling and ends as the number of points.
  Pho(const char* n, std::uint16_t duration, std::initializer_list<PHOSTRM_PitchPoint> pitch) {
    std::strcpy(name, n);
    rec.duration = duration;
    for (const auto& p : pitch) points[rec.pitchCount++] = p;
  }
};

// The phoneme a of 80 ms with pitch points (0, 120) and (50, 110): the record's 11 bytes and the 0x00
// that ends the stream after it, 12 bytes in all.
const std::vector<std::uint8_t> kGoldenA = {'a', 0x00, 80, 0, 2, 0, 120, 0, 50, 110, 0, 0x00};

TEST(PhonemeStream, ThePhonemeAInBothForms) {
  Pho a("a", 80, {{0, 120}, {50, 110}});
  Memory bin(64);
  // 11 bytes: one letter, the 0x00 after it, two for the duration, one for the point count and
  // three for each of the two points (a position byte and a 16-bit value, low byte first).
  EXPECT_EQ(PHOSTRM_writePho(&a.rec, PHOSTRM_BINARY, bin.h, 0), 11);
  EXPECT_EQ(std::vector<std::uint8_t>(bin.bytes.begin(), bin.bytes.begin() + 12), kGoldenA);
  EXPECT_EQ(BB_mmTell(bin.h), 11);  // stepped back over the end marker
  // The kit composes the same record on its own.
  std::vector<std::uint8_t> kit = kit::phonemeBytes({"a", 80, {{0, 120}, {50, 110}}});
  kit.push_back(0x00);
  EXPECT_EQ(kit, kGoldenA);

  Memory text(64);
  const int n = PHOSTRM_writePho(&a.rec, PHOSTRM_TEXT, text.h, 0);
  EXPECT_EQ(text.text(static_cast<std::size_t>(n)), "a 80 0 120 50 110 \n");
  // The text form is ended by the same 0x00, which the returned length leaves out.
  EXPECT_EQ(text.bytes[static_cast<std::size_t>(n)], 0x00);

  for (Memory* m : {&bin, &text}) {
    BB_mmSeekSet(m->h, 0);
    Pho back;
    std::int32_t consumed = 0;
    EXPECT_EQ(PHOSTRM_readPho(&back.rec, m == &text ? PHOSTRM_TEXT : PHOSTRM_BINARY, m->h, &consumed), 0);
    EXPECT_STREQ(back.name, "a");
    EXPECT_EQ(back.rec.duration, 80);
    ASSERT_EQ(back.rec.pitchCount, 2);
    EXPECT_EQ(back.points[1].position, 50);
    EXPECT_EQ(back.points[1].value, 110);
    // The reader reports the length the writer returned, again without the end marker.
    EXPECT_EQ(consumed, m == &bin ? 11 : n);
    // The text stream can be read as binary here because only the end marker is left, and it is
    // the same byte in both forms.
    EXPECT_EQ(PHOSTRM_readPho(&back.rec, PHOSTRM_BINARY, m->h, &consumed), PHOSTRM_END);
  }
}

TEST(PhonemeStream, NameOnlyAndNoPitchArray) {
  Pho a("sh", 0, {});
  Memory m(32);
  // A name-only record is the name and a 0x01 where a full record has 0x00, so "sh" takes 3 bytes;
  // in text it is the name and a newline, also 3.
  EXPECT_EQ(PHOSTRM_writePho(&a.rec, PHOSTRM_NAME_ONLY, m.h, 0), 3);
  EXPECT_EQ(PHOSTRM_writePho(&a.rec, PHOSTRM_TEXT | PHOSTRM_NAME_ONLY, m.h, 0), 3);
  // The three writes follow one another without a seek: each record starts on the end marker of
  // the one before, so no 0x00 stays between them. The explicit length is needed once zero bytes
  // are part of the expected string.
  EXPECT_EQ(m.text(6), std::string("sh\x01sh\n", 6));
  char name[4] = "e";
  PHOSTRM_PhoRec bare{0, 4, 30, name, nullptr, 0};
  EXPECT_EQ(PHOSTRM_writePho(&bare, PHOSTRM_BINARY, m.h, 0), 4);  // no count byte without an array
  EXPECT_EQ(m.text(10), std::string("sh\x01sh\ne\x00\x1e\x00", 10));

  BB_mmSeekSet(m.h, 0);
  Pho back;
  std::int32_t consumed = 0;
  EXPECT_EQ(PHOSTRM_readPho(&back.rec, PHOSTRM_BINARY, m.h, &consumed), 0);
  EXPECT_STREQ(back.name, "sh");
  EXPECT_EQ(consumed, 3);
  EXPECT_EQ(PHOSTRM_readPho(&back.rec, PHOSTRM_TEXT, m.h, &consumed), 0);
  EXPECT_STREQ(back.name, "sh");
  EXPECT_EQ(back.rec.pitchCount, 0);
}

TEST(PhonemeStream, AnInfoRecordIsLeftForTheInfoReader) {
  std::vector<std::uint8_t> bytes = kit::infoBytes(PHOSTRM_INFO_MARK, {7, 1});
  const std::vector<std::uint8_t> pho = kit::phonemeBytes({"o", 60, {{10, 100}}});
  bytes.insert(bytes.end(), pho.begin(), pho.end());
  Memory m(bytes);
  Pho p;
  std::int32_t consumed = -1;
  // Meeting an info record, the phoneme reader must leave the position where it was, or the info
  // reader would start in the middle of the record.
  EXPECT_EQ(PHOSTRM_readPho(&p.rec, PHOSTRM_BINARY, m.h, &consumed), PHOSTRM_INFO_NEXT);
  EXPECT_EQ(BB_mmTell(m.h), 0);
  std::uint8_t data[8];
  PHOSTRM_InfoRec info{sizeof data, 0, 0, data};
  EXPECT_EQ(PHOSTRM_readInfo(&info, PHOSTRM_BINARY, m.h, &consumed), 0);
  EXPECT_EQ(info.type, PHOSTRM_INFO_MARK);
  EXPECT_EQ(info.length, 2);
  // Two data bytes plus 6 bytes around them make 8.
  EXPECT_EQ(consumed, 8);
  // The same rule the other way round: the info reader refuses a phoneme and stays at 8, so the
  // phoneme reader can still take it.
  EXPECT_EQ(PHOSTRM_readInfo(&info, PHOSTRM_BINARY, m.h, &consumed), PHOSTRM_NOT_INFO);
  EXPECT_EQ(BB_mmTell(m.h), 8);
  EXPECT_EQ(PHOSTRM_readPho(&p.rec, PHOSTRM_BINARY, m.h, &consumed), 0);
  EXPECT_STREQ(p.name, "o");
  EXPECT_EQ(PHOSTRM_readInfo(&info, PHOSTRM_BINARY, m.h, &consumed), PHOSTRM_END);
}

TEST(PhonemeStream, ReadersCutWhatDoesNotFit) {
  // A name longer than the buffer is cut (result 1); pitch points beyond the array are dropped.
  Memory m(kit::phonemeBytes({"longname", 90, {{0, 1}, {20, 2}, {40, 3}}}));
  char name[4];
  PHOSTRM_PitchPoint points[2];
  // Room for 2 points and 4 name bytes; the terminator takes one of the four, which leaves "lon"
  // of "longname".
  PHOSTRM_PhoRec rec{2, 4, 0, name, points, 0};
  std::int32_t consumed = 0;
  EXPECT_EQ(PHOSTRM_readPho(&rec, PHOSTRM_BINARY, m.h, &consumed), 1);
  EXPECT_STREQ(name, "lon");
  EXPECT_EQ(rec.duration, 90);
  EXPECT_EQ(rec.pitchCount, 2);
  EXPECT_EQ(points[1].value, 2);
  // The whole record counts as consumed, not just what was kept: 8 letters, the byte after them,
  // the duration, the point count and all three points of 3 bytes, 21 in all. Otherwise the next
  // read would start inside this record.
  EXPECT_EQ(consumed, 8 + 1 + 2 + 1 + 9);

  // Info data beyond the capacity is skipped, and the stream still ends up after the record.
  std::vector<std::uint8_t> bytes = kit::infoBytes(PHOSTRM_INFO_TEXT, {'a', 'b', 'c', 'd', 'e'});
  // This byte stands right after the record, so reading it next shows that the three data bytes
  // that did not fit were skipped.
  bytes.push_back('x');
  Memory info(bytes);
  std::uint8_t data[2];
  PHOSTRM_InfoRec rec2{2, 0, 0, data};
  EXPECT_EQ(PHOSTRM_readInfo(&rec2, PHOSTRM_BINARY, info.h, &consumed), 0);
  EXPECT_EQ(rec2.length, 2);
  EXPECT_EQ(data[1], 'b');
  EXPECT_EQ(BB_mmReadU8(info.h), 'x');

  // A byte after the name that is no known form.
  Memory odd(std::vector<std::uint8_t>{'a', 0x02});
  EXPECT_EQ(PHOSTRM_readPho(&rec, PHOSTRM_BINARY, odd.h, &consumed), PHOSTRM_BAD_FORM);
  // A refused record leaves the stream at its first byte, not behind the name.
  EXPECT_EQ(BB_mmTell(odd.h), 0);
}

TEST(PhonemeStream, WriterRefusesBadRecords) {
  // In the cases below a room of 0 sets no limit. The record "a" with one point takes 8 bytes, so
  // a room of 9 holds it and its end marker.
  Memory m(64);
  Pho ok("a", 10, {{0, 100}});
  struct Case {
    const char* what;
    PHOSTRM_PhoRec rec;
    std::int32_t room;
    int result;
  };
  char longName[9] = "abcdefgh";  // 8 bytes in a capacity of 8: no room for the terminator
  char blank[2] = " ";
  const Case cases[] = {
      {"no name", {4, 8, 10, nullptr, ok.points, 1}, 0, PHOSTRM_BAD_ARGUMENT},
      {"no name capacity", {4, 0, 10, ok.name, ok.points, 1}, 0, PHOSTRM_BAD_ARGUMENT},
      {"name over capacity", {4, 8, 10, longName, ok.points, 1}, 0, PHOSTRM_BAD_ARGUMENT},
      {"empty name", {4, 8, 10, blank, ok.points, 1}, 0, PHOSTRM_BAD_ARGUMENT},
      {"more points than the array", {1, 8, 10, ok.name, ok.points, 2}, 0, PHOSTRM_BAD_ARGUMENT},
      {"room under the fixed part", {4, 8, 10, ok.name, ok.points, 1}, 7, PHOSTRM_NO_ROOM},
      {"name over its room", {4, 8, 10, longName + 4, ok.points, 1}, 10, PHOSTRM_BAD_ARGUMENT},
      {"fits its room", {4, 8, 10, ok.name, ok.points, 1}, 9, 8},
  };
  for (const Case& c : cases) {
    // Each case starts at the front, so its result does not depend on what an earlier one wrote.
    BB_mmSeekSet(m.h, 0);
    EXPECT_EQ(PHOSTRM_writePho(&c.rec, PHOSTRM_BINARY, m.h, c.room), c.result) << c.what;
  }
  EXPECT_EQ(PHOSTRM_writePho(nullptr, 0, m.h, 0), PHOSTRM_BAD_ARGUMENT);
  EXPECT_EQ(PHOSTRM_writePho(&ok.rec, 0, nullptr, 0), PHOSTRM_BAD_ARGUMENT);

  std::uint8_t data[4] = {1, 2, 3, 4};
  PHOSTRM_InfoRec info{4, 4, 258, data};
  // Four data bytes make a binary record of 10 bytes, one more than this room.
  EXPECT_EQ(PHOSTRM_writeInfo(&info, PHOSTRM_BINARY, m.h, 9), PHOSTRM_NO_ROOM);
  EXPECT_EQ(PHOSTRM_writeInfo(&info, PHOSTRM_TEXT, m.h, 10), PHOSTRM_NO_ROOM);
  PHOSTRM_InfoRec missing{4, 4, 258, nullptr};
  EXPECT_EQ(PHOSTRM_writeInfo(&missing, PHOSTRM_BINARY, m.h, 0), PHOSTRM_BAD_ARGUMENT);
}

TEST(PhonemeStream, AFullStreamIsLeftAsBeforeTheRecord) {
  // 8 bytes: the first record (3 bytes "e" 0x01 plus its marker) fits, the second does not.
  Memory m(8);
  Pho e("e", 0, {});
  Pho a("a", 80, {{0, 120}, {50, 110}});
  EXPECT_EQ(PHOSTRM_writePho(&e.rec, PHOSTRM_NAME_ONLY, m.h, 0), 2);
  // The 11-byte record cannot fit in the 6 bytes left. The position must go back to 2 and the
  // marker there must be 0x00 again, or a reader would run into a half-written phoneme.
  EXPECT_EQ(PHOSTRM_writePho(&a.rec, PHOSTRM_BINARY, m.h, 0), PHOSTRM_WRITE_FAILED);
  EXPECT_EQ(BB_mmTell(m.h), 2);
  EXPECT_EQ(m.bytes[2], 0x00);
  std::uint8_t data[8] = {};
  PHOSTRM_InfoRec info{8, 8, PHOSTRM_INFO_TEXT, data};
  EXPECT_EQ(PHOSTRM_writeInfo(&info, PHOSTRM_BINARY, m.h, 0), PHOSTRM_WRITE_FAILED);
  EXPECT_EQ(BB_mmTell(m.h), 2);
  EXPECT_EQ(m.bytes[2], 0x00);

  // Read back: the one record, then the end.
  BB_mmSeekSet(m.h, 0);
  Pho back;
  std::int32_t consumed = 0;
  EXPECT_EQ(PHOSTRM_readPho(&back.rec, PHOSTRM_BINARY, m.h, &consumed), 0);
  EXPECT_EQ(PHOSTRM_readPho(&back.rec, PHOSTRM_BINARY, m.h, &consumed), PHOSTRM_END);
}

TEST(PhonemeStream, RecordsPassThroughTheRingBlock) {
  alignas(4) std::uint8_t block[24 + 40] = {};
  // Both descriptors name the same block, one opened for writing and one for reading, so whatever
  // the reader gets has passed through the ring.
  BB_MmIdTag wd{block, {}, sizeof block, BB_MM_RING};
  BB_MmIdTag rd{block, {}, sizeof block, BB_MM_RING};
  BB_MmHndlTag* w = BB_mmOpen(&wd, 2);
  BB_MmHndlTag* r = BB_mmOpen(&rd, 1);
  ASSERT_TRUE(w && r);
  // Many more records than the ring holds at once, so positions wrap.
  for (int i = 0; i < 50; ++i) {
    // Name, duration and pitch change with i, so a record left over from an earlier round would be
    // noticed. A round writes 16 or 17 bytes, about 825 over the 50 rounds, through a block of 64.
    Pho p(i % 2 ? "ii" : "a", static_cast<std::uint16_t>(40 + i), {{0, static_cast<std::uint16_t>(100 + i)}});
    ASSERT_EQ(PHOSTRM_writePho(&p.rec, PHOSTRM_BINARY, w, 0), i % 2 ? 9 : 8) << i;
    std::uint8_t mark[2] = {static_cast<std::uint8_t>(i), 0};
    PHOSTRM_InfoRec info{2, 2, PHOSTRM_INFO_MARK, mark};
    ASSERT_EQ(PHOSTRM_writeInfo(&info, PHOSTRM_BINARY, w, 0), 8) << i;

    Pho back;
    std::int32_t consumed = 0;
    ASSERT_EQ(PHOSTRM_readPho(&back.rec, PHOSTRM_BINARY, r, &consumed), 0) << i;
    EXPECT_STREQ(back.name, i % 2 ? "ii" : "a");
    EXPECT_EQ(back.rec.duration, 40 + i);
    EXPECT_EQ(back.points[0].value, 100 + i);
    EXPECT_EQ(PHOSTRM_readPho(&back.rec, PHOSTRM_BINARY, r, &consumed), PHOSTRM_INFO_NEXT);
    std::uint8_t data[2];
    PHOSTRM_InfoRec got{2, 0, 0, data};
    ASSERT_EQ(PHOSTRM_readInfo(&got, PHOSTRM_BINARY, r, &consumed), 0);
    EXPECT_EQ(data[0], i);
    // The reader has caught up with the writer. Finding the end must not move it past the marker,
    // because the next round's phoneme is written over that byte.
    EXPECT_EQ(PHOSTRM_readPho(&back.rec, PHOSTRM_BINARY, r, &consumed), PHOSTRM_END);
  }
}

TEST(PhonemeStream, TextInfoRecordsAndNumbers) {
  Memory m(64);
  std::uint8_t data[] = {'R', ' ', '0'};
  PHOSTRM_InfoRec info{3, 3, PHOSTRM_INFO_TEXT, data};
  // The text form puts a semicolon before the three data bytes and a newline after them, 5 bytes;
  // the reader takes both off again.
  EXPECT_EQ(PHOSTRM_writeInfo(&info, PHOSTRM_TEXT, m.h, 0), 5);
  EXPECT_EQ(m.text(5), ";R 0\n");
  BB_mmSeekSet(m.h, 0);
  char buf[8];
  PHOSTRM_InfoRec back{sizeof buf, 0, 0, reinterpret_cast<std::uint8_t*>(buf)};
  std::int32_t consumed = 0;
  EXPECT_EQ(PHOSTRM_readInfo(&back, PHOSTRM_TEXT, m.h, &consumed), 0);
  // buf is not initialised, so this comparison also needs the reader to have put a terminator
  // after the data.
  EXPECT_STREQ(buf, "R 0");
  EXPECT_EQ(back.length, 3);
  EXPECT_EQ(consumed, 5);

  struct Case {
    const char* text;
    int width;
    int result;
    unsigned value;
    const char* rest;  // what the next read sees
  };
  // Result 1 is a number read, 0 the end of the stream, 10 a newline met before any digit, 2
  // another character and 3 a width that is not handled. At most five digits are taken, so
  // "123456" gives 12345 and leaves "6". Blanks before the number are consumed, but the character
  // that stops the scan is not. A value too large for 8 bits keeps its low byte: 300 gives 44.
  const Case cases[] = {
      {"  42 x", 16, 1, 42, " x"},
      {"\t7\n", 8, 1, 7, "\n"},
      {"123456", 16, 1, 12345, "6"},
      {"  \n5", 16, 10, 0, "\n5"},
      {"", 16, 0, 0, ""},
      {" x1", 16, 2, 0, "x1"},
      {"5", 12, 3, 0, "5"},
      {"300", 8, 1, 300 & 0xFF, ""},
      {"65535", 16, 1, 65535, ""},
  };
  for (const Case& c : cases) {
    Memory s(std::vector<std::uint8_t>(c.text, c.text + std::strlen(c.text)));
    std::uint16_t v16 = 0;
    std::uint8_t v8 = 0;
    // The target must be as wide as the width says, since the scanner only gets an untyped
    // pointer.
    EXPECT_EQ(PHOSTRM_mmScanUval(s.h, c.width == 8 ? static_cast<void*>(&v8) : &v16, c.width), c.result) << c.text;
    if (c.result == 1) {
      EXPECT_EQ(static_cast<unsigned>(c.width == 8 ? v8 : v16), c.value) << c.text;
    }
    // Collects what the scan left unread, up to the 0x00 that Memory puts after the content.
    std::string rest;
    while (std::uint8_t b = BB_mmReadU8(s.h)) rest += static_cast<char>(b);
    EXPECT_EQ(rest, c.rest) << c.text;
  }
}

TEST(PhonemeStream, InfoTypesAsText) {
  struct Case {
    std::uint16_t type;
    std::vector<std::uint8_t> data;
    const char* text;  // null: refused
  };
  // Mark data is a 16-bit number with the low byte first: 0x34, 0x12 is 0x1234, printed as 4660.
  // With only one byte there is no full number, and the record is refused.
  const std::vector<Case> cases = {
      {257, {'a', 'b'}, ";ab"},
      {258, {0x34, 0x12}, ";M 4660 "},
      {260, {'r', 's', 't'}, "rst"},
      {261, {}, ";#"},
      {263, {13}, ";W 13 NOUN"},
      {263, {103}, ";W 103 WORD_BOUNDARY"},
      {265, {1, 2}, ";Y 1 2 CV"},
      {265, {7, 0}, ";Y 7 0 CVV"},
      {258, {1}, nullptr},  // data too short
      {262, {}, nullptr},
  };
  for (const Case& c : cases) {
    PHOSTRM_InfoRec rec{static_cast<std::uint16_t>(c.data.size()), static_cast<std::uint16_t>(c.data.size()), c.type,
                        const_cast<std::uint8_t*>(c.data.data())};
    char out[64];
    // The result is the text's length without its terminator, or negative when the record is
    // refused.
    const int n = PHOSTRM_infoToText(&rec, out, sizeof out);
    if (c.text) {
      EXPECT_EQ(n, static_cast<int>(std::strlen(c.text))) << c.type;
      EXPECT_STREQ(out, c.text);
    } else {
      EXPECT_LT(n, 0) << c.type;
    }
  }
  EXPECT_STREQ(PHOSTRM_wordCategoryName(0), "??0");
  EXPECT_STREQ(PHOSTRM_wordCategoryName(28), "PUNCTUATION");
  // Category 103 still has a name in the cases above; a number past the table gives null, not a
  // placeholder like that of 0.
  EXPECT_EQ(PHOSTRM_wordCategoryName(104), nullptr);
  EXPECT_STREQ(PHOSTRM_syllableStructureName(5), "SIL");
  EXPECT_EQ(PHOSTRM_syllableStructureName(8), nullptr);
  std::uint8_t cat = 13;
  PHOSTRM_InfoRec word{1, 1, 263, &cat};
  char tiny[5];
  // ";W 13 NOUN" needs 10 characters and a terminator; a buffer too small for that is an error,
  // and the text is not cut to fit as a phoneme's name is on reading.
  EXPECT_EQ(PHOSTRM_infoToText(&word, tiny, sizeof tiny), PHOSTRM_NO_ROOM);
}

}  // namespace KELVO_FILE_NS
}  // namespace speech
