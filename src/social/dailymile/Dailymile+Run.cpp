// The ride's automatic entries: the shared run handler decides when, the
// automatic message dispatch hands the texts back to sendAutoEntry. A deleted
// ride's posted entry leaves the service with it.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Globals.h"
#include "foundation/NeighbourCalls.h"
#include "messaging/AutoMessage.h"
#include "messaging/AutoMessageRunHandler.h"
#include "recording/Model.h"
#include "social/dailymile/Dailymile.h"
#include "storage/Run.h"

namespace kelvo {

namespace {

// A ride's automatic entries. They go one at a time, each after the reply to the one before: sent at once, a
// later update could reach the service before an earlier one and leave the entry as it was before (a done ride
// shown stopped), and an update sent while the entry is being created would find no entry ID yet and create a
// second entry. One waits behind the one in flight, a newer one taking its place: the entry's last state
// follows the one in flight. Each body is built as its event happens, so a stop update sent after the ride is
// done still says stopped. Each request has its own time limit; what is not sent is noted for the rider.
class AutoEntries : public DailymileApiDelegate {
 public:
  void send(std::int32_t runID, std::int32_t type, std::string json) {
    finished_.clear();
    Entry entry{runID, type, std::move(json)};
    for (Ride& ride : rides_) {
      if (ride.sending.runID == runID) {
        if (ride.waiting) AutoMessage::noteNotSent(name(*ride.waiting, true), AutoMessage::kReplacedReason);
        ride.waiting = std::move(entry);
        return;
      }
    }
    launch(std::move(entry));
  }
  void dailymileApiSucceeded_response(Dailymile* call, const ns::Value&) override { finish(call, std::nullopt); }
  void dailymileApiFailed_error_textResponse_textContentType(Dailymile* call, const std::optional<ns::Error>& error,
                                                             const std::optional<std::string>& textResponse,
                                                             const std::optional<std::string>&) override {
    // The track goes once the entry was taken: its failure leaves the entry without it.
    const bool track = call->connectionPutTrack() != nullptr;
    const std::string reason = AutoMessage::notSentReason(error, error ? std::nullopt : textResponse);
    finish(call, track ? "its track: " + reason : reason, AutoMessage::serviceGivesUp(error));
  }
  std::size_t size() const {
    std::size_t n = rides_.size();
    for (const Ride& ride : rides_) n += ride.waiting ? 1 : 0;
    return n;
  }
  std::vector<std::string> onTheirWay() const {
    std::vector<std::string> names;
    for (const Ride& ride : rides_) {
      names.push_back(name(ride.sending, ride.update));
      if (ride.waiting) names.push_back(name(*ride.waiting, true));
    }
    return names;
  }
  void cancelAll() {
    for (Ride& ride : rides_) ride.call->cancel();
    rides_.clear();
  }
  void giveUp(const std::string& reason) {
    for (const std::string& entry : onTheirWay()) AutoMessage::noteNotSent(entry, reason);
    cancelAll();
  }

 private:
  struct Entry {
    std::int32_t runID;
    std::int32_t type;
    std::string json;
  };
  struct Ride {
    Entry sending;
    std::shared_ptr<Dailymile> call;
    bool update;
    std::optional<Entry> waiting;
  };
  static std::string name(const Entry& entry, bool update) {
    return AutoMessage::messageName(kAutoMessageTransportDailymileMessage, entry.type,
                                    update ? "entry update" : "entry");
  }
  void launch(Entry entry) {
    auto call = std::make_shared<Dailymile>();
    call->setDelegate(this);
    call->setTimeLimit(AutoMessage::requestTimeLimit());
    const bool update = !Run::getDailymileEntryIDForRun(entry.runID).empty();
    const std::int32_t runID = entry.runID;
    std::string json = entry.json;
    rides_.push_back({std::move(entry), call, update, std::nullopt});
    call->apiEntriesWithRunID_json(runID, json);
    // Offline (or not started): no callback will come.
    if (!call->connection() || !call->connection()->loading())
      finish(call.get(), gAppOffline ? std::nullopt : std::optional<std::string>("no request could be made"));
  }
  // giveUp: the service is not tried again for the ride, its waiting entry said not sent.
  void finish(Dailymile* call, const std::optional<std::string>& reason, bool giveUp = false) {
    // The call is still on its stack (and may start the next): release it at the next send.
    auto it = std::find_if(rides_.begin(), rides_.end(), [call](const Ride& r) { return r.call.get() == call; });
    if (it == rides_.end()) return;
    if (reason) AutoMessage::noteNotSent(name(it->sending, it->update), *reason);
    finished_.push_back(it->call);
    std::optional<Entry> next = std::move(it->waiting);
    rides_.erase(it);
    if (next && giveUp) {
      AutoMessage::noteNotSent(name(*next, true), AutoMessage::notTriedReason());
      next.reset();
    }
    // The ride's waiting entry goes now, as an update once the reply stored the entry's ID.
    if (next) launch(std::move(*next));
  }
  std::vector<Ride> rides_;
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

void Dailymile::sendAutoEntry(std::int32_t runID, std::int32_t type, const std::string& title,
                              const std::string& message, std::int32_t feel) {
  if (!dailymileFullyEnabled() || runID == -1) return;
  sendAutoEntryBody(runID, type, jsonForRunID_title_message_feel(runID, title, message, feel));
}

void Dailymile::sendAutoEntryBody(std::int32_t runID, std::int32_t type, const std::string& json) {
  if (!dailymileFullyEnabled() || runID == -1) return;
  dailymileEntries.send(runID, type, json);
}

void Dailymile::giveUpAutoEntries(const std::string& reason) { dailymileEntries.giveUp(reason); }

std::size_t Dailymile::autoEntriesInFlight() { return dailymileEntries.size(); }

std::vector<std::string> Dailymile::autoEntriesOnTheirWay() { return dailymileEntries.onTheirWay(); }

}  // namespace kelvo
