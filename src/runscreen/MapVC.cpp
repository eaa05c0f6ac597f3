// Least behaviour until the screen lands: calls are only noted.
#include "runscreen/MapVC.h"

#include "foundation/NeighbourCalls.h"

namespace kelvo {

void MapVC::update() { NeighbourCalls::note("MapVC update"); }

}  // namespace kelvo
