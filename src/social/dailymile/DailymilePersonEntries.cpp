#include "social/dailymile/DailymilePersonEntries.h"

namespace kelvo {

void DailymilePersonEntries::classInit() {}
void DailymilePersonEntries::classRelease() {}
void DailymilePersonEntries::updateAndShowAlertOnError(bool) {}

}  // namespace kelvo
