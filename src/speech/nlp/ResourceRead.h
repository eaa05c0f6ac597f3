#pragma once
// Reads shared by the text-analysis resource loaders: a 32-bit word in the
// resource's own byte order, and the position, each telling whether it worked.

#include <cstdint>
#include <cstring>

#include "core/streams/BB_db.h"

namespace speech::resource {

inline bool readU32(BB_DbHndlTag* s, std::uint32_t* v) {
  std::uint8_t b[4];
  if (BB_dbReadMultiU8(s, b, 4) != 0) return false;
  std::memcpy(v, b, 4);
  if (s->swap) BB_swab4(v);
  return true;
}

inline bool tell(BB_DbHndlTag* s, std::uint32_t* pos) { return BB_dbTell(s, pos) == 0; }

}  // namespace speech::resource
