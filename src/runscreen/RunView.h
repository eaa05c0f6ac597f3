#pragma once
// RunView: the run screen's view with its display slots. Only the default slot
// list is here so far; the view itself comes with the run screen.

#include <cstdint>
#include <vector>

namespace kelvo {

class RunView {
 public:
  // The six default display numbers: 7, 9, 10, 13, 15 and `bottomRightID` last.
  static std::vector<std::int32_t> defaultSlotsWithBottomRightID(std::int32_t bottomRightID);
};

}  // namespace kelvo
