#include "messaging/EmailUpdatesVC.h"

namespace kelvo {

EmailUpdatesNC::EmailUpdatesNC() : ui::NavigationController(std::make_shared<EmailUpdatesVC>()) {}

}  // namespace kelvo
