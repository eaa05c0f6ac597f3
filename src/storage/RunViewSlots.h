#pragma once
// The run screen's default display slots. They are data of the settings row:
// the database upgrades write them there, and the run screen starts from them.

#include <cstdint>
#include <vector>

namespace kelvo {

// The six default display numbers: 7, 9, 10, 13, 15 and `bottomRightID` last.
std::vector<std::int32_t> DefaultRunViewSlotsWithBottomRightID(std::int32_t bottomRightID);

}  // namespace kelvo
