#pragma once
// A recorder host for the race figures alone: a ride under way (run 1) whose own live values are not known.
// A test overrides what the ride is raced against (the route's best, median and worst rides, competitors).

#include <cstdint>
#include <optional>

#include "loc/Location.h"
#include "storage/LiveRun.h"

namespace kelvo::test {

struct RaceHost : LiveRun::Host {
  std::int32_t getRunState() override { return 1; }
  bool inDemoMode() override { return false; }
  std::int32_t getCurrentRunID() override { return 1; }
  double getCurrentTimeOffset() override { return 0; }
  std::optional<loc::Location> getCurrentLocation() override { return std::nullopt; }
  bool getRunTime(double*) override { return false; }
  bool getRunSpeed(double*) override { return false; }
  bool getRunAverageSpeed(double*) override { return false; }
  bool getRunAveragePace(double*) override { return false; }
  bool getSpecialRunTime_run_kind(double*, std::int32_t, std::int32_t) override { return false; }
  bool getSpecialRunDistance_run_kind(double*, std::int32_t, std::int32_t) override { return false; }
  bool getCompetitorRunTime_run_competitorRunID(double*, std::int32_t, std::int32_t) override { return false; }
  bool getCompetitorRunDistance_run_competitorRunID(double*, std::int32_t, std::int32_t) override { return false; }
  void doneAndWarn_discard_autoSendMessages(bool, bool, bool) override {}
  void reset() override {}
  void updateVCs() override {}
};

}  // namespace kelvo::test
