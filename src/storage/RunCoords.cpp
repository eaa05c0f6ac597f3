#include "storage/RunCoords.h"

namespace kelvo {

std::shared_ptr<RunCoords> RunCoords::coordsWithRunID(std::int32_t) { return nullptr; }
void RunCoords::purgeCoordsWithRunID(std::int32_t) {}

RunCoordsEntry* RunCoords::lastEntryWithoutCurrent() {
  std::int32_t n = count();
  if (lastEntryIsCurrent_) return n >= 2 ? &array_[n - 2] : nullptr;
  return n >= 1 ? &array_[n - 1] : nullptr;
}

}  // namespace kelvo
