#include "storage/SQLUpgradeFuncs.h"

namespace kelvo {

bool gResetActivityTypes = false;

// Filled in step order as the steps are written.
SQLUpgradeFunc gSQLUpgradeFuncs[kSQLUpgradeFuncCount] = {};

}  // namespace kelvo
