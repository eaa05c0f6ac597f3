/*
 * Makes the navigation controller with a new MapVC as root.
 */
#include "runscreen/MapNC.h"

#include "runscreen/MapVC.h"

namespace kelvo {

MapNC::MapNC() : ui::NavigationController(std::make_shared<MapVC>()) {}

}  // namespace kelvo
