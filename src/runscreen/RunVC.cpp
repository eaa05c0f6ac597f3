// Least behaviour until the screen lands: calls are only noted.
#include "runscreen/RunVC.h"

#include "foundation/NeighbourCalls.h"

namespace kelvo {

void RunVC::update() { NeighbourCalls::note("RunVC update"); }

}  // namespace kelvo
