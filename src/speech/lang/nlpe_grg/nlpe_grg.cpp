#include "lang/nlpe_grg/nlpe_grg.h"

namespace speech {

int grg_says_init(NLPE_Context*) { return 0; }
int grg_init(NLPE_Context*) { return 0; }

}  // namespace speech
