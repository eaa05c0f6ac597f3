// Launch to tab bar on the seed database: the work of stages 1 to 3 (the
// delays between the stages are fake time and cost nothing), measured on the
// real monotonic clock over fresh homes and a second launch of the same home.
//
//   launch_bench [launches=20]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/AppHost.h"
#include "app/KelvoAppDelegate.h"
#include "foundation/Applog.h"
#include "foundation/Globals.h"
#include "ns/Clock.h"
#include "ns/FileManager.h"
#include "ns/RunLoop.h"
#include "ui/Accelerometer.h"
#include "ui/Application.h"

namespace {

using Clock = std::chrono::steady_clock;

// Fake seconds a launch may take to stand at its tab bar.
constexpr double kLaunchLimit = 60.0;

// One launch of `home` until its tab bar stands; the seconds of work it took.
double launchOnce(const std::string& home) {
  ui::Application::resetForTesting();
  ui::Accelerometer::resetForTesting();
  ns::FileManager::setupHome(home);
  kelvo::applogInit();
  kelvo::gAppInitStage2Called = false;
  kelvo::gAppStartTime = ns::Clock::now();
  kelvo::gAccReadCount = 0;
  kelvo::AppHost host;
  kelvo::AppHost::Watch watch;
  watch.stopWhen = [&] { return host.delegate()->tabBarController() != nullptr; };
  auto start = Clock::now();
  host.launch(kLaunchLimit, ns::Value(), watch);
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!host.delegate()->tabBarController()) {
    std::fprintf(stderr, "launch_bench: no tab bar after %.0f s\n", kLaunchLimit);
    std::exit(1);
  }
  // Stage 5 and the release are not part of the figure.
  ns::RunLoop::main().runFor(1);
  host.release();
  kelvo::applogRelease();
  return seconds;
}

void report(const char* what, std::vector<double> t) {
  std::sort(t.begin(), t.end());
  double sum = 0;
  for (double v : t) sum += v;
  std::printf("%-28s median %7.2f ms  mean %7.2f ms  min %7.2f ms  max %7.2f ms  (goal: under 50 ms)\n", what,
              t[t.size() / 2] * 1e3, sum / t.size() * 1e3, t.front() * 1e3, t.back() * 1e3);
}

}  // namespace

int main(int argc, char** argv) {
  int launches = argc > 1 ? std::atoi(argv[1]) : 20;
  if (launches < 1) launches = 1;
  ns::Clock::setFake(ns::Date::dateWithTimeIntervalSince1970(1304236800.0));
  std::string root = (std::filesystem::temp_directory_path() / "kelvo-launch-bench").string();
  std::filesystem::remove_all(root);

  std::vector<double> fresh, again;
  for (int i = 0; i < launches; ++i) {
    std::string home = root + "/" + std::to_string(i);
    fresh.push_back(launchOnce(home));  // seeds the database
    again.push_back(launchOnce(home));  // the seed is there: nothing to do
  }
  report("launch of a fresh home", fresh);
  report("launch of a seeded home", again);
  std::filesystem::remove_all(root);
  return 0;
}
