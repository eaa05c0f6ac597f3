// Least behaviour until the message texts land: calendar texts only; sending is noted.
#include "messaging/AutoMessage.h"

#include <algorithm>

#include "foundation/Identity.h"
#include "foundation/NeighbourCalls.h"
#include "ns/StringEncoding.h"
#include "recording/Model.h"
#include "storage/Run.h"

namespace kelvo {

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
  return std::make_shared<AutoMessage>(transport, type, true, Model::getCurrentRunID(), false);
}

std::shared_ptr<AutoMessage> AutoMessage::autoMessageForRun_transport_type(std::int32_t runID, std::int32_t transport,
                                                                           std::int32_t type) {
  return std::make_shared<AutoMessage>(transport, type, false, runID, false);
}

std::shared_ptr<AutoMessage> AutoMessage::autoMessageForDemoWithTransport_type(std::int32_t transport,
                                                                               std::int32_t type) {
  return std::make_shared<AutoMessage>(transport, type, false, -1, true);
}

void AutoMessage::generate() {
  autoMessageString_.clear();
  autoMessageFullLength_ = 0;
  autoMessageFirstOmittedItemIndex_ = -1;
  if (autoMessageTransport_ == 3) autoMessageString_ = Run::emailSubjectForRun_runFileType(runID_, 0);
  if (autoMessageTransport_ == 4) autoMessageString_ = Run::runDataEmailForRun_runDataExportType(runID_, 1);
}

std::string AutoMessage::string() {
  generate();
  return autoMessageString_;
}

std::int32_t AutoMessage::fullLength() {
  generate();
  return autoMessageFullLength_;
}

std::int32_t AutoMessage::firstOmittedItemIndex() {
  generate();
  return autoMessageFirstOmittedItemIndex_;
}

void AutoMessage::post() { postAutoMessage(); }

void AutoMessage::postAutoMessage() {
  NeighbourCalls::note("AutoMessage postAutoMessage " + autoMessageTransportStr(autoMessageTransport_) + " " +
                       autoMessageTypeStr(autoMessageType_));
}

std::string AutoMessage::autoMessageTransportStr(std::int32_t transport) {
  static const char* const names[] = {"twitter",      "facebook",       "email",           "calendarTitle",
                                      "calendarNote", "dailymileTitle", "dailymileMessage"};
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
    default: return 0;
  }
}

std::optional<std::string> AutoMessage::itemListForTransport_type(std::int32_t, std::int32_t) { return std::nullopt; }

void AutoMessage::startRun(bool continued) {
  NeighbourCalls::note(continued ? "AutoMessage startRun YES" : "AutoMessage startRun NO");
}
void AutoMessage::stopRun() { NeighbourCalls::note("AutoMessage stopRun"); }
void AutoMessage::mapLinkUpdate() { NeighbourCalls::note("AutoMessage mapLinkUpdate"); }
void AutoMessage::urlShortened() { NeighbourCalls::note("AutoMessage urlShortened"); }
void AutoMessage::timerFireUpdate() {}
std::size_t AutoMessage::delayedAutoPostCount() { return 0; }
std::optional<ns::Date> AutoMessage::lastMapLinkTime() { return std::nullopt; }

void AutoMessageItem::getAutoMessageItemArray_dict_forItemIDs(std::vector<AutoMessageItem>* array,
                                                              std::map<std::int32_t, AutoMessageItem>* dict,
                                                              const std::vector<std::int32_t>& itemIDs) {
  std::vector<AutoMessageItem> items;
  for (std::int32_t id : itemIDs) {
    if (id < 0 || id >= kAutoMessageItemCount) continue;
    items.push_back(AutoMessageItem{id, LocStr(gAutoMessageItemIDToName[id])});
  }
  std::stable_sort(items.begin(), items.end(), [](const AutoMessageItem& a, const AutoMessageItem& b) {
    return ns::localizedCompare(a.itemName, b.itemName) < 0;
  });
  if (dict) {
    dict->clear();
    for (const auto& item : items) (*dict)[item.itemID] = item;
  }
  if (array) *array = std::move(items);
}

}  // namespace kelvo
