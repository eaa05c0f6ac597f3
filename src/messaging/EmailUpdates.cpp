// Least behaviour until the client lands: calls are only noted.
#include "messaging/EmailUpdates.h"

#include "foundation/NeighbourCalls.h"

namespace kelvo {

void EmailUpdates::startRun(bool continued) {
  NeighbourCalls::note(continued ? "EmailUpdates startRun YES" : "EmailUpdates startRun NO");
}
void EmailUpdates::stopRun() { NeighbourCalls::note("EmailUpdates stopRun"); }
void EmailUpdates::doneRunWithSend(bool send) {
  NeighbourCalls::note(send ? "EmailUpdates doneRunWithSend YES" : "EmailUpdates doneRunWithSend NO");
}
bool EmailUpdates::emailUpdatesAnyEnabledAutoMessageTypeHasMapLink() { return false; }

bool EmailUpdates::emailUpdatesAnyEnabledAutoMessageTypeOtherThanOnDoneHasMapLink() { return false; }

}  // namespace kelvo
