#pragma once
// RoutesRunVC: the screen of one run. An empty screen for now; it comes with
// the history screens.

#include <cstdint>

#include "ui/ViewController.h"

namespace kelvo {

class RoutesRunVC : public ui::ViewController {
  KELVO_CLASS(RoutesRunVC, ui::ViewController)
 public:
  // initEditRun:
  explicit RoutesRunVC(std::int32_t runID) : runID_(runID) {}
  std::int32_t runID() const { return runID_; }

 private:
  std::int32_t runID_;
};

}  // namespace kelvo
