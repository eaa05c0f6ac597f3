#include "runscreen/RunView.h"

namespace kelvo {

void RunView::classInit() {}
void RunView::classRelease() {}

std::vector<std::int32_t> RunView::defaultSlotsWithBottomRightID(std::int32_t bottomRightID) {
  return {7, 9, 10, 13, 15, bottomRightID};
}

}  // namespace kelvo
