#include "runscreen/RunView.h"

#include "storage/RunViewSlots.h"

namespace kelvo {

void RunView::classInit() {}
void RunView::classRelease() {}

std::vector<std::int32_t> RunView::defaultSlotsWithBottomRightID(std::int32_t bottomRightID) {
  return DefaultRunViewSlotsWithBottomRightID(bottomRightID);
}

}  // namespace kelvo
