#pragma once
// RunHistoryVC: a list of runs. An empty screen for now; it comes with the
// history screens.

#include <cstdint>
#include <memory>

#include "ui/ViewController.h"

namespace kelvo {

class RunHistoryVC : public ui::ViewController {
  KELVO_CLASS(RunHistoryVC, ui::ViewController)
 public:
  // The runs of a route (-1: all runs).
  static std::shared_ptr<RunHistoryVC> initWithRouteID(std::int32_t routeID);
  // The runs kept as paths only.
  static std::shared_ptr<RunHistoryVC> initForPaths();
  // A competitor's runs (-2: a competitor's run without a route).
  static std::shared_ptr<RunHistoryVC> initWithCompetitorID(std::int32_t competitorID);

  std::int32_t routeID() const { return routeID_; }
  std::int32_t competitorID() const { return competitorID_; }
  bool forPaths() const { return forPaths_; }

 private:
  std::int32_t routeID_ = -1;
  std::int32_t competitorID_ = 0;
  bool forPaths_ = false;
};

}  // namespace kelvo
