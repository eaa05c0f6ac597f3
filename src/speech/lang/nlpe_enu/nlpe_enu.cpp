#include "lang/nlpe_enu/nlpe_enu.h"

namespace speech {

int enu_says_init(NLPE_Context*) { return 0; }
int enu_init(NLPE_Context*) { return 0; }

}  // namespace speech
