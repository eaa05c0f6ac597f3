// The animation calls of ui::View: values are final at once, the callbacks run later.
#include <deque>

#include "ns/Log.h"
#include "ns/Timer.h"
#include "ui/AnimationEnd.h"
#include "ui/View.h"

namespace ui {

namespace {

// The settings of one begin/commit block; one that sets nothing lasts 0.2 seconds, has no delay
// and calls nobody back.
struct PendingAnimation {
  std::string name;
  void* context = nullptr;
  double duration = 0.2;
  double delay = 0;
  View::AnimationDidStop didStop;
};

struct AnimationState {
  // The innermost block is last, and the setters change that one alone.
  std::vector<PendingAnimation> open;  // nested begin/commit blocks
  // Names in commit order; the block-based calls add an empty name.
  std::vector<std::string> committed;
  bool enabled = true;
  View::AnimationScheduler scheduler;
  // Completions waiting for their timer; a fired one stays until the next schedule drops it.
  std::deque<std::unique_ptr<ns::Timer>> timers;
};

// Made on first use and shared by all views, since the animation calls are static.
AnimationState& state() {
  static AnimationState s;
  return s;
}

// Runs a completion after the delay. An installed scheduler takes it over entirely, so it never
// enters timers, and neither runPendingAnimationCompletions nor pendingAnimationsEnd knows of it.
void schedule(double delay, std::function<void()> run) {
  auto& s = state();
  if (s.scheduler) return s.scheduler(delay, std::move(run));
  while (!s.timers.empty() && !s.timers.front()->isValid()) s.timers.pop_front();
  s.timers.push_back(ns::Timer::scheduled(delay, false, std::move(run)));
}

}  // namespace

void View::beginAnimations_context(const std::string& animationID, void* context) {
  PendingAnimation a;
  a.name = animationID;
  a.context = context;
  state().open.push_back(std::move(a));
}

void View::commitAnimations() {
  auto& s = state();
  if (s.open.empty()) {
    ns::Log("View commitAnimations: no animation begun");
    return;
  }
  // Blocks close in reverse order: after begin A and begin B, the first commit ends B and the
  // second ends A.
  PendingAnimation a = std::move(s.open.back());
  s.open.pop_back();
  s.committed.push_back(a.name);
  if (a.didStop) {
    auto didStop = std::move(a.didStop);
    std::string name = a.name;
    void* context = a.context;
    // A delay of 0.1 and a duration of 0.3 call back after 0.4 seconds. With animations disabled
    // the wait is 0, but the callback still goes through schedule. The closure holds copies
    // because the block's record is gone by then.
    schedule(s.enabled ? a.delay + a.duration : 0, [didStop, name, context] { didStop(name, true, context); });
  }
}

// Like the other setters, has no effect outside a begin/commit block.
void View::setAnimationDuration(double seconds) {
  if (!state().open.empty()) state().open.back().duration = seconds;
}
void View::setAnimationDelay(double seconds) {
  if (!state().open.empty()) state().open.back().delay = seconds;
}
// Accepted and ignored: values change at once, so there is no course for a curve to shape.
void View::setAnimationCurve(ViewAnimationCurve) {}
void View::setAnimationDidStopSelector(AnimationDidStop callback) {
  if (!state().open.empty()) state().open.back().didStop = std::move(callback);
}
void View::setAnimationsEnabled(bool enabled) { state().enabled = enabled; }
bool View::areAnimationsEnabled() { return state().enabled; }

void View::animateWithDuration_animations(double duration, const std::function<void()>& animations) {
  animateWithDuration_delay_options_animations_completion(duration, 0, 0, animations, nullptr);
}

void View::animateWithDuration_animations_completion(double duration, const std::function<void()>& animations,
                                                     std::function<void(bool)> completion) {
  animateWithDuration_delay_options_animations_completion(duration, 0, 0, animations, std::move(completion));
}

void View::animateWithDuration_delay_options_animations_completion(double duration, double delay, unsigned,
                                                                   const std::function<void()>& animations,
                                                                   std::function<void(bool)> completion) {
  // Runs before this call is recorded, so animations started inside it appear earlier in the
  // committed list.
  if (animations) animations();
  state().committed.push_back("");
  if (completion) schedule(state().enabled ? delay + duration : 0, [completion] { completion(true); });
}

const std::vector<std::string>& View::committedAnimations() { return state().committed; }
void View::clearCommittedAnimations() { state().committed.clear(); }
void View::setAnimationScheduler(AnimationScheduler scheduler) { state().scheduler = std::move(scheduler); }

// Fires waiting completions without regard to their dates and returns how many it fired; timers
// that are no longer valid are not counted.
int View::runPendingAnimationCompletions() {
  int n = 0;
  // A completion may start another animation: fire until none is waiting.
  for (std::size_t i = 0; i < state().timers.size(); ++i) {
    if (!state().timers[i]->isValid()) continue;
    state().timers[i]->fire();
    ++n;
  }
  state().timers.clear();
  return n;
}

// Takes the latest date among valid timers: with completions due in 0.2 and 0.5 seconds, the
// answer is the second.
std::optional<ns::Date> pendingAnimationsEnd() {
  std::optional<ns::Date> end;
  for (const auto& timer : state().timers)
    if (timer->isValid() && (!end || timer->fireDate().timeIntervalSinceDate(*end) > 0)) end = timer->fireDate();
  return end;
}

// Puts the scheduler and the enabled flag back as well, so one test's settings do not reach the
// next.
void View::resetAnimationsForTesting() {
  auto& s = state();
  s.open.clear();
  s.committed.clear();
  s.timers.clear();
  s.enabled = true;
  s.scheduler = nullptr;
}

}  // namespace ui
