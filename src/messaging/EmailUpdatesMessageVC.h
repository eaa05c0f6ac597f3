#pragma once
// The e-mail updates' automatic message settings: the shared item-editor pair
// over the `emailUpdates` settings.

#include <cstdint>
#include <string>

#include "messaging/AutoMessageItemsVC.h"

namespace kelvo {

class EmailUpdatesMessageVC : public AutoMessageSendVC {
  KELVO_CLASS(EmailUpdatesMessageVC, AutoMessageSendVC)
 public:
  EmailUpdatesMessageVC();
};

class EmailUpdatesMessageDetailVC : public AutoMessageItemsVC {
  KELVO_CLASS(EmailUpdatesMessageDetailVC, AutoMessageItemsVC)
 public:
  // The items the e-mail editor offers.
  static const std::vector<std::int32_t> kOfferedItems;

  EmailUpdatesMessageDetailVC(std::int32_t autoMessageType, const std::string& title);
};

}  // namespace kelvo
