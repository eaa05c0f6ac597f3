// Polish readers of dates and times.
#include "lang/nlpe_pop/nlpe_pop.h"

namespace speech {

int sayDate_pop(DLSTTS*, NLPE_Context*, NLPE_WordIn*) { return 1; }
int sayTime_pop(DLSTTS*, NLPE_Context*, NLPE_WordIn*) { return 1; }

}  // namespace speech
