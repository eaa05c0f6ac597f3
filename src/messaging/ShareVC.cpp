// Least behaviour until sharing lands: nothing is ever to be shared.
#include "messaging/ShareVC.h"

#include "foundation/NeighbourCalls.h"
#include "ns/Format.h"

namespace kelvo {

bool ShareVC::shareForOnDoneWithRunID(std::int32_t runID) {
  NeighbourCalls::note(ns::format("ShareVC shareForOnDoneWithRunID %d", runID));
  return false;
}

}  // namespace kelvo
