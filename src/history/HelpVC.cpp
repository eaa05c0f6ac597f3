#include "history/HelpVC.h"

namespace kelvo {

HelpNC::HelpNC() : ui::NavigationController(std::make_shared<HelpVC>()) {}

}  // namespace kelvo
