/*
 * Turns the start, stop, done and 5 s tick of a ride into automatic messages for one transport.
 * Each event asks the source's functions whether a message may go out and hands the type to the
 * poster, which by default builds an AutoMessage for the current run and posts it. The tick
 * divides ride time and distance by the chosen intervals and compares the quotients with the
 * counts kept from earlier ticks. Those counts belong to the ride in runID_: they survive a stop
 * and a continue, and startRun clears them when another ride begins. AutoMessageTypeSettings
 * builds such a source from a service's plain function pointers.
 */
#include "messaging/AutoMessageRunHandler.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "foundation/Helpers.h"
#include "messaging/AutoMessage.h"
#include "recording/Model.h"

namespace kelvo {

namespace {

// The default poster. An interval of 0 means the message is not about that interval, so its setter
// is left alone.
void postForCurrentRun(std::int32_t transport, std::int32_t type, double timeInterval, double distanceInterval) {
  auto message = AutoMessage::autoMessageForCurrentRunWithTransport_type(transport, type);
  if (timeInterval > 0) message->setAutoMessageTimeInterval(timeInterval);
  if (distanceInterval > 0) message->setAutoMessageDistanceInterval(distanceInterval);
  message->post();
}

// A question the source leaves unanswered counts as "no" (or 0).
template <typename R, typename... A>
R ask(const std::function<R(A...)>& f, A... a) {
  // Calling an empty std::function would throw std::bad_function_call, hence the test first.
  return f ? f(a...) : R{};
}

// An interval's message that could not be made (another process's lock put its reads off) is made at a
// later tick: the count of intervals passed goes back to what it was.
template <class Post>
void postIntervalOrUndo(std::int32_t* integral, std::int32_t was, Post post) {
  // The exception is passed on after the count is restored, so a failed time message also ends
  // that tick before its distance half.
  try {
    post();
  } catch (...) {
    *integral = was;
    throw;
  }
}

// Full intervals contained in value: 1500 with an interval of 600 gives floor(2.5) = 2.
std::int32_t wholeIntervals(double value, double interval) {
  // The negated comparison also turns away NaN, which value <= 0 would let through to the cast.
  if (interval <= 0 || !(value > 0)) return 0;
  return static_cast<std::int32_t>(std::floor(value / interval));
}

}  // namespace

bool AutoMessageTypeSettings::typeSwitchedOn(std::int32_t type) const {
  // The four event types index sendOn directly, so these entries must be filled in before a type
  // is asked about.
  if (type >= 0 && type < 4) return sendOn[type]();
  if (type == kAutoMessageTypeAtTimeInterval) return timeIntervalID() != 0;
  if (type == kAutoMessageTypeAtDistanceInterval) return distanceIntervalID() != 0;
  return true;
}

bool AutoMessageTypeSettings::typeListHasItem(std::int32_t type, std::int32_t item) const {
  // No list at all counts as a list without the item.
  const std::optional<std::string> list = itemList(type);
  if (!list) return false;
  const std::vector<std::int32_t> items = ItemNumberArrayFromItemList(*list);
  return std::find(items.begin(), items.end(), item) != items.end();
}

// A null function pointer becomes an empty std::function here, which the handler then reads as no
// or 0.
AutoMessageRunHandlerSource AutoMessageTypeSettings::runHandlerSource(bool (*anyEnabledTypeHasMapLink)()) const {
  AutoMessageRunHandlerSource source;
  source.fullyEnabled = fullyEnabled;
  // The settings are captured by value, so the source stays valid after this object is gone. The
  // two interval types are refused because timerFire5Seconds decides on them by itself.
  source.sendType = [settings = *this](std::int32_t type) {
    return type != kAutoMessageTypeAtTimeInterval && type != kAutoMessageTypeAtDistanceInterval &&
           settings.typeSwitchedOn(type);
  };
  source.timeIntervalID = timeIntervalID;
  source.distanceIntervalID = distanceIntervalID;
  source.anyEnabledTypeHasMapLink = anyEnabledTypeHasMapLink;
  return source;
}

AutoMessageRunHandler::AutoMessageRunHandler(std::int32_t transport, AutoMessageRunHandlerSource source)
    : transport_(transport), source_(std::move(source)), poster_(postForCurrentRun) {}

void AutoMessageRunHandler::postType(std::int32_t type, double timeInterval, double distanceInterval) {
  if (poster_) poster_(transport_, type, timeInterval, distanceInterval);
}

void AutoMessageRunHandler::startRun(bool isContinue) {
  // A timer that is already running is kept, so a second start does not double the ticks.
  if (!timer5Seconds_) timer5Seconds_ = ns::Timer::scheduled(5.0, true, [this] { timerFire5Seconds(); });
  // A ride finished without its done message (discarded, or shared by hand)
  // never cleared runID_; a fresh start of another ride must not inherit its counts.
  std::int32_t currentRunID = Model::getCurrentRunID();
  // A continue keeps its counts unless the ride was forgotten by doneRunWithSend or none was seen
  // yet, both marked by -1.
  if (runID_ == -1 || (!isContinue && currentRunID != runID_)) {
    timeIntegral_ = 0;
    distanceIntegral_ = 0;
  }
  std::int32_t type = isContinue ? kAutoMessageTypeOnContinue : kAutoMessageTypeOnStart;
  if (ask(source_.fullyEnabled) && ask(source_.sendType, type)) postType(type);
  if (ask(source_.anyEnabledTypeHasMapLink)) AutoMessage::mapLinkUpdate();
  // Stored last, since the test above needs the ID of the previous ride.
  runID_ = currentRunID;
}

void AutoMessageRunHandler::stopRun() {
  // Ends the ticks but leaves runID_ and both counts, so a continued ride does not report its old
  // intervals again.
  timer5Seconds_.reset();
  if (ask(source_.fullyEnabled) && ask(source_.sendType, kAutoMessageTypeOnStop)) postType(kAutoMessageTypeOnStop);
  if (ask(source_.anyEnabledTypeHasMapLink)) AutoMessage::mapLinkUpdate();
}

void AutoMessageRunHandler::doneRunWithSend(bool send) {
  // Forgotten whether or not a message is sent, so the next start counts from 0.
  runID_ = -1;
  if (send && ask(source_.fullyEnabled) && ask(source_.sendType, kAutoMessageTypeOnDone))
    postType(kAutoMessageTypeOnDone);
}

// Time and distance are checked independently, so one tick can post one message of each kind.
void AutoMessageRunHandler::timerFire5Seconds() {
  if (ask(source_.fullyEnabled) && ask(source_.timeIntervalID) != 0) {
    double runTime = 0;
    if (Model::getRunTime(&runTime)) {
      double interval = AutoMessage::timeIntervalForTimeIntervalID(ask(source_.timeIntervalID));
      std::int32_t n = wholeIntervals(runTime, interval);
      // Only a higher count posts. With 600 s intervals and a count of 2, a run time of 1810 s
      // gives 3 and posts once; a jump from 0 to 3 also posts once, not three times.
      if (n > timeIntegral_) {
        // The count moves on before posting; left at its old value it would post the same interval
        // again at the next tick.
        const std::int32_t was = std::exchange(timeIntegral_, n);
        postIntervalOrUndo(&timeIntegral_, was, [&] { postType(kAutoMessageTypeAtTimeInterval, interval, 0); });
      }
    }
  }
  if (ask(source_.fullyEnabled) && ask(source_.distanceIntervalID) != 0) {
    double interval = AutoMessage::distanceIntervalForDistanceIntervalID(ask(source_.distanceIntervalID));
    std::int32_t n = wholeIntervals(Model::getRunDistance(), interval);
    if (n > distanceIntegral_) {
      const std::int32_t was = std::exchange(distanceIntegral_, n);
      postIntervalOrUndo(&distanceIntegral_, was, [&] { postType(kAutoMessageTypeAtDistanceInterval, 0, interval); });
    }
  }
}

// Without this, a longer interval would stay silent for too long. At 1500 s with 300 s intervals
// the count is 5; switching to 600 s would post nothing until the count reached 6 at 3600 s.
// Rebased to 2, the next message is due at 1800 s.
void AutoMessageRunHandler::rebaseTimeIntegral(std::int32_t timeIntervalID) {
  if (timeIntervalID == 0) return;
  double runTime = 0;
  if (!Model::getRunTime(&runTime)) runTime = 0;
  timeIntegral_ = wholeIntervals(runTime, AutoMessage::timeIntervalForTimeIntervalID(timeIntervalID));
}

// The same rebasing for distance; nothing is posted here, the next tick compares against the new
// count.
void AutoMessageRunHandler::rebaseDistanceIntegral(std::int32_t distanceIntervalID) {
  if (distanceIntervalID == 0) return;
  distanceIntegral_ =
      wholeIntervals(Model::getRunDistance(), AutoMessage::distanceIntervalForDistanceIntervalID(distanceIntervalID));
}

}  // namespace kelvo
