#pragma once
// A fully launched application on the fake clock, for tests of what it does
// after the launch: lifecycle events, timers, the rate prompt.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/AppHost.h"
#include "app/KelvoAppDelegate.h"
#include "foundation/Applog.h"
#include "foundation/Globals.h"
#include "ns/Clock.h"
#include "ns/RunLoop.h"
#include "ns/Thread.h"
#include "support/TestHost.h"
#include "ui/Accelerometer.h"
#include "ui/AlertView.h"
#include "ui/AnimationEnd.h"
#include "ui/Application.h"
#include "ui/TabBarController.h"
#include "ui/Window.h"

namespace kelvo::test {

// Animations under way, and what their ends start, run their course.
inline void settleAnimations() {
  for (int round = 0; round < 10; ++round) {
    const std::optional<ns::Date> end = ui::pendingAnimationsEnd();
    if (!end) break;
    ns::RunLoop::main().runUntil(*end);
    ns::RunLoop::main().runUntilIdle();
  }
  ns::RunLoop::main().runUntilIdle();
}

class LaunchedAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::Application::resetForTesting();
    ui::Accelerometer::resetForTesting();
    applogInit();
    gAppStartTime = ns::Clock::now();
  }
  void TearDown() override {
    EXPECT_TRUE(ns::Thread::waitForDetached(10)) << "a detached thread is still running";
    ns::RunLoop::main().runUntilIdle();
    appHost_.release();
    ui::Application::resetForTesting();
    ui::Accelerometer::resetForTesting();
    applogRelease();
  }
  // Launches and runs past stage 5's delayed work; the rate check of the launch has ended.
  void launch() {
    appHost_.launch();
    delegate_ = appHost_.delegate();
    settle();
  }
  // Lets detached threads end and their posts run.
  static void settle() {
    ASSERT_TRUE(ns::Thread::waitForDetached(10));
    ns::RunLoop::main().runUntilIdle();
  }
  static ui::Application& app() { return ui::Application::sharedApplication(); }
  static void runFor(double seconds) { ns::RunLoop::main().runFor(seconds); }
  // Log lines written from now on.
  void markLog() { logMark_ = applogText(100000).size(); }
  std::string logSinceMark() const {
    std::string text = applogText(100000);
    return text.size() >= logMark_ ? text.substr(logMark_) : text;
  }
  static ui::AlertView* topAlert() { return dynamic_cast<ui::AlertView*>(app().topAlert()); }

  TestHost host_;
  AppHost appHost_;
  KelvoAppDelegate* delegate_ = nullptr;
  std::size_t logMark_ = 0;
};

// The launched application with the tab shown as the host that presents the screens a test shows; what it
// presents is dismissed at the end.
class LaunchedScreensTest : public LaunchedAppTest {
 protected:
  void SetUp() override {
    LaunchedAppTest::SetUp();
    launch();
    auto* tabs = dynamic_cast<ui::TabBarController*>(delegate_->window()->rootViewController().get());
    ASSERT_NE(tabs, nullptr);
    host_ = tabs->selectedViewController();
  }
  void TearDown() override {
    if (host_ && host_->modalViewController()) host_->dismissModalViewControllerAnimated(false);
    runFor(1);
    LaunchedAppTest::TearDown();
  }

  ui::ViewController* host_ = nullptr;
};

}  // namespace kelvo::test
