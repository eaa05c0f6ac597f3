/*
 * Builds the default slot list, with the caller's number last.
 */
#include "storage/RunViewSlots.h"

namespace kelvo {

std::vector<std::int32_t> DefaultRunViewSlotsWithBottomRightID(std::int32_t bottomRightID) {
  return {7, 9, 10, 13, 15, bottomRightID};
}

}  // namespace kelvo
