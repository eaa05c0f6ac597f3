#pragma once
// AutoMessage: the text of one automatic message (a tweet, a post, an e-mail
// update, a calendar title or note, a Dailymile title or message) and its
// sending. A message is short-lived: it is rebuilt from the settings and the
// ride at every question, so the text, full length and first omitted item
// always agree. Only messages waiting for the ride's short link outlive the
// call that made them (AutoMessageGlobals keeps them).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Units.h"
#include "ns/Date.h"
#include "ns/Error.h"

namespace kelvo {

// Transports.
inline constexpr std::int32_t kAutoMessageTransportTwitter = 0;
inline constexpr std::int32_t kAutoMessageTransportFacebook = 1;
inline constexpr std::int32_t kAutoMessageTransportEmail = 2;
inline constexpr std::int32_t kAutoMessageTransportCalendarTitle = 3;
inline constexpr std::int32_t kAutoMessageTransportCalendarNote = 4;
inline constexpr std::int32_t kAutoMessageTransportDailymileTitle = 5;
inline constexpr std::int32_t kAutoMessageTransportDailymileMessage = 6;

// Message types.
inline constexpr std::int32_t kAutoMessageTypeOnStart = 0;
inline constexpr std::int32_t kAutoMessageTypeOnStop = 1;
inline constexpr std::int32_t kAutoMessageTypeOnContinue = 2;
inline constexpr std::int32_t kAutoMessageTypeOnDone = 3;
inline constexpr std::int32_t kAutoMessageTypeAtTimeInterval = 4;
inline constexpr std::int32_t kAutoMessageTypeAtDistanceInterval = 5;

// Item numbers by the names their keys are made of ("AutoMessage" and the name).
namespace autoMessageItem {
enum : std::int32_t {
  RunTime = 0,
  StoppedTime = 1,
  Distance = 2,
  RemainingDistance = 3,
  SpeedPace = 4,
  AverageSpeedPace = 5,
  Elevation = 6,
  Calories = 7,
  Ascent = 8,
  FromAnyBMWTime = 9,
  FromAnyBMWDistance = 10,
  RouteName = 11,
  MapLink = 12,
  SpeakToMe = 13,
  RemainingTime = 14,
  FastestSpeedPace = 15,
  Activity = 16,
  GPXLink = 17,
  FromCompetitorsTime = 18,
  FromCompetitorsDistance = 19,
  Descent = 20,
  SplitSpeedPace = 21,
  Notes = 22,
  Grade = 23,
};
}  // namespace autoMessageItem

// Item numbers the senders look for.
inline constexpr std::int32_t kAutoMessageItemMapLink = 12;
inline constexpr std::int32_t kAutoMessageItemGPXLink = 17;
inline constexpr std::int32_t kAutoMessageItemCount = 24;

// Seconds each request of an automatic message (its entry, post, comment or tweet, a Dailymile entry's track)
// may take in all: a service that takes a request and never answers holds the ride's later messages to it no
// longer than this.
inline constexpr double kAutoMessageRequestTimeLimit = 20.0;

// Choosers show rows 0 ..< the limit.
inline constexpr std::int32_t AutoMessageTimeIntervalLimit = 10;
inline constexpr std::int32_t AutoMessageDistanceIntervalLimit = 12;

// The localisation keys of the item names, by item number.
extern const char* const gAutoMessageItemIDToName[kAutoMessageItemCount];

// One entry of an item editor's list.
struct AutoMessageItem {
  std::int32_t itemID = 0;
  std::string itemName;

  // The items of these numbers sorted by their localised names; either out-argument may be null.
  static void getAutoMessageItemArray_dict_forItemIDs(std::vector<AutoMessageItem>* array,
                                                      std::map<std::int32_t, AutoMessageItem>* dict,
                                                      const std::vector<std::int32_t>& itemIDs);
};

class AutoMessage : public std::enable_shared_from_this<AutoMessage> {
 public:
  static std::shared_ptr<AutoMessage> autoMessageForCurrentRunWithTransport_type(std::int32_t transport,
                                                                                 std::int32_t type);
  // A stored ride (the sharing menu, the calendar copy).
  static std::shared_ptr<AutoMessage> autoMessageForRun_transport_type(std::int32_t runID, std::int32_t transport,
                                                                       std::int32_t type);
  // Sample values, for the item editors' previews.
  static std::shared_ptr<AutoMessage> autoMessageForDemoWithTransport_type(std::int32_t transport, std::int32_t type);

  AutoMessage(std::int32_t transport, std::int32_t type, bool useCurrentRun, std::int32_t runID, bool demo);

  // Each rebuilds the whole text first.
  std::string string();
  std::int32_t fullLength();
  std::int32_t firstOmittedItemIndex();

  std::int32_t autoMessageTransport() const { return autoMessageTransport_; }
  std::int32_t autoMessageType() const { return autoMessageType_; }
  std::int32_t runID() const { return runID_; }
  bool demo() const { return demo_; }
  void setAutoMessageTimeInterval(double seconds) { autoMessageTimeInterval_ = seconds; }
  void setAutoMessageDistanceInterval(double meters) { autoMessageDistanceInterval_ = meters; }
  double autoMessageTimeInterval() const { return autoMessageTimeInterval_; }
  double autoMessageDistanceInterval() const { return autoMessageDistanceInterval_; }

