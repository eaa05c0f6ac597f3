#pragma once
// MapVCDelegate: what a map screen asks of its owner.

namespace kelvo {

class MapVC;

struct MapVCDelegate {
  virtual ~MapVCDelegate() = default;
  // Whether the screen appears because of a landscape rotation.
  virtual bool mapVCViewWillAppear(MapVC* mapVC) = 0;
};

}  // namespace kelvo
