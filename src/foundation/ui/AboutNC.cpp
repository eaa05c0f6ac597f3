/*
 * Passes a fresh AboutVC to the base class and adds nothing else.
 */
#include "foundation/ui/AboutNC.h"

#include "foundation/ui/AboutVC.h"

namespace kelvo {

AboutNC::AboutNC() : ui::NavigationController(std::make_shared<AboutVC>()) {}

}  // namespace kelvo
