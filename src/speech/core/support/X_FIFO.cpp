#include "core/support/X_FIFO.h"

namespace speech {

namespace {

std::uintptr_t alignUp(std::uintptr_t v, std::uintptr_t a) { return (v + a - 1) / a * a; }

}  // namespace

X_FIFO* createFIFO(const X_FIFO_Desc* desc) {
  if (!desc || !desc->block) return nullptr;
  const auto blockStart = reinterpret_cast<std::uintptr_t>(desc->block);
  const std::uintptr_t blockEnd = blockStart + desc->size;
  const std::uintptr_t headerAt = alignUp(blockStart, alignof(X_FIFO));
  const std::uintptr_t baseAt = alignUp(headerAt + sizeof(X_FIFO), X_FIFO_ALIGN);
  if (baseAt > blockEnd) return nullptr;
  auto* arena = reinterpret_cast<X_FIFO*>(headerAt);
  arena->base = reinterpret_cast<std::uint8_t*>(baseAt);
  arena->size = static_cast<std::uint32_t>(blockEnd - baseAt);
  arena->head = 0;
  arena->start = 0;
  arena->used = 0;
  return arena;
}

void* X_FIFO_malloc(X_FIFO* arena, std::uint32_t n) {
  if (!arena || n > arena->size) return nullptr;
  const std::uint64_t rounded = alignUp(n, X_FIFO_ALIGN);
  const std::uint64_t size = arena->size;
  std::uint64_t at = arena->head;
  std::uint64_t grow = rounded;
  if (at + rounded > size) {
    // The block would cross the end: it starts again at 0 and the skipped tail counts as used.
    grow += size - at;
    at = 0;
  }
  if (arena->used + grow > size) return nullptr;
  // Placed at 0 after a wrap, the block must still end before the oldest live block.
  if (at < arena->start && at + rounded > arena->start) return nullptr;
  arena->used = static_cast<std::uint32_t>(arena->used + grow);
  arena->head = static_cast<std::uint32_t>((arena->start + arena->used) % size);
  return arena->base + at;
}

void X_FIFO_free(X_FIFO* arena, void* p) {
  if (!arena || !p || arena->size == 0) return;
  const auto at = reinterpret_cast<std::uintptr_t>(p);
  const auto base = reinterpret_cast<std::uintptr_t>(arena->base);
  if (at < base || at >= base + arena->size) return;
  const std::uint32_t offset = static_cast<std::uint32_t>(at - base);
  const std::uint32_t fromStart = (offset + arena->size - arena->start) % arena->size;
  if (fromStart >= arena->used) return;
  arena->used = fromStart;
  arena->head = (arena->start + arena->used) % arena->size;
}

std::uint32_t X_LIFO_getFree(const X_FIFO* arena) {
  // Counted from used rather than head: head wraps to 0 when the area is full.
  if (!arena || arena->used > arena->size || arena->size - arena->used < 6) return 0;
  return arena->size - arena->used - 5;
}

void* X_Safe_free(void* p) { return p; }

}  // namespace speech
