/*
 * Supplies the current time from the system clock or, in fake mode, from a stored value that moves
 * only when told to; Date's now-based methods are defined here so that they follow the same
 * switch.
 */
#include "ns/Clock.h"

#include <atomic>
#include <chrono>

namespace ns {
namespace {
std::atomic<bool> gFake{false};
std::atomic<double> gFakeNow{0.0};
}  // namespace

Date Clock::now() {
  if (gFake.load()) return Date(gFakeNow.load());
  using namespace std::chrono;
  double since1970 = duration_cast<duration<double>>(system_clock::now().time_since_epoch()).count();
  return Date::dateWithTimeIntervalSince1970(since1970);
}

bool Clock::isFake() { return gFake.load(); }

void Clock::setFake(Date start) {
  // Stored before the flag is raised, so a thread that sees fake mode also sees this start.
  gFakeNow.store(start.timeIntervalSinceReferenceDate());
  gFake.store(true);
}

void Clock::setReal() { gFake.store(false); }

void Clock::advanceTo(Date when) {
  double t = when.timeIntervalSinceReferenceDate();
  double cur = gFakeNow.load();
  // A failed exchange reloads cur, so the loop ends once t is stored or another thread has moved
  // time at least as far.
  while (t > cur && !gFakeNow.compare_exchange_weak(cur, t)) {
  }
}

void Clock::advanceBy(double seconds) {
  if (seconds > 0) advanceTo(Date(gFakeNow.load() + seconds));
}

double Clock::monotonicSeconds() {
  using namespace std::chrono;
  return duration_cast<duration<double>>(steady_clock::now().time_since_epoch()).count();
}

Date Date::date() { return Clock::now(); }
Date Date::dateWithTimeIntervalSinceNow(double s) { return Clock::now().dateByAddingTimeInterval(s); }
double Date::timeIntervalSinceNow() const { return t_ - Clock::now().timeIntervalSinceReferenceDate(); }

}  // namespace ns
