#include "lang/nlpe_dun/nlpe_dun.h"

namespace speech {

int dun_says_init(NLPE_Context*) { return 0; }
int dun_init(NLPE_Context*) { return 0; }

}  // namespace speech
