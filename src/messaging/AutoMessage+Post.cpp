// Sending automatic messages: start messages that carry the map link wait for
// the ride's short link; the ride's map file on the sharing server is kept
// fresh while a ride is on (AutoMessageGlobals).
#include <algorithm>
#include <deque>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Applog.h"
#include "foundation/Globals.h"
#include "foundation/NeighbourCalls.h"
#include "messaging/AutoMessage.h"
#include "messaging/EmailUpdates.h"
#include "net/NetworkConditions.h"
#include "net/URLConnection.h"
#include "ns/Clock.h"
#include "ns/Format.h"
#include "ns/Redact.h"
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
  // A message made while its service waits for the ride's short link: the start message that carries the
  // link, and after it the service's later messages, which it holds behind it (sent at once, they would reach
  // the service first). Each is sent as it was made; the start message is made again once the link has come.
  struct Parked {
    std::int32_t transport;
    std::string name;
    std::function<void()> send;
    // The start message to make again with the link; null for the messages behind it.
    std::shared_ptr<AutoMessage> withLink;
    // The start message goes, link or not, once its own time is out: on the main loop's clock while the ride
    // goes on, and on the real clock in the wait after it (which does not move a fake clock).
    std::unique_ptr<ns::Timer> timeOut;
    double realTimeOut = 0;
  };
  std::vector<Parked> delayedAutoPosts;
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

  // What a newer message of `type` makes stale among those waiting behind the one on its way, said replaced:
  // the one right before it when of its type, an interval message of its type, and every interval message
  // once the ride's done message is made. The ride's events (start, stop, continue, done) are never dropped
  // for another, so a slow service still gets the done message within its time after the counts of the
  // ride's first minutes.
  template <class Message, class Name>
  static void dropStale(std::deque<Message>& waiting, std::int32_t type, const Name& name) {
    const auto interval = [](std::int32_t t) {
      return t == kAutoMessageTypeAtTimeInterval || t == kAutoMessageTypeAtDistanceInterval;
    };
    for (auto it = waiting.begin(); it != waiting.end();) {
      const bool last = std::next(it) == waiting.end();
      const bool stale =
          (it->type == type && (last || interval(type))) || (type == kAutoMessageTypeOnDone && interval(it->type));
      if (!stale) {
        ++it;
        continue;
      }
      AutoMessage::noteNotSent(name(*it), AutoMessage::kReplacedReason);
      it = waiting.erase(it);
    }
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
    dropStale(tweetsWaiting, type, [](const Tweet& waiting) { return tweetName(waiting.type); });
    tweetsWaiting.push_back({type, text});
    sendNextTweet();
  }
  // Each tweet still waiting, said not sent and dropped.
  void dropTweetsWaiting(const std::string& reason) {
    for (const Tweet& waiting : tweetsWaiting) AutoMessage::noteNotSent(tweetName(waiting.type), reason);
    tweetsWaiting.clear();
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
           applogExcerpt(error ? error->localizedDescription : textResponse.value_or(std::string())));
    if (twitter && tweetSending() == twitter) {
      AutoMessage::noteNotSent(tweetName(*tweetSendingType),
                               AutoMessage::notSentReason(error, error ? std::nullopt : textResponse));
      if (AutoMessage::serviceGivesUp(error)) dropTweetsWaiting(AutoMessage::notTriedReason());
    }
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
    dropStale(facebookWaiting, type,
              [](const FacebookMessage& waiting) { return facebookName(waiting.type, !waiting.newPost); });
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
        if (error && facebookSending() == sent) {
          AutoMessage::noteNotSent(facebookSendingName, facebookReason(*error));
          if (AutoMessage::serviceGivesUp(error)) dropFacebookWaiting(AutoMessage::notTriedReason());
        }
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
  void dropFacebookWaiting(const std::string& reason) {
    for (const FacebookMessage& waiting : facebookWaiting)
      AutoMessage::noteNotSent(facebookName(waiting.type, !waiting.newPost), reason);
    facebookWaiting.clear();
  }
  // Every message on its way, said not sent: the one being sent is cut off, the others dropped.
  void giveUp(const std::string& reason) {
    for (Parked& parked : delayedAutoPosts) AutoMessage::noteNotSent(parked.name, reason);
    delayedAutoPosts.clear();
    if (Twitter* sending = tweetSending()) {
      AutoMessage::noteNotSent(tweetName(*tweetSendingType), reason);
      sending->cancel();
      tweetsAnswered.push_back(std::move(*tweetOfType(*tweetSendingType)));
      tweetSendingType.reset();
    }
    dropTweetsWaiting(reason);
    if (TXFacebook* sending = facebookSending()) {
      AutoMessage::noteNotSent(facebookSendingName, reason);
      sending->setOnFinished(nullptr);
      if (sending->request()) sending->request()->cancel();
      txFacebookStreamPublish.reset();
      txFacebookAddComment.reset();
    }
    dropFacebookWaiting(reason);
  }

  void facebookAnswered(TXFacebook* call) {
    if (!call || facebookSending() != call) return;
    (txFacebookStreamPublish.get() == call ? txFacebookStreamPublish : txFacebookAddComment).reset();
    sendNextFacebookMessage();
  }

  std::vector<std::string> onTheirWayNames() const {
    std::vector<std::string> names;
    for (const Parked& parked : delayedAutoPosts) names.push_back(parked.name);
    if (tweetSendingType) names.push_back(tweetName(*tweetSendingType));
    for (const Tweet& tweet : tweetsWaiting) names.push_back(tweetName(tweet.type));
    if (facebookSending()) names.push_back(facebookSendingName);
    for (const FacebookMessage& message : facebookWaiting)
      names.push_back(facebookName(message.type, !message.newPost));
    return names;
  }
  std::size_t onTheirWay() const {
    return delayedAutoPosts.size() + (tweetSendingType ? 1 : 0) + tweetsWaiting.size() + (facebookSending() ? 1 : 0) +
           facebookWaiting.size();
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

// What a message is on its service, for the lines that say it not sent.
std::string kindOfMessage(std::int32_t transport, std::int32_t type) {
  switch (transport) {
    case kAutoMessageTransportTwitter: return "tweet";
    case kAutoMessageTransportFacebook: return type == kAutoMessageTypeOnStart ? "post" : "comment";
    case kAutoMessageTransportEmail: return "update";
    case kAutoMessageTransportDailymileTitle: return "title";
    default: return type == kAutoMessageTypeOnStart ? "entry" : "entry update";
  }
}

bool hasShortLink(std::int32_t runID) {
  const std::optional<std::string> shortLink = Run::shortenedGoogleMapsURLForRun(runID);
  return shortLink && !shortLink->empty();
}

// Seconds before parked messages whose sending another process's lock put off are tried again.
constexpr double kParkedRetry = 1.0;

// Sends the service's parked messages in the order made: the start message with the link when it has come,
// else as it was made (without it).
void releaseParked(std::int32_t transport) {
  if (!gAutoMessageGlobals) return;
  std::vector<AutoMessageGlobals::Parked>& all = gAutoMessageGlobals->delayedAutoPosts;
  std::vector<AutoMessageGlobals::Parked> going;
  for (auto it = all.begin(); it != all.end();) {
    if (it->transport != transport) {
      ++it;
      continue;
    }
    going.push_back(std::move(*it));
    it = all.erase(it);
  }
  for (std::size_t i = 0; i < going.size(); ++i) {
    AutoMessageGlobals::Parked& parked = going[i];
    parked.timeOut.reset();
    try {
      if (parked.withLink && hasShortLink(parked.withLink->runID()))
        parked.withLink->postAutoMessage();
      else
        parked.send();
    } catch (const kelvo::Exception& e) {
      // Another process's lock put the sending off (its reads come before anything goes): this message and
      // those behind it wait again, ahead of the service's newer ones, and go once the database is free.
      if (e.name() != "SQLStatement busy") throw;
      std::vector<AutoMessageGlobals::Parked>& waiting = gAutoMessageGlobals->delayedAutoPosts;
      waiting.insert(waiting.begin(), std::make_move_iterator(going.begin() + static_cast<std::ptrdiff_t>(i)),
                     std::make_move_iterator(going.end()));
      waiting.front().timeOut = ns::Timer::scheduled(kParkedRetry, false, [transport] { releaseParked(transport); });
      return;
    }
  }
}

}  // namespace

