#include "lang/nlpe_czc/nlpe_czc.h"

namespace speech {

int czc_says_init(NLPE_Context*) { return 0; }
int czc_init(NLPE_Context*) { return 0; }

}  // namespace speech