  // Sends now, or parks an onStart message that carries the map link until the ride's short link exists or
  // its request's time is out, and with it the later messages of its transport (AutoMessage+Post.cpp).
  void post();
  void postAutoMessage();
  // The message's sending with its text (and a Dailymile entry's ride) as they are now, for later.
  std::function<void()> preparedPostAutoMessage();

  static std::string autoMessageTransportStr(std::int32_t transport);
  static std::string autoMessageTypeStr(std::int32_t type);
  static bool lineMode(std::int32_t transport);
  // 0: no limit.
  static std::int32_t maxLengthForTransport(std::int32_t transport);
  // The transport's list of that type, or nullopt.
  static std::optional<std::string> itemListForTransport_type(std::int32_t transport, std::int32_t type);

  static double timeIntervalForTimeIntervalID(std::int32_t timeIntervalID);
  static double distanceIntervalForDistanceIntervalID(std::int32_t distanceIntervalID);
  static std::string timeIntervalNameForRow(std::int32_t row);
  static std::string distanceIntervalNameForRow(std::int32_t row);

  // AutoMessageGlobals (AutoMessage+Launch.cpp, AutoMessage+Post.cpp).
  static void classInit();
  static void classRelease();
  // continued: the stopped ride is resumed (not used here).
  static void startRun(bool continued);
  static void stopRun();
  // Queues the current ride's map file for the link messages carry.
  static void mapLinkUpdate();
  // The short link has come (or failed): parked messages go out.
  static void urlShortened();
  // A text the rider read and sent by hand (the on-done share) as the ride's Twitter or Facebook message of
  // `type`: it goes as the automatic ones do, behind the messages before it on its service, and what becomes
  // of it is said as of them.
  static void postText_transport_type(const std::string& text, std::int32_t transport, std::int32_t type);
  // The map refresh tick (every 60 s while a ride is on).
  static void timerFireUpdate();
  static std::size_t delayedAutoPostCount();
  // Messages sent and not yet answered, or waiting for the one before them or for the ride's short link
  // (every transport).
  static std::size_t messagesOnTheirWay();
  // The same named for the rider ("Twitter tweet (stop)"), per service the one being sent first.
  static std::vector<std::string> messagesOnTheirWayNames();

  // ---- what became of the messages made ----
  // Seconds each request of a message may take (kAutoMessageRequestTimeLimit, as the network gives it).
  static double requestTimeLimit();
  // "Twitter tweet (stop)", "Facebook comment (done)", "Dailymile entry update (time interval)": the service,
  // what the message is there (`kind`), and its event.
  static std::string messageName(std::int32_t transport, std::int32_t type, const std::string& kind);
  // Why a message was not sent: a transport error ("no answer within 20 s" when its time ran out) or the
  // service's refusal (its text, when it gave one).
  static std::string notSentReason(const std::optional<ns::Error>& error, const std::optional<std::string>& refusal);
  // Why a message waiting behind another of its type was not sent.
  static constexpr const char* kReplacedReason = "replaced by a newer one";
  // A message made and not sent: logged now, and kept (credentials hidden) until taken.
  static void noteNotSent(const std::string& name, const std::string& reason);
  // "<name>: <reason>" of each message not sent since the last call, in the order they failed.
  static std::vector<std::string> takeMessagesNotSent();
  // Seconds the wait after a ride lasts at most, on either clock (three requests' time limits).
  static double waitAfterRideLimit();
  // Runs the main loop until no message is on its way: each is answered, refused or out of its request's time.
  // On the fake clock, while nothing is on the network, the clock runs on to what comes next (an answer dated
  // on it, a request's time limit).
  // A service that lets a request run out its time meanwhile is not tried again: its messages still waiting
  // are said not sent (notTriedReason). A start message waiting for the ride's short link goes once its time
  // is out. Once the wait has lasted a few seconds, `say` is told what it waits for; at waitAfterRideLimit
  // every message still on its way is given up (giveUpMessagesOnTheirWay), and so is it once `endedBy` names
  // what ends the command ("SIGTERM"; "" while nothing does).
  static void waitForMessagesOnTheirWay(const std::function<void(const std::string&)>& say,
                                        const std::function<std::string()>& endedBy = nullptr);
  // The reason a message on its way is not sent when `what` ("SIGTERM") ends the command.
  static std::string endedReason(const std::string& what);
  // Whether a message's failure ends its service's turn: within the wait after the ride, its request ran out
  // its time. The transports then say their waiting messages not sent, with notTriedReason.
  static bool serviceGivesUp(const std::optional<ns::Error>& error);
  static std::string notTriedReason();
  // Every message on its way cut off or dropped, and said not sent with the reason.
  static void giveUpMessagesOnTheirWay(const std::string& reason);
  static std::optional<ns::Date> lastMapLinkTime();

 private:
  void generate();
  void appendString(const std::string& text);
  void appendItem(std::string text, std::int32_t index);
  std::string beginString();
  std::string endStringAddEndingPunctuation(bool punctuation);
  std::string itemString(std::int32_t item);

  std::int32_t autoMessageTransport_;
  std::int32_t autoMessageType_;
  bool useCurrentRun_;
  std::int32_t runID_;
  bool demo_;
  std::string autoMessageString_;
  std::int32_t autoMessageFullLength_ = 0;
  std::int32_t autoMessageFirstOmittedItemIndex_ = -1;
  double autoMessageTimeInterval_ = 0;
  double autoMessageDistanceInterval_ = 0;
};

}  // namespace kelvo
