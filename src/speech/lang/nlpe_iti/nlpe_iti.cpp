#include "lang/nlpe_iti/nlpe_iti.h"

namespace speech {

int iti_says_init(NLPE_Context*) { return 0; }
int iti_init(NLPE_Context*) { return 0; }

}  // namespace speech
