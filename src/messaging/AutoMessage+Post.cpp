// Sending automatic messages: start messages that carry the map link wait for
// the ride's short link; the ride's map file on the sharing server is kept
// fresh while a ride is on (AutoMessageGlobals).
#include <algorithm>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Applog.h"
#include "foundation/Globals.h"
#include "foundation/NeighbourCalls.h"
#include "messaging/AutoMessage.h"
#include "messaging/EmailUpdates.h"
#include "net/NetworkConditions.h"
#include "ns/Clock.h"
#include "ns/Format.h"
#include "ns/RunLoop.h"
#include "ns/Timer.h"
#include "recording/Model.h"
#include "social/dailymile/Dailymile.h"
#include "social/facebook/TXFacebook.h"
#include "social/twitter/Twitter.h"
#include "storage/Run.h"

namespace kelvo {

namespace {

constexpr double kMapRefreshTick = 60.0;
constexpr double kMapRefreshAge = 310.0;

// Each service gets one message at a time, the next once the one before has been answered: sent at once,
// a later message could reach the service first ("finished" posted before "stopped").
struct AutoMessageGlobals : TwitterApiDelegate {
  std::vector<std::shared_ptr<AutoMessage>> delayedAutoPosts;
  ns::Date lastMapLinkTime = gAppStartTime;
  std::unique_ptr<ns::Timer> timerUpdate;

  struct Tweet {
    std::int32_t type;
    std::string text;
  };
  static std::string tweetName(std::int32_t type) {
    return AutoMessage::messageName(kAutoMessageTransportTwitter, type, "tweet");
  }
  // One Twitter request per message type, and of them one on its way at a time (the slot of
  // `tweetSendingType`), the others waiting in order. A newer tweet of a type replaces the last one waiting
  // when that is of its type (a count made stale by a slow service); it never overtakes another. One answered
  // is released at the next post, as its reply may still be on the stack.
  std::unique_ptr<Twitter> twitterApiStatusesUpdateOnStart, twitterApiStatusesUpdateOnStop,
      twitterApiStatusesUpdateOnContinue, twitterApiStatusesUpdateOnDone, twitterApiStatusesUpdateAtTimeInterval,
      twitterApiStatusesUpdateAtDistanceInterval;
  std::optional<std::int32_t> tweetSendingType;
  std::deque<Tweet> tweetsWaiting;
  std::vector<std::unique_ptr<Twitter>> tweetsAnswered;

  struct FacebookMessage {
    std::string text;
    // The post it comments on, when known as it was made; else chosen as it goes, once the messages before
    // it (the ride's first post among them) have been answered.
    std::optional<std::string> postID;
    bool newPost = false;
    std::int32_t type = kAutoMessageTypeOnStart;
  };
  static std::string facebookName(std::int32_t type, bool comment) {
    return AutoMessage::messageName(kAutoMessageTransportFacebook, type, comment ? "comment" : "post");
  }
  // The name of the message on its way.
  std::string facebookSendingName;
  // The Facebook request on its way, in the slot of its kind (the other stays empty); the request keeps
  // its call alive until it has handed over the reply.
  std::shared_ptr<TXFacebook> txFacebookStreamPublish, txFacebookAddComment, txFacebookSetStatus;
  std::deque<FacebookMessage> facebookWaiting;

  ~AutoMessageGlobals() override {
    if (Twitter* sending = tweetSending()) sending->cancel();
    if (TXFacebook* sending = facebookSending()) sending->setOnFinished(nullptr);
  }

  std::unique_ptr<Twitter>* tweetOfType(std::int32_t type) {
    switch (type) {
      case kAutoMessageTypeOnStart: return &twitterApiStatusesUpdateOnStart;
      case kAutoMessageTypeOnStop: return &twitterApiStatusesUpdateOnStop;
      case kAutoMessageTypeOnContinue: return &twitterApiStatusesUpdateOnContinue;
      case kAutoMessageTypeOnDone: return &twitterApiStatusesUpdateOnDone;
      case kAutoMessageTypeAtTimeInterval: return &twitterApiStatusesUpdateAtTimeInterval;
      case kAutoMessageTypeAtDistanceInterval: return &twitterApiStatusesUpdateAtDistanceInterval;
      default: return nullptr;
    }
  }
  Twitter* tweetSending() { return tweetSendingType ? tweetOfType(*tweetSendingType)->get() : nullptr; }

