/*
 * One set of stream calls over stdio files, mappings, memory blocks and caller functions.
 * BB_dbOpen fills the handle inside the descriptor, and later calls derive the kind again from its
 * flags through kindOf and branch on it. Memory kinds keep their position in current, measured
 * from file and checked against limit; the other kinds track their own. The typed and text readers
 * go through BB_dbRead, which applies the bounds, and swapping follows once the bytes have
 * arrived. A null file marks a handle that isn't open.
 */
#include "core/streams/BB_db.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "ns/HomeFiles.h"
#include "ns/MappedFile.h"
#include "ns/RegularFile.h"

namespace speech {

namespace {

enum class Kind { Handle, Mapped, Memory, Callbacks, File, Other };

// The order of the tests matters because the patterns overlap. 0x010C and 0x020C both contain the
// memory bits 0x000C, and the callback value 0x1002 contains the file bit 0x0002, so the narrower
// kinds come first.
Kind kindOf(std::uint16_t flags) {
  if (flags == BB_DB_HANDLE) return Kind::Handle;
  if ((flags & 0x020E) == BB_DB_FILEMAP) return Kind::Mapped;
  if ((flags & 0x000E) == BB_DB_MEMORY) return Kind::Memory;
  if ((flags & BB_DB_CALLBACKS) == BB_DB_CALLBACKS) return Kind::Callbacks;
  if (flags & BB_DB_FILE) return Kind::File;
  return Kind::Other;
}

constexpr std::uint32_t kNoLimit = 0xFFFFFFFFu;
// Where an empty mapping points, so that memory streams always have a valid address.
const std::uint8_t kEmpty[1] = {0};

bool isMemory(const BB_DbHndlTag* h) {
  const Kind k = kindOf(h->flags);
  return k == Kind::Memory || k == Kind::Mapped;
}

std::FILE* fileOf(const BB_DbHndlTag* h) { return static_cast<std::FILE*>(h->file); }
BB_DbCallbacks* callbacksOf(const BB_DbHndlTag* h) { return static_cast<BB_DbCallbacks*>(h->file); }

std::int64_t memPos(const BB_DbHndlTag* h) { return h->current - static_cast<std::uint8_t*>(h->file); }
std::int64_t memLeft(const BB_DbHndlTag* h) {
  return h->limit == kNoLimit ? INT64_MAX : static_cast<std::int64_t>(h->limit) - memPos(h);
}

int memSeekTo(BB_DbHndlTag* h, std::int64_t pos) {
  // The end itself is a valid position, from which reads return 0. Without a known limit, only
  // positions before the start are refused.
  if (!h->file || pos < 0 || (h->limit != kNoLimit && pos > h->limit)) return BB_DB_FAIL;
  h->current = static_cast<std::uint8_t*>(h->file) + pos;
  return 0;
}

// Raw bytes; true when all n arrived.
bool readRaw(BB_DbHndlTag* h, void* out, std::int32_t n) { return h && BB_dbRead(out, 1, n, h) == n; }

}  // namespace

BB_DbHndlTag* BB_dbOpen(BB_DbIdTag* desc, int access) {
  if (!desc || desc->byteOrder > 3 || access < 1 || access > 3) return nullptr;
  // Opening overwrites this handle, so a stream still open on the descriptor has to be closed
  // first, or its mapping or FILE is lost.
  BB_DbHndlTag* h = &desc->handle;
  h->swap = desc->byteOrder >= 2 ? 3 : 0;
  // A size of 0 means unknown, unless the BOUNDED flag makes it an empty block.
  h->limit = (desc->flags & BB_DB_BOUNDED) || desc->size ? desc->size : kNoLimit;
  h->flags = desc->flags;
  h->map = nullptr;
  h->mapLength = 0;
  h->current = nullptr;
  h->file = nullptr;
  switch (kindOf(desc->flags)) {
    // Hands back the source handle itself, with its own position, flags and swap. Closing the
    // result therefore closes the original stream.
    case Kind::Handle: return static_cast<BB_DbHndlTag*>(desc->source);
    case Kind::Mapped: {
      if (!desc->source || access != 1) return nullptr;
      std::unique_ptr<ns::MappedFile> map = ns::MappedFile::open(static_cast<const char*>(desc->source));
      // A size of 0xFFFFFFFF would read as kNoLimit, so it is refused along with larger ones.
      if (!map || map->size() > 0xFFFFFFFEu) return nullptr;
      h->mapLength = static_cast<std::uint32_t>(map->size());
      h->limit = h->mapLength;
      h->file = const_cast<std::uint8_t*>(map->size() ? map->data() : kEmpty);
      h->current = static_cast<std::uint8_t*>(h->file);
      h->map = map.release();
      return h;
    }
    case Kind::Memory:
      if (!desc->source || access != 1) return nullptr;
      h->file = desc->source;
      h->current = static_cast<std::uint8_t*>(desc->source);
      return h;
    case Kind::Callbacks: {
      auto* cb = static_cast<BB_DbCallbacks*>(desc->source);
      if (!cb || !cb->read || !cb->write || !cb->seek || !cb->close || !cb->open || !cb->tell || !cb->eof)
        return nullptr;
      if ((cb->open(cb->context, desc->flags) & 0xFFFF) == 0) return nullptr;
      h->file = cb;
      return h;
    }
    case Kind::File: {
      if (!desc->source) return nullptr;
      const char* mode = access == 1 ? "rb" : access == 2 ? "wb" : "r+b";
      const char* path = static_cast<const char*>(desc->source);
      h->file = access == 2 ? ns::openFileForWriting(path, mode) : ns::openRegularFileStream(path, access == 3);
      return h->file ? h : nullptr;
    }
    case Kind::Other: break;
  }
  return nullptr;
}

int BB_dbClose(BB_DbHndlTag* h) {
  if (!h) return BB_DB_FAIL;
  switch (kindOf(h->flags)) {
    case Kind::Mapped:
      delete h->map;
      h->map = nullptr;
      h->mapLength = 0;
      break;
    case Kind::File:
      if (h->file) std::fclose(fileOf(h));
      break;
    case Kind::Callbacks:
    case Kind::Memory:
    case Kind::Handle: break;
    case Kind::Other: return BB_DB_FAIL;
  }
  // With file null, later reads and seeks fail, and a second close returns 0 without releasing
  // anything twice.
  h->file = nullptr;
  h->current = nullptr;
  return 0;
}

int BB_dbTell(BB_DbHndlTag* h, std::uint32_t* offset) {
  if (!h || !h->file || !offset) return BB_DB_FAIL;
  std::int64_t pos = -1;
  if (isMemory(h)) {
    pos = memPos(h);
  } else if (kindOf(h->flags) == Kind::Callbacks) {
    pos = callbacksOf(h)->tell(callbacksOf(h)->context);
  } else if (kindOf(h->flags) == Kind::File) {
    pos = std::ftell(fileOf(h));
  }
  if (pos < 0) return BB_DB_FAIL;
  *offset = static_cast<std::uint32_t>(pos);
  return 0;
}

namespace {

int seek(BB_DbHndlTag* h, std::int32_t offset, int origin) {
  if (!h || !h->file) return BB_DB_FAIL;
  if (isMemory(h)) {
    if (origin == SEEK_SET) return memSeekTo(h, offset);
    if (origin == SEEK_CUR) return memSeekTo(h, memPos(h) + offset);
    if (h->limit == kNoLimit) return BB_DB_FAIL;
    // With a limit of 100, an offset of -4 lands on 96 and a positive offset fails.
    return memSeekTo(h, static_cast<std::int64_t>(h->limit) + offset);
  }
  if (kindOf(h->flags) == Kind::Callbacks) {
    auto* cb = callbacksOf(h);
    return cb->seek(cb->context, offset, origin == SEEK_SET ? 0 : origin == SEEK_CUR ? 1 : 2) == 0 ? 0 : BB_DB_FAIL;
  }
  if (kindOf(h->flags) == Kind::File) return std::fseek(fileOf(h), offset, origin) == 0 ? 0 : BB_DB_FAIL;
  return BB_DB_FAIL;
}

}  // namespace

int BB_dbSeekSet(BB_DbHndlTag* h, std::int32_t offset) { return seek(h, offset, SEEK_SET); }
int BB_dbSeekCurrent(BB_DbHndlTag* h, std::int32_t offset) { return seek(h, offset, SEEK_CUR); }
int BB_dbSeekEnd(BB_DbHndlTag* h, std::int32_t offset) { return seek(h, offset, SEEK_END); }

std::int32_t BB_dbRead(void* buffer, std::int32_t size, std::int32_t count, BB_DbHndlTag* h) {
  if (!h || !h->file || size <= 0 || count <= 0) return 0;
  if (isMemory(h)) {
    // Whole elements only: with 10 bytes left and size 4, count drops to 2 and the last 2 bytes
    // stay unread, so BB_dbFeof still returns 0. An unknown limit leaves count as it is.
    const std::int64_t left = memLeft(h) / size;
    if (left < count) count = static_cast<std::int32_t>(left < 0 ? 0 : left);
    const std::size_t bytes = static_cast<std::size_t>(count) * static_cast<std::size_t>(size);
    if (buffer && bytes) std::memcpy(buffer, h->current, bytes);
    h->current += bytes;
    return count;
  }
  if (!buffer) return 0;
  if (kindOf(h->flags) == Kind::Callbacks) {
    auto* cb = callbacksOf(h);
    const std::int32_t got = cb->read(cb->context, buffer, size, count);
    return got < 0 ? 0 : got > count ? count : got;
  }
  if (kindOf(h->flags) == Kind::File) {
    return static_cast<std::int32_t>(
        std::fread(buffer, static_cast<std::size_t>(size), static_cast<std::size_t>(count), fileOf(h)));
  }
  return 0;
}

std::int32_t BB_dbReadTCHAR(BB_DbHndlTag* h) {
  std::uint8_t b;
  return readRaw(h, &b, 1) ? b : -1;
}

std::uint8_t BB_dbReadU8(BB_DbHndlTag* h) {
  std::uint8_t b = 0;
  return readRaw(h, &b, 1) ? b : 0;
}

std::uint16_t BB_dbReadU16(BB_DbHndlTag* h) {
  std::uint16_t v = 0;
  if (!readRaw(h, &v, 2)) return 0;
  // The bytes arrive in host order, so the swap is relative to the host: 12 34 reads as 0x3412 on
  // a little-endian machine and becomes 0x1234.
  if (h->swap && kindOf(h->flags) != Kind::Callbacks) BB_swab2(&v);
  return v;
}

std::uint32_t BB_dbReadU32(BB_DbHndlTag* h) {
  std::uint32_t v = 0;
  if (!readRaw(h, &v, 4)) return 0;
  if (h->swap && kindOf(h->flags) != Kind::Callbacks) BB_swab4(&v);
  return v;
}

int BB_dbReadMultiU8(BB_DbHndlTag* h, std::uint8_t* buffer, std::int32_t n) {
  if (n <= 0) return 0;
  // The null test has to come before the read, because on memory a null buffer would still advance
  // the position.
  return buffer && BB_dbRead(buffer, 1, n, h) == n ? 0 : BB_DB_FAIL;
}

int BB_dbReadMultiU16(BB_DbHndlTag* h, std::uint16_t* buffer, std::int32_t n) {
  if (n <= 0) return 0;
  if (!buffer) return BB_DB_FAIL;
  const std::int32_t got = BB_dbRead(buffer, 2, n, h);
  if (h->swap && kindOf(h->flags) != Kind::Callbacks) BB_swab2Multi(buffer, got);
  return got == n ? 0 : BB_DB_FAIL;
}

int BB_dbFeof(BB_DbHndlTag* h) {
  if (!h || !h->file) return BB_DB_FAIL;
  // Memory reports the end as soon as the position reaches it. Stdio does so after a read has run
  // into it, so a loop on this test can see one failed read from a file.
  if (isMemory(h)) return memLeft(h) <= 0 ? 1 : 0;
  if (kindOf(h->flags) == Kind::Callbacks) return callbacksOf(h)->eof(callbacksOf(h)->context);
  if (kindOf(h->flags) == Kind::File) return std::feof(fileOf(h));
  return BB_DB_FAIL;
}

// The low byte doesn't separate all kinds: the handle, mapping and memory constants share 0x0C,
// the file and callback constants 0x02.
std::uint8_t BB_dbGetMemType(BB_DbHndlTag* h) { return h ? static_cast<std::uint8_t>(h->flags & 0xFF) : 0; }

std::uint8_t* BB_dbTellRAM(BB_DbHndlTag* h) { return h && isMemory(h) ? h->current : nullptr; }

std::int32_t BB_dbReadZstring(char* buffer, std::int32_t n, BB_DbHndlTag* h) {
  if (!h) return -1;
  std::int32_t consumed = 0;
  std::int32_t stored = 0;
  bool terminated = false;
  for (;;) {
    const std::int32_t c = BB_dbReadTCHAR(h);
    terminated = c == 0;
    if (c <= 0) break;  // the NUL, or the end of the stream standing in for it
    ++consumed;
    if (buffer && stored < n - 1) buffer[stored++] = static_cast<char>(c);
  }
  if (buffer && n > 0) buffer[stored] = 0;
  // A result of n or more means the text was cut. With n = 4, "abc" returns 3, while "abcd" stores
  // "abc" and returns 5, its NUL included, or 4 if the stream ends without one.
  if (consumed < n) return consumed;
  if (buffer && n > 0) buffer[n - 1] = 0;
  return consumed + (terminated ? 1 : 0);
}

char* BB_dbfgets(char* buffer, std::int32_t n, BB_DbHndlTag* h) {
  if (!buffer || n <= 0 || !h) return nullptr;
  std::int32_t stored = 0;
  for (;;) {
    // Tested before reading, so a character that doesn't fit stays in the stream. With n = 4 the
    // line "abc" fills the buffer and returns null; the next call meets the line feed and returns
    // an empty string.
    if (stored >= n - 1) break;
    const std::int32_t c = BB_dbReadTCHAR(h);
    if (c <= 0) break;
    if (c == '\r') continue;
    if (c == '\n') {
      buffer[stored] = 0;
      return buffer;
    }
    buffer[stored++] = static_cast<char>(c);
  }
  buffer[stored] = 0;
  return nullptr;
}

void BB_swab2(void* value) {
  if (!value) return;
  auto* b = static_cast<std::uint8_t*>(value);
  std::swap(b[0], b[1]);
}

void BB_swab4(void* value) {
  if (!value) return;
  auto* b = static_cast<std::uint8_t*>(value);
  std::swap(b[0], b[3]);
  std::swap(b[1], b[2]);
}

// Works through bytes, so the values need no alignment.
void BB_swab2Multi(void* values, std::int32_t n) {
  if (!values) return;
  for (std::int32_t i = 0; i < n; ++i) BB_swab2(static_cast<std::uint8_t*>(values) + 2 * i);
}

void BB_swab4Multi(void* values, std::int32_t n) {
  if (!values) return;
  for (std::int32_t i = 0; i < n; ++i) BB_swab4(static_cast<std::uint8_t*>(values) + 4 * i);
}

std::int16_t alaw2linear(std::uint8_t code) {
  // A-law codes are stored with alternate bits inverted, which 0x55 undoes. Then a set bit 7 means
  // positive, bits 4 to 6 give the segment and the low four the step. 0xD5 gives 8, 0x55 gives -8
  // and 0xAA gives (240 + 264) << 6 = 32256.
  const int a = code ^ 0x55;
  const int segment = (a & 0x70) >> 4;
  int t = (a & 0x0F) << 4;
  if (segment == 0) {
    t += 8;
  } else {
    // 0x108 is the half step of 8 plus the leading bit that segments above 0 leave out of the
    // code.
    t = (t + 0x108) << (segment - 1);
  }
  return static_cast<std::int16_t>((a & 0x80) ? t : -t);
}

}  // namespace speech
