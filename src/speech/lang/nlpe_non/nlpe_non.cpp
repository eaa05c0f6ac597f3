#include "lang/nlpe_non/nlpe_non.h"

namespace speech {

int non_says_init(NLPE_Context*) { return 0; }
int non_init(NLPE_Context*) { return 0; }

}  // namespace speech
