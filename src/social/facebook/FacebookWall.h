#pragma once
// FacebookWall: the Facebook wall. Only what the launch calls is here so far, with least
// behaviour.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ns/Date.h"

namespace kelvo {

// One wall post or comment.
struct FacebookPost {
  bool isComment = false;
  std::string postID;
  std::optional<std::string> commentID;
  std::optional<std::string> text;
  std::optional<ns::Date> time;
  std::optional<std::string> userName;
};

class FacebookWall {
 public:
  static void classInit();
  static void classRelease();
  // Sends a wall query when Facebook is fully enabled; errors become alerts only with showAlert.
  static void updateAndShowAlertOnError(bool showAlert);
  // A copy of the list, each post followed by its comments; nothing before the first refresh.
  static std::optional<std::vector<std::shared_ptr<FacebookPost>>> wall();
};

}  // namespace kelvo
