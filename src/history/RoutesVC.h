#pragma once
// The Routes tab: its container RoutesNC with the route list RoutesVC, the
// screen of one route RoutesRouteVC and the list of all routes RoutesAllVC.
// Empty screens for now; they come with the history screens.

#include <cstdint>

#include "ui/NavigationController.h"
#include "ui/ViewController.h"

namespace kelvo {

class RoutesVC : public ui::ViewController {
  KELVO_CLASS(RoutesVC, ui::ViewController)
};

class RoutesNC : public ui::NavigationController {
  KELVO_CLASS(RoutesNC, ui::NavigationController)
 public:
  RoutesNC();
};

class RoutesRouteVC : public ui::ViewController {
  KELVO_CLASS(RoutesRouteVC, ui::ViewController)
 public:
  explicit RoutesRouteVC(std::int32_t routeID) : routeID_(routeID) {}
  std::int32_t routeID() const { return routeID_; }

 private:
  std::int32_t routeID_;
};

class RoutesAllVC : public ui::ViewController {
  KELVO_CLASS(RoutesAllVC, ui::ViewController)
 public:
  // Table style 1 is grouped.
  explicit RoutesAllVC(std::int32_t style) : style_(style) {}
  std::int32_t style() const { return style_; }

 private:
  std::int32_t style_;
};

}  // namespace kelvo