  void tweet(std::int32_t type, const std::string& text) {
    if (!tweetOfType(type)) return;
    tweetsAnswered.clear();
    if (!tweetsWaiting.empty() && tweetsWaiting.back().type == type)
      tweetsWaiting.back().text = text;
    else
      tweetsWaiting.push_back({type, text});
    sendNextTweet();
  }
  void sendNextTweet() {
    while (!tweetSendingType && !tweetsWaiting.empty()) {
      Tweet next = std::move(tweetsWaiting.front());
      tweetsWaiting.pop_front();
      std::unique_ptr<Twitter>& slot = *tweetOfType(next.type);
      slot = std::make_unique<Twitter>();
      tweetSendingType = next.type;
      Twitter* sending = slot.get();
      sending->setDelegate(this);
      sending->setTimeLimit(AutoMessage::requestTimeLimit());
      sending->apiStatusesUpdateWithStatus_inReplyToStatusID(next.text, std::nullopt);
      // Nothing went out (or it was answered at once): no reply is still to come.
      if (tweetSending() == sending && !sending->loading()) {
        if (!gAppOffline) AutoMessage::noteNotSent(tweetName(next.type), "no request could be made");
        tweetAnswered(sending);
      }
    }
  }
  void tweetAnswered(Twitter* twitter) {
    if (!twitter || tweetSending() != twitter) return;
    std::unique_ptr<Twitter>& slot = *tweetOfType(*tweetSendingType);
    slot->setDelegate(nullptr);
    tweetsAnswered.push_back(std::move(slot));
    tweetSendingType.reset();
    sendNextTweet();
  }
  void twitterApiSucceeded_response_isDuplicateUpdate(Twitter* twitter, const ns::Value&, bool) override {
    tweetAnswered(twitter);
  }
  void twitterApiFailed_error_textResponse_textContentType(Twitter* twitter, const std::optional<ns::Error>& error,
                                                           const std::optional<std::string>& textResponse,
                                                           const std::optional<std::string>&) override {
    applog("AutoMessage twitterApiFailed", "%@",
           error ? error->localizedDescription : textResponse.value_or(std::string()));
    if (twitter && tweetSending() == twitter)
      AutoMessage::noteNotSent(tweetName(*tweetSendingType),
                               AutoMessage::notSentReason(error, error ? std::nullopt : textResponse));
    tweetAnswered(twitter);
  }

  TXFacebook* facebookSending() const {
    return txFacebookStreamPublish ? txFacebookStreamPublish.get() : txFacebookAddComment.get();
  }
  void postToFacebook(const std::string& text, std::int32_t type, bool firstOfRide) {
    FacebookMessage message{text, std::nullopt, false, type};
    // A ride's start message is its own post, whatever an earlier ride's reply leaves stored meanwhile.
    if (firstOfRide)
      message.newPost = true;
    else
      message.postID = TXFacebook::onStartPostID();
    facebookWaiting.push_back(std::move(message));
    sendNextFacebookMessage();
  }
  void sendNextFacebookMessage() {
    while (!facebookSending() && !facebookWaiting.empty()) {
      FacebookMessage next = std::move(facebookWaiting.front());
      facebookWaiting.pop_front();
      // Every later message of the ride is a comment on its first post.
      std::optional<std::string> postID = next.newPost ? std::nullopt : next.postID;
      if (!next.newPost && !postID) postID = TXFacebook::onStartPostID();
      auto call = std::make_shared<TXFacebook>();
      std::shared_ptr<TXFacebook>& slot = postID ? txFacebookAddComment : txFacebookStreamPublish;
      slot = call;
      facebookSendingName = facebookName(next.type, postID.has_value());
      call->setTimeLimit(AutoMessage::requestTimeLimit());
      call->setOnFinished([this, sent = call.get()](const std::optional<ns::Error>& error) {
        if (error && facebookSending() == sent) AutoMessage::noteNotSent(facebookSendingName, facebookReason(*error));
        facebookAnswered(sent);
      });
      if (postID)
        call->facebookAddComment_postID(next.text, *postID);
      else
        call->facebookStreamPublishAndSaveOnStartPostID(next.text);
      if (slot == call && !(call->request() && call->request()->loading())) {
        call->setOnFinished(nullptr);
        slot.reset();
        if (!gAppOffline) AutoMessage::noteNotSent(facebookSendingName, "no request could be made");
      }
    }
  }
  // The service's own errors are refusals; the others are the transport's.
  static std::string facebookReason(const ns::Error& error) {
    if (error.domain == kFacebookErrorDomain)
      return AutoMessage::notSentReason(std::nullopt, TXFacebook::messageFromError_pTitle(error, nullptr));
    return AutoMessage::notSentReason(error, std::nullopt);
  }
  void facebookAnswered(TXFacebook* call) {
    if (!call || facebookSending() != call) return;
    (txFacebookStreamPublish.get() == call ? txFacebookStreamPublish : txFacebookAddComment).reset();
    sendNextFacebookMessage();
  }

