#pragma once
// TXFacebook: automatic messages of a ride through this service. Only what the
// recorder calls is here so far; the client comes with its subsystem.

#include <cstdint>
#include <optional>
#include <string>

namespace kelvo {

class TXFacebook {
 public:
  static void classInit();
  static void classRelease();
  // The stored access token; empty when not logged in.
  static std::string accessToken();
  // continued: the stopped ride is resumed.
  static void startRun(bool continued);
  static void stopRun();
  // Forgets the ride; with post the on-done message is sent.
  static void doneRunWithPost(bool post);
  // An enabled automatic message type carries the map link.
  static bool facebookAnyEnabledAutoMessageTypeHasMapLink();
  static bool facebookAnyEnabledAutoMessageTypeOtherThanOnDoneHasMapLink();
  // Reading new wall posts aloud: 0 off, other values on.
  static std::int32_t facebookAnnouncementsType();
  static std::string userName();
  // The item list of an automatic message type (0-5), read from the settings row; nullopt otherwise.
  static std::optional<std::string> facebookGetItemListWithType(std::int32_t type);
  static std::string userWhiteList();
};

}  // namespace kelvo
