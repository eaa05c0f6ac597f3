#pragma once
// The routines the language modules share. Not written yet: the workspace it answers for is none.
#include <cstdint>

#include "core/front/BB_dbLs.h"

namespace speech {

struct NLPE_Context;

// The workspace every module without its own alloc function needs; 0.
int gen_alloc(const BB_DbLsTag* resources, std::uint32_t sizeHint, std::uint32_t requirement[5]);

}  // namespace speech
