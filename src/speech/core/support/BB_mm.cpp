/*
 * Serves byte streams over a memory block, a stdio file or a ring block through one handle type.
 * BB_mmOpen fills the handle embedded in the caller's descriptor, and the later calls pick their
 * branch from the kind bits in the handle's flags. Single bytes and 16-bit values pass through
 * readBytes and writeBytes, which hold the permission and space checks. Memory and file streams
 * keep their position in the handle or the FILE, while a ring keeps both sides' positions in the
 * shared block, so the writer must open before a reader can join.
 */
#include "core/support/BB_mm.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "ns/HomeFiles.h"
#include "ns/RegularFile.h"

namespace speech {

namespace {

enum class Kind { Memory, File, Ring, Other };

// BB_MM_HANDLE falls under Other on purpose: BB_mmOpen resolves that kind before it comes here,
// and a handle it fills never carries it.
Kind kindOf(std::uint16_t flags) {
  switch (flags & BB_MM_KIND_MASK) {
    case 0x2000:
    case 0xC000: return Kind::Memory;
    case BB_MM_FILE: return Kind::File;
    case BB_MM_RING: return Kind::Ring;
    default: return Kind::Other;
  }
}

// These helpers build values byte by byte, so the ring header stays little-endian on every host
// and its fields need no alignment.
std::uint16_t get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t get32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void put16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Field offsets of the ring block.
constexpr int kWriterMagic = 0, kReaderMagic = 4, kDataOffset = 8, kCapacity = 12, kReaderPos = 14, kWriterPos = 16,
              kWriterCopy = 18, kReaderCopy = 20, kState = 22;

// A ring handle's view: which side it is and where the block starts.
struct Ring {
  std::uint8_t* block = nullptr;
  bool writer = false;
  std::int32_t capacity = 0;

