#pragma once
// AutoMessage: the automatic message engine. Only what the recorder calls is
// here so far; events, items, transports and texts come with the messages.

#include <cstdint>
#include <memory>
#include <string>

namespace kelvo {

class AutoMessage {
 public:
  // The message of a stored ride for a transport (3 calendar title, 4 calendar
  // note) and a message type (3 on done) (AutoMessage+Run.cpp).
  static std::shared_ptr<AutoMessage> autoMessageForRun_transport_type(std::int32_t runID, std::int32_t transport,
                                                                       std::int32_t type);
  explicit AutoMessage(std::string text) : text_(std::move(text)) {}
  // The message's text.
  std::string string() const { return text_; }

  static void classInit();
  static void classRelease();
  // continued: the stopped ride is resumed.
  static void startRun(bool continued);
  static void stopRun();
  // Uploads the current ride's map file for the link messages carry.
  static void mapLinkUpdate();
  // The shortened link has come (or failed): held-back messages go out.
  static void urlShortened();

 private:
  std::string text_;
};

}  // namespace kelvo
