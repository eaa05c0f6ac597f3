#pragma once
// One memory request: a module states the blocks it needs in an array of these, the caller allocates
// each block of non-zero size and stores its address in base before the module's init.

#include <cstdint>

namespace speech {

struct BB_MemRec {
  std::uint32_t size;    // bytes; 0 when the block is not needed
  std::uint8_t attr[3];  // second byte 0xFF: the caller must not allocate; third set to 1 by the writer
  void* base;            // filled in by the caller
  char name[4];          // up to three letters
};

}  // namespace speech
