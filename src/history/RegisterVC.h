#pragma once
// RegisterVC: the registration screen. Only the run-done e-mail address the
// recorder reads is here so far.

#include <optional>
#include <string>

#include "ui/ViewController.h"

namespace kelvo {

class RegisterVC : public ui::ViewController {
  KELVO_CLASS(RegisterVC, ui::ViewController)
 public:
  // The address to mail after every ride, when the user asked for it and is
  // registered; nothing while offline.
  static std::optional<std::string> runDoneToEmailAddr();
  // The sender of the run-done e-mail: "First Last <addr>", one name with the
  // address, or the bare address; nothing without an address (RegisterVC+EmailAddr.cpp).
  static std::optional<std::string> fullFromEmailAddr();
  // The upload queue's registration request went through. Least behaviour until
  // the screen is built: a log line.
  static void registrationSucceeded();
};

}  // namespace kelvo
