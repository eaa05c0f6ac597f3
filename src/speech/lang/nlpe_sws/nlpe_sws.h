#pragma once
// The Swedish language module. Not written yet: it fills no table slot and asks for nothing.
#include <cstdint>

#include "core/front/BB_dbLs.h"

namespace speech {

struct NLPE_Context;

int sws_says_init(NLPE_Context* context);
int sws_init(NLPE_Context* context);

}  // namespace speech
