#include "lang/nlpe_tut/nlpe_tut.h"

namespace speech {

int tut_says_init(NLPE_Context*) { return 0; }
int tut_init(NLPE_Context*) { return 0; }

}  // namespace speech
