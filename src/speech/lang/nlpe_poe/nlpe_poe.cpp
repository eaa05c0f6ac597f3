#include "lang/nlpe_poe/nlpe_poe.h"

namespace speech {

int poe_says_init(NLPE_Context*) { return 0; }
int poe_init(NLPE_Context*) { return 0; }

}  // namespace speech
