#pragma once
// EmailUpdatesMailbox: the local mailbox of e-mail updates. Only what the
// launch and the event log call is here so far: the mailbox is always empty.

#include <optional>
#include <vector>

#include "ns/Value.h"

namespace kelvo {

class EmailUpdatesMailbox {
 public:
  static void classInit();
  static void classRelease();
  // A copy of the mailbox's messages; nothing when e-mail updates are not fully enabled.
  static std::optional<std::vector<ns::Value>> messages();
  // Posts EmailUpdatesMailboxUpdatedNotification when e-mail updates are fully enabled.
  static void update();
};

}  // namespace kelvo