void AutoMessage::classInit() {
  gAutoMessageGlobals = std::make_unique<AutoMessageGlobals>();
  takeMessagesNotSent();  // what an earlier life of the application left unsaid is not this one's
}

void AutoMessage::classRelease() {
  if (gAutoMessageGlobals)
    for (const AutoMessageGlobals::Parked& parked : gAutoMessageGlobals->delayedAutoPosts)
      noteNotSent(parked.name, "the application ended while it waited for the ride's short link");
  gAutoMessageGlobals.reset();
}

void AutoMessage::post() {
  if (!gAutoMessageGlobals) return postAutoMessage();
  std::vector<AutoMessageGlobals::Parked>& parked = gAutoMessageGlobals->delayedAutoPosts;
  const std::int32_t transport = autoMessageTransport_;
  const bool behind = std::any_of(parked.begin(), parked.end(), [transport](const AutoMessageGlobals::Parked& p) {
    return p.transport == transport;
  });
  const bool waitsForLink = !behind && autoMessageType_ == kAutoMessageTypeOnStart && runID_ != -1 &&
                            onStartHasMapLink(transport) && !hasShortLink(runID_);
  if (!behind && !waitsForLink) return postAutoMessage();
  AutoMessageGlobals::Parked message{
      transport,
      messageName(transport, autoMessageType_, kindOfMessage(transport, autoMessageType_)),
      preparedPostAutoMessage(),
      nullptr,
      nullptr,
      0};
  if (waitsForLink) {
    message.withLink = shared_from_this();
    message.timeOut = ns::Timer::scheduled(requestTimeLimit(), false, [transport] { releaseParked(transport); });
    message.realTimeOut = ns::Clock::monotonicSeconds() + requestTimeLimit();
  }
  parked.push_back(std::move(message));
}

