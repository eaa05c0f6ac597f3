// Russian readers of numbers, money, fractions, dates, times and telephone numbers.
#include "lang/nlpe_rur/nlpe_rur.h"

namespace speech {

int sayNumber_rur(DLSTTS*, NLPE_Context*, NLPE_WordIn*) { return 1; }
int sayFraction_rur(DLSTTS*, NLPE_Context*, NLPE_WordIn*) { return 1; }
int sayTel_rur(DLSTTS*, NLPE_Context*, NLPE_WordIn*) { return 1; }
int sayDate_rur(DLSTTS*, NLPE_Context*, NLPE_WordIn*) { return 1; }
int sayTime_rur(DLSTTS*, NLPE_Context*, NLPE_WordIn*) { return 1; }

}  // namespace speech
