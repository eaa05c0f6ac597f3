#pragma once
// Data streams (BB_db*): every voice database is read through them, so a database can sit in a plain
// file, a mapped file, a memory block or behind the caller's functions without its reader knowing which.
// Each database has a byte order; orders 2 and 3 swap 16- and 32-bit reads.
//
// The descriptor (BB_DbIdTag) is owned by the voice's database list; BB_dbOpen returns the handle
// embedded in it, so the descriptor must stay put while the stream is open. A memory block must outlive
// its streams. A memory kind whose size is known (a "RAM" or "FILEMAP" database, a bounded block) never
// reads or seeks outside it: such reads fail as a file does at its end.

#include <cstdint>

namespace ns {
class MappedFile;
}

namespace speech {

// Kinds (the descriptor's flags).
inline constexpr std::uint16_t BB_DB_HANDLE = 0x010C;     // the source is an open handle
inline constexpr std::uint16_t BB_DB_FILE = 0x0002;       // stdio file named by the source
inline constexpr std::uint16_t BB_DB_CALLBACKS = 0x1002;  // the source is a BB_DbCallbacks record
inline constexpr std::uint16_t BB_DB_MEMORY = 0x000C;     // a block at the source address
inline constexpr std::uint16_t BB_DB_FILEMAP = 0x020C;    // the file named by the source, mapped read-only
inline constexpr std::uint16_t BB_DB_BOUNDED = 0x0010;    // size is known

inline constexpr int BB_DB_FAIL = 0xFFFF;

// The caller's functions behind a callback stream. All seven must be present for the open to succeed;
// write and close are not called here.
struct BB_DbCallbacks {
  void* context;
  std::int32_t (*read)(void* context, void* buffer, std::int32_t size, std::int32_t count);  // elements read
  std::int32_t (*write)(void* context, const void* buffer, std::int32_t size, std::int32_t count);
  std::int32_t (*seek)(void* context, std::int32_t offset, std::int32_t origin);  // 0 start, 1 current, 2 end; 0 ok
  std::int32_t (*close)(void* context);
  std::int32_t (*open)(void* context, std::uint32_t flags);  // low 16 bits non-zero when open
  std::int32_t (*tell)(void* context);
  std::int32_t (*eof)(void* context);  // non-zero at the end
};

struct BB_DbHndlTag {
  void* file;             // FILE*, the start of the memory block or mapping, or the BB_DbCallbacks record
  std::uint8_t* current;  // memory kinds: the next byte
  std::uint16_t flags;    // copied from the descriptor at open
  std::uint16_t swap;     // 3 when values are byte-swapped, else 0
  std::uint32_t limit;    // byte size of a memory kind when known, else all ones
  ns::MappedFile* map;    // the mapping of a FILEMAP stream (owned while open)
  std::uint32_t mapLength;
};

struct BB_DbIdTag {
  void* source;  // file name, memory address, BB_DbCallbacks record, or an open BB_DbHndlTag
  BB_DbHndlTag handle;
  std::uint16_t flags;
  std::uint16_t byteOrder;  // 0..3; 2 and 3 swap
  std::uint32_t size;       // byte size of a memory block; 0 when not known
};

// access 1 read, 2 write, 3 update. Null when the byte order is above 3, the kind is unknown or the
// source does not open. A memory block opens for reading only.
BB_DbHndlTag* BB_dbOpen(BB_DbIdTag* desc, int access);
// 0, or BB_DB_FAIL for a null handle or an unknown kind.
int BB_dbClose(BB_DbHndlTag* h);

// 0 on success, BB_DB_FAIL on failure. BB_dbTell stores the offset in *offset.
int BB_dbTell(BB_DbHndlTag* h, std::uint32_t* offset);
int BB_dbSeekSet(BB_DbHndlTag* h, std::int32_t offset);
int BB_dbSeekCurrent(BB_DbHndlTag* h, std::int32_t offset);
int BB_dbSeekEnd(BB_DbHndlTag* h, std::int32_t offset);  // memory kinds need a known size

// One byte as 0..255, or -1 at the end.
std::int32_t BB_dbReadTCHAR(BB_DbHndlTag* h);
// One value in the stream's byte order (callback streams are not swapped); 0 on failure.
std::uint8_t BB_dbReadU8(BB_DbHndlTag* h);
std::uint16_t BB_dbReadU16(BB_DbHndlTag* h);
std::uint32_t BB_dbReadU32(BB_DbHndlTag* h);
// n bytes / n 16-bit values; 0, or BB_DB_FAIL when fewer arrive.
int BB_dbReadMultiU8(BB_DbHndlTag* h, std::uint8_t* buffer, std::int32_t n);
int BB_dbReadMultiU16(BB_DbHndlTag* h, std::uint16_t* buffer, std::int32_t n);
// As fread: whole elements read. Memory of known size cuts count to the elements left; a null buffer on
// memory only advances.
std::int32_t BB_dbRead(void* buffer, std::int32_t size, std::int32_t count, BB_DbHndlTag* h);
// Non-zero at the end; BB_DB_FAIL for a null handle or a kind without an end test.
int BB_dbFeof(BB_DbHndlTag* h);
// The low byte of the flags.
std::uint8_t BB_dbGetMemType(BB_DbHndlTag* h);
// The current address of a memory kind, null for the others.
std::uint8_t* BB_dbTellRAM(BB_DbHndlTag* h);

// Reads up to and including a NUL. Returns the string's length when it fits in n bytes; a longer one is
// read on to its NUL, buffer[n - 1] becomes 0 and the bytes consumed are returned. -1 for a null handle.
std::int32_t BB_dbReadZstring(char* buffer, std::int32_t n, BB_DbHndlTag* h);
// One line: carriage returns are dropped, a line feed ends it and the buffer is returned. A NUL, the end
// of the stream or n - 1 stored bytes end it too, but then null is returned; the text is stored either way.
char* BB_dbfgets(char* buffer, std::int32_t n, BB_DbHndlTag* h);

void BB_swab2(void* value);
void BB_swab4(void* value);
void BB_swab2Multi(void* values, std::int32_t n);
void BB_swab4Multi(void* values, std::int32_t n);

// The 16-bit linear sample of an 8-bit A-law code (ITU-T G.711).
std::int16_t alaw2linear(std::uint8_t code);

}  // namespace speech
