#pragma once
// X_FIFO: the engine's arena over a block the caller owns. Blocks are taken in order and given back by
// rewinding: freeing a block releases it and every block taken after it, so the arena behaves as a
// stack. The header sits at the start of the caller's block; the usable area and every block are
// aligned to X_FIFO_ALIGN because the layers that live in arenas hold pointers and doubles.
// Nothing here allocates; the caller's block must outlive the arena.

#include <cstddef>
#include <cstdint>

namespace speech {

inline constexpr std::uint32_t X_FIFO_ALIGN = alignof(std::max_align_t);

// The caller's description of the block.
struct X_FIFO_Desc {
  std::uint32_t size;      // bytes of the block
  std::uint32_t reserved;  // not read here
  void* block;
};

struct X_FIFO {
  std::uint8_t* base;   // the usable area
  std::uint32_t size;   // bytes of the usable area
  std::uint32_t head;   // offset of the next free byte
  std::uint32_t start;  // offset of the oldest live block; never moves
  std::uint32_t used;   // bytes in use, including a tail skipped at a wrap
};

// Lays out the header at the start of desc->block; null when desc or its block is null or the block
// cannot hold the header and the alignment.
X_FIFO* createFIFO(const X_FIFO_Desc* desc);
// n bytes rounded up to X_FIFO_ALIGN, or null when they do not fit (the arena is then unchanged).
void* X_FIFO_malloc(X_FIFO* arena, std::uint32_t n);
// Rewinds the arena to p: p and everything taken after it are released. A pointer outside the live
// region changes nothing.
void X_FIFO_free(X_FIFO* arena, void* p);
// Bytes still free less a small reserve; 0 when fewer than 6 are free.
std::uint32_t X_LIFO_getFree(const X_FIFO* arena);
// Does nothing and returns p: callers that give blocks back one at a time call it after X_FIFO_free.
void* X_Safe_free(void* p);

}  // namespace speech
