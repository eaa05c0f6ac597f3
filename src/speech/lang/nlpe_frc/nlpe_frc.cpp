#include "lang/nlpe_frc/nlpe_frc.h"

namespace speech {

int frc_says_init(NLPE_Context*) { return 0; }
int frc_init(NLPE_Context*) { return 0; }

}  // namespace speech
