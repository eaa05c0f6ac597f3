#pragma once
// The Arabic language module. Not written yet: it fills no table slot and asks for nothing.
#include <cstdint>

#include "core/front/BB_dbLs.h"

namespace speech {

struct NLPE_Context;

int arm_says_init(NLPE_Context* context);
int arm_init(NLPE_Context* context, const BB_DbLsTag* resources);
int arm_alloc(const BB_DbLsTag* resources, std::uint32_t sizeHint, std::uint32_t requirement[5]);

}  // namespace speech
