#pragma once
// FacebookPostVC and FacebookPostDetailVC: when the automatic Facebook posts go
// out and what each says, on the item editor every transport shares. Everything
// is read from and stored in the Facebook settings at once.

#include <cstdint>
#include <memory>
#include <string>

#include "messaging/AutoMessageItemsVC.h"

namespace kelvo {

// The six message types with their state, the prompt-on-done switch and a reset.
class FacebookPostVC : public AutoMessageSendVC {
  KELVO_CLASS(FacebookPostVC, AutoMessageSendVC)
 public:
  FacebookPostVC();
};

// One message type: its switch or interval, its items and a sample post with
// the characters left of 255.
class FacebookPostDetailVC : public AutoMessageItemsVC {
  KELVO_CLASS(FacebookPostDetailVC, AutoMessageItemsVC)
 public:
  FacebookPostDetailVC(std::int32_t autoMessageType, const std::string& title);
  static std::shared_ptr<FacebookPostDetailVC> initWithAutoMessageType_andTitle(std::int32_t autoMessageType,
                                                                                const std::string& title);
  // The type's item list, read into itemNumberArray and written back (each change is written at once).
  void getFacebookTypeItems() { getItems(); }
  void setFacebookTypeItems() { storeItems(); }
};

}  // namespace kelvo
