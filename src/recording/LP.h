#pragma once
// LP: base of the location processors of the chain that LPManager drives. Each
// processor overrides what it needs; a start calls the base first, a stop calls
// it last.

#include <cstdint>
#include <optional>

#include "loc/Location.h"
#include "ns/Date.h"
#include "ns/Error.h"

namespace kelvo {

class LPManager;

// The disposition handed with every fix.
inline constexpr std::int32_t LPDispositionStart = 0;  // the current fix, right after the processor started
inline constexpr std::int32_t LPDispositionLive = 1;   // a new fix from the location manager
inline constexpr std::int32_t LPDispositionFlush = 2;  // the current fix, right before the processor stops

class LP {
 public:
  LP() = default;
  LP(const LP&) = delete;
  LP& operator=(const LP&) = delete;
  virtual ~LP() = default;

  // Base: sets runID, runStartTime = startTime, running = true.
  virtual void startRun_when_startTime_badGPSTime(std::int32_t runID, ns::Date when, ns::Date startTime,
                                                  double badGPSTime);
  // Base: running = false.
  virtual void stopRun(ns::Date when);
  virtual void locationManagerDidUpdateToLocation_runState_disposition(const loc::Location& location,
                                                                       std::int32_t runState,
                                                                       std::int32_t disposition) = 0;
  virtual void locationManagerDidFailWithError_runState(const ns::Error& error, std::int32_t runState) = 0;

  std::int32_t runID() const { return runID_; }
  // None until the first start.
  std::optional<ns::Date> runStartTime() const { return runStartTime_; }
  bool running() const { return running_; }

  // The manager that owns this processor (set when it is inserted); null for a lone processor.
  LPManager* manager() const { return manager_; }
  void setManager(LPManager* m) { manager_ = m; }

 protected:
  std::int32_t runID_ = -1;
  std::optional<ns::Date> runStartTime_;
  bool running_ = false;
  LPManager* manager_ = nullptr;
};

}  // namespace kelvo
