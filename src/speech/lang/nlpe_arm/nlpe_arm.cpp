#include "lang/nlpe_arm/nlpe_arm.h"

namespace speech {

int arm_says_init(NLPE_Context*) { return 0; }
int arm_init(NLPE_Context*, const BB_DbLsTag*) { return 0; }
int arm_alloc(const BB_DbLsTag*, std::uint32_t, std::uint32_t*) { return 0; }

}  // namespace speech
