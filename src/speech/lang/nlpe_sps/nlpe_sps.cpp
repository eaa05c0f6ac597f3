#include "lang/nlpe_sps/nlpe_sps.h"

namespace speech {

int sps_says_init(NLPE_Context*) { return 0; }
int sps_init(NLPE_Context*) { return 0; }

}  // namespace speech
