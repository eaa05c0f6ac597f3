#include "social/facebook/FacebookVC.h"

namespace kelvo {

FacebookNC::FacebookNC() : ui::NavigationController(std::make_shared<FacebookVC>()) {}

}  // namespace kelvo
