#pragma once
// The editors of an automatic Dailymile entry's two item lists, on the shared
// item editor: the title's (transport 5) and the message's (transport 6) of
// one send type. Items past the 510-character limit show red.

#include <cstdint>
#include <string>
#include <vector>

#include "messaging/AutoMessageItemsVC.h"

namespace kelvo {

class DailymileTitleItemsVC : public AutoMessageItemsVC {
  KELVO_CLASS(DailymileTitleItemsVC, AutoMessageItemsVC)
 public:
  static const std::vector<std::int32_t> kOfferedItems;
  DailymileTitleItemsVC(std::int32_t autoMessageType, const std::string& title);
};

class DailymileMessageItemsVC : public AutoMessageItemsVC {
  KELVO_CLASS(DailymileMessageItemsVC, AutoMessageItemsVC)
 public:
  static const std::vector<std::int32_t> kOfferedItems;
  DailymileMessageItemsVC(std::int32_t autoMessageType, const std::string& title);
};

}  // namespace kelvo
