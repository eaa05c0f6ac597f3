/*
 * Turns the launch arguments into a deferred run that starts the application, prints its stages as
 * they are reached, then its outcome, the database version if a database is open, and the release.
 * One log tail serves the whole run: it is made before the application starts and asked again
 * after steps, on a failed launch and after the release, so log lines appear among the command's
 * own. Parsing touches nothing of the application.
 */
#include "cli/LaunchCommand.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <limits>
#include <memory>

#include "app/AppHost.h"
#include "app/KelvoAppDelegate.h"
#include "app/KelvoMain.h"
#include "cli/Arguments.h"
#include "foundation/Applog.h"
#include "foundation/Globals.h"
#include "foundation/ui/NoButtonsAlertView.h"
#include "ns/Clock.h"
#include "ns/FileManager.h"
#include "ns/Format.h"
#include "ns/RegularFile.h"
#include "ns/RunLoop.h"
#include "storage/SQLStatement.h"
#include "ui/Accelerometer.h"
#include "ui/Application.h"

namespace {

// Prints what the application log gained since the last call. Only the new
// bytes are read, so a long log costs nothing per step.
class LogTail {
 public:
  // Starting at the present size leaves out what earlier runs logged. A size that cannot be had
  // counts as 0.
  LogTail() : path_(kelvo::applogPathname(1)) { offset_ = size(); }
  void print() {
    const std::size_t now = size();
    if (now == offset_) return;
    // With 5000 bytes printed and a size of 300 now, reading starts over at 0.
    if (now < offset_) offset_ = 0;  // the log was rotated
    // Read without waiting on what is no regular file (a FIFO in the log's place).
    std::string problem;
    const auto in = ns::RegularFileReader::open(path_, std::numeric_limits<std::int64_t>::max(), &problem);
    if (!in) return;
    std::string added;
    char piece[1 << 16];
    // Reads until nothing more comes, which may be past `now`. The offset then moves by the bytes
    // really read, so nothing is printed twice, and after a read error the next call goes on from
    // there.
    for (std::ptrdiff_t n;
         (n = in->readAt(static_cast<std::int64_t>(offset_ + added.size()), piece, sizeof piece, &problem)) > 0;)
      added.append(piece, static_cast<std::size_t>(n));
    offset_ += added.size();
    std::size_t start = 0;
    while (start < added.size()) {
      // Text after the last newline is printed as a line too: "a\nb" gives two lines, "a\n" just
      // one.
      std::size_t end = added.find('\n', start);
      if (end == std::string::npos) end = added.size();
      cli::printSafeLine("  " + added.substr(start, end - start));
      start = end + 1;
    }
  }

 private:
  std::size_t size() const {
    return static_cast<std::size_t>(ns::FileManager::defaultManager().fileSizeAtPath(path_).value_or(0));
  }
  std::string path_;
  std::size_t offset_ = 0;
};

std::string tabTitle(const ui::ViewController* vc) {
  // An item's title wins over the controller's own, even when it is empty.
  auto item = const_cast<ui::ViewController*>(vc)->tabBarItem();
  return item ? item->title() : vc->title();
}

void printTabs(kelvo::KelvoAppDelegate& d) {
  ui::TabBarController* tbc = d.tabBarController();
  if (!tbc) return;
  const auto& vcs = tbc->viewControllers();
  std::string bar, more;
  for (std::size_t i = 0; i < vcs.size(); ++i) {
    std::string entry = ns::format("%d %@", d.tabNumberFromVC(vcs[i].get()), tabTitle(vcs[i].get()));
    // With a More tab the first four controllers stand in the bar: of seven, indexes 0 to 3 go to
    // `bar` and 4 to 6 to `more`. Without one, all go to `bar`.
    std::string& list = i < 4 || !tbc->hasMoreTab() ? bar : more;
    list += (list.empty() ? "" : ", ") + entry;
  }
  cli::printSafeLine("tabs: " + bar);
  if (tbc->hasMoreTab()) cli::printSafeLine("more: " + more);
  // Printed as they are, -1 and no title, when no controller is selected.
  std::int32_t selectedNumber = -1;
  std::string selectedTitle;
  if (ui::ViewController* selected = tbc->selectedViewController()) {
    selectedNumber = d.tabNumberFromVC(selected);
    selectedTitle = tabTitle(selected);
  }
  cli::printSafeLine(
      ns::format("selected tab: %d %@%@", selectedNumber, selectedTitle, d.offMore() ? " (under More)" : ""));
}

int launchRun(bool upsideDown, const std::string& url);

}  // namespace

cli::ParsedCommand parseLaunchCommand(const std::vector<std::string>& args) {
  bool upsideDown = false;
  std::string url;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--upside-down") {
      upsideDown = true;
    } else if (args[i] == "--open-url") {
      // The increment steps over the value, so the loop does not take it for an option. An empty
      // URL is refused because the run reads an empty string as "none given".
      const std::optional<std::string> v = cli::argumentAt(args, ++i);
      if (!v || v->empty()) return cli::wrongValue("launch", "--open-url", "a URL to open", std::nullopt);
      url = *v;
    } else {
      return cli::unexpected("launch", args[i]);
    }
  }
  // Captured by copy: the locals are gone by the time the command runs.
  return cli::ParsedCommand([=] { return launchRun(upsideDown, url); });
}

namespace {

int launchRun(bool upsideDown, const std::string& url) {
  // Declared before the host and the watch, whose callback refers to it, so it is destroyed after
  // both.
  LogTail tail;
  kelvo::AppHost host;
  kelvo::AppHost::Watch watch;
  watch.stageReached = [](std::int32_t stage, double seconds) {
    cli::printSafeLine(ns::format("stage %d at %.2f s", stage, seconds));
  };
  watch.stepped = [&] { tail.print(); };
  kelvo::KelvoMainStart();
  if (upsideDown) ui::Accelerometer::sharedAccelerometer().setReadings({{0, 0, 1.0, 0}});

  ns::Dict options;
  if (!url.empty()) options["UIApplicationLaunchOptionsURLKey"] = ns::Value(url);

  cli::printSafeLine("main");
  tail.print();
  try {
    host.launch(kelvo::AppHost::kLaunchRunTime, options.empty() ? ns::Value() : ns::Value(options), watch);
  } catch (const std::exception&) {
    // The log says what went wrong: its last lines are shown before the failure ends the command.
    tail.print();
    throw;
  }
  kelvo::KelvoAppDelegate& delegate = *host.delegate();

  int status = 0;
  // Support mode is asked first: an alert standing at the same time would not change the status
  // from 0.
  if (kelvo::gSupportMode) {
    cli::printSafeLine("support mode");
  } else if (kelvo::gNoButtonAlert) {
    cli::printSafeLine(ns::format("downgrade alert: %@", kelvo::gNoButtonAlert->title()));
    status = 1;
  } else {
    printTabs(delegate);
  }
  // The statement ends with this block, so it is gone before the release below.
  if (kelvo::gSQL) {
    kelvo::SQLStatement s("SELECT dbVersion FROM kelvo WHERE key=1");
    s.step();
    cli::printSafeLine(ns::format("database version: %d", s.columnInt()));
  }

  cli::printSafeLine("release");
  host.release();
  // The release closes the log; its last lines are read from the file.
  tail.print();
  return status;
}

}  // namespace
