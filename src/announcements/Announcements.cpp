// Least behaviour until the announcer lands: calls are only noted.
#include "announcements/Announcements.h"

#include "foundation/NeighbourCalls.h"

namespace kelvo {

void Announcements::startRun() { NeighbourCalls::note("Announcements startRun"); }
void Announcements::stopRun() { NeighbourCalls::note("Announcements stopRun"); }
void Announcements::doneRun() { NeighbourCalls::note("Announcements doneRun"); }

}  // namespace kelvo
