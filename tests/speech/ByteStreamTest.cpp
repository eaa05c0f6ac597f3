// Byte streams over memory, files and the shared ring block.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/support/BB_mm.h"

namespace speech {
namespace KELVO_FILE_NS {

// Drives one handle interface over three kinds of storage: a memory block, a file, and a ring
// block shared by a writer and a reader. A test fills a descriptor, opens it with 1 to read, 2 to
// write or 3 for both, and works through the handle it gets. That handle lives inside the
// descriptor, so descriptor and storage must outlast it. The ring tests also check raw header
// bytes, which these helpers assemble low byte first on any host.
std::uint32_t le32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

TEST(ByteStream, BoundedMemoryRefusesWhatDoesNotFit) {
  std::uint8_t block[4] = {};
  BB_MmIdTag desc{block, {}, 4, BB_MM_MEMORY | BB_MM_READ | BB_MM_WRITE | BB_MM_BOUNDED};
  BB_MmHndlTag* h = BB_mmOpen(&desc, 3);
  ASSERT_EQ(h, &desc.handle);
  EXPECT_EQ(BB_mmWriteU16(h, 0x0201), 2);
  EXPECT_EQ(BB_mmWriteU16(h, 0x0403), 2);
  // A value that does not fit is refused whole: the count of bytes written is 0 and the position
  // stays at 4.
  EXPECT_EQ(BB_mmWriteU16(h, 0x0605), 0);
  EXPECT_EQ(BB_mmWriteU8(h, 7), 0);
  EXPECT_EQ(BB_mmTell(h), 4);
  EXPECT_EQ(BB_mmGetFreeSpace(h), 0);
  EXPECT_EQ(block[0], 1);  // native order
  EXPECT_EQ(block[3], 4);

  // Reads stop at the block's end too, and seeks cannot leave it.
  EXPECT_EQ(BB_mmSeekSet(h, 3), 0);
  // The failed 16-bit read takes nothing, so the next read still gets the last byte. A result of 0
  // looks the same as a stored zero.
  EXPECT_EQ(BB_mmReadU16(h), 0);  // only one byte left
  EXPECT_EQ(BB_mmReadU8(h), 4);
  EXPECT_EQ(BB_mmReadU8(h), 0);
  EXPECT_EQ(BB_mmSeekSet(h, 5), BB_MM_FAIL);
  EXPECT_EQ(BB_mmSeekCurrent(h, -5), BB_MM_FAIL);
  EXPECT_EQ(BB_mmSeekSet(h, 4), 0);
  EXPECT_EQ(BB_mmSeekCurrent(h, -2), 0);
  EXPECT_EQ(BB_mmReadU16(h), 0x0403);
  EXPECT_EQ(BB_mmClose(h), 0);
  EXPECT_EQ(BB_mmClose(nullptr), BB_MM_FAIL);
}

TEST(ByteStream, OpenChecksTheAccessTheFlagsAllow) {
  std::uint8_t block[8] = {};
  BB_MmIdTag readOnly{block, {}, 8, 0xC000 | BB_MM_READ};
  EXPECT_NE(BB_mmOpen(&readOnly, 1), nullptr);
  EXPECT_EQ(BB_mmWriteU8(&readOnly.handle, 1), 0);
  EXPECT_EQ(BB_mmOpen(&readOnly, 2), nullptr);
  EXPECT_EQ(BB_mmOpen(&readOnly, 3), nullptr);
  BB_MmIdTag unknown{block, {}, 8, 0x4000 | BB_MM_READ};
  EXPECT_EQ(BB_mmOpen(&unknown, 1), nullptr);

  // A ready handle is handed back as it is.
  BB_MmIdTag ready{&readOnly.handle, {}, 0, BB_MM_HANDLE};
  EXPECT_EQ(BB_mmOpen(&ready, 1), &readOnly.handle);
}

TEST(ByteStream, FileStreamsWriteAndReadBack) {
  char path[] = "/tmp/kelvo-bbmm-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  BB_MmIdTag out{path, {}, 0, BB_MM_FILE | BB_MM_WRITE};
  BB_MmHndlTag* w = BB_mmOpen(&out, 2);
  ASSERT_NE(w, nullptr);
  // The count leaves out the terminating NUL, which is not written either: 5 and the 2 bytes of
  // the next write put the position at 7.
  EXPECT_EQ(BB_mmWriteZString(w, "hello"), 5);
  EXPECT_EQ(BB_mmWriteU16(w, 0x4241), 2);
  EXPECT_EQ(BB_mmTell(w), 7);
  EXPECT_EQ(BB_mmClose(w), 0);
  EXPECT_EQ(BB_mmOpen(&out, 1), nullptr);  // no read bit

  BB_MmIdTag in{path, {}, 0, BB_MM_FILE | BB_MM_READ};
  BB_MmHndlTag* r = BB_mmOpen(&in, 1);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(BB_mmGetFreeSpace(r), 7);
  EXPECT_EQ(BB_mmReadU8(r), 'h');
  EXPECT_EQ(BB_mmSeekSet(r, 5), 0);
  EXPECT_EQ(BB_mmReadU16(r), 0x4241);
  EXPECT_EQ(BB_mmReadU8(r), 0);  // end of file
  EXPECT_EQ(BB_mmSeekCurrent(r, -3), 0);
  EXPECT_EQ(BB_mmReadU8(r), 'o');
  EXPECT_EQ(BB_mmClose(r), 0);
  std::remove(path);

  BB_MmIdTag missing{const_cast<char*>("/nonexistent/kelvo"), {}, 0, BB_MM_FILE | BB_MM_READ};
  EXPECT_EQ(BB_mmOpen(&missing, 1), nullptr);
}

// Each end has a descriptor of its own over the one block: 24 bytes of header and 8 for data. The
// descriptors point into the object itself, so a copy would still refer to the first block.
struct Ring {
  alignas(4) std::uint8_t block[24 + 8] = {};
  BB_MmIdTag writerDesc{block, {}, sizeof block, BB_MM_RING};
  BB_MmIdTag readerDesc{block, {}, sizeof block, BB_MM_RING};
};

TEST(ByteStream, RingBlockLayoutAndJoining) {
  Ring ring;
  EXPECT_EQ(BB_mmOpen(&ring.readerDesc, 1), nullptr);  // no writer yet
  BB_MmHndlTag* w = BB_mmOpen(&ring.writerDesc, 2);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(std::memcmp(ring.block, "BBSF", 4), 0);
  EXPECT_EQ(le32(ring.block + 4), 0u);
  EXPECT_EQ(le32(ring.block + 8), 24u);  // the data area as an offset
  EXPECT_EQ(le16(ring.block + 12), 8);
  EXPECT_EQ(le16(ring.block + 22), 4);
  BB_MmHndlTag* r = BB_mmOpen(&ring.readerDesc, 1);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(std::memcmp(ring.block + 4, "CBSF", 4), 0);
  EXPECT_EQ(le16(ring.block + 22), 6);

  EXPECT_EQ(BB_mmOpen(&ring.writerDesc, 3), nullptr);
  // 24 bytes hold the header and no data; 0x8000 is one more than a signed 16-bit value can hold.
  for (std::int32_t size : {24, 0x8000}) {
    std::uint8_t big[0x8000] = {};
    BB_MmIdTag bad{big, {}, size, BB_MM_RING};
    EXPECT_EQ(BB_mmOpen(&bad, 2), nullptr) << size;
  }
  std::uint8_t largest[0x7FFF] = {};
  BB_MmIdTag ok{largest, {}, 0x7FFF, BB_MM_RING};
  EXPECT_NE(BB_mmOpen(&ok, 2), nullptr);

  EXPECT_EQ(BB_mmSeekCurrent(w, 1), BB_MM_FAIL);
  // Each end clears its own mark on closing: the reader's at offset 4, the writer's at offset 0.
  EXPECT_EQ(BB_mmClose(r), 0);
  EXPECT_EQ(le32(ring.block + 4), 0u);
  EXPECT_EQ(BB_mmClose(w), 0);
  EXPECT_EQ(le32(ring.block), 0u);
}

TEST(ByteStream, RingIsFullOneByteBeforeTheReader) {
  Ring ring;
  BB_MmHndlTag* w = BB_mmOpen(&ring.writerDesc, 2);
  BB_MmHndlTag* r = BB_mmOpen(&ring.readerDesc, 1);
  ASSERT_TRUE(w && r);
  // Several rounds so positions wrap around the 8-byte area.
  std::uint8_t next = 1, expect = 1;
  for (int round = 0; round < 5; ++round) {
    // One of the 8 bytes stays empty, so that equal positions can only mean an empty ring; a full
    // one holds 7.
    EXPECT_EQ(BB_mmGetFreeSpace(w), 7);
    int written = 0;
    while (BB_mmWriteU8(w, next)) ++next, ++written;
    EXPECT_EQ(written, 7);
    EXPECT_EQ(BB_mmGetFreeSpace(w), 0);
    EXPECT_EQ(BB_mmWriteU16(w, 1), 0);
    EXPECT_EQ(BB_mmGetFreeSpace(r), 7);
    // Stays 7 in every round although each starts 7 bytes further round the area, so this is not
    // an offset into the block.
    EXPECT_EQ(BB_mmTell(w), 7);
    for (int i = 0; i < 3 + round % 3; ++i) EXPECT_EQ(BB_mmReadU8(r), expect++);
    while (BB_mmGetFreeSpace(r) > 0) EXPECT_EQ(BB_mmReadU8(r), expect++);
    EXPECT_EQ(BB_mmReadU8(r), 0);  // caught up with the writer
  }
  // 16-bit values across the wrap point.
  EXPECT_EQ(BB_mmWriteU16(w, 0xBEEF), 2);
  EXPECT_EQ(BB_mmReadU16(r), 0xBEEF);
}

TEST(ByteStream, RingTellAndSeekRestoreAPosition) {
  Ring ring;
  BB_MmHndlTag* w = BB_mmOpen(&ring.writerDesc, 2);
  BB_MmHndlTag* r = BB_mmOpen(&ring.readerDesc, 1);
  ASSERT_TRUE(w && r);
  for (std::uint8_t b : {10, 11, 12, 13, 14}) BB_mmWriteU8(w, b);
  EXPECT_EQ(BB_mmReadU8(r), 10);
  const std::int32_t mark = BB_mmTell(r);
  EXPECT_EQ(BB_mmReadU8(r), 11);
  EXPECT_EQ(BB_mmReadU8(r), 12);
  // Stepping back works because the writer has not reused the space: 5 bytes went into room for 7,
  // so 11 and 12 are still there.
  EXPECT_EQ(BB_mmSeekSet(r, mark), 0);
  EXPECT_EQ(BB_mmReadU8(r), 11);

  // The writer steps back the same way (the phoneme stream's end marker relies on it).
  const std::int32_t at = BB_mmTell(w);
  EXPECT_EQ(BB_mmWriteU8(w, 0), 1);
  // Takes back the 0 just written, so 15 lands in its place and the reader gets 12, 13, 14, 15
  // with no 0 between.
  EXPECT_EQ(BB_mmSeekSet(w, at), 0);
  EXPECT_EQ(BB_mmWriteU8(w, 15), 1);
  for (std::uint8_t b : {12, 13, 14, 15}) EXPECT_EQ(BB_mmReadU8(r), b);
  EXPECT_EQ(BB_mmReadU8(r), 0);
}

}  // namespace KELVO_FILE_NS
}  // namespace speech
