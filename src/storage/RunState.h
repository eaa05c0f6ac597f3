#pragma once
// The states of the current ride, as stored in the kelvo row and the runState
// rows and answered by the recorder (LiveRun::getRunState).

#include <cstdint>

namespace kelvo {

inline constexpr std::int32_t RunStateReady = 0;
inline constexpr std::int32_t RunStateRunning = 1;
inline constexpr std::int32_t RunStateStopped = 2;
inline constexpr std::int32_t RunStateDone = 3;

}  // namespace kelvo
