#pragma once
// TwitterTweetVC and TwitterTweetDetailVC: when the automatic tweets go out and
// what each says, on the item editor every transport shares. Everything is read
// from and stored in the Twitter settings at once.

#include <cstdint>
#include <string>

#include "messaging/AutoMessageItemsVC.h"

namespace kelvo {

// The six message types with their state, the prompt-on-done switch and a reset.
class TwitterTweetVC : public AutoMessageSendVC {
  KELVO_CLASS(TwitterTweetVC, AutoMessageSendVC)
 public:
  TwitterTweetVC();
};

// One message type: its switch or interval, its items and a sample tweet with
// the characters left of 140.
class TwitterTweetDetailVC : public AutoMessageItemsVC {
  KELVO_CLASS(TwitterTweetDetailVC, AutoMessageItemsVC)
 public:
  TwitterTweetDetailVC(std::int32_t autoMessageType, const std::string& title);
  static std::shared_ptr<TwitterTweetDetailVC> initWithAutoMessageType_andTitle(std::int32_t autoMessageType,
                                                                                const std::string& title);
};

}  // namespace kelvo
