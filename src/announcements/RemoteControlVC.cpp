#include "announcements/RemoteControlVC.h"

namespace kelvo {

RemoteControlNC::RemoteControlNC() : ui::NavigationController(std::make_shared<RemoteControlVC>()) {}

}  // namespace kelvo
