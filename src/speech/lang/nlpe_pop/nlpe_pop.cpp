#include "lang/nlpe_pop/nlpe_pop.h"

namespace speech {

int pop_says_init(NLPE_Context*) { return 0; }
int pop_init(NLPE_Context*) { return 0; }

}  // namespace speech
