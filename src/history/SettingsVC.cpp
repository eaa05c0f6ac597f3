#include "history/SettingsVC.h"

namespace kelvo {

SettingsNC::SettingsNC() : ui::NavigationController(std::make_shared<SettingsVC>()) {}

}  // namespace kelvo
