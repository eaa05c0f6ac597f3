// Least behaviour until the Dailymile client lands: calls are only noted.
#include "foundation/NeighbourCalls.h"
#include "social/dailymile/Dailymile.h"

namespace kelvo {

void Dailymile::startRun(bool continued) {
  NeighbourCalls::note(continued ? "Dailymile startRun YES" : "Dailymile startRun NO");
}
void Dailymile::stopRun() { NeighbourCalls::note("Dailymile stopRun"); }
void Dailymile::doneRunWithSend(bool send) {
  NeighbourCalls::note(send ? "Dailymile doneRunWithSend YES" : "Dailymile doneRunWithSend NO");
}
bool Dailymile::dailymileAnyEnabledAutoMessageTypeHasMapLink() { return false; }

}  // namespace kelvo
