#include "social/twitter/TwitterVC.h"

namespace kelvo {

TwitterNC::TwitterNC() : ui::NavigationController(std::make_shared<TwitterVC>()) {}

}  // namespace kelvo
