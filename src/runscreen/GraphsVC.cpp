// Least behaviour until the screen lands: calls are only noted.
#include "runscreen/GraphsVC.h"

#include "foundation/NeighbourCalls.h"

namespace kelvo {

void GraphsVC::update() { NeighbourCalls::note("GraphsVC update"); }

}  // namespace kelvo
