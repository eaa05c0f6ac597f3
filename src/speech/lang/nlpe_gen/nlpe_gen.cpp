#include "lang/nlpe_gen/nlpe_gen.h"

namespace speech {

int gen_alloc(const BB_DbLsTag*, std::uint32_t, std::uint32_t*) { return 0; }

}  // namespace speech
