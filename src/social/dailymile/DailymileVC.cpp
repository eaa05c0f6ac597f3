#include "social/dailymile/DailymileVC.h"

namespace kelvo {

DailymileNC::DailymileNC() : ui::NavigationController(std::make_shared<DailymileVC>()) {}

}  // namespace kelvo
