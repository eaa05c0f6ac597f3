#pragma once
// EmailUpdatesMailbox: the e-mail updates that were sent, so the tab can list
// them. The table keeps the newest 50; the list in memory holds what was
// loaded at launch plus everything added since, newest first. Every change is
// announced with "EmailUpdatesMailboxUpdatedNotification".

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ns/Date.h"

namespace kelvo {

class EmailUpdatesMessage {
 public:
  std::int32_t messageID = 0;
  std::optional<ns::Date> timestamp;
  std::string subject;
  std::string toList;
  std::string message;
};

class EmailUpdatesMailbox {
 public:
  static constexpr std::int32_t kMaxStoredMessages = 50;

  static void classInit();
  static void classRelease();
  // Stores one sent message (the body without headers) and announces it.
  static void addMessage_subject_toList(const std::string& message, const std::string& subject,
                                        const std::string& toList);
  // A copy of the list; nothing when e-mail updates are not fully enabled.
  static std::optional<std::vector<std::shared_ptr<EmailUpdatesMessage>>> messages();
  // Announces the mailbox when e-mail updates are fully enabled.
  static void update();
};

}  // namespace kelvo
