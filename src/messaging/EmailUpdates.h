#pragma once
// EmailUpdates: a ride's progress by e-mail. Each message is written as a small
// text file with mail headers and queued for upload to the device-request
// server, which mails it; every message sent is kept in the mailbox too.
//
// The class side holds the single `emailUpdates` settings row in memory (read
// at launch, written column by column by the setters) and forwards the
// recorder's start, stop and done to the shared run handler.

#include <cstdint>
#include <optional>
#include <string>

#include "ns/Value.h"

namespace kelvo {

class AutoMessageRunHandler;

class EmailUpdates {
 public:
  static void classInit();
  static void classRelease();

  // continued: the stopped ride is resumed.
  static void startRun(bool continued);
  static void stopRun();
  // Forgets the ride; with send the on-done message is sent.
  static void doneRunWithSend(bool send);
  // The handler behind the three above; null before classInit.
  static AutoMessageRunHandler* runHandler();

  // ---- settings ----
  static bool emailUpdatesEnabled();
  // Turning updates on also refreshes the mailbox.
  static void setEmailUpdatesEnabled(bool on);
  static bool sendOnStart();
  static void setSendOnStart(bool on);
  static bool sendOnStop();
  static void setSendOnStop(bool on);
  static bool sendOnContinue();
  static void setSendOnContinue(bool on);
  static bool sendOnDone();
  static void setSendOnDone(bool on);
  static std::int32_t sendAtTimeInterval();
  // A non-zero ID re-bases the running ride's count.
  static void setSendAtTimeInterval(std::int32_t intervalID);
  static std::int32_t sendAtDistanceInterval();
  static void setSendAtDistanceInterval(std::int32_t intervalID);
  static std::string sendOnStartItems();
  static void setSendOnStartItems(const std::string& items);
  static std::string sendOnStopItems();
  static void setSendOnStopItems(const std::string& items);
  static std::string sendOnContinueItems();
  static void setSendOnContinueItems(const std::string& items);
  static std::string sendOnDoneItems();
  static void setSendOnDoneItems(const std::string& items);
  static std::string sendAtTimeIntervalItems();
  static void setSendAtTimeIntervalItems(const std::string& items);
  static std::string sendAtDistanceIntervalItems();
  static void setSendAtDistanceIntervalItems(const std::string& items);
  // Recipients as typed.
  static std::string toList();
  static void setToList(const std::string& toList);
  static bool promptOnDone();
  static void setPromptOnDone(bool on);
  // E-mail goes out from the no-reply address: no From line is written.
  static bool fromNoReply();
  static void setFromNoReply(bool on);
  // The send flag of types 0-3, a non-zero interval for 4 and 5.
  static bool sendType(std::int32_t type);
  static void setSendType(std::int32_t type, bool on);
  static void setItemListWithType(std::int32_t type, const std::string& items);
  static void resetAutoSendSettings();
  // A dictionary value, or none for the null object.
  static const ns::Value* requestValue(const ns::Value& value);
  // Copies fromDict's value for key into toDict unless it is absent or the null object.
  static void setObjectForKey_fromDict_toDict(const std::string& key, const ns::Dict& fromDict, ns::Dict& toDict);

  // ---- predicates ----
  // On and not offline.
  static bool emailUpdatesFullyEnabled();
  // On, with a to-list that is not empty (offline does not count).
  static bool emailUpdatesFullyEnabledWithToList();
  // On with a to-list; otherwise false, and with warn an alert says what is missing.
  static bool emailUpdatesCheckAndWarn(bool warn);
  static std::optional<std::string> emailUpdatesGetItemListWithType(std::int32_t type);
  static bool emailUpdatesAutoMessageTypeHasMapLink_enabled(std::int32_t type, bool enabled);
  static bool emailUpdatesAutoMessageTypeHasGPXLink_enabled(std::int32_t type, bool enabled);
  static bool emailUpdatesAnyEnabledAutoMessageTypeHasMapLink();
  static bool emailUpdatesAnyEnabledAutoMessageTypeOtherThanOnDoneHasMapLink();
  static std::string emailUpdatesSubject();
  // The registered address, when the user is registered with one.
  static std::optional<std::string> emailUpdatesUserEmailAddress();

  // Queues one e-mail (and keeps it in the mailbox); nothing without a to-list.
  // toList nullopt: the stored list.
  static void sendEmailMessage_subject_toList_autoMessageType(const std::string& message, const std::string& subject,
                                                              const std::optional<std::string>& toList,
                                                              std::int32_t autoMessageType);
  // The file queued for a message type.
  static std::string fileNameForAutoMessageType(std::int32_t type);
};

}  // namespace kelvo
