#pragma once
// The application shell for tests that need one: whether the application has
// resigned active and the URL it was handed are the test's to set; every
// other call does nothing. Set with AppShell::setHost for the test's length.

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/AppShell.h"

namespace kelvo::test {

struct QuietShell : AppShell::Host {
  bool resigned = false;
  std::optional<std::string> url;
  bool applicationResignedActive() override { return resigned; }
  std::optional<std::string> openedURL() override { return url; }
  void clearOpenedURL() override { url.reset(); }
  void idleTimerDisable() override {}
  void idleTimerEnable() override {}
  void idleTimerCheck() override {}
  void idleTimerForceEnable() override {}
  void proximitySensingCheck() override {}
  void restartKeepAlive() override {}
  bool selectTabWithTabNumber(std::int32_t) override { return false; }
  void selectHelpTabWithAnchor(const std::string&) override {}
  void selectTabPresentRun(std::int32_t) override {}
  void landscapeInit() override {}
  void hastaLaVista() override {}
  void logEventAddActivity(std::int32_t) override {}
  void logEventRegister() override {}
  void logEventRunStart_when(std::int32_t, ns::Date) override {}
  void logEventRunStop_when(std::int32_t, ns::Date) override {}
  void logEventRunDone_when(std::int32_t, ns::Date) override {}
  void logEventRunReset_when(std::int32_t, ns::Date) override {}
  void logEventRunReview_when(std::int32_t, ns::Date) override {}
};

}  // namespace kelvo::test
