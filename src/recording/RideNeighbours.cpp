/*
 * Passes the recorder's calls on to one process-wide host and stands in for it while none is set.
 * Without a host, an action does nothing, a yes/no question answers false, and a value comes back
 * as nullopt, an empty string or nullptr. The pointer is tested afresh on each call, so the host
 * can be set or taken away between calls and callers need no test of their own.
 */
#include "recording/RideNeighbours.h"

#include "ui/View.h"

namespace kelvo {

namespace {

// Not owned: nothing here deletes the host, so one that goes away earlier must first be taken out
// with setHost(nullptr).
RideNeighbours::Host* gRideNeighboursHost = nullptr;

}  // namespace

void RideNeighbours::setHost(Host* host) { gRideNeighboursHost = host; }
RideNeighbours::Host* RideNeighbours::host() { return gRideNeighboursHost; }

void RideNeighbours::updateVCs() {
  if (gRideNeighboursHost) gRideNeighboursHost->updateVCs();
}

void RideNeighbours::startRun(bool continued) {
  if (gRideNeighboursHost) gRideNeighboursHost->startRun(continued);
}

void RideNeighbours::stopRun() {
  if (gRideNeighboursHost) gRideNeighboursHost->stopRun();
}

void RideNeighbours::doneRun(bool autoSend, bool send) {
  if (gRideNeighboursHost) gRideNeighboursHost->doneRun(autoSend, send);
}

std::optional<std::string> RideNeighbours::runDoneToEmailAddr() {
  return gRideNeighboursHost ? gRideNeighboursHost->runDoneToEmailAddr() : std::nullopt;
}

bool RideNeighbours::calendarSyncEnabled() { return gRideNeighboursHost && gRideNeighboursHost->calendarSyncEnabled(); }

bool RideNeighbours::messagesHaveMapLink() { return gRideNeighboursHost && gRideNeighboursHost->messagesHaveMapLink(); }

bool RideNeighbours::calendarHasMapLink() { return gRideNeighboursHost && gRideNeighboursHost->calendarHasMapLink(); }

std::string RideNeighbours::mapLinkURLForRun(std::int32_t runID) {
  return gRideNeighboursHost ? gRideNeighboursHost->mapLinkURLForRun(runID) : std::string();
}

void RideNeighbours::mapLinkUpdate() {
  if (gRideNeighboursHost) gRideNeighboursHost->mapLinkUpdate();
}

void RideNeighbours::urlShortened() {
  if (gRideNeighboursHost) gRideNeighboursHost->urlShortened();
}

std::shared_ptr<ui::View> RideNeighbours::leaderboardViewWithRouteID(std::int32_t routeID) {
  return gRideNeighboursHost ? gRideNeighboursHost->leaderboardViewWithRouteID(routeID) : nullptr;
}

bool RideNeighbours::shareForOnDoneWithRunID(std::int32_t runID) {
  // False covers both a missing host and a host that showed no menu.
  return gRideNeighboursHost && gRideNeighboursHost->shareForOnDoneWithRunID(runID);
}

}  // namespace kelvo
