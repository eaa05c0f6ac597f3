// The ride's automatic entries: the shared run handler decides when, the
// automatic message dispatch hands the texts back to sendAutoEntry. A deleted
// ride's posted entry leaves the service with it.
#include <deque>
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

// The rides' automatic entries. They go one at a time, each after the reply to the one before, whatever
// ride it is of: sent at once, a later update could reach the service before an earlier one and leave the
// entry as it was before (a done ride shown stopped), an update sent while the entry is being created would
// find no entry ID yet and create a second entry, and a ride that finishes an earlier ride left stopped would
// have two requests on their way. Of each ride one entry waits, a newer one taking its place: the entry's last
// state follows the one in flight. Each body is built as its event happens, so a stop update sent after the
// ride is done still says stopped. Each request has its own time limit; what is not sent is noted for the
// rider.
class AutoEntries : public DailymileApiDelegate {
 public:
  void send(std::int32_t runID, std::int32_t type, std::string json) {
    finished_.clear();
    Entry entry{runID, type, std::move(json)};
    if (!sending_) return launch(std::move(entry));
    for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
      if (it->runID != runID) continue;
      AutoMessage::noteNotSent(name(*it, updates(*it)), AutoMessage::kReplacedReason);
      waiting_.erase(it);
      break;
    }
    waiting_.push_back(std::move(entry));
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
  std::size_t size() const { return (sending_ ? 1 : 0) + waiting_.size(); }
  std::vector<std::string> onTheirWay() const {
    std::vector<std::string> names;
    if (sending_) names.push_back(name(sending_->entry, sending_->update));
    for (const Entry& entry : waiting_) names.push_back(name(entry, updates(entry)));
    return names;
  }
  void cancelAll() {
    if (sending_) sending_->call->cancel();
    sending_.reset();
    waiting_.clear();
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
  struct Sending {
    Entry entry;
    std::shared_ptr<Dailymile> call;
    bool update;
  };
  static std::string name(const Entry& entry, bool update) {
    return AutoMessage::messageName(kAutoMessageTransportDailymileMessage, entry.type,
                                    update ? "entry update" : "entry");
  }
  // Whether a waiting entry goes as an update: its ride's entry exists, or the one on its way makes it.
  bool updates(const Entry& entry) const {
    return (sending_ && sending_->entry.runID == entry.runID) || !Run::getDailymileEntryIDForRun(entry.runID).empty();
  }
  void launch(Entry entry) {
    auto call = std::make_shared<Dailymile>();
    call->setDelegate(this);
    call->setTimeLimit(AutoMessage::requestTimeLimit());
    const bool update = !Run::getDailymileEntryIDForRun(entry.runID).empty();
    const std::int32_t runID = entry.runID;
    std::string json = entry.json;
    sending_ = Sending{std::move(entry), call, update};
    call->apiEntriesWithRunID_json(runID, json);
    // Offline (or not started): no callback will come.
    if (!call->connection() || !call->connection()->loading())
      finish(call.get(), gAppOffline ? std::nullopt : std::optional<std::string>("no request could be made"));
  }
  // giveUp: the service is not tried again, its waiting entries said not sent.
  void finish(Dailymile* call, const std::optional<std::string>& reason, bool giveUp = false) {
    if (!sending_ || sending_->call.get() != call) return;
    // The call is still on its stack (and may start the next): release it at the next send.
    if (reason) AutoMessage::noteNotSent(name(sending_->entry, sending_->update), *reason);
    if (giveUp) {
      for (const Entry& entry : waiting_)
        AutoMessage::noteNotSent(name(entry, updates(entry)), AutoMessage::notTriedReason());
      waiting_.clear();
    }
    finished_.push_back(sending_->call);
    sending_.reset();
    if (waiting_.empty()) return;
    // The next entry goes now, as an update once a reply stored its ride's entry ID.
    Entry next = std::move(waiting_.front());
    waiting_.pop_front();
    launch(std::move(next));
  }
  std::optional<Sending> sending_;
  std::deque<Entry> waiting_;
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
