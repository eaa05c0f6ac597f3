#pragma once
// SupportModeBackgroundVC: the screen behind the support-mode screens; it stays
// for the life of a process in support mode. Empty for now.

#include "ui/ViewController.h"

namespace kelvo {

class SupportModeBackgroundVC : public ui::ViewController {
  KELVO_CLASS(SupportModeBackgroundVC, ui::ViewController)
};

}  // namespace kelvo
