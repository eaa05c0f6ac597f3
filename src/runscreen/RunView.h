#pragma once
// RunView: the run screen's view with its display slots. Only the default slot
// list, the class initialiser and the lock view the landscape mode moves are
// here so far; the view itself comes with the run screen.

#include <cstdint>
#include <vector>

#include "ui/View.h"

namespace kelvo {

class RunView : public ui::View {
  KELVO_CLASS(RunView, ui::View)
 public:
  static void classInit();
  static void classRelease();
  // The lock view laid over the run screen, or nullptr.
  ui::View* lockView() const { return nullptr; }

  // The six default display numbers (storage/RunViewSlots.h).
  static std::vector<std::int32_t> defaultSlotsWithBottomRightID(std::int32_t bottomRightID);
};

}  // namespace kelvo
