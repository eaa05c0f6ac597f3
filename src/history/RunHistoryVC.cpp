#include "history/RunHistoryVC.h"

namespace kelvo {

std::shared_ptr<RunHistoryVC> RunHistoryVC::initWithRouteID(std::int32_t routeID) {
  auto vc = std::make_shared<RunHistoryVC>();
  vc->routeID_ = routeID;
  return vc;
}

std::shared_ptr<RunHistoryVC> RunHistoryVC::initForPaths() {
  auto vc = std::make_shared<RunHistoryVC>();
  vc->forPaths_ = true;
  return vc;
}

std::shared_ptr<RunHistoryVC> RunHistoryVC::initWithCompetitorID(std::int32_t competitorID) {
  auto vc = std::make_shared<RunHistoryVC>();
  vc->competitorID_ = competitorID;
  return vc;
}

}  // namespace kelvo
