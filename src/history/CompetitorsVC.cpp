#include "history/CompetitorsVC.h"

namespace kelvo {

std::shared_ptr<CompetitorsVC> CompetitorsVC::initToEditRunID(std::int32_t runID) {
  auto vc = std::make_shared<CompetitorsVC>();
  vc->editRunID_ = runID;
  return vc;
}

CompetitorsNC::CompetitorsNC() : ui::NavigationController(std::make_shared<CompetitorsVC>()) {}

}  // namespace kelvo
