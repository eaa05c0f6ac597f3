#pragma once
// AutoMessageRunHandler: when a transport's automatic messages go out during a
// ride. Every transport (e-mail updates, Twitter, Facebook, Dailymile) owns one
// and forwards the recorder's start, stop and done to it. Between start and
// stop a repeating 5 s tick counts whole time and distance intervals and posts
// one message per tick when a new interval was passed.
//
// The handler knows nothing of a transport's settings: it asks its source,
// which the owning transport fills in; what its functions capture must outlive
// the handler. A question left unset answers no (or 0).

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ns/Timer.h"

namespace kelvo {

struct AutoMessageRunHandlerSource {
  // The transport's messages may go out now (switched on, signed in, ...).
  std::function<bool()> fullyEnabled;
  // The send flag of an event type (0 start, 1 stop, 2 continue, 3 done).
  std::function<bool(std::int32_t type)> sendType;
  std::function<std::int32_t()> timeIntervalID;
  std::function<std::int32_t()> distanceIntervalID;
  // An enabled type's list carries the map link.
  std::function<bool()> anyEnabledTypeHasMapLink;
};

// A service's event flags, intervals and item lists, from which its run
// handler's source and its questions about the types' items follow.
struct AutoMessageTypeSettings {
  bool (*fullyEnabled)() = nullptr;
  // Types 0-3.
  std::array<bool (*)(), 4> sendOn{};
  std::int32_t (*timeIntervalID)() = nullptr;
  std::int32_t (*distanceIntervalID)() = nullptr;
  std::optional<std::string> (*itemList)(std::int32_t type) = nullptr;

  // Types 0-3 by their event flag, 4 and 5 by a chosen interval; others pass.
  bool typeSwitchedOn(std::int32_t type) const;
  bool typeListHasItem(std::int32_t type, std::int32_t item) const;
  // Events 0-3 send by their flag; the intervals go by the tick.
  AutoMessageRunHandlerSource runHandlerSource(bool (*anyEnabledTypeHasMapLink)()) const;
};

class AutoMessageRunHandler {
 public:
  // transport: the AutoMessage transport the messages are built for.
  AutoMessageRunHandler(std::int32_t transport, AutoMessageRunHandlerSource source);
  AutoMessageRunHandler(const AutoMessageRunHandler&) = delete;
  AutoMessageRunHandler& operator=(const AutoMessageRunHandler&) = delete;

  void startRun(bool isContinue);
  void stopRun();
  // Forgets the ride; with send the on-done message goes out.
  void doneRunWithSend(bool send);
  void timerFire5Seconds();

  // A new interval chosen during a ride counts from where the ride is now, so
  // intervals already passed are not reported (IDs of 0 change nothing).
  void rebaseTimeIntegral(std::int32_t timeIntervalID);
  void rebaseDistanceIntegral(std::int32_t distanceIntervalID);

  // Builds and posts a message of the type for the current ride; tests replace it.
  using Poster =
      std::function<void(std::int32_t transport, std::int32_t type, double timeInterval, double distanceInterval)>;
  void setPoster(Poster poster) { poster_ = std::move(poster); }

  std::int32_t transport() const { return transport_; }
  std::int32_t runID() const { return runID_; }
  std::int32_t timeIntegral() const { return timeIntegral_; }
  std::int32_t distanceIntegral() const { return distanceIntegral_; }
  bool timerRunning() const { return timer5Seconds_ != nullptr; }

 private:
  void postType(std::int32_t type, double timeInterval = 0, double distanceInterval = 0);

  std::int32_t transport_;
  AutoMessageRunHandlerSource source_;
  Poster poster_;
  std::int32_t runID_ = -1;
  std::int32_t timeIntegral_ = 0;
  std::int32_t distanceIntegral_ = 0;
  std::unique_ptr<ns::Timer> timer5Seconds_;
};

}  // namespace kelvo
