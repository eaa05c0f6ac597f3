#include "lang/nlpe_spm/nlpe_spm.h"

namespace speech {

int spm_says_init(NLPE_Context*) { return 0; }
int spm_init(NLPE_Context*) { return 0; }

}  // namespace speech
