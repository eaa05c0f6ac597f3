// Least behaviour until the message engine lands: calls are only noted.
#include "messaging/AutoMessage.h"

#include "foundation/NeighbourCalls.h"

namespace kelvo {

void AutoMessage::startRun(bool continued) {
  NeighbourCalls::note(continued ? "AutoMessage startRun YES" : "AutoMessage startRun NO");
}
void AutoMessage::stopRun() { NeighbourCalls::note("AutoMessage stopRun"); }
void AutoMessage::mapLinkUpdate() { NeighbourCalls::note("AutoMessage mapLinkUpdate"); }
void AutoMessage::urlShortened() { NeighbourCalls::note("AutoMessage urlShortened"); }

}  // namespace kelvo
