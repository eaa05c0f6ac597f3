#include "lang/nlpe_rur/nlpe_rur.h"

namespace speech {

int rur_says_init(NLPE_Context*) { return 0; }
int rur_init(NLPE_Context*) { return 0; }

}  // namespace speech