void AutoMessage::postAutoMessage() { preparedPostAutoMessage()(); }

std::function<void()> AutoMessage::preparedPostAutoMessage() {
  const std::int32_t transport = autoMessageTransport_, type = autoMessageType_;
  // Said as it goes, whenever that is.
  const auto logged = [transport, type] {
    applog("AutoMessage postAutoMessage", "%@, %@", autoMessageTransportStr(transport), autoMessageTypeStr(type));
    return !(gPhoneSimulator || gAppOffline);
  };
  switch (transport) {
    case kAutoMessageTransportEmail:
      return [logged, text = string(), subject = Run::emailSubjectForRun_runFileType(runID_, 0), type] {
        if (logged()) EmailUpdates::sendEmailMessage_subject_toList_autoMessageType(text, subject, std::nullopt, type);
      };
    case kAutoMessageTransportDailymileMessage: {
      // An entry carries a title and a message, each built from its own list, and the ride as it is now.
      AutoMessage title(kAutoMessageTransportDailymileTitle, type, useCurrentRun_, runID_, demo_);
      title.setAutoMessageTimeInterval(autoMessageTimeInterval_);
      title.setAutoMessageDistanceInterval(autoMessageDistanceInterval_);
      std::optional<std::string> body;
      if (Dailymile::dailymileFullyEnabled() && runID_ != -1)
        body = Dailymile::jsonForRunID_title_message_feel(runID_, title.string(), string(), 0);
      return [logged, runID = runID_, type, body] {
        if (logged() && body) Dailymile::sendAutoEntryBody(runID, type, *body);
      };
    }
    case kAutoMessageTransportTwitter:
      return [logged, type, text = string()] {
        if (logged() && gAutoMessageGlobals) gAutoMessageGlobals->tweet(type, text);
      };
    case kAutoMessageTransportFacebook:
      return [logged, type, text = string()] {
        if (logged() && gAutoMessageGlobals)
          gAutoMessageGlobals->postToFacebook(text, type, type == kAutoMessageTypeOnStart);
      };
    default: return [logged] { logged(); };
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
  // Each service's once: what another process's lock parks again waits for its own retry, not for this loop.
  std::vector<std::int32_t> transports;
  for (const AutoMessageGlobals::Parked& parked : gAutoMessageGlobals->delayedAutoPosts)
    if (std::find(transports.begin(), transports.end(), parked.transport) == transports.end())
      transports.push_back(parked.transport);
  for (std::int32_t transport : transports) releaseParked(transport);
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
// The wait after the ride lasts at most this many requests' time limits (a minute).
constexpr double kWaitAfterRideLimits = 3;
// A refusal's text is cut to this many bytes (whole UTF-8 characters) for the line that says it.
constexpr std::size_t kReasonTextMax = 160;
// What of a text is read past the kept part, so a credential that begins in it is still known as one.
constexpr std::size_t kRedactSlack = 64 * 1024;

// The messages made and not sent, in the order they failed, until taken. Outside the globals: a reply
// that comes as the application ends is still said.
std::vector<std::string>& messagesNotSent() {
  static std::vector<std::string> lines;
  return lines;
}

// The text on one line, credentials hidden, blanks squeezed, cut to kReasonTextMax bytes without splitting a
// character. Hidden before the cut: a credential cut short would no longer be known as one.
std::string oneLine(const std::string& text) {
  std::string line;
  // Only the start is ever kept: a long answer costs what a short one does.
  for (const char c : ns::redactSecrets(std::string_view(text).substr(0, kReasonTextMax + kRedactSlack))) {
    const bool blank = c == '\n' || c == '\r' || c == '\t' || c == ' ';
    if (blank && (line.empty() || line.back() == ' ')) continue;
    line += blank ? ' ' : c;
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  if (line.size() > kReasonTextMax || text.size() > kReasonTextMax + kRedactSlack) {
    std::size_t cut = std::min(kReasonTextMax, line.size());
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
    // The service answered, with a redirect the message does not follow.
    if (error->code == ns::kURLErrorRedirectNotFollowed) return "refused: " + oneLine(error->localizedDescription);
    const std::string what = oneLine(error->localizedDescription);
    return what.empty() ? ns::format("no answer (error %d)", error->code) : "no answer: " + what;
  }
  const std::string text = oneLine(refusal.value_or(""));
  return text.empty() ? "refused" : "refused: " + text;
}

void AutoMessage::noteNotSent(const std::string& name, const std::string& reason) {
  applog("AutoMessage notSent", "%@: %@", name, applogExcerpt(reason));
  messagesNotSent().push_back(ns::redactSecrets(name + ": " + reason));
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

namespace {

// Whether the wait after the ride is on: a service that lets a request run out its time then is not tried again.
bool gWaitingAfterRide = false;

// The names of the messages on their way, as one line: the first few, then how many more.
std::string namesInShort(const std::vector<std::string>& names) {
  constexpr std::size_t kNamed = 6;
  std::string line;
  for (std::size_t i = 0; i < names.size() && i < kNamed; ++i) line += (i == 0 ? "" : ", ") + names[i];
  if (names.size() > kNamed) line += ns::format(" and %ld more", static_cast<long>(names.size() - kNamed));
  return line;
}

}  // namespace

double AutoMessage::waitAfterRideLimit() { return kWaitAfterRideLimits * requestTimeLimit(); }

bool AutoMessage::serviceGivesUp(const std::optional<ns::Error>& error) {
  return gWaitingAfterRide && error && error->code == ns::kURLErrorTimedOut;
}

std::string AutoMessage::notTriedReason() {
  return ns::format("not tried, the one before it got no answer within %g s", requestTimeLimit());
}

void AutoMessage::giveUpMessagesOnTheirWay(const std::string& reason) {
  if (gAutoMessageGlobals) gAutoMessageGlobals->giveUp(reason);
  Dailymile::giveUpAutoEntries(reason);
}

std::string AutoMessage::endedReason(const std::string& what) {
  return "still on its way when " + what + " ended the command";
}

void AutoMessage::waitForMessagesOnTheirWay(const std::function<void(const std::string&)>& say,
                                            const std::function<std::string()>& endedBy) {
  ns::RunLoop& loop = ns::RunLoop::main();
  const double limit = requestTimeLimit(), bound = waitAfterRideLimit();
  const double began = ns::Clock::monotonicSeconds();
  const ns::Date clockBegan = ns::Clock::now();
  // Time waited on either clock: an answer a server dates on the fake clock comes on it.
  const auto waited = [&] {
    return std::max(ns::Clock::monotonicSeconds() - began, ns::Clock::now().timeIntervalSinceDate(clockBegan));
  };
  struct Waiting {
    Waiting() { gWaitingAfterRide = true; }
    ~Waiting() { gWaitingAfterRide = false; }
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;
  } waiting;
  bool said = false;
  const auto sayWaiting = [&] {
    if (said || !say || messagesOnTheirWay() == 0) return;
    said = true;
    say(
        ns::format("waiting for the ride's messages on their way, one at a time per service, each at most %g s, "
                   "%g s in all: %@",
                   limit, bound, namesInShort(messagesOnTheirWayNames())));
  };
  const auto ended = [&endedBy] { return endedBy ? endedBy() : std::string(); };
  for (std::size_t left = messagesOnTheirWay(); left > 0; left = messagesOnTheirWay()) {
    if (const std::string what = ended(); !what.empty()) {
      giveUpMessagesOnTheirWay(endedReason(what));
      return;
    }
    if (ns::Clock::isFake() && net::URLConnection::transfersUnderWay() == 0) {
      // Nothing on the network: what comes next comes on the fake clock (an answer dated on it, a time limit).
      const ns::Date until = clockBegan.dateByAddingTimeInterval(bound);
      const std::optional<ns::Date> next = loop.nextTimerDate();
      const ns::Date to = next && *next < until ? *next : until;
      // Said as the real wait says it, before the clock moves past the moment.
      if (to.timeIntervalSinceDate(clockBegan) >= kWaitSaidAfter) sayWaiting();
      loop.runUntil(to);
    } else {
      loop.runUntil([left, &ended] { return messagesOnTheirWay() != left || !ended().empty(); }, 0.25);
    }
    const double now = ns::Clock::monotonicSeconds();
    // A start message still waiting for the ride's short link goes once its own time is out (the fake clock
    // that times it during the ride stands still now).
    // Each service's once a turn: one parked again waits for the next.
    std::vector<std::int32_t> due;
    if (gAutoMessageGlobals)
      for (const AutoMessageGlobals::Parked& p : gAutoMessageGlobals->delayedAutoPosts)
        if (p.withLink && p.realTimeOut <= now && std::find(due.begin(), due.end(), p.transport) == due.end())
          due.push_back(p.transport);
    for (std::int32_t transport : due) releaseParked(transport);
    if (waited() >= kWaitSaidAfter) sayWaiting();
    if (waited() >= bound) {
      giveUpMessagesOnTheirWay(ns::format("still on its way when the wait after the ride ended (%g s)", bound));
      return;
    }
  }
}

}  // namespace kelvo
