#pragma once
// FacebookWall: the user's own Facebook wall. Every 120 s it fetches the latest
// posts with their comments and authors in one query through the session,
// flattens them into FacebookPost items (each post followed by its comments,
// newest post first) and posts "FacebookWallUpdatedNotification", also after a
// failed refresh. The list survives failed refreshes and empty results.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ns/Date.h"
#include "ns/Timer.h"
#include "ns/Value.h"
#include "social/facebook/FBRequest.h"

namespace kelvo {

// One wall post or comment.
struct FacebookPost {
  bool isComment = false;
  // A comment's is the ID of the post it belongs to.
  std::string postID;
  std::optional<std::string> commentID;
  std::optional<std::string> text;
  std::optional<ns::Date> time;
  // None for a comment whose author has no ID.
  std::optional<std::string> userID;
  std::optional<std::string> userName;
  std::optional<std::string> picURL;
};

// The order of two post records: the later "created_time" first; a record
// without one before one with it. Negative, 0 or positive as for a sort.
int compareStreamDicts(const ns::Dict& a, const ns::Dict& b);

class FacebookWall : public FBRequestDelegate {
 public:
  FacebookWall();
  ~FacebookWall() override;
  FacebookWall(const FacebookWall&) = delete;
  FacebookWall& operator=(const FacebookWall&) = delete;

  static void classInit();
  static void classRelease();
  // Sends the wall query when Facebook is fully enabled; errors become alerts only with showAlert.
  static void updateAndShowAlertOnError(bool showAlert);
  static bool updateFailed();
  // A copy of the list; nothing when Facebook is not fully enabled or no list was ever made.
  static std::optional<std::vector<std::shared_ptr<FacebookPost>>> wall();
  // The singleton between classInit and classRelease (tests feed it replies).
  static FacebookWall* shared();

  void request_didLoad(FBRequest* request, const ns::Value& result) override;
  void request_didFailWithError(FBRequest* request, const ns::Error& error) override;
  void timerFireUpdate();

 private:
  void update(bool showAlert);

  std::optional<std::vector<std::shared_ptr<FacebookPost>>> array_;
  std::unique_ptr<ns::Timer> timerUpdate_;
  bool showAlertOnError_ = false;
  bool updateFailed_ = false;
  std::shared_ptr<FBRequest> request_;
};

}  // namespace kelvo
