#pragma once
// What `kelvo ride`, `replay` and `demo` print: a line per step and the totals
// at the end as text, or with --json one JSON document at the end.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/RideDriver.h"
#include "ns/Value.h"

namespace cli {

class RideReport final : public kelvo::RideListener {
 public:
  // `command` names the command in notes ("ride", "replay", "demo").
  RideReport(std::string command, bool json) : command_(std::move(command)), json_(json) {}

  void rideStarted(std::int32_t runID, ns::Date start) override;
  void rideStep(const kelvo::RideSnapshot& snapshot) override;
  void rideNote(const std::string& text) override;

  std::int32_t runID() const { return runID_; }
  // The end of a ride: how it ended and its run row's totals (none when the row is gone).
  void finish(std::int32_t runID, const std::string& outcome,
              const std::vector<std::pair<std::string, double>>& totals);
  // The end of a demo: the live values of its last step.
  void finishDemo(const kelvo::RideSnapshot& last, double timeRatio);

 private:
  std::string command_;
  bool json_;
  std::int32_t runID_ = -1;
  ns::Array updates_;
};

}  // namespace cli
