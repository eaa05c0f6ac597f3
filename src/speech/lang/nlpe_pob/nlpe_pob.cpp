#include "lang/nlpe_pob/nlpe_pob.h"

namespace speech {

int pob_says_init(NLPE_Context*) { return 0; }
int pob_init(NLPE_Context*) { return 0; }

}  // namespace speech
