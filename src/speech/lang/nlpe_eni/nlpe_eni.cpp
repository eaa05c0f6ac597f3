#include "lang/nlpe_eni/nlpe_eni.h"

namespace speech {

int eni_says_init(NLPE_Context*) { return 0; }
int eni_init(NLPE_Context*) { return 0; }

}  // namespace speech
