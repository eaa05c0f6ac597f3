#include "lang/nlpe_ged/nlpe_ged.h"

namespace speech {

int ged_says_init(NLPE_Context*) { return 0; }
int ged_init(NLPE_Context*) { return 0; }

}  // namespace speech
