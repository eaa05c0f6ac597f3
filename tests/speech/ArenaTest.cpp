// The stack-like arena the text analysis takes its memory from.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/support/X_FIFO.h"

namespace speech {
namespace KELVO_FILE_NS {

struct Arena {
  alignas(16) std::uint8_t block[1020];
  X_FIFO_Desc desc{sizeof block, 0, block};
  X_FIFO* fifo = createFIFO(&desc);
};

std::uint32_t rounded(std::uint32_t n) { return (n + X_FIFO_ALIGN - 1) / X_FIFO_ALIGN * X_FIFO_ALIGN; }

TEST(Arena, CreationNeedsABlockThatHoldsTheHeader) {
  EXPECT_EQ(createFIFO(nullptr), nullptr);
  X_FIFO_Desc none{64, 0, nullptr};
  EXPECT_EQ(createFIFO(&none), nullptr);
  alignas(16) std::uint8_t tiny[20];
  X_FIFO_Desc small{sizeof tiny, 0, tiny};
  EXPECT_EQ(createFIFO(&small), nullptr);

  Arena a;
  ASSERT_NE(a.fifo, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a.fifo->base) % X_FIFO_ALIGN, 0u);
  EXPECT_GT(a.fifo->base, reinterpret_cast<std::uint8_t*>(a.fifo));
  EXPECT_EQ(a.fifo->base + a.fifo->size, a.block + sizeof a.block);
  EXPECT_EQ(a.fifo->head, 0u);
  EXPECT_EQ(a.fifo->used, 0u);
  EXPECT_EQ(X_LIFO_getFree(a.fifo), a.fifo->size - 5);
}

TEST(Arena, BlocksFollowEachOtherUntilTheAreaIsFull) {
  Arena a;
  ASSERT_NE(a.fifo, nullptr);
  std::vector<std::uint8_t*> blocks;
  std::uint32_t used = 0;
  for (std::uint32_t n = 4;; n += 4) {
    const X_FIFO before = *a.fifo;
    auto* p = static_cast<std::uint8_t*>(X_FIFO_malloc(a.fifo, n));
    if (!p) {
      // A refused request changes nothing, and it was refused only because it did not fit.
      EXPECT_GT(used + rounded(n), a.fifo->size);
      EXPECT_EQ(a.fifo->used, before.used);
      EXPECT_EQ(a.fifo->head, before.head);
      break;
    }
    EXPECT_EQ(p, a.fifo->base + used) << n;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % X_FIFO_ALIGN, 0u);
    used += rounded(n);
    EXPECT_EQ(a.fifo->used, used);
    EXPECT_EQ(a.fifo->head, used % a.fifo->size);
    blocks.push_back(p);
  }
  ASSERT_GE(blocks.size(), 3u);
  EXPECT_EQ(a.fifo->start, 0u);

  // Pointers outside the live region change nothing.
  std::uint8_t elsewhere = 0;
  const X_FIFO full = *a.fifo;
  X_FIFO_free(a.fifo, &elsewhere);
  X_FIFO_free(a.fifo, a.fifo->base - 1);
  X_FIFO_free(a.fifo, a.fifo->base + a.fifo->size);
  X_FIFO_free(a.fifo, nullptr);
  X_FIFO_free(nullptr, blocks[0]);
  EXPECT_EQ(a.fifo->used, full.used);
  EXPECT_EQ(a.fifo->head, full.head);

  // Freeing the second block releases it and every later one; the next block takes its place.
  X_FIFO_free(a.fifo, blocks[1]);
  EXPECT_EQ(a.fifo->used, rounded(4));
  EXPECT_EQ(a.fifo->head, rounded(4));
  X_FIFO_free(a.fifo, blocks[2]);  // no longer live
  EXPECT_EQ(a.fifo->used, rounded(4));
  EXPECT_EQ(X_FIFO_malloc(a.fifo, 100), blocks[1]);
  EXPECT_EQ(X_Safe_free(blocks[1]), blocks[1]);
}

TEST(Arena, ABlockNeverWrapsPastTheOldestLiveBlock) {
  Arena a;
  ASSERT_NE(a.fifo, nullptr);
  const std::uint32_t size = a.fifo->size;
  // Fill all but a tail of 48..63 bytes and free nothing: a request larger than the tail would have to
  // wrap to offset 0, where the oldest block still lives.
  const std::uint32_t first = (size - 48) / X_FIFO_ALIGN * X_FIFO_ALIGN;
  const std::uint32_t tail = size - first;
  ASSERT_NE(X_FIFO_malloc(a.fifo, first), nullptr);
  const X_FIFO before = *a.fifo;
  EXPECT_EQ(X_FIFO_malloc(a.fifo, rounded(tail) + X_FIFO_ALIGN), nullptr);
  EXPECT_EQ(a.fifo->used, before.used);
  EXPECT_EQ(a.fifo->head, before.head);
  EXPECT_EQ(X_LIFO_getFree(a.fifo), tail - 5);
  ASSERT_NE(X_FIFO_malloc(a.fifo, 48), nullptr);
  EXPECT_EQ(X_FIFO_malloc(a.fifo, size + 1), nullptr);
}

TEST(Arena, AFullAreaHasNothingFree) {
  // An area whose size is a whole number of blocks fills to its last byte; head then wraps to 0, and
  // the free count must not take that for an empty area.
  alignas(16) std::uint8_t block[1024 + 64];
  X_FIFO_Desc desc{sizeof block, 0, block};
  X_FIFO* fifo = createFIFO(&desc);
  ASSERT_NE(fifo, nullptr);
  ASSERT_EQ(fifo->size % X_FIFO_ALIGN, 0u);
  ASSERT_NE(X_FIFO_malloc(fifo, fifo->size), nullptr);
  EXPECT_EQ(fifo->used, fifo->size);
  EXPECT_EQ(fifo->head, 0u);
  EXPECT_EQ(X_LIFO_getFree(fifo), 0u);
  EXPECT_EQ(X_FIFO_malloc(fifo, 1), nullptr);
  X_FIFO_free(fifo, fifo->base);
  EXPECT_EQ(fifo->used, 0u);
  EXPECT_EQ(X_LIFO_getFree(fifo), fifo->size - 5);
}

}  // namespace KELVO_FILE_NS
}  // namespace speech
