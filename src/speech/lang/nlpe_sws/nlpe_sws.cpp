#include "lang/nlpe_sws/nlpe_sws.h"

namespace speech {

int sws_says_init(NLPE_Context*) { return 0; }
int sws_init(NLPE_Context*) { return 0; }

}  // namespace speech
