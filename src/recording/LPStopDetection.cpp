#include "recording/LPStopDetection.h"

namespace kelvo {

void LPStopDetection::locationManagerDidUpdateToLocation_runState_disposition(const loc::Location& /*location*/,
                                                                              std::int32_t /*runState*/,
                                                                              std::int32_t /*disposition*/) {}

void LPStopDetection::locationManagerDidFailWithError_runState(const ns::Error& /*error*/,
                                                               std::int32_t /*runState*/) {}

}  // namespace kelvo
