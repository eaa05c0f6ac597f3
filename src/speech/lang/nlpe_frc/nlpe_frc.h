#pragma once
// The French, second variant language module. Not written yet: it fills no table slot and asks for nothing.
#include <cstdint>

#include "core/front/BB_dbLs.h"

namespace speech {

struct NLPE_Context;

int frc_says_init(NLPE_Context* context);
int frc_init(NLPE_Context* context);

}  // namespace speech
