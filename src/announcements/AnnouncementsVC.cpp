#include "announcements/AnnouncementsVC.h"

namespace kelvo {

AnnouncementsNC::AnnouncementsNC() : ui::NavigationController(std::make_shared<AnnouncementsVC>()) {}

}  // namespace kelvo
