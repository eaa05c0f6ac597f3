// What the launch and the release of all classes call; process-wide state
// comes with the subsystem.
#include <memory>
#include <string>

#include "social/dailymile/Dailymile.h"
#include "storage/Run.h"

namespace kelvo {

namespace {

// The deletion of the last deleted ride's entry; a newer one replaces it.
std::shared_ptr<Dailymile> gDeleteEntryOfDeletedRun;

// A deleted ride's posted entry leaves the service with it.
void deleteEntryOfDeletedRun(std::int32_t runID) {
  std::string entryID = Run::getDailymileEntryIDForRun(runID);
  if (entryID.empty()) return;
  if (gDeleteEntryOfDeletedRun) gDeleteEntryOfDeletedRun->cancel();
  gDeleteEntryOfDeletedRun = std::make_shared<Dailymile>();
  gDeleteEntryOfDeletedRun->setAlertOnError(true);
  gDeleteEntryOfDeletedRun->apiDeleteEntry(entryID);
}

}  // namespace

void Dailymile::classInit() { Run::addDeletionHook(deleteEntryOfDeletedRun); }

void Dailymile::classRelease() {
  Run::removeDeletionHook(deleteEntryOfDeletedRun);
  if (gDeleteEntryOfDeletedRun) gDeleteEntryOfDeletedRun->cancel();
  gDeleteEntryOfDeletedRun.reset();
}

bool Dailymile::dailymileLoggedIn() { return false; }

}  // namespace kelvo
