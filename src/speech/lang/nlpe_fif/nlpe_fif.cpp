#include "lang/nlpe_fif/nlpe_fif.h"

namespace speech {

int fif_says_init(NLPE_Context*) { return 0; }
int fif_init(NLPE_Context*) { return 0; }

}  // namespace speech
