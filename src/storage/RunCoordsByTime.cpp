#include "storage/RunCoordsByTime.h"

#include "storage/RunCoords.h"

namespace kelvo {

std::shared_ptr<RunCoordsByTime> RunCoordsByTime::initWithRunID(std::int32_t runID) {
  if (!RunCoords::coordsWithRunID(runID)) return nullptr;
  return std::make_shared<RunCoordsByTime>();
}

double RunCoordsByTime::getRunTimeForDistance(double) { return 0.0; }

}  // namespace kelvo
