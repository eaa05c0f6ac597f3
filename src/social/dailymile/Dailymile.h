#pragma once
// Dailymile: one request to the Dailymile service. Only the entry deletion the
// run records ask for is here so far; it sends nothing yet.

#include <cstdint>
#include <optional>
#include <string>

namespace kelvo {

class Dailymile {
 public:
  void setAlertOnError(bool alert) { alertOnError_ = alert; }
  bool alertOnError() const { return alertOnError_; }
  void apiDeleteEntry(const std::string& entryID);
  // Stops the request; no delegate call follows.
  void cancel();

  static void classInit();
  static void classRelease();
  // Whether a Dailymile access token is stored.
  static bool dailymileLoggedIn();

  // The ride's automatic messages (Dailymile+Run.cpp). continued: a resume.
  static void startRun(bool continued);
  static void stopRun();
  static void doneRunWithSend(bool send);
  static bool dailymileAnyEnabledAutoMessageTypeHasMapLink();
  static bool dailymileAnyEnabledAutoMessageTypeOtherThanOnDoneHasMapLink();
  // Reading new entries aloud: 0 off, other values on.
  static std::int32_t dailymileAnnouncementsType();
  static std::string displayName();
  // The title (transport 5) or message (6) item list of an automatic message type, read from the
  // settings row; nullopt for other types.
  static std::optional<std::string> dailymileGetItemListWithType_transport(std::int32_t type, std::int32_t transport);
  static std::string userWhiteList();

 private:
  bool alertOnError_ = false;
};

}  // namespace kelvo
