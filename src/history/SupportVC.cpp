#include "history/SupportVC.h"

namespace kelvo {

SupportNC::SupportNC() : ui::NavigationController(std::make_shared<SupportVC>()) {}

}  // namespace kelvo
