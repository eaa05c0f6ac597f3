/*
 * Starts its navigation stack with a newly made RegisterVC as root.
 */
#include "history/RegisterNC.h"

#include "history/RegisterVC.h"

namespace kelvo {

RegisterNC::RegisterNC() : ui::NavigationController(std::make_shared<RegisterVC>()) {}

}  // namespace kelvo
