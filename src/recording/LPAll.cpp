#include "recording/LPAll.h"

namespace kelvo {

void LPAll::locationManagerDidUpdateToLocation_runState_disposition(const loc::Location& /*location*/,
                                                                    std::int32_t /*runState*/,
                                                                    std::int32_t /*disposition*/) {}

void LPAll::locationManagerDidFailWithError_runState(const ns::Error& /*error*/, std::int32_t /*runState*/) {}

}  // namespace kelvo
