#pragma once
// MapNC: the Map tab's container, made with its root MapVC.

#include "ui/NavigationController.h"

namespace kelvo {

class MapNC : public ui::NavigationController {
  KELVO_CLASS(MapNC, ui::NavigationController)
 public:
  MapNC();
};

}  // namespace kelvo
