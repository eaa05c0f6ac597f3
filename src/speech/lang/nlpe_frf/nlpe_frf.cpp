#include "lang/nlpe_frf/nlpe_frf.h"

namespace speech {

int frf_says_init(NLPE_Context*) { return 0; }
int frf_init(NLPE_Context*) { return 0; }
int frf_alloc(const BB_DbLsTag*, std::uint32_t, std::uint32_t*) { return 0; }

}  // namespace speech
