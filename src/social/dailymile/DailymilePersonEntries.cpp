#include "social/dailymile/DailymilePersonEntries.h"

namespace kelvo {

void DailymilePersonEntries::classInit() {}
void DailymilePersonEntries::classRelease() {}
void DailymilePersonEntries::updateAndShowAlertOnError(bool) {}

std::optional<std::vector<std::shared_ptr<DailymileEntry>>> DailymilePersonEntries::entries() { return std::nullopt; }

}  // namespace kelvo
