#pragma once
// LPAll: keeps every fix of a recording run as raw records. Only its place in
// the chain is here so far: it stores nothing yet.

#include <cstdint>

#include "recording/LP.h"

namespace kelvo {

class LPAll : public LP {
 public:
  LPAll() = default;

  void locationManagerDidUpdateToLocation_runState_disposition(const loc::Location& location, std::int32_t runState,
                                                               std::int32_t disposition) override;
  void locationManagerDidFailWithError_runState(const ns::Error& error, std::int32_t runState) override;
};

}  // namespace kelvo
