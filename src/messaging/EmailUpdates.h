#pragma once
// EmailUpdates: automatic messages of a ride through this service. Only what the
// recorder calls is here so far; the client comes with its subsystem.

namespace kelvo {

class EmailUpdates {
 public:
  static void classInit();
  static void classRelease();
  // continued: the stopped ride is resumed.
  static void startRun(bool continued);
  static void stopRun();
  // Forgets the ride; with send the on-done message is sent.
  static void doneRunWithSend(bool send);
  // An enabled automatic message type carries the map link.
  static bool emailUpdatesAnyEnabledAutoMessageTypeHasMapLink();
  static bool emailUpdatesAnyEnabledAutoMessageTypeOtherThanOnDoneHasMapLink();
  // E-mail goes out from the no-reply address, so no From line is written
  // (EmailUpdates+FromNoReply.cpp).
  static bool fromNoReply();
};

}  // namespace kelvo
