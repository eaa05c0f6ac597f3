#include "lang/nlpe_dad/nlpe_dad.h"

namespace speech {

int dad_says_init(NLPE_Context*) { return 0; }
int dad_init(NLPE_Context*) { return 0; }

}  // namespace speech
