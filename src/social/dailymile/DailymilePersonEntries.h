#pragma once
// DailymilePersonEntries: the signed-in user's own Dailymile entries, each
// followed by the comments on it, refreshed every 120 s. One instance, from
// classInit to classRelease. Posts "DailymilePersonEntriesUpdatedNotification"
// after every reply to its call and "DailymilePersonEntriesNewEntriesNotification"
// after a reply that was a JSON object.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ns/Date.h"
#include "ns/Timer.h"
#include "social/dailymile/Dailymile.h"

namespace kelvo {

// One entry or one comment on an entry. An entry is known by entryID, a comment by commentID.
struct DailymileEntry {
  bool isComment = false;
  bool isWorkout = false;
  std::optional<std::string> entryID;
  // The entry's ID followed directly by the comment's "created_at" text.
  std::optional<std::string> commentID;
  std::optional<ns::Date> time;
  std::optional<std::string> text;
  std::optional<std::string> username, displayName, photoURL;
  std::optional<std::string> workoutTitle;
  double workoutDistance = 0;  // metres
  double workoutDuration = 0;  // seconds
  std::optional<std::string> workoutActivityType;

  // Field by field; photo addresses only as present and non-empty or not.
  bool isEqualToEntry(const DailymileEntry& other) const;
  // Both comments with the same commentID, or both entries with the same entryID.
  bool isSameItem(const DailymileEntry& other) const;
};

class DailymilePersonEntries : public DailymileApiDelegate {
 public:
  DailymilePersonEntries() = default;
  ~DailymilePersonEntries() override;
  DailymilePersonEntries(const DailymilePersonEntries&) = delete;
  DailymilePersonEntries& operator=(const DailymilePersonEntries&) = delete;

  static void classInit();
  static void classRelease();
  static DailymilePersonEntries* shared();
  // Starts a feed request when Dailymile is fully enabled and a user name is stored; a request in
  // flight is only told to show its alerts.
  static void updateAndShowAlertOnError(bool showAlert);
  static bool updateFailed();
  // The current feed, each entry followed by its comments; nothing while Dailymile is not fully
  // enabled or before the first feed.
  static std::optional<std::vector<std::shared_ptr<DailymileEntry>>> entries();
  // The feed of a reply ("entries" of the object), in the reply's order; nothing for no such list.
  static std::optional<std::vector<std::shared_ptr<DailymileEntry>>> parseEntries(const ns::Value& response);

  void startUpdating();
  void timerUpdateFire();
  void updateAndShowAlertOnError_inst(bool showAlert);
  bool requestInFlight() const { return dailymilePersonEntries_ != nullptr; }
  bool requestShowsAlert() const { return dailymilePersonEntries_ && dailymilePersonEntries_->alertOnError(); }

  void dailymileApiSucceeded_response(Dailymile* call, const ns::Value& response) override;
  void dailymileApiFailed_error_textResponse_textContentType(
      Dailymile* call, const std::optional<ns::Error>& error, const std::optional<std::string>& textResponse,
      const std::optional<std::string>& textContentType) override;

 private:
  void dropCall();

  std::optional<std::vector<std::shared_ptr<DailymileEntry>>> array_;
  std::unique_ptr<Dailymile> dailymilePersonEntries_;
  // A finished call stays here until the next one: its callback is still on the stack when it ends.
  std::unique_ptr<Dailymile> finishedCall_;
  std::unique_ptr<ns::Timer> timerUpdate_;
  bool updateFailed_ = false;
};

}  // namespace kelvo
