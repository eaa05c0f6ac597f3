#include "lang/nlpe_dub/nlpe_dub.h"

namespace speech {

int dub_says_init(NLPE_Context*) { return 0; }
int dub_init(NLPE_Context*) { return 0; }

}  // namespace speech
