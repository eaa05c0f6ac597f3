#pragma once
// Byte streams (BB_mm*) over a memory block, a file or a shared ring block. The phoneme stream runs over
// them; in the engine the text analysis writes into a ring block that a synthesizer reads on the same
// thread.
//
// The caller owns the descriptor (BB_MmIdTag), and BB_mmOpen returns the handle embedded in it, so the
// descriptor must stay put while the stream is open. A ring block lives in the caller's memory: the
// writer's open lays it out, a reader's open joins it; each side keeps its own position and publishes a
// copy for the other side.

#include <cstdint>

namespace speech {

// Kinds: the top nibble of the flags.
inline constexpr std::uint16_t BB_MM_KIND_MASK = 0xF000;
inline constexpr std::uint16_t BB_MM_HANDLE = 0x1000;  // the source is an open handle
inline constexpr std::uint16_t BB_MM_MEMORY = 0x2000;  // 0xC000 is also memory
inline constexpr std::uint16_t BB_MM_FILE = 0x8000;
inline constexpr std::uint16_t BB_MM_RING = 0xA000;
// Low bits.
inline constexpr std::uint16_t BB_MM_READ = 0x01;
inline constexpr std::uint16_t BB_MM_WRITE = 0x02;
inline constexpr std::uint16_t BB_MM_BOUNDED = 0x10;  // a write that would pass the limit writes nothing

// Shared ring block layout (little-endian).
inline constexpr std::uint32_t BB_MM_RING_WRITER_MAGIC = 0x46534242;  // "BBSF"
inline constexpr std::uint32_t BB_MM_RING_READER_MAGIC = 0x46534243;  // "CBSF"
inline constexpr std::int32_t BB_MM_RING_HEADER = 24;
inline constexpr std::int32_t BB_MM_RING_MAX = 0x7FFF;

inline constexpr int BB_MM_FAIL = 0xFFFF;

struct BB_MmHndlTag {
  void* file;             // FILE*, the memory block, or the ring block (the reader's view starts 4 bytes in)
  std::uint8_t* current;  // memory: the next byte
  std::uint8_t* limit;    // memory: the end of the block, null when its size is not known
  std::uint16_t flags;
};

struct BB_MmIdTag {
  void* source;  // file name, memory address, ring block, or an open BB_MmHndlTag
  BB_MmHndlTag handle;
  std::int32_t size;  // bytes of the memory or ring block
  std::uint16_t flags;
};

// access 1 read, 2 write, 3 update. Ring: 2 lays out the block (writer), 1 joins it (reader).
BB_MmHndlTag* BB_mmOpen(BB_MmIdTag* desc, int access);
// 0, or BB_MM_FAIL for a null handle or an unknown kind.
int BB_mmClose(BB_MmHndlTag* h);
// 0 on failure, at the end of a file or the block, and when a ring reader has caught up with the writer.
std::uint8_t BB_mmReadU8(BB_MmHndlTag* h);
std::uint16_t BB_mmReadU16(BB_MmHndlTag* h);  // native byte order
// 1 / 2 written, 0 on failure (bounded stream full, file error, ring full: the writer stops one byte
// before the reader).
int BB_mmWriteU8(BB_MmHndlTag* h, std::uint8_t b);
int BB_mmWriteU16(BB_MmHndlTag* h, std::uint16_t v);
// The bytes of s without its terminator; the count written.
std::int32_t BB_mmWriteZString(BB_MmHndlTag* h, const char* s);
// Memory and file: offset from the start. Ring: own position minus the other side's, modulo the capacity,
// so that BB_mmSeekSet with a told offset restores the position while the other side stands still.
std::int32_t BB_mmTell(BB_MmHndlTag* h);
// 0 or BB_MM_FAIL. SeekCurrent refuses a ring. Memory of known size refuses positions outside it.
int BB_mmSeekCurrent(BB_MmHndlTag* h, std::int32_t delta);
int BB_mmSeekSet(BB_MmHndlTag* h, std::int32_t off);
// Memory: bytes before the limit. File: bytes to its end. Ring: free for the writer, waiting for the reader.
std::int32_t BB_mmGetFreeSpace(BB_MmHndlTag* h);

}  // namespace speech
