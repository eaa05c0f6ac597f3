/*
 * Hands a newly made, shared AboutVC to the navigation controller base.
 */
#include "foundation/AboutNC.h"

#include "foundation/AboutVC.h"

namespace kelvo {

AboutNC::AboutNC() : ui::NavigationController(std::make_shared<AboutVC>()) {}

}  // namespace kelvo
