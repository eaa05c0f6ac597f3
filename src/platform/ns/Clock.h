#pragma once
// The only source of "now". In fake mode time stands still until the main run
// loop (or a test) moves it, so rides replay exactly and fast.

#include "ns/Date.h"

namespace ns {

class Clock {
 public:
  static Date now();
  static bool isFake();
  // Fake mode starting at `start`.
  static void setFake(Date start);
  static void setReal();
  // Fake mode only: move time forward (never backward).
  static void advanceTo(Date when);
  static void advanceBy(double seconds);
  // Seconds of a steady real clock, for durations that are only logged.
  static double monotonicSeconds();
};

}  // namespace ns
