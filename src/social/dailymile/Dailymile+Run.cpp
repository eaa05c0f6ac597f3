// The ride's automatic entries: the shared run handler decides when, the
// automatic message dispatch hands the texts back to sendAutoEntry. A deleted
// ride's posted entry leaves the service with it.
#include <algorithm>
#include <memory>
#include <vector>

#include "foundation/NeighbourCalls.h"
#include "messaging/AutoMessage.h"
#include "messaging/AutoMessageRunHandler.h"
#include "recording/Model.h"
#include "social/dailymile/Dailymile.h"
#include "storage/Run.h"

namespace kelvo {

namespace {

// Automatic entries in flight: each is dropped when its delegate has been told. A ride's entries go one at a
// time, each after the reply to the one before: sent at once, a later update could reach the service before
// an earlier one and leave the entry as it was before (a done ride shown stopped), and an update sent while the
// entry is being created would find no entry ID yet and create a second entry for the same ride.
class AutoEntries : public DailymileApiDelegate {
 public:
  void send(std::int32_t runID, const std::string& title, const std::string& message) {
    finished_.clear();
    start(runID, title, message);
  }
  void dailymileApiSucceeded_response(Dailymile* call, const ns::Value&) override { drop(call); }
  void dailymileApiFailed_error_textResponse_textContentType(Dailymile* call, const std::optional<ns::Error>&,
                                                             const std::optional<std::string>&,
                                                             const std::optional<std::string>&) override {
    drop(call);
  }
  std::size_t size() const { return calls_.size() + waiting_.size(); }
  void cancelAll() {
    for (auto& c : calls_) c.call->cancel();
    calls_.clear();
    waiting_.clear();
  }

 private:
  void start(std::int32_t runID, const std::string& title, const std::string& message) {
    if (busy(runID)) {
      waiting_.push_back({runID, title, message});
      return;
    }
    launch(runID, title, message);
  }
  void launch(std::int32_t runID, const std::string& title, const std::string& message) {
    auto call = std::make_shared<Dailymile>();
    call->setDelegate(this);
    calls_.push_back({call, runID});
    call->apiEntriesWithRunID_title_message_feel(runID, title, message, 0);
    // Offline (or not started): no callback will come.
    if (!call->connection() || !call->connection()->loading()) drop(call.get());
  }
  struct InFlight {
    std::shared_ptr<Dailymile> call;
    std::int32_t runID;
  };
  struct Waiting {
    std::int32_t runID;
    std::string title, message;
  };
  bool busy(std::int32_t runID) const {
    return std::any_of(calls_.begin(), calls_.end(), [runID](const auto& c) { return c.runID == runID; }) ||
           std::any_of(waiting_.begin(), waiting_.end(), [runID](const auto& w) { return w.runID == runID; });
  }
  void drop(Dailymile* call) {
    // The call is still on its stack (and may start the next): release it at the next send.
    auto it = std::find_if(calls_.begin(), calls_.end(), [call](const auto& c) { return c.call.get() == call; });
    if (it == calls_.end()) return;
    const std::int32_t runID = it->runID;
    finished_.push_back(it->call);
    calls_.erase(it);
    // The ride's next waiting entry goes now, as an update once the reply stored the entry's ID.
    auto next = std::find_if(waiting_.begin(), waiting_.end(), [runID](const auto& w) { return w.runID == runID; });
    if (next == waiting_.end()) return;
    Waiting w = std::move(*next);
    waiting_.erase(next);
    launch(w.runID, w.title, w.message);
  }
  std::vector<InFlight> calls_;
  std::vector<Waiting> waiting_;
  std::vector<std::shared_ptr<Dailymile>> finished_;
};

AutoEntries dailymileEntries;

// The deletion of the last deleted ride's entry; a newer one replaces it.
std::shared_ptr<Dailymile> dailymileDeleteEntry;

void deleteEntryOfDeletedRun(std::int32_t runID) {
  std::string entryID = Run::getDailymileEntryIDForRun(runID);
  if (entryID.empty() || !Dailymile::dailymileLoggedIn()) return;
  if (dailymileDeleteEntry) dailymileDeleteEntry->cancel();
  dailymileDeleteEntry = std::make_shared<Dailymile>();
  dailymileDeleteEntry->setAlertOnError(true);
  dailymileDeleteEntry->apiDeleteEntry(entryID);
}

}  // namespace

void dailymileReleaseRun() {
  Run::removeDeletionHook(deleteEntryOfDeletedRun);
  if (dailymileDeleteEntry) dailymileDeleteEntry->cancel();
  dailymileDeleteEntry.reset();
  dailymileEntries.cancelAll();
}

std::unique_ptr<AutoMessageRunHandler> dailymileNewRunHandler() {
  Run::addDeletionHook(deleteEntryOfDeletedRun);
  AutoMessageRunHandlerSource source;
  source.fullyEnabled = [] { return Dailymile::dailymileFullyEnabled(); };
  source.sendType = [](std::int32_t type) {
    switch (type) {
      case 0: return Dailymile::sendOnStart();
      case 1: return Dailymile::sendOnStop();
      case 2: return Dailymile::sendOnContinue();
      case 3: return Dailymile::sendOnDone();
      default: return false;
    }
  };
  source.timeIntervalID = [] { return Dailymile::sendAtTimeInterval(); };
  source.distanceIntervalID = [] { return Dailymile::sendAtDistanceInterval(); };
  source.anyEnabledTypeHasMapLink = [] { return Dailymile::dailymileAnyEnabledAutoMessageTypeHasMapLink(); };
  return std::make_unique<AutoMessageRunHandler>(kAutoMessageTransportDailymileMessage, std::move(source));
}

void Dailymile::startRun(bool continued) {
  NeighbourCalls::note(continued ? "Dailymile startRun YES" : "Dailymile startRun NO");
  AutoMessageRunHandler* h = runHandler();
  if (!h) return;
  // A fresh ride's first entry must be created, not sent as an update of whatever the ride's row carried.
  std::int32_t runID = Model::getCurrentRunID();
  if (!continued && runID != -1 && runID != h->runID() && !Run::getDailymileEntryIDForRun(runID).empty())
    Run::setDailymileEntryID_forRun("", runID);
  h->startRun(continued);
}

void Dailymile::stopRun() {
  NeighbourCalls::note("Dailymile stopRun");
  if (auto* h = runHandler()) h->stopRun();
}

void Dailymile::doneRunWithSend(bool send) {
  NeighbourCalls::note(send ? "Dailymile doneRunWithSend YES" : "Dailymile doneRunWithSend NO");
  if (auto* h = runHandler()) h->doneRunWithSend(send);
}

void Dailymile::sendAutoEntry(std::int32_t runID, const std::string& title, const std::string& message) {
  if (!dailymileFullyEnabled() || runID == -1) return;
  dailymileEntries.send(runID, title, message);
}

std::size_t Dailymile::autoEntriesInFlight() { return dailymileEntries.size(); }

}  // namespace kelvo
