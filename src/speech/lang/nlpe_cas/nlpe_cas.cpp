#include "lang/nlpe_cas/nlpe_cas.h"

namespace speech {

int cas_says_init(NLPE_Context*) { return 0; }
int cas_init(NLPE_Context*) { return 0; }

}  // namespace speech
