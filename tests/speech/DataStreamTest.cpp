// Data streams over memory, files, mapped files and the caller's functions; byte order; A-law.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/streams/BB_db.h"

namespace speech {
namespace KELVO_FILE_NS {

// A temporary file holding bytes; removed at the end of the test.
struct TempFile {
  std::string path;
  explicit TempFile(const std::string& bytes) {
    char name[] = "/tmp/kelvo-bbdb-XXXXXX";
    const int fd = mkstemp(name);
    // Copied only now, since mkstemp replaces the X's in the array with the name it chose.
    path = name;
    if (fd >= 0) {
      EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
      close(fd);
    }
  }
  ~TempFile() { std::remove(path.c_str()); }
  // Points into path, as a descriptor takes a plain char pointer, so it is valid only while this
  // object lives.
  char* source() { return path.data(); }
};

TEST(DataStream, ByteOrderDecidesSwapping) {
  std::uint8_t bytes[] = {0x12, 0x34, 0x12, 0x34, 0x56, 0x78};
  for (std::uint16_t order : {0, 1, 2, 3}) {
    // On a little-endian host orders 0 and 1 keep the bytes and 2 and 3 swap them: 12 34 gives
    // 0x3412 or 0x1234. The first two pairs are equal, so the 16-bit read and pair[1] expect the
    // same value; the 32-bit read starts at offset 2.
    BB_DbIdTag desc{bytes, {}, BB_DB_MEMORY, order, sizeof bytes};
    BB_DbHndlTag* h = BB_dbOpen(&desc, 1);
    ASSERT_NE(h, nullptr);
    const bool swapped = order >= 2;
    EXPECT_EQ(BB_dbReadU16(h), swapped ? 0x1234 : 0x3412) << order;
    EXPECT_EQ(BB_dbReadU32(h), swapped ? 0x12345678u : 0x78563412u) << order;
    BB_dbSeekSet(h, 0);
    std::uint16_t pair[2];
    EXPECT_EQ(BB_dbReadMultiU16(h, pair, 2), 0);
    EXPECT_EQ(pair[1], swapped ? 0x1234 : 0x3412);
    EXPECT_EQ(BB_dbClose(h), 0);
  }
  BB_DbIdTag four{bytes, {}, BB_DB_MEMORY, 4, sizeof bytes};
  EXPECT_EQ(BB_dbOpen(&four, 1), nullptr);
}

TEST(DataStream, KnownSizeBoundsEveryMemoryRead) {
  std::uint8_t block[32];
  for (int i = 0; i < 32; ++i) block[i] = static_cast<std::uint8_t>(i);
  // A 20-byte bounded block: 10 elements of 4 bytes from offset 8 give the 3 whole ones left.
  BB_DbIdTag desc{block, {}, BB_DB_MEMORY | BB_DB_BOUNDED, 0, 20};
  BB_DbHndlTag* h = BB_dbOpen(&desc, 1);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(BB_dbSeekSet(h, 8), 0);
  std::uint32_t out[10] = {};
  EXPECT_EQ(BB_dbRead(out, 4, 10, h), 3);
  std::uint32_t offset = 0;
  EXPECT_EQ(BB_dbTell(h, &offset), 0);
  EXPECT_EQ(offset, 20u);
  // At the end reads fail as a file's do, and positions outside the block are refused.
  EXPECT_NE(BB_dbFeof(h), 0);
  // Not every call can tell the end from data: this one gives -1 and the array read BB_DB_FAIL,
  // but the 32-bit read gives 0, which could be a stored value.
  EXPECT_EQ(BB_dbReadTCHAR(h), -1);
  EXPECT_EQ(BB_dbReadU32(h), 0u);
  std::uint8_t two[2];
  EXPECT_EQ(BB_dbReadMultiU8(h, two, 2), BB_DB_FAIL);
  EXPECT_EQ(BB_dbSeekSet(h, 21), BB_DB_FAIL);
  EXPECT_EQ(BB_dbSeekSet(h, -1), BB_DB_FAIL);
  EXPECT_EQ(BB_dbSeekCurrent(h, 1), BB_DB_FAIL);
  EXPECT_EQ(BB_dbSeekEnd(h, -2), 0);
  EXPECT_EQ(BB_dbTellRAM(h), block + 18);
  EXPECT_EQ(BB_dbReadU16(h), 0x1312);
  EXPECT_EQ(BB_dbSeekEnd(h, 1), BB_DB_FAIL);
  // A null buffer only advances.
  BB_dbSeekSet(h, 0);
  // 20 / 8 leaves room for 2 whole elements, not 4, so the position moves by 16 and the last 4
  // bytes stay unread.
  EXPECT_EQ(BB_dbRead(nullptr, 8, 4, h), 2);
  EXPECT_EQ(BB_dbTellRAM(h), block + 16);

  // Without a known size a memory block has no end and no end seek.
  BB_DbIdTag open{block, {}, BB_DB_MEMORY, 0, 0};
  h = BB_dbOpen(&open, 1);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(BB_dbSeekSet(h, 24), 0);
  EXPECT_EQ(BB_dbFeof(h), 0);
  EXPECT_EQ(BB_dbSeekEnd(h, 0), BB_DB_FAIL);
  EXPECT_EQ(BB_dbOpen(&open, 2), nullptr);  // memory is read only
}

TEST(DataStream, LinesAndStrings) {
  TempFile file(std::string("ab\r\ncd", 6));
  BB_DbIdTag desc{file.source(), {}, BB_DB_FILE, 0, 0};
  BB_DbHndlTag* h = BB_dbOpen(&desc, 1);
  ASSERT_NE(h, nullptr);
  char line[16];
  EXPECT_EQ(BB_dbfgets(line, sizeof line, h), line);
  EXPECT_STREQ(line, "ab");
  // No line end was found, so the result is null although the buffer holds "cd"; a caller must
  // look at the buffer before taking null to mean there was no text. A line that has its CR and LF
  // loses both.
  EXPECT_EQ(BB_dbfgets(line, sizeof line, h), nullptr);
  EXPECT_STREQ(line, "cd");
  EXPECT_NE(BB_dbFeof(h), 0);
  EXPECT_EQ(BB_dbClose(h), 0);

  // A full buffer ends the line without it.
  std::uint8_t text[] = "abcdef\nx";
  BB_DbIdTag mem{text, {}, BB_DB_MEMORY, 0, sizeof text - 1};
  h = BB_dbOpen(&mem, 1);
  EXPECT_EQ(BB_dbfgets(line, 4, h), nullptr);
  EXPECT_STREQ(line, "abc");

  std::uint8_t zs[] = {'h', 'i', 0, 'l', 'o', 'n', 'g', 'e', 'r', 0, 'z'};
  BB_DbIdTag zdesc{zs, {}, BB_DB_MEMORY, 0, sizeof zs};
  h = BB_dbOpen(&zdesc, 1);
  char small[4];
  EXPECT_EQ(BB_dbReadZstring(small, sizeof small, h), 2);
  EXPECT_STREQ(small, "hi");
  // A string that fits gives its length, 2 for "hi"; one that is cut short gives the bytes read,
  // six letters and the NUL. The stream then stands at 'z', not inside the string.
  EXPECT_EQ(BB_dbReadZstring(small, sizeof small, h), 7);  // read on to its NUL
  EXPECT_STREQ(small, "lon");
  EXPECT_EQ(BB_dbReadTCHAR(h), 'z');
  EXPECT_EQ(BB_dbReadZstring(small, sizeof small, nullptr), -1);
}

TEST(DataStream, FilesAndMappedFilesReadTheSame) {
  TempFile file(std::string("\x01\x02\x03\x04\x05", 5));
  for (std::uint16_t kind : {BB_DB_FILE, BB_DB_FILEMAP}) {
    BB_DbIdTag desc{file.source(), {}, kind, 2, 0};
    BB_DbHndlTag* h = BB_dbOpen(&desc, 1);
    ASSERT_NE(h, nullptr) << kind;
    EXPECT_EQ(BB_dbReadU8(h), 1);
    EXPECT_EQ(BB_dbReadU32(h), 0x02030405u);
    // Tried before asking for the end, because a C file stream reports its end only after a read
    // has run into it.
    EXPECT_EQ(BB_dbReadTCHAR(h), -1);
    EXPECT_NE(BB_dbFeof(h), 0);
    EXPECT_EQ(BB_dbSeekEnd(h, -1), 0);
    EXPECT_EQ(BB_dbReadU8(h), 5);
    std::uint32_t at = 0;
    EXPECT_EQ(BB_dbTell(h, &at), 0);
    EXPECT_EQ(at, 5u);
    // Only the mapped file has an address in memory to give; the plain file gives null.
    EXPECT_EQ(BB_dbTellRAM(h) != nullptr, kind == BB_DB_FILEMAP);
    EXPECT_EQ(BB_dbGetMemType(h), kind & 0xFF);
    EXPECT_EQ(BB_dbClose(h), 0);
  }
  BB_DbIdTag missing{const_cast<char*>("/nonexistent/kelvo"), {}, BB_DB_FILEMAP, 0, 0};
  EXPECT_EQ(BB_dbOpen(&missing, 1), nullptr);
  // mmap refuses a length of 0, so an empty file is a case of its own: it must still open, and its
  // first read finds the end.
  TempFile empty("");
  BB_DbIdTag none{empty.source(), {}, BB_DB_FILEMAP, 0, 0};
  BB_DbHndlTag* h = BB_dbOpen(&none, 1);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(BB_dbReadTCHAR(h), -1);
  EXPECT_EQ(BB_dbClose(h), 0);
  EXPECT_EQ(BB_dbClose(nullptr), BB_DB_FAIL);
}

// A callback stream over a string.
struct Source {
  std::string bytes;
  std::int32_t pos = 0;
  bool opened = false;
};
// Counts whole elements, as fread does: with one of 3 bytes left and a size of 2, (3 - 2) / 2 = 0,
// so nothing is copied and pos stays. The size is a divisor and must not be 0.
std::int32_t cbRead(void* c, void* buf, std::int32_t size, std::int32_t count) {
  auto* s = static_cast<Source*>(c);
  const std::int32_t n = std::min<std::int32_t>(count, (static_cast<std::int32_t>(s->bytes.size()) - s->pos) / size);
  std::memcpy(buf, s->bytes.data() + s->pos, static_cast<std::size_t>(n * size));
  s->pos += n * size;
  return n;
}
// Reports nothing written. It is here because a stream that lacks one of its functions does not
// open.
std::int32_t cbWrite(void*, const void*, std::int32_t, std::int32_t) { return 0; }
// Origin 0 counts from the start, 1 from the current position and any other value from the end.
// The end itself is a legal target; beyond it or below 0 the result is -1 with pos unchanged,
// which the stream's user sees as BB_DB_FAIL.
std::int32_t cbSeek(void* c, std::int32_t off, std::int32_t origin) {
  auto* s = static_cast<Source*>(c);
  const std::int32_t base = origin == 0 ? 0 : origin == 1 ? s->pos : static_cast<std::int32_t>(s->bytes.size());
  if (base + off < 0 || base + off > static_cast<std::int32_t>(s->bytes.size())) return -1;
  s->pos = base + off;
  return 0;
}
std::int32_t cbClose(void*) { return 0; }
std::int32_t cbOpen(void* c, std::uint32_t) {
  static_cast<Source*>(c)->opened = true;
  return 1;
}
std::int32_t cbTell(void* c) { return static_cast<Source*>(c)->pos; }
// True as soon as pos reaches the end, without a read having to fail first.
std::int32_t cbEof(void* c) {
  auto* s = static_cast<Source*>(c);
  return s->pos >= static_cast<std::int32_t>(s->bytes.size());
}

TEST(DataStream, CallbackStreamsAreNotSwapped) {
  Source src{std::string("\x34\x12\x07", 3)};
  BB_DbCallbacks cb{&src, cbRead, cbWrite, cbSeek, cbClose, cbOpen, cbTell, cbEof};
  BB_DbIdTag desc{&cb, {}, BB_DB_CALLBACKS, 3, 0};
  BB_DbHndlTag* h = BB_dbOpen(&desc, 1);
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(src.opened);
  EXPECT_EQ(BB_dbReadU16(h), 0x1234);  // as the callback gives it, whatever the byte order
  EXPECT_EQ(BB_dbReadTCHAR(h), 7);
  EXPECT_EQ(BB_dbReadTCHAR(h), -1);
  EXPECT_NE(BB_dbFeof(h), 0);
  EXPECT_EQ(BB_dbSeekSet(h, 1), 0);
  std::uint32_t at = 0;
  EXPECT_EQ(BB_dbTell(h, &at), 0);
  EXPECT_EQ(at, 1u);
  EXPECT_EQ(BB_dbSeekSet(h, 9), BB_DB_FAIL);
  EXPECT_EQ(BB_dbClose(h), 0);

  BB_DbCallbacks partial = cb;
  partial.close = nullptr;  // every function must be there
  BB_DbIdTag bad{&partial, {}, BB_DB_CALLBACKS, 0, 0};
  EXPECT_EQ(BB_dbOpen(&bad, 1), nullptr);
}

TEST(DataStream, SwapHelpers) {
  std::uint16_t a[2] = {0x0102, 0x0304};
  // The second argument counts elements, not bytes, and the values are swapped in place.
  BB_swab2Multi(a, 2);
  EXPECT_EQ(a[0], 0x0201);
  EXPECT_EQ(a[1], 0x0403);
  std::uint32_t b = 0x01020304;
  BB_swab4(&b);
  EXPECT_EQ(b, 0x04030201u);
  std::uint32_t c[2] = {1, 2};
  BB_swab4Multi(c, 2);
  EXPECT_EQ(c[1], 0x02000000u);
}

// The G.711 A-law expansion, from the recommendation's segment table: even bits inverted, then
// segment s and step m give (2m + 1) * 8 in segment 0 and (2m + 33) * 2^(s - 1) * 8 above it.
TEST(DataStream, ALawMatchesG711) {
  EXPECT_EQ(alaw2linear(0xD5), 8);
  EXPECT_EQ(alaw2linear(0x55), -8);
  for (int code = 0; code < 256; ++code) {
    const int v = code ^ 0x55;
    const int segment = (v >> 4) & 7;
    const int step = v & 15;
    // For code 0xAA, v is 0xFF: sign bit set, so positive, segment 7, step 15, giving (30 + 33) *
    // 8 * 64 = 32256, the largest value. Segment 0 needs its own form, as the shift would
    // otherwise be by -1. Its step 0 gives 8, so no code expands to 0.
    const int magnitude = segment == 0 ? (2 * step + 1) * 8 : (2 * step + 33) * 8 * (1 << (segment - 1));
    EXPECT_EQ(alaw2linear(static_cast<std::uint8_t>(code)), (v & 0x80) ? magnitude : -magnitude) << code;
  }
  EXPECT_EQ(alaw2linear(0xAA), 32256);
  EXPECT_EQ(alaw2linear(0x2A), -32256);
}

}  // namespace KELVO_FILE_NS
}  // namespace speech
