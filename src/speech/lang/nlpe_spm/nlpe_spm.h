#pragma once
// The Spanish, variant language module. Not written yet: it fills no table slot and asks for nothing.
#include <cstdint>

#include "core/front/BB_dbLs.h"

namespace speech {

struct NLPE_Context;

int spm_says_init(NLPE_Context* context);
int spm_init(NLPE_Context* context);

}  // namespace speech
