#include "lang/nlpe_eng/nlpe_eng.h"

namespace speech {

int eng_says_init(NLPE_Context*) { return 0; }
int eng_init(NLPE_Context*) { return 0; }

}  // namespace speech
