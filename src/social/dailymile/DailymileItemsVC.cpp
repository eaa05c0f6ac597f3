/*
 * Builds the two item editors of an automatic Dailymile entry, one for its title and one for its
 * message. Both constructors go through one function, whose flag picks the transport, texts,
 * offered items and storage calls, and hand the finished configuration to the shared editor. The
 * item lists themselves are read and written through Dailymile, by send type.
 */
#include "social/dailymile/DailymileItemsVC.h"

#include "social/dailymile/Dailymile.h"

namespace kelvo {

namespace {

AutoMessageItemsVCConfig itemsConfig(bool titleList, std::int32_t type, const std::string& title) {
  AutoMessageItemsVCConfig c;
  c.transport = titleList ? kAutoMessageTransportDailymileTitle : kAutoMessageTransportDailymileMessage;
  c.autoMessageType = type;
  c.title = title;
  c.sampleTitleKey = titleList ? "DailymileSampleTitle" : "DailymileSampleMessage";
  c.analyticsName = titleList ? "DailymileTitleItemsVC" : "DailymileMessageItemsVC";
  c.offeredItems = titleList ? DailymileTitleItemsVC::kOfferedItems : DailymileMessageItemsVC::kOfferedItems;
  // No counter: the rows past the limit show red (the sample knows the 510 characters).
  c.charLimit = 0;
  if (titleList) {
    // The callbacks outlive this function inside the returned configuration, so they hold the send
    // type by value.
    c.itemList = [type] { return Dailymile::titleItemsWithType(type); };
    c.setItemList = [type](const std::string& list) { Dailymile::setTitleItems_withType(list, type); };
  } else {
    c.itemList = [type] { return Dailymile::messageItemsWithType(type); };
    c.setItemList = [type](const std::string& list) { Dailymile::setMessageItems_withType(list, type); };
  }
  c.control = AutoMessageItemsVCConfig::kControlNone;
  return c;
}

}  // namespace

const std::vector<std::int32_t> DailymileTitleItemsVC::kOfferedItems = {16, 11, 0, 2, 3, 4, 5,  12, 9,  10,
                                                                        18, 19, 7, 6, 1, 8, 20, 14, 15, 21};
// Same order as the title's list, with 13, 17, 22 and 23 offered here only.
const std::vector<std::int32_t> DailymileMessageItemsVC::kOfferedItems = {16, 11, 0, 2, 3,  4,  5,  12, 9,  10, 18, 19,
                                                                          7,  6,  1, 8, 20, 13, 14, 15, 17, 21, 22, 23};

DailymileTitleItemsVC::DailymileTitleItemsVC(std::int32_t autoMessageType, const std::string& title)
    : AutoMessageItemsVC(itemsConfig(true, autoMessageType, title)) {}

DailymileMessageItemsVC::DailymileMessageItemsVC(std::int32_t autoMessageType, const std::string& title)
    : AutoMessageItemsVC(itemsConfig(false, autoMessageType, title)) {}

}  // namespace kelvo
