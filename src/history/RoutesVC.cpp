#include "history/RoutesVC.h"

namespace kelvo {

RoutesNC::RoutesNC() : ui::NavigationController(std::make_shared<RoutesVC>()) {}

}  // namespace kelvo
