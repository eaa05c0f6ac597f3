#pragma once
// AutoMessage: the automatic message engine. Only what the recorder calls is
// here so far; events, items, transports and texts come with the messages.

namespace kelvo {

class AutoMessage {
 public:
  static void classInit();
  static void classRelease();
  // continued: the stopped ride is resumed.
  static void startRun(bool continued);
  static void stopRun();
  // Uploads the current ride's map file for the link messages carry.
  static void mapLinkUpdate();
  // The shortened link has come (or failed): held-back messages go out.
  static void urlShortened();
};

}  // namespace kelvo