  std::uint8_t* data() const { return block + get32(block + kDataOffset); }
  // The modulo keeps the index inside the data area even when the header holds a position at or
  // past the capacity.
  std::int32_t pos(int field) const { return get16(block + field) % capacity; }
  // The writer stores its position at 16 and 18, the reader at 14 and 20.
  std::int32_t own() const { return pos(writer ? kWriterPos : kReaderPos); }
  // Each side looks at the copy the other side published, not at its working position.
  std::int32_t other() const { return pos(writer ? kReaderCopy : kWriterCopy); }
  // Stores the position and its published copy together. Callers move the data first and call this
  // last, so the other side never sees a position whose bytes are not handled yet.
  void setOwn(std::int32_t p) const {
    const std::uint32_t v = static_cast<std::uint32_t>(((p % capacity) + capacity) % capacity);
    put16(block + (writer ? kWriterPos : kReaderPos), v);
    put16(block + (writer ? kWriterCopy : kReaderCopy), v);
  }
  // C++ keeps the sign of the dividend in %, so the capacity is added before the second modulo.
  // With capacity 100 and both positions at 0, the reader has mod(0) = 0 bytes waiting and the
  // writer mod(-1) = 99 bytes free. One byte stays unused, because equal positions must mean
  // empty.
  std::int32_t mod(std::int32_t v) const { return ((v % capacity) + capacity) % capacity; }
  // Bytes the writer may still write / the reader may still read.
  std::int32_t available() const { return writer ? mod(other() - own() - 1) : mod(other() - own()); }
};

// Rebuilds the view from the shared header on each call. The magic word at h->file tells the side,
// and since closing a side zeroes its word, a closed or replaced ring fails here.
bool ringOf(BB_MmHndlTag* h, Ring* r) {
  if (!h->file) return false;
  auto* view = static_cast<std::uint8_t*>(h->file);
  const std::uint32_t magic = get32(view);
  if (magic == BB_MM_RING_WRITER_MAGIC) {
    r->block = view;
    r->writer = true;
  } else if (magic == BB_MM_RING_READER_MAGIC) {
    // The reader's handle points at its own magic word, 4 bytes into the block, so the block start
    // lies that much before it.
    r->block = view - kReaderMagic;
    r->writer = false;
  } else {
    return false;
  }
  // Read as signed, a capacity above 0x7FFF turns negative and is refused by the test below.
  r->capacity = static_cast<std::int16_t>(get16(r->block + kCapacity));
  return r->capacity > 0 && get32(r->block + kDataOffset) == static_cast<std::uint32_t>(BB_MM_RING_HEADER);
}

// Memory: n bytes readable at current.
bool memCanRead(const BB_MmHndlTag* h, std::int32_t n) {
  if (!h->current) return false;
  // Without a limit the size is unknown and any n passes; staying inside the block is then up to
  // the caller.
  return !h->limit || h->limit - h->current >= n;
}

// A known size bounds writes too; a bounded stream of unknown size takes nothing.
bool memCanWrite(const BB_MmHndlTag* h, std::int32_t n) {
  if (!h->current) return false;
  if (h->limit) return h->limit - h->current >= n;
  return !(h->flags & BB_MM_BOUNDED);
}

}  // namespace

BB_MmHndlTag* BB_mmOpen(BB_MmIdTag* desc, int access) {
  if (!desc || access < 1 || access > 3) return nullptr;
  const std::uint16_t flags = desc->flags;
  // An already open handle is passed through with its own flags and position; nothing is opened
  // again.
  if ((flags & BB_MM_KIND_MASK) == BB_MM_HANDLE) return static_cast<BB_MmHndlTag*>(desc->source);
  // access works as two bits, so 3 asks for both permissions and the descriptor's flags must grant
  // both.
  const std::uint16_t need = (access & 1 ? BB_MM_READ : 0) | (access & 2 ? BB_MM_WRITE : 0);
  BB_MmHndlTag* h = &desc->handle;
  switch (kindOf(flags)) {
    case Kind::Memory: {
      if (!desc->source || (flags & need) != need) return nullptr;
      auto* block = static_cast<std::uint8_t*>(desc->source);
      *h = {block, block, desc->size > 0 ? block + desc->size : nullptr, flags};
      return h;
    }
    case Kind::File: {
      if (!desc->source || (flags & need) != need) return nullptr;
      // Access 3 uses "w+b", which like "wb" starts from an empty file; it does not update
      // existing contents.
      const char* mode = access == 1 ? "rb" : access == 2 ? "wb" : "w+b";
      const char* path = static_cast<const char*>(desc->source);
      // Read without waiting on what is no regular file (a FIFO in a voice folder).
      std::FILE* f = access == 1 ? ns::openRegularFileStream(path) : ns::openFileForWriting(path, mode);
      if (!f) return nullptr;
      *h = {f, nullptr, nullptr, flags};
      return h;
    }
    case Kind::Ring: {
      // The block must hold the header and at least one data byte, and the upper bound keeps
      // capacity and positions within a signed 16-bit value.
      if (!desc->source || desc->size <= BB_MM_RING_HEADER || desc->size > BB_MM_RING_MAX) return nullptr;
      auto* block = static_cast<std::uint8_t*>(desc->source);
      if (access == 2) {
        put32(block + kWriterMagic, BB_MM_RING_WRITER_MAGIC);
        // Clearing the reader's magic cuts off a reader of an earlier layout: its calls fail until
        // it joins again.
        put32(block + kReaderMagic, 0);
        put32(block + kDataOffset, BB_MM_RING_HEADER);
        put16(block + kCapacity, static_cast<std::uint32_t>(desc->size - BB_MM_RING_HEADER));
        for (int field : {kReaderPos, kWriterPos, kWriterCopy, kReaderCopy}) put16(block + field, 0);
        put16(block + kState, 4);
        *h = {block, nullptr, nullptr, flags};
        return h;
      }
      if (access == 1) {
        // A reader joins only while the writer's magic stands and only with the same block size. A
        // reader that joined before the writer closed goes on, since ringOf checks just its own
        // magic.
        if (get32(block + kWriterMagic) != BB_MM_RING_WRITER_MAGIC ||
            get16(block + kCapacity) != desc->size - BB_MM_RING_HEADER)
          return nullptr;
        put32(block + kReaderMagic, BB_MM_RING_READER_MAGIC);
        put16(block + kState, get16(block + kState) | 2u);
        *h = {block + kReaderMagic, nullptr, nullptr, flags};
        return h;
      }
      return nullptr;
    }
    case Kind::Other: break;
  }
  return nullptr;
}

// Ends the stream without freeing memory or ring blocks, which belong to the caller.
int BB_mmClose(BB_MmHndlTag* h) {
  if (!h) return BB_MM_FAIL;
  switch (kindOf(h->flags)) {
    case Kind::File:
      if (h->file) std::fclose(static_cast<std::FILE*>(h->file));
      break;
    case Kind::Ring:
      if (h->file) {
        auto* view = static_cast<std::uint8_t*>(h->file);
        const std::uint32_t magic = get32(view);
        // Only this side's word is cleared, so after the writer closes a joined reader can still
        // drain what is left.
        if (magic == BB_MM_RING_WRITER_MAGIC || magic == BB_MM_RING_READER_MAGIC) put32(view, 0);
      }
      break;
    case Kind::Memory: break;
    case Kind::Other: return BB_MM_FAIL;
  }
  // With these null, later reads and writes on the handle fail and a second close does not reach
  // fclose again.
  h->file = nullptr;
  h->current = nullptr;
  return 0;
}

namespace {

// Reads n (1 or 2) bytes into out; false when they are not all there (nothing is consumed then, except
// from a file, which has no way to take a byte back cheaply and is at its end anyway).
bool readBytes(BB_MmHndlTag* h, std::uint8_t* out, std::int32_t n) {
  if (!h) return false;
  switch (kindOf(h->flags)) {
    case Kind::Memory:
      if (!(h->flags & BB_MM_READ) || !memCanRead(h, n)) return false;
      std::memcpy(out, h->current, static_cast<std::size_t>(n));
      h->current += n;
      return true;
    case Kind::File:
      return (h->flags & BB_MM_READ) && h->file &&
             std::fread(out, 1, static_cast<std::size_t>(n), static_cast<std::FILE*>(h->file)) ==
                 static_cast<std::size_t>(n);
    case Kind::Ring: {
      Ring r;
      // Both bytes of a 16-bit value must be waiting, otherwise the position stays where it was. A
      // writer's handle cannot read.
      if (!ringOf(h, &r) || r.writer || r.available() < n) return false;
      std::int32_t p = r.own();
      for (std::int32_t i = 0; i < n; ++i) {
        out[i] = r.data()[p];
        // A value may straddle the end of the data area: with capacity 8 and position 7, two bytes
        // come from indexes 7 and 0.
        p = r.mod(p + 1);
      }
      r.setOwn(p);
      return true;
    }
    case Kind::Other: break;
  }
  return false;
}

// Returns n or 0. Memory and ring take either the whole value or nothing; a file may have taken
// part of it when 0 comes back.
int writeBytes(BB_MmHndlTag* h, const std::uint8_t* in, std::int32_t n) {
  if (!h) return 0;
  switch (kindOf(h->flags)) {
    case Kind::Memory:
      if (!(h->flags & BB_MM_WRITE) || !memCanWrite(h, n)) return 0;
      std::memcpy(h->current, in, static_cast<std::size_t>(n));
      h->current += n;
      return n;
    case Kind::File:
      return (h->flags & BB_MM_WRITE) && h->file &&
                     std::fwrite(in, 1, static_cast<std::size_t>(n), static_cast<std::FILE*>(h->file)) ==
                         static_cast<std::size_t>(n)
                 ? n
                 : 0;
    case Kind::Ring: {
      Ring r;
      if (!ringOf(h, &r) || !r.writer || r.available() < n) return 0;
      std::int32_t p = r.own();
      for (std::int32_t i = 0; i < n; ++i) {
        r.data()[p] = in[i];
        p = r.mod(p + 1);
      }
      r.setOwn(p);
      return n;
    }
    case Kind::Other: break;
  }
  return 0;
}

}  // namespace

// A stored zero byte and a failure look alike here, so a caller that must tell them apart asks
// BB_mmGetFreeSpace first.
std::uint8_t BB_mmReadU8(BB_MmHndlTag* h) {
  std::uint8_t b = 0;
  return readBytes(h, &b, 1) ? b : 0;
}

std::uint16_t BB_mmReadU16(BB_MmHndlTag* h) {
  std::uint8_t b[2] = {};
  if (!readBytes(h, b, 2)) return 0;
  std::uint16_t v;
  std::memcpy(&v, b, 2);
  return v;
}

int BB_mmWriteU8(BB_MmHndlTag* h, std::uint8_t b) { return writeBytes(h, &b, 1); }

int BB_mmWriteU16(BB_MmHndlTag* h, std::uint16_t v) {
  std::uint8_t b[2];
  std::memcpy(b, &v, 2);
  return writeBytes(h, b, 2);
}

std::int32_t BB_mmWriteZString(BB_MmHndlTag* h, const char* s) {
  if (!h || !s) return 0;
  std::int32_t n = 0;
  // Writes byte by byte, so a full stream keeps the part that fitted and n counts just that part.
  for (; s[n]; ++n) {
    if (!BB_mmWriteU8(h, static_cast<std::uint8_t>(s[n]))) break;
  }
  return n;
}

std::int32_t BB_mmTell(BB_MmHndlTag* h) {
  if (!h) return 0;
  switch (kindOf(h->flags)) {
    case Kind::Memory:
      return h->current && h->file ? static_cast<std::int32_t>(h->current - static_cast<std::uint8_t*>(h->file)) : 0;
    case Kind::File: return h->file ? static_cast<std::int32_t>(std::ftell(static_cast<std::FILE*>(h->file))) : 0;
    case Kind::Ring: {
      Ring r;
      if (!ringOf(h, &r)) return 0;
      // With capacity 100, a reader at 10 and the writer's copy at 30 this tells mod(-20) = 80.
      // BB_mmSeekSet(80) then gives 30 + 80 = 110, which wraps back to 10.
      return r.mod(r.own() - r.other());
    }
    case Kind::Other: break;
  }
  return 0;
}

namespace {

int memSeekTo(BB_MmHndlTag* h, std::int64_t off) {
  if (!h->file || !h->current) return BB_MM_FAIL;
  auto* block = static_cast<std::uint8_t*>(h->file);
  // The offset is checked before a pointer is formed from it. The limit itself is a valid
  // position, the end of the block; with an unknown size only negative offsets are refused.
  if (off < 0 || (h->limit && off > h->limit - block)) return BB_MM_FAIL;
  h->current = block + off;
  return 0;
}

}  // namespace

int BB_mmSeekCurrent(BB_MmHndlTag* h, std::int32_t delta) {
  if (!h) return BB_MM_FAIL;
  switch (kindOf(h->flags)) {
    case Kind::Memory:
      if (!h->current || !h->file) return BB_MM_FAIL;
      // The sum is made in 64 bits so that a large delta cannot wrap into the valid range.
      return memSeekTo(h, (h->current - static_cast<std::uint8_t*>(h->file)) + static_cast<std::int64_t>(delta));
    case Kind::File:
      return h->file && std::fseek(static_cast<std::FILE*>(h->file), delta, SEEK_CUR) == 0 ? 0 : BB_MM_FAIL;
    default: return BB_MM_FAIL;
  }
}

int BB_mmSeekSet(BB_MmHndlTag* h, std::int32_t off) {
  if (!h) return BB_MM_FAIL;
  switch (kindOf(h->flags)) {
    case Kind::Memory: return memSeekTo(h, off);
    case Kind::File:
      return h->file && off >= 0 && std::fseek(static_cast<std::FILE*>(h->file), off, SEEK_SET) == 0 ? 0 : BB_MM_FAIL;
    case Kind::Ring: {
      Ring r;
      if (!ringOf(h, &r)) return BB_MM_FAIL;
      r.setOwn(r.other() + r.mod(off));
      return 0;
    }
    case Kind::Other: break;
  }
  return BB_MM_FAIL;
}

// Memory of unknown size answers 0, the same as a full block.
std::int32_t BB_mmGetFreeSpace(BB_MmHndlTag* h) {
  if (!h) return 0;
  switch (kindOf(h->flags)) {
    case Kind::Memory: return h->limit && h->current ? static_cast<std::int32_t>(h->limit - h->current) : 0;
    case Kind::File: {
      if (!h->file) return 0;
      auto* f = static_cast<std::FILE*>(h->file);
      const long here = std::ftell(f);
      if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) return 0;
      const long end = std::ftell(f);
      // The file size is found by seeking to the end, so the old position must be put back or the
      // next read would start there.
      std::fseek(f, here, SEEK_SET);
      return end > here ? static_cast<std::int32_t>(end - here) : 0;
    }
    case Kind::Ring: {
      Ring r;
      return ringOf(h, &r) ? r.available() : 0;
    }
    case Kind::Other: break;
  }
  return 0;
}

}  // namespace speech
