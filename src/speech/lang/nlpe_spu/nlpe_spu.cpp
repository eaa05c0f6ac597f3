#include "lang/nlpe_spu/nlpe_spu.h"

namespace speech {

int spu_says_init(NLPE_Context*) { return 0; }
int spu_init(NLPE_Context*) { return 0; }

}  // namespace speech
