#include "history/CompetitorsVC.h"

namespace kelvo {

CompetitorsNC::CompetitorsNC() : ui::NavigationController(std::make_shared<CompetitorsVC>()) {}

}  // namespace kelvo
