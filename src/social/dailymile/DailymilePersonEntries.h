#pragma once
// DailymilePersonEntries: the user's Dailymile feed. Only what the launch calls is here so far, with least
// behaviour.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ns/Date.h"

namespace kelvo {

// One entry or one comment on an entry.
struct DailymileEntry {
  bool isComment = false;
  std::optional<std::string> entryID;
  std::optional<std::string> commentID;
  std::optional<std::string> text;
  std::optional<ns::Date> time;
  std::optional<std::string> displayName;
};

class DailymilePersonEntries {
 public:
  static void classInit();
  static void classRelease();
  // Starts a feed request when Dailymile is fully enabled; errors become alerts only with showAlert.
  static void updateAndShowAlertOnError(bool showAlert);
  // The current feed, each entry followed by its comments; nothing without one.
  static std::optional<std::vector<std::shared_ptr<DailymileEntry>>> entries();
};

}  // namespace kelvo
