/*
 * Builds messages in three flavours (current ride, stored ride, demo), answers questions about
 * their text, and maps transport, type and item numbers to names and limits. The factories differ
 * only in the flags and ride number they pass to the one constructor. The text getters run
 * generate() and then read the member they return. The lookups are static and tolerate numbers
 * outside their range, so they can be called without a message. The item list for editors is made
 * from the key table, localised and sorted.
 */
#include "messaging/AutoMessage.h"

#include <algorithm>

#include "foundation/Identity.h"
#include "foundation/NeighbourCalls.h"
#include "ns/StringEncoding.h"
#include "recording/Model.h"

namespace kelvo {

// Indexed by item number, so the order must match the autoMessageItem enum: entry 12 is the map
// link's key because MapLink is 12. A list shorter than kAutoMessageItemCount would still compile
// and leave null pointers at its end.
const char* const gAutoMessageItemIDToName[kAutoMessageItemCount] = {
    "AutoMessageRunTime",
    "AutoMessageStoppedTime",
    "AutoMessageDistance",
    "AutoMessageRemainingDistance",
    "AutoMessageSpeedPace",
    "AutoMessageAverageSpeedPace",
    "AutoMessageElevation",
    "AutoMessageCalories",
    "AutoMessageAscent",
    "AutoMessageFromAnyBMWTime",
    "AutoMessageFromAnyBMWDistance",
    "AutoMessageRouteName",
    "AutoMessageMapLink",
    "AutoMessageSpeakToMe",
    "AutoMessageRemainingTime",
    "AutoMessageFastestSpeedPace",
    "AutoMessageActivity",
    "AutoMessageGPXLink",
    "AutoMessageFromCompetitorsTime",
    "AutoMessageFromCompetitorsDistance",
    "AutoMessageDescent",
    "AutoMessageSplitSpeedPace",
    "AutoMessageNotes",
    "AutoMessageGrade",
};

AutoMessage::AutoMessage(std::int32_t transport, std::int32_t type, bool useCurrentRun, std::int32_t runID, bool demo)
    : autoMessageTransport_(transport),
      autoMessageType_(type),
      useCurrentRun_(useCurrentRun),
      runID_(runID),
      demo_(demo) {}

std::shared_ptr<AutoMessage> AutoMessage::autoMessageForCurrentRunWithTransport_type(std::int32_t transport,
                                                                                     std::int32_t type) {
  // The ride number is read once, here; a message that is kept holds this number even if another
  // ride becomes current.
  return std::make_shared<AutoMessage>(transport, type, true, Model::getCurrentRunID(), false);
}

std::shared_ptr<AutoMessage> AutoMessage::autoMessageForRun_transport_type(std::int32_t runID, std::int32_t transport,
                                                                           std::int32_t type) {
  return std::make_shared<AutoMessage>(transport, type, false, runID, false);
}

std::shared_ptr<AutoMessage> AutoMessage::autoMessageForDemoWithTransport_type(std::int32_t transport,
                                                                               std::int32_t type) {
  // A demo message belongs to no ride, hence -1.
  return std::make_shared<AutoMessage>(transport, type, false, -1, true);
}

std::string AutoMessage::string() {
  generate();
  return autoMessageString_;
}

std::int32_t AutoMessage::fullLength() {
  generate();
  return autoMessageFullLength_;
}

// Until generate() has run, the member holds its initial -1.
std::int32_t AutoMessage::firstOmittedItemIndex() {
  generate();
  return autoMessageFirstOmittedItemIndex_;
}

std::string AutoMessage::autoMessageTransportStr(std::int32_t transport) {
  static const char* const names[] = {"twitter",      "facebook",       "email",           "calendarTitle",
                                      "calendarNote", "dailymileTitle", "dailymileMessage"};
  // The bound 6 is the last index of names and must grow with it; 7 or -1 gives an empty string.
  return transport >= 0 && transport <= 6 ? names[transport] : "";
}

std::string AutoMessage::autoMessageTypeStr(std::int32_t type) {
  static const char* const names[] = {"onStart", "onStop",         "onContinue",
                                      "onDone",  "atTimeInterval", "atDistanceInterval"};
  return type >= 0 && type <= 5 ? names[type] : "";
}

bool AutoMessage::lineMode(std::int32_t transport) { return transport == 2 || transport == 4; }

std::int32_t AutoMessage::maxLengthForTransport(std::int32_t transport) {
  switch (transport) {
    case 0: return gTwitterMaxMessageLength;
    case 1: return gFacebookMaxMessageLength;
    case 5: return gDailymileMaxTitleLength;
    case 6: return gDailymileMaxMessageLength;
    // Email, calendar title and calendar note land here, as do unknown numbers.
    default: return 0;
  }
}

void AutoMessageItem::getAutoMessageItemArray_dict_forItemIDs(std::vector<AutoMessageItem>* array,
                                                              std::map<std::int32_t, AutoMessageItem>* dict,
                                                              const std::vector<std::int32_t>& itemIDs) {
  std::vector<AutoMessageItem> items;
  for (std::int32_t id : itemIDs) {
    // Keeps the table lookup below in bounds: with 24 items, 24 and -1 are dropped silently.
    if (id < 0 || id >= kAutoMessageItemCount) continue;
    items.push_back(AutoMessageItem{id, LocStr(gAutoMessageItemIDToName[id])});
  }
  // Items whose names compare equal stay in the order of itemIDs.
  std::stable_sort(items.begin(), items.end(), [](const AutoMessageItem& a, const AutoMessageItem& b) {
    return ns::localizedCompare(a.itemName, b.itemName) < 0;
  });
  if (dict) {
    dict->clear();
    // A number given twice yields two array rows but one dict entry.
    for (const auto& item : items) (*dict)[item.itemID] = item;
  }
  // Must come after the dict is filled, since the move gives up the contents of items.
  if (array) *array = std::move(items);
}

}  // namespace kelvo