  std::vector<std::string> onTheirWayNames() const {
    std::vector<std::string> names;
    if (tweetSendingType) names.push_back(tweetName(*tweetSendingType));
    for (const Tweet& tweet : tweetsWaiting) names.push_back(tweetName(tweet.type));
    if (facebookSending()) names.push_back(facebookSendingName);
    for (const FacebookMessage& message : facebookWaiting)
      names.push_back(facebookName(message.type, !message.newPost));
    return names;
  }
  std::size_t onTheirWay() const {
    return (tweetSendingType ? 1 : 0) + tweetsWaiting.size() + (facebookSending() ? 1 : 0) + facebookWaiting.size();
  }
};

std::unique_ptr<AutoMessageGlobals> gAutoMessageGlobals;

// Whether the transport's onStart list carries the map link and is switched on.
bool onStartHasMapLink(std::int32_t transport) {
  switch (transport) {
    case kAutoMessageTransportEmail:
      return EmailUpdates::emailUpdatesAutoMessageTypeHasMapLink_enabled(kAutoMessageTypeOnStart, true);
    case kAutoMessageTransportDailymileTitle:
    case kAutoMessageTransportDailymileMessage:
      return Dailymile::dailymileAutoMessageTypeHasMapLink_enabled(kAutoMessageTypeOnStart, true);
    case kAutoMessageTransportTwitter:
      return Twitter::twitterAutoMessageTypeHasMapLink_enabled(kAutoMessageTypeOnStart, true);
    case kAutoMessageTransportFacebook:
      return TXFacebook::facebookAutoMessageTypeHasMapLink_enabled(kAutoMessageTypeOnStart, true);
    default: return false;
  }
}

}  // namespace

void AutoMessage::classInit() {
  gAutoMessageGlobals = std::make_unique<AutoMessageGlobals>();
  takeMessagesNotSent();  // what an earlier life of the application left unsaid is not this one's
}

void AutoMessage::classRelease() { gAutoMessageGlobals.reset(); }

void AutoMessage::post() {
  if (autoMessageType_ == kAutoMessageTypeOnStart && runID_ != -1 && gAutoMessageGlobals &&
      onStartHasMapLink(autoMessageTransport_)) {
    std::optional<std::string> shortLink = Run::shortenedGoogleMapsURLForRun(runID_);
    if (!shortLink || shortLink->empty()) {
      gAutoMessageGlobals->delayedAutoPosts.push_back(shared_from_this());
      return;
    }
  }
  postAutoMessage();
}

void AutoMessage::postAutoMessage() {
  applog("AutoMessage postAutoMessage", "%@, %@", autoMessageTransportStr(autoMessageTransport_),
         autoMessageTypeStr(autoMessageType_));
  if (gPhoneSimulator || gAppOffline) return;
  switch (autoMessageTransport_) {
    case kAutoMessageTransportEmail:
      EmailUpdates::sendEmailMessage_subject_toList_autoMessageType(
          string(), Run::emailSubjectForRun_runFileType(runID_, 0), std::nullopt, autoMessageType_);
      break;
    case kAutoMessageTransportDailymileMessage: {
      // An entry carries a title and a message, each built from its own list.
      AutoMessage title(kAutoMessageTransportDailymileTitle, autoMessageType_, useCurrentRun_, runID_, demo_);
      title.setAutoMessageTimeInterval(autoMessageTimeInterval_);
      title.setAutoMessageDistanceInterval(autoMessageDistanceInterval_);
      Dailymile::sendAutoEntry(runID_, autoMessageType_, title.string(), string());
      break;
    }
    case kAutoMessageTransportTwitter:
      if (gAutoMessageGlobals) gAutoMessageGlobals->tweet(autoMessageType_, string());
      break;
    case kAutoMessageTransportFacebook:
      if (gAutoMessageGlobals)
        gAutoMessageGlobals->postToFacebook(string(), autoMessageType_, autoMessageType_ == kAutoMessageTypeOnStart);
      break;
    default: break;
  }
}

void AutoMessage::postText_transport_type(const std::string& text, std::int32_t transport, std::int32_t type) {
  applog("AutoMessage postText", "%@, %@", autoMessageTransportStr(transport), autoMessageTypeStr(type));
  if (gPhoneSimulator || gAppOffline || !gAutoMessageGlobals) return;
  if (transport == kAutoMessageTransportTwitter) gAutoMessageGlobals->tweet(type, text);
  if (transport == kAutoMessageTransportFacebook)
    gAutoMessageGlobals->postToFacebook(text, type, type == kAutoMessageTypeOnStart);
}

void AutoMessage::urlShortened() {
  NeighbourCalls::note("AutoMessage urlShortened");
  if (!gAutoMessageGlobals) return;
  std::vector<std::shared_ptr<AutoMessage>> parked;
  parked.swap(gAutoMessageGlobals->delayedAutoPosts);
  for (const auto& message : parked) message->postAutoMessage();
}

void AutoMessage::startRun(bool continued) {
  NeighbourCalls::note(continued ? "AutoMessage startRun YES" : "AutoMessage startRun NO");
  if (gAutoMessageGlobals && !gAutoMessageGlobals->timerUpdate)
    gAutoMessageGlobals->timerUpdate = ns::Timer::scheduled(kMapRefreshTick, true, [] { timerFireUpdate(); });
}

void AutoMessage::stopRun() {
  NeighbourCalls::note("AutoMessage stopRun");
  if (gAutoMessageGlobals) gAutoMessageGlobals->timerUpdate.reset();
}

void AutoMessage::mapLinkUpdate() {
  NeighbourCalls::note("AutoMessage mapLinkUpdate");
  if (!gPhoneSimulator && !gAppOffline) Run::uploadKMLFileForRun(Model::getCurrentRunID());
  if (gAutoMessageGlobals) gAutoMessageGlobals->lastMapLinkTime = ns::Date::date();
}

void AutoMessage::timerFireUpdate() {
  if (!gAutoMessageGlobals || !gPeriodicMapUploadEnabled) return;
  if (!(Twitter::twitterAnyEnabledAutoMessageTypeOtherThanOnDoneHasMapLink() ||
        TXFacebook::facebookAnyEnabledAutoMessageTypeOtherThanOnDoneHasMapLink() ||
        EmailUpdates::emailUpdatesAnyEnabledAutoMessageTypeOtherThanOnDoneHasMapLink() ||
        Dailymile::dailymileAnyEnabledAutoMessageTypeOtherThanOnDoneHasMapLink()))
    return;
  std::int32_t state = Model::getRunState();
  if (state != 1 && state != 2) return;
  if (ns::Date::date().timeIntervalSinceDate(gAutoMessageGlobals->lastMapLinkTime) > kMapRefreshAge) mapLinkUpdate();
}

std::size_t AutoMessage::messagesOnTheirWay() {
  return (gAutoMessageGlobals ? gAutoMessageGlobals->onTheirWay() : 0) + Dailymile::autoEntriesInFlight();
}

std::size_t AutoMessage::delayedAutoPostCount() {
  return gAutoMessageGlobals ? gAutoMessageGlobals->delayedAutoPosts.size() : 0;
}

std::optional<ns::Date> AutoMessage::lastMapLinkTime() {
  if (!gAutoMessageGlobals) return std::nullopt;
  return gAutoMessageGlobals->lastMapLinkTime;
}

namespace {

// Seconds a wait for the messages goes on before it says what it waits for.
constexpr double kWaitSaidAfter = 3.0;
// A refusal's text is cut to this many bytes (whole UTF-8 characters) for the line that says it.
constexpr std::size_t kReasonTextMax = 160;

// The messages made and not sent, in the order they failed, until taken. Outside the globals: a reply
// that comes as the application ends is still said.
std::vector<std::string>& messagesNotSent() {
  static std::vector<std::string> lines;
  return lines;
}

// The text on one line, blanks squeezed, cut to kReasonTextMax bytes without splitting a character.
std::string oneLine(const std::string& text) {
  std::string line;
  for (const char c : text) {
    const bool blank = c == '\n' || c == '\r' || c == '\t' || c == ' ';
    if (blank && (line.empty() || line.back() == ' ')) continue;
    line += blank ? ' ' : c;
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  if (line.size() > kReasonTextMax) {
    std::size_t cut = kReasonTextMax;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    line = line.substr(0, cut) + "...";
  }
  return line;
}

}  // namespace

double AutoMessage::requestTimeLimit() {
  return net::NetworkConditions::effectiveTimeout(kAutoMessageRequestTimeLimit);
}

std::string AutoMessage::messageName(std::int32_t transport, std::int32_t type, const std::string& kind) {
  static const char* const events[] = {"start", "stop", "continue", "done", "time interval", "distance interval"};
  const std::string service = transport == kAutoMessageTransportTwitter    ? "Twitter"
                              : transport == kAutoMessageTransportFacebook ? "Facebook"
                              : transport == kAutoMessageTransportEmail    ? "E-mail"
                                                                           : "Dailymile";
  return service + " " + kind + (type >= 0 && type <= 5 ? std::string(" (") + events[type] + ")" : std::string());
}

std::string AutoMessage::notSentReason(const std::optional<ns::Error>& error,
                                       const std::optional<std::string>& refusal) {
  if (error) {
    if (error->code == ns::kURLErrorTimedOut) return ns::format("no answer within %g s", requestTimeLimit());
    const std::string what = oneLine(error->localizedDescription);
    return what.empty() ? ns::format("no answer (error %d)", error->code) : "no answer: " + what;
  }
  const std::string text = oneLine(refusal.value_or(""));
  return text.empty() ? "refused" : "refused: " + text;
}

void AutoMessage::noteNotSent(const std::string& name, const std::string& reason) {
  applog("AutoMessage notSent", "%@: %@", name, reason);
  messagesNotSent().push_back(name + ": " + reason);
}

std::vector<std::string> AutoMessage::takeMessagesNotSent() {
  std::vector<std::string> lines;
  lines.swap(messagesNotSent());
  return lines;
}

std::vector<std::string> AutoMessage::messagesOnTheirWayNames() {
  std::vector<std::string> names;
  if (gAutoMessageGlobals) names = gAutoMessageGlobals->onTheirWayNames();
  for (std::string& name : Dailymile::autoEntriesOnTheirWay()) names.push_back(std::move(name));
  return names;
}

void AutoMessage::waitForMessagesOnTheirWay(const std::function<void(const std::string&)>& say) {
  ns::RunLoop& loop = ns::RunLoop::main();
  const double limit = requestTimeLimit();
  const double began = ns::Clock::monotonicSeconds();
  double lastSettled = began;
  bool said = false;
  for (std::size_t left = messagesOnTheirWay(); left > 0;) {
    loop.runUntil([left] { return messagesOnTheirWay() != left; }, 0.25);
    const double now = ns::Clock::monotonicSeconds();
    if (const std::size_t still = messagesOnTheirWay(); still != left) {
      left = still;
      lastSettled = now;
      continue;
    }
    if (!said && now - began >= kWaitSaidAfter && say) {
      said = true;
      std::string names;
      for (const std::string& name : messagesOnTheirWayNames()) names += (names.empty() ? "" : ", ") + name;
      say(ns::format("waiting for the ride's messages on their way, one at a time per service, each at most %g s: %@",
                     limit, names));
    }
    // An entry and its track each have their time: nothing settled in longer than both is not waited for.
    if (now - lastSettled > 2 * limit + 10) {
      for (const std::string& name : messagesOnTheirWayNames())
        noteNotSent(name, "still unanswered when the wait ended");
      return;
    }
  }
}

}  // namespace kelvo
