// The script host: a window with a navigation stack, sample delegates for the
// generic screens (they only print what they are told), and one handler per
// step. Lines are "step args..."; arguments may be quoted; "#" starts a comment.
#include "cli/ScriptCommand.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>

#include "announcements/AnnouncementsVC.h"
#include "announcements/RemoteControlVC.h"
#include "announcements/VoiceSettingsVC.h"
#include "app/AppHost.h"
#include "app/KelvoAppDelegate.h"
#include "app/KelvoMain.h"
#include "audio/MusicPlayerController.h"
#include "cli/AnnounceCommand.h"
#include "cli/Arguments.h"
#include "cli/Cli.h"
#include "cli/ImportCommand.h"
#include "cli/NamedFiles.h"
#include "cli/RideSignals.h"
#include "foundation/AppShell.h"
#include "foundation/net/HTTPAsyncConnection.h"
#include "foundation/ui/AboutVC.h"
#include "foundation/ui/ActionSheetVC.h"
#include "foundation/ui/ActivityIndicatorAlertView.h"
#include "foundation/ui/ChooseVC.h"
#include "foundation/ui/DatePickerVC.h"
#include "foundation/ui/EditTextVC.h"
#include "foundation/ui/EditTextViewVC.h"
#include "foundation/ui/NoButtonsAlertView.h"
#include "foundation/ui/NumberPickerVC.h"
#include "foundation/ui/ProgressAlertView.h"
#include "foundation/ui/TimePickerVC.h"
#include "loc/ScriptedSource.h"
#include "ns/Clock.h"
#include "ns/DateFormatter.h"
#include "ns/Format.h"
#include "ns/Redact.h"
#include "ns/RegularFile.h"
#include "ns/RunLoop.h"
#include "ns/TimeZone.h"
#include "platform/Environment.h"
#include "recording/Model.h"
#include "social/dailymile/DailymileSettingsVC.h"
#include "social/dailymile/DailymileVC.h"
#include "social/facebook/FBRequest.h"
#include "social/facebook/FacebookSettingsVC.h"
#include "social/facebook/FacebookVC.h"
#include "social/twitter/TwitterSettingsVC.h"
#include "storage/Run.h"
#include "transfer/Import.h"
#include "transfer/ImportSettingsVC.h"
#include "transfer/ImportTabVC.h"
#include "transfer/ImportVC.h"
#include "ui/AnimationEnd.h"
#include "ui/Application.h"
#include "ui/DatePicker.h"
#include "ui/Driver.h"
#include "ui/Inspect.h"
#include "ui/NavigationController.h"
#include "ui/PickerView.h"
#include "ui/Slider.h"
#include "ui/TabBarController.h"
#include "ui/TableView.h"
#include "ui/TextField.h"
#include "ui/TextView.h"
#include "ui/WebView.h"
#include "ui/Window.h"

namespace {

// A script is read line by line; this bounds the longest line it can hold.
constexpr std::int64_t kScriptMaxFileBytes = 16 << 20;

// What the script prints keeps credentials out, as the log does: the URLs handed
// to it and the application's messages carry tokens.
// What it prints comes from the script and the screens: control characters in it are shown escaped, not
// acted on by the terminal.
void say(const std::string& line) { std::cout << cli::terminalSafe(ns::redactSecrets(line)) << "\n"; }
// The script line being run, for what is said of it.
int gScriptLine = 0;
// Whether the files png steps write were checked with the command's other files before the script began (a
// script file); those of a script read as it comes (standard input) are checked at their step.
bool gPngFilesChecked = false;
// A step that could not be done is said on standard error, after the echo lines before it, with its line.
void complain(const std::string& line) {
  std::cout.flush();
  std::cerr << "kelvo script: line " << gScriptLine << ": " << cli::terminalSafe(ns::redactSecrets(line)) << std::endl;
}

// The longest wait a step takes (seconds): time runs on the clock, every repeating timer firing on the way.
constexpr double kLongestWait = 48 * 3600;

// A good open-sky fix: metres.
constexpr double kFixHorizontalAccuracy = 5;
constexpr double kFixVerticalAccuracy = 8;

// Sample delegates: they keep a value and print every call the screens make.
struct SampleChoice : kelvo::ChooseVCDelegate {
  std::vector<std::string> names{"Miles", "Kilometers", "Nautical Miles"};
  int selected = 0;
  int chooseVCNumberOfRows(kelvo::ChooseVC*) override { return static_cast<int>(names.size()); }
  bool chooseVC_selectionForRow(kelvo::ChooseVC*, int row) override { return row == selected; }
  void chooseVC_setSelectionForRow(kelvo::ChooseVC*, int row) override {
    selected = row;
    say(ns::format("choice: row %d \"%@\" selected", row, names[static_cast<std::size_t>(row)]));
  }
  std::optional<std::string> chooseVC_nameForRow(kelvo::ChooseVC*, int row) override {
    return names[static_cast<std::size_t>(row)];
  }
};

struct SampleText : kelvo::EditTextVCDelegate, kelvo::EditTextViewVCDelegate {
  std::string value = "Kelvo Rider";
  std::string name() override { return value; }
  bool checkName(const std::string& n) override {
    say(ns::format("text: check \"%@\" -> %s", n, n.empty() ? "refused" : "accepted"));
    return !n.empty();
  }
  void setName(const std::string& n) override {
    value = n;
    say(ns::format("text: set \"%@\"", n));
  }
};

struct SamplePickers : kelvo::NumberPickerVCDelegate, kelvo::DatePickerVCDelegate, kelvo::TimePickerVCDelegate {
  double weight = 72.5, seconds = 3725;
  ns::Date date = ns::Clock::now();
  void numberPickerVCViewWillAppear(kelvo::NumberPickerVC* p) override { p->setDoubleValue(weight); }
  void numberPickerVCViewWillDisappear(kelvo::NumberPickerVC* p) override {
    weight = p->doubleValue();
    say(ns::format("number: %.1f", weight));
  }
  void datePickerVCViewWillAppear(kelvo::DatePickerVC* p) override { p->setDate(date); }
  void datePickerVCViewWillDisappear(kelvo::DatePickerVC* p) override {
    date = p->date();
    say(ns::format("date: %@", p->textField()->text()));
  }
  void timePickerVCViewWillAppear(kelvo::TimePickerVC* p) override { p->setTime(seconds); }
  void timePickerVCViewWillDisappear(kelvo::TimePickerVC* p) override {
    seconds = p->time();
    say(ns::format("time: %.0f s", seconds));
  }
};

struct SampleAlerts : ui::AlertViewDelegate, kelvo::ActionSheetVCDelegate {
  void alertView_clickedButtonAtIndex(ui::AlertView*, std::int32_t i) override {
    say(ns::format("alert: button %d", i));
  }
  void actionSheetVC_clickedButtonAtIndex(kelvo::ActionSheetVC*, std::int32_t i) override {
    say(ns::format("sheet: button %d", i));
  }
};

// Splits a line into words; "..." keeps blanks and takes \" and \\ escapes.
bool splitLine(const std::string& line, std::vector<std::string>* words) {
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size() || line[i] == '#') break;
    std::string word;
    if (line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c == '\\' && i < line.size()) c = line[i++];
        word += c;
      }
      if (!closed) return false;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') word += line[i++];
    }
    words->push_back(word);
  }
  return true;
}

// "30s", "2m", "500ms", "1h" or plain seconds.
bool parseDuration(const std::string& text, double* seconds) {
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || !(v >= 0)) return false;
  std::string unit(end);
  static const std::map<std::string, double> units{{"", 1}, {"s", 1}, {"ms", 0.001}, {"m", 60}, {"h", 3600}};
  auto it = units.find(unit);
  if (it == units.end()) return false;
  *seconds = v * it->second;
  return true;
}

bool parseInt(const std::string& text, int* out) {
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  // Out of range is refused rather than wrapped onto another number.
  if (text.empty() || *end || v < INT_MIN || v > INT_MAX) return false;
  *out = static_cast<int>(v);
  return true;
}

// The table of the screen shown: a form presented over a list is drawn after it, so the last one found.
ui::TableView* shownTable(const ui::Driver& driver) {
  const std::vector<ui::View*> tables = driver.findAllByClass("UITableView");
  return tables.empty() ? nullptr : dynamic_cast<ui::TableView*>(tables.back());
}

class ScriptHost {
 public:
  ScriptHost() {
    window_ = std::make_unique<ui::Window>();
    window_->setBackgroundColor(gfx::Color::whiteColor());
    window_->makeKeyAndVisible();
    auto home = std::make_shared<ui::ViewController>();
    home->setTitle("Kelvo");
    home->view()->setBackgroundColor(gfx::Color::groupTableViewBackgroundColor());
    nav_ = std::make_shared<ui::NavigationController>(home);
    window_->setRootViewController(nav_);
    // What is said, at its time since the script began.
    const ns::Date begin = ns::Clock::now();
    printAnnouncementsAsTheyPlay(
        [begin] { return ns::format("%.1f s", ns::Clock::now().timeIntervalSinceDate(begin)); });
  }
  ~ScriptHost() {
    printAnnouncementsAsTheyPlay(nullptr);
    // Released by end() or by the failure that ended the script; a release here could raise in a destructor.
    host_.forget();
    for (auto& weak : alertsShown_)
      if (auto alert = weak.lock(); alert && alert->isVisible())
        alert->dismissWithClickedButtonIndex_animated(0, false);
    alertsShown_.clear();
    if (sheet_) sheet_->setDelegate(nullptr);
    window_.reset();
    nav_.reset();
    sheet_.reset();
  }

  // The application released as the script ends; what the release writes may fail and raise.
  void end() {
    if (!terminated_) host_.release();
    host_.forget();
  }

  // Runs one step; false when it could not be done (the reason is printed).
  bool step(const std::vector<std::string>& w) {
    const std::string& cmd = w[0];
    auto need = [&](std::size_t n) {
      if (w.size() == n + 1) return true;
      complain(ns::format("%@: takes %lu argument%s", cmd, static_cast<unsigned long>(n), n == 1 ? "" : "s"));
      return false;
    };
    ui::Driver driver;
    if (cmd == "show") return need(1) && show(w[1]);
    if (cmd == "tap") {
      // An index picks among views showing the same text (the run screen's Done under the Done prompt's).
      int n = 0;
      if (w.size() == 3 && !parseInt(w[2], &n)) return check(false, "tap takes a text and an optional index");
      if (w.size() != 3 && !need(1)) return false;
      // A picture button has no text: its accessibility label names it.
      ui::View* labelled = n == 0 && !driver.findByText(w[1]) ? driver.findByAccessibilityLabel(w[1]) : nullptr;
      return check(labelled ? driver.tap(labelled) : driver.tapText(w[1], n), ns::format("no \"%@\" to tap", w[1]));
    }
    if (cmd == "back") return need(0) && check(driver.tapBack(), "no back button");
    if (cmd == "link") {
      // A link of the page on screen, by its text.
      if (!need(1)) return false;
      auto* web = dynamic_cast<ui::WebView*>(driver.findByClass("UIWebView"));
      if (!web) return check(false, "no web page on screen");
      return check(web->clickLinkWithText(w[1]), ns::format("no link \"%@\"", w[1]));
    }
    if (cmd == "tab") {
      int n;
      if (!need(1)) return false;
      if (!parseInt(w[1], &n) || n < 0) return check(false, "tab takes a tab number from 0");
      if (!dynamic_cast<ui::TabBarController*>(screen()->rootViewController().get()))
        return check(false, "no tab bar: launch first");
      return check(driver.selectTab(static_cast<std::size_t>(n)), ns::format("no tab %d", n));
    }
    if (cmd == "row") {
      int s, r;
      if (!need(2)) return false;
      if (!parseInt(w[1], &s) || !parseInt(w[2], &r)) return check(false, "row takes a section and a row: S R");
      ui::TableView* table = shownTable(driver);
      if (!table) return check(false, "no table on screen");
      if (s < 0 || s >= table->numberOfSections() || r < 0 || r >= table->numberOfRowsInSection(s))
        return check(false, ns::format("no row %d %d", s, r));
      return check(driver.selectRow(table, ui::IndexPath{s, r}), ns::format("row %d %d cannot be selected", s, r));
    }
    if (cmd == "move") {
      // Drags row S R by its reorder control to S2 R2 (the table in editing mode).
      int v[4];
      for (int i = 0; i < 4; ++i)
        if (w.size() != 5 || !parseInt(w[static_cast<std::size_t>(i) + 1], &v[i]))
          return check(false, "move takes S R S2 R2");
      ui::TableView* table = shownTable(driver);
      if (!table) return check(false, "no table on screen");
      return check(driver.moveRow(table, ui::IndexPath{v[0], v[1]}, ui::IndexPath{v[2], v[3]}),
                   ns::format("row %d %d did not move", v[0], v[1]));
    }
    if (cmd == "delete" || cmd == "switch") {
      // delete: confirm the row's delete (or insert) control; switch: flip the switch in the row.
      int s, r;
      if (!need(2)) return false;
      if (!parseInt(w[1], &s) || !parseInt(w[2], &r)) return check(false, cmd + " takes a section and a row: S R");
      ui::TableView* table = shownTable(driver);
      if (!table) return check(false, "no table on screen");
      if (s < 0 || s >= table->numberOfSections() || r < 0 || r >= table->numberOfRowsInSection(s))
        return check(false, ns::format("no row %d %d", s, r));
      if (cmd == "delete")
        return check(driver.commitDelete(table, ui::IndexPath{s, r}), ns::format("row %d %d cannot be edited", s, r));
      table->scrollToRowAtIndexPath_atScrollPosition_animated(ui::IndexPath{s, r}, ui::kTableViewScrollPositionNone,
                                                              false);
      table->layoutIfNeeded();
      ui::View* cell = table->cellForRowAtIndexPath(ui::IndexPath{s, r});
      ui::View* toggle = nullptr;
      for (ui::View* v : driver.findAllByClass("UISwitch"))
        for (ui::View* up = v; up && !toggle; up = up->superview())
          if (up == cell) toggle = v;
      return check(toggle && driver.tap(toggle), ns::format("no switch in row %d %d", s, r));
    }
    if (cmd == "spin") {
      int c, r;
      if (!need(2)) return false;
      if (!parseInt(w[1], &c) || !parseInt(w[2], &r)) return check(false, "spin takes a wheel and a row: C R");
      auto* picker = dynamic_cast<ui::PickerView*>(driver.findByClass("UIPickerView"));
      return check(picker && driver.spin(picker, c, r), ns::format("no picker wheel %d row %d", c, r));
    }
    if (cmd == "spin-date") {
      // Moves the date wheel on screen by SECONDS (negative goes back).
      char* end = nullptr;
      const double delta = w.size() == 2 ? std::strtod(w[1].c_str(), &end) : 0;
      if (w.size() != 2 || !end || *end || !std::isfinite(delta)) return check(false, "spin-date takes SECONDS");
      auto* picker = dynamic_cast<ui::DatePicker*>(driver.findByClass("UIDatePicker"));
      return check(picker && driver.spinDate(picker, picker->date().dateByAddingTimeInterval(delta)),
                   "no date wheel on screen");
    }
    if (cmd == "slide") {
      // Moves the slider on screen to a value and lets go.
      char* end = nullptr;
      const float value = w.size() == 2 ? std::strtof(w[1].c_str(), &end) : -1;
      if (w.size() != 2 || !end || *end || !(value >= 0 && value <= 1))
        return check(false, "slide takes a value from 0 to 1");
      auto* slider = dynamic_cast<ui::Slider*>(driver.findByClass("UISlider"));
      if (!slider) return check(false, "no slider on screen");
      slider->setValue(value);
      slider->sendActionsForControlEvents(ui::kControlEventValueChanged);
      return true;
    }
    if (cmd == "return") {
      if (!need(0)) return false;
      ui::View* input = dynamic_cast<ui::View*>(ui::Responder::firstResponder());
      return check(input && driver.pressReturn(input), "no focused text input");
    }
    if (cmd == "alert") {
      int n;
      if (!need(1)) return false;
      if (!parseInt(w[1], &n)) return check(false, "alert takes a button number");
      return check(driver.answerAlert(n), ns::format("no alert button %d", n));
    }
    if (cmd == "type") {
      if (!need(1)) return false;
      ui::View* input = dynamic_cast<ui::View*>(ui::Responder::firstResponder());
      if (!input) input = driver.findByClass("UITextField");
      if (!input) input = driver.findByClass("UITextView");
      return check(input && driver.type(input, w[1]), "no text input on screen");
    }
    if (cmd == "wait") {
      double s;
      if (!need(1) || !parseDuration(w[1], &s)) return check(false, "wait takes a duration such as 30s");
      if (s > kLongestWait) return check(false, "wait takes at most 48h");
      ns::RunLoop::main().runFor(s);
      return true;
    }
    if (cmd == "click-headset") {
      if (!need(0)) return false;
      audio::MusicPlayerController& music = audio::MusicPlayerController::systemMusicPlayer();
      music.simulateHeadsetClick();
      // The remote hears the change on the next pass and may pause or stop the music itself.
      ns::RunLoop::main().runUntilIdle();
      static constexpr const char* kStates[] = {"stopped", "playing", "paused"};
      say(ns::format("music: %s, run state: %d", kStates[music.playbackState()], kelvo::Model::getRunState()));
      return true;
    }
    if (cmd == "drag" || cmd == "pinch" || cmd == "double-tap") return gesture(driver, w);
    if (cmd == "battery") {
      if (!need(1)) return false;
      char* end = nullptr;
      float level = std::strtof(w[1].c_str(), &end);
      if (*end || !(level >= -1 && level <= 1)) return check(false, "battery takes a level from 0 to 1 (-1 unknown)");
      platform::Environment::current().batteryLevel = level;
      return true;
    }
    if (cmd == "mail") {
      // mail can-send 0|1, mail result 0-3: what the mail sheet finds and reports.
      int v;
      if (!need(2) || !parseInt(w[2], &v)) return check(false, "mail takes can-send 0|1 or result 0-3");
      if (w[1] == "can-send" && (v == 0 || v == 1))
        platform::Environment::current().canSendMail = v == 1;
      else if (w[1] == "result" && v >= 0 && v <= 3)
        platform::Environment::current().mailResult = v;
      else
        return check(false, "mail takes can-send 0|1 or result 0-3");
      return true;
    }
    ui::Application& app = ui::Application::sharedApplication();
    if (cmd == "resign") return need(0) && (app.injectResignActive(), true);
    if (cmd == "activate") return need(0) && (app.injectBecomeActive(), true);
    if (cmd == "background") return need(0) && (app.injectEnterBackground(), true);
    if (cmd == "foreground") return need(0) && (app.injectEnterForeground(), true);
    if (cmd == "memory-warning") return need(0) && (app.injectMemoryWarning(), true);
    if (cmd == "launch") return need(0) && launch();
    if (cmd == "open-url") {
      // A URL handed over from outside, such as the browser's return from a sign-in.
      if (!need(1)) return false;
      if (!host_.delegate()) return check(false, "open-url needs the application: launch first");
      auto url = ns::URL::URLWithString(w[1]);
      if (!url) return check(false, "not a URL: " + w[1]);
      host_.delegate()->application_handleOpenURL(&app, *url);
      ns::RunLoop::main().runFor(0.5);
      return true;
    }
    if (cmd == "wait-network") {
      // Real time, bounded: the requests in flight end, and what they start ends too.
      if (!need(0)) return false;
      bool settled = false;
      for (int round = 0; round < 20 && !settled; ++round) {
        auto idle = [] {
          return kelvo::HTTPAsyncConnection::inFlightCount() == 0 && kelvo::FBRequest::inFlightCount() == 0 &&
                 ui::WebView::loadingCount() == 0;
        };
        settled = ns::RunLoop::main().runUntil(idle, 30);
        ns::RunLoop::main().runFor(0.2);
        settled = settled && idle();
      }
      return check(settled, "requests still in flight");
    }
    if (cmd == "background-support") {
      // Whether the device runs applications in the background ("on" or "off").
      if (!need(1)) return false;
      if (w[1] != "on" && w[1] != "off") return check(false, "background-support takes on or off");
      platform::Environment::current().backgroundSupported = w[1] == "on";
      return true;
    }
    if (cmd == "opened-url") {
      // The last URL the application opened (the browser's page).
      if (!need(0)) return false;
      // Printed whole: it is the page the browser is to load, as a sign-in hands it over.
      const auto& opened = app.openedURLs();
      std::cout << cli::terminalEscaped(opened.empty() ? std::string("opened: none") : "opened: " + opened.back())
                << "\n";
      return true;
    }
    if (cmd == "import") {
      if (!need(1)) return false;
      if (!host_.delegate()) return check(false, "import needs the application: launch first");
      std::string error;
      if (!handOverImport(host_.delegate(), w[1], &error)) return check(false, error);
      const auto* globals = kelvo::ImportGlobals::shared();
      const std::int32_t pending = kelvo::Import::count();
      say(ns::format("import: %@, %@", globals && !globals->foundType().empty() ? globals->foundType() : "no type",
                     pending > 0 ? std::string("unconfirmed run waiting") : std::string("no run")));
      return true;
    }
    if (cmd == "start" || cmd == "stop") {
      if (!need(0)) return false;
      if (!host_.delegate()) return check(false, cmd + " needs the application: launch first");
      if (cmd == "start")
        kelvo::Model::startAndWarn(false);
      else
        kelvo::Model::stopAndWarn(false);
      say(ns::format("run state: %d", kelvo::Model::getRunState()));
      return true;
    }
    if (cmd == "terminate") {
      if (!need(0)) return false;
      app.injectTerminate();
      terminated_ = host_.delegate() != nullptr;
      return true;
    }
    if (cmd == "dump") {
      if (!need(0)) return false;
      settle();
      std::cout << cli::terminalSafeLines(ui::dumpTree(*screen()));
      for (auto& alert : ui::Application::sharedApplication().visibleAlerts())
        std::cout << cli::terminalSafeLines(ui::dumpTree(*alert));
      return true;
    }
    if (cmd == "png") {
      if (!need(1)) return false;
      if (const std::string clash = gPngFilesChecked ? "" : cli::outputClash({"png", w[1]}); !clash.empty())
        return check(false, clash);
      settle();
      const bool written = ui::renderPNG(*screen(), w[1], 1);
      return check(written, ns::format("cannot write %@: %s", w[1], std::strerror(errno)));
    }
    if (cmd == "fix") {
      // A fix at this moment, as the location hardware would report it.
      double v[3];
      for (int i = 0; i < 3; ++i) {
        char* end = nullptr;
        if (w.size() == 4) v[i] = std::strtod(w[static_cast<std::size_t>(i) + 1].c_str(), &end);
        if (w.size() != 4 || !end || *end || !std::isfinite(v[i])) return check(false, "fix takes LAT LON ELE");
      }
      if (std::fabs(v[0]) > 90 || std::fabs(v[1]) > 180) return check(false, "fix: no such place");
      loc::ScriptedSource::shared().addLocation(loc::Location(
          loc::Coordinate2D{v[0], v[1]}, v[2], kFixHorizontalAccuracy, kFixVerticalAccuracy, ns::Clock::now()));
      ns::RunLoop::main().runUntil(ns::Clock::now());
      return true;
    }
    if (cmd == "swipe") {
      float p[4];
      for (int i = 0; i < 4; ++i) {
        char* end = nullptr;
        if (w.size() == 5) p[i] = std::strtof(w[static_cast<std::size_t>(i) + 1].c_str(), &end);
        if (w.size() != 5 || !end || *end || !std::isfinite(p[i])) return check(false, "swipe takes X1 Y1 X2 Y2");
      }
      return check(driver.swipe(gfx::Point{p[0], p[1]}, gfx::Point{p[2], p[3]}), "nothing to swipe there");
    }
    complain(ns::format("unknown step \"%@\"", cmd));
    return false;
  }

 private:
  // The application itself, launched headless through its five stages.
  bool launch() {
    if (host_.delegate()) return check(false, "already launched");
    kelvo::KelvoMainStart();
    host_.launch();
    if (host_.launchFailure().empty()) host_.answerLaunchAlerts(true);
    say(ns::format("launched: stage %d", host_.launchStage()));
    return true;
  }

  // Gestures at points of the key window: drag X Y X Y..., pinch X Y SCALE, double-tap X Y.
  bool gesture(ui::Driver& driver, const std::vector<std::string>& w) {
    std::vector<float> n;
    for (std::size_t i = 1; i < w.size(); ++i) {
      char* end = nullptr;
      float v = std::strtof(w[i].c_str(), &end);
      if (w[i].empty() || *end || !std::isfinite(v))
        return check(false, ns::format("%@: \"%@\" is not a number", w[0], w[i]));
      n.push_back(v);
    }
    if (w[0] == "drag") {
      if (n.size() < 4 || n.size() % 2) return check(false, "drag takes two or more points: X Y X Y...");
      std::vector<gfx::Point> points;
      for (std::size_t i = 0; i < n.size(); i += 2) points.push_back({n[i], n[i + 1]});
      return check(driver.drag(points), "nothing to drag there");
    }
    if (w[0] == "pinch") {
      if (n.size() != 3 || !(n[2] > 0)) return check(false, "pinch takes X Y SCALE (above 0)");
      return check(driver.pinch({n[0], n[1]}, n[2]), "nothing to pinch there");
    }
    if (n.size() != 2) return check(false, "double-tap takes X Y");
    return check(driver.doubleTapAt({n[0], n[1]}), "nothing to tap there");
  }

  // The screen is looked at once the animations under way, and what their ends start, have run their
  // course on the clock (a bounded number of rounds: an animation may start the next).
  void settle() {
    for (int round = 0; round < 10; ++round) {
      const std::optional<ns::Date> end = ui::pendingAnimationsEnd();
      if (!end) break;
      ns::RunLoop::main().runUntil(*end);
      ns::RunLoop::main().runUntilIdle();
    }
  }

  // What the steps look at: the application's window once it is launched, else the script's own.
  ui::Window* screen() const {
    if (host_.delegate())
      if (ui::Window* key = ui::Application::sharedApplication().keyWindow()) return key;
    return window_.get();
  }

  bool check(bool ok, const std::string& why) {
    if (!ok) complain("failed: " + why);
    return ok;
  }

  void push(std::shared_ptr<ui::ViewController> screen) { nav_->pushViewController_animated(std::move(screen), true); }

  // In the launched application a screen comes up as the application shows its
  // own: in a navigation controller over the selected tab (over the top one).
  void present(std::shared_ptr<ui::ViewController> screen) {
    if (host_.delegate() &&
        kelvo::AppShell::presentModalOverSelectedTab(std::make_shared<ui::NavigationController>(screen)))
      return;
    push(std::move(screen));
  }

  // The confirmation screen the application presented after an import.
  bool importScreenShown() const {
    kelvo::KelvoAppDelegate* d = host_.delegate();
    ui::TabBarController* tabs = d ? d->tabBarController() : nullptr;
    ui::ViewController* selected = tabs ? tabs->selectedViewController() : nullptr;
    for (auto modal = selected ? selected->modalViewController() : nullptr; modal;
         modal = modal->modalViewController()) {
      auto* nav = dynamic_cast<ui::NavigationController*>(modal.get());
      if (nav && !nav->viewControllers().empty() &&
          dynamic_cast<kelvo::ImportVC*>(nav->viewControllers().front().get()))
        return true;
    }
    return false;
  }

  bool show(const std::string& what) {
    if (what == "choice") {
      push(std::make_shared<kelvo::ChooseVC>(&choice_, "Units", true));
    } else if (what == "text") {
      push(std::make_shared<kelvo::EditTextVC>(&text_, "Name"));
    } else if (what == "textview") {
      push(std::make_shared<kelvo::EditTextViewVC>(&text_, "White List", std::string("One name per line.")));
    } else if (what == "number") {
      auto p = std::make_shared<kelvo::NumberPickerVC>("Weight", "Your weight in kilograms.", 3, 1);
      p->setDelegate(&pickers_);
      push(p);
    } else if (what == "date") {
      auto p = std::make_shared<kelvo::DatePickerVC>("Start", "", ns::TimeZone::defaultTimeZone());
      p->setDelegate(&pickers_);
      push(p);
    } else if (what == "time") {
      auto p = std::make_shared<kelvo::TimePickerVC>("Auto Stop", "Stop after this long without movement.");
      p->setDelegate(&pickers_);
      push(p);
    } else if (what == "about") {
      push(std::make_shared<kelvo::AboutVC>());
    } else if (what == "alert") {
      auto a = kelvo::ActivityIndicatorAlertView::initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(
          "Upgrading Database", "Please wait.", alerts_.get(), std::string("Cancel"), {});
      if (!a) return check(false, "no alert");
      a->show();
      alertsShown_.push_back(a);
    } else if (what == "progress") {
      auto a = kelvo::ProgressAlertView::initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(
          "Downloading Voice", "", alerts_.get(), std::string("Cancel"), {});
      if (!a) return check(false, "no alert");
      a->setProgress(0.4f);
      a->show();
      alertsShown_.push_back(a);
    } else if (what == "nobuttons") {
      auto a = std::make_shared<kelvo::NoButtonsAlertView>("Newer Database", "Please install the newer version.");
      a->show();
      alertsShown_.push_back(a);
    } else if (what == "import") {
      if (kelvo::Import::count() == 0) return check(false, "no unconfirmed import: import a file first");
      if (importScreenShown()) {
        say("show: the import screen is already shown");
        return true;
      }
      present(std::make_shared<kelvo::ImportVC>());
    } else if (what == "import-url") {
      present(std::make_shared<kelvo::ImportTabVC>());
    } else if (what == "import-settings") {
      present(std::make_shared<kelvo::ImportSettingsVC>());
    } else if (what == "announcements" || what == "remote-control" || what == "voices") {
      if (!host_.delegate()) return check(false, "show " + what + " needs the application: launch first");
      if (what == "announcements")
        present(std::make_shared<kelvo::AnnouncementsVC>());
      else if (what == "remote-control")
        present(std::make_shared<kelvo::RemoteControlVC>());
      else
        present(std::make_shared<kelvo::VoiceSettingsVC>());
    } else if (what == "dailymile-settings") {
      present(std::make_shared<kelvo::DailymileSettingsVC>(false));
    } else if (what == "dailymile") {
      present(std::make_shared<kelvo::DailymileVC>());
    } else if (what == "twitter-settings") {
      present(kelvo::TwitterSettingsVC::initWithPopUpOnSignIn(false));
    } else if (what == "facebook-settings") {
      present(std::make_shared<kelvo::FacebookSettingsVC>(false));
    } else if (what == "facebook") {
      present(std::make_shared<kelvo::FacebookVC>());
    } else if (what == "sheet") {
      if (sheet_) sheet_->done();
      sheet_ = std::make_shared<kelvo::ActionSheetVC>("Done", alerts_, std::string("Cancel"), std::string("Discard"),
                                                      std::vector<std::string>{"Done"});
      sheet_->showInView(nav_->view().get());
    } else {
      complain(
          ns::format("show: unknown screen \"%@\" (choice, text, textview, number, date, time, about, alert, "
                     "progress, nobuttons, sheet, import, import-url, import-settings, announcements, remote-control, "
                     "voices, dailymile-settings, dailymile, twitter-settings, facebook-settings, facebook)",
                     what));
      return false;
    }
    return true;
  }

  SampleChoice choice_;
  SampleText text_;
  SamplePickers pickers_;
  std::shared_ptr<SampleAlerts> alerts_ = std::make_shared<SampleAlerts>();
  std::unique_ptr<ui::Window> window_;
  std::shared_ptr<ui::NavigationController> nav_;
  std::shared_ptr<kelvo::ActionSheetVC> sheet_;
  std::vector<std::weak_ptr<ui::AlertView>> alertsShown_;
  kelvo::AppHost host_;
  bool terminated_ = false;
};

// Standard input read as it comes, at most `cap` bytes in all: what passes the cap is not taken, and the
// reader then sees its end (over() tells why).
class CappedInput : public std::streambuf {
 public:
  explicit CappedInput(std::int64_t cap) : cap_(cap) {}
  bool over() const { return over_; }
  int error() const { return error_; }

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (over_ || error_ != 0) return traits_type::eof();
    ssize_t n;
    do {
      n = ::read(STDIN_FILENO, buffer_, sizeof buffer_);
    } while (n < 0 && errno == EINTR);
    if (n < 0) error_ = errno;
    if (n <= 0) return traits_type::eof();
    // A read that crosses the cap still hands over what lies within it: a line that ends there is whole.
    const std::int64_t within = std::min<std::int64_t>(n, cap_ - read_);
    read_ += n;
    if (read_ > cap_) over_ = true;
    if (within <= 0) return traits_type::eof();
    setg(buffer_, buffer_, buffer_ + within);
    return traits_type::to_int_type(*gptr());
  }

 private:
  std::int64_t cap_;
  std::int64_t read_ = 0;
  bool over_ = false;
  int error_ = 0;
  char buffer_[1 << 16];
};

// Why standard input cannot be read as a script, said before the home is made; "" when it can (a pipe, a
// terminal, a file within the bound).
std::string standardInputProblem() {
  const int flags = ::fcntl(STDIN_FILENO, F_GETFL);
  // Closed (held by a stand-in open only to write) or opened to write.
  if (flags < 0 || (flags & O_ACCMODE) == O_WRONLY)
    return std::string("cannot read standard input: ") + std::strerror(flags < 0 ? errno : EBADF);
  struct stat st {};
  if (::fstat(STDIN_FILENO, &st) != 0) return std::string("cannot read standard input: ") + std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return "cannot read standard input: it is a folder";
  if (S_ISREG(st.st_mode) && st.st_size > kScriptMaxFileBytes)
    return ns::format("standard input is %lld bytes; at most %lld bytes are read", static_cast<long long>(st.st_size),
                      static_cast<long long>(kScriptMaxFileBytes));
  return "";
}

int scriptRun(std::istream* in, const CappedInput* standardInput);

}  // namespace

cli::ParsedCommand parseScriptCommand(const std::vector<std::string>& args) {
  if (args.size() > 1) return cli::unexpected("script", args[1]);
  if (args.empty() || args[0].empty())
    return cli::wrongArgument("script", "a script file, or - for standard input", std::nullopt);
  gPngFilesChecked = false;
  if (args[0] == "-") {
    // Standard input is read as it comes, each step run as its line arrives, up to the bound a script file
    // has; one that cannot be read is said before the home is made.
    if (const std::string problem = standardInputProblem(); !problem.empty()) {
      std::fprintf(stderr, "kelvo script: %s\n", cli::terminalSafe(problem).c_str());
      return 1;
    }
    return cli::ParsedCommand([] {
      CappedInput capped(kScriptMaxFileBytes);
      std::istream in(&capped);
      return scriptRun(&in, &capped);
    });
  }
  // A file that cannot be read fails as it does for every command that reads one, with the real reason. It is
  // read from what was opened and looked at, once.
  const cli::NamedFile script{"the script", args[0], false, kScriptMaxFileBytes};
  int fd = -1;
  std::string problem = cli::openInputFile(script, &fd);
  std::optional<ns::Data> bytes;
  if (problem.empty()) {
    ns::holdInputFile(args[0], fd);
    bytes = ns::contentsOfRegularFile(args[0], kScriptMaxFileBytes, &problem);
  }
  if (!bytes) {
    std::fprintf(stderr, "kelvo script: %s\n", cli::terminalSafe(problem).c_str());
    return 1;
  }
  auto text = std::make_shared<std::stringstream>(std::string(bytes->begin(), bytes->end()));
  // The files its png steps write are checked with the command's other files before anything is done; one
  // written again by a later step is the script's own choice.
  std::vector<cli::NamedFile> outputs;
  std::istringstream lines(text->str());
  std::string line;
  for (int lineNumber = 1; std::getline(lines, line); ++lineNumber) {
    std::vector<std::string> words;
    if (!splitLine(line, &words) || words.size() != 2 || words[0] != "png") continue;
    if (std::none_of(outputs.begin(), outputs.end(),
                     [&](const cli::NamedFile& shot) { return cli::sameFile(shot.path, words[1]); }))
      outputs.push_back({"line " + std::to_string(lineNumber) + ": png", words[1]});
  }
  gPngFilesChecked = true;
  return cli::ParsedCommand([text] { return scriptRun(text.get(), nullptr); }, outputs, {script});
}

namespace {

int scriptRun(std::istream* in, const CappedInput* standardInput) {
  int status = 0;
  // Each step is done as it runs (a ride stored, a setting changed): a signal says where the script was.
  cli::RideSignals signals("script");
  {
    ScriptHost host;
    std::string line;
    int lineNumber = 0;
    try {
      while (std::getline(*in, line)) {
        // A line the bound cuts (no line end before it) is no step: nothing of it runs.
        if (standardInput && standardInput->over() && in->eof()) break;
        gScriptLine = ++lineNumber;
        std::vector<std::string> words;
        if (!splitLine(line, &words)) {
          complain("unterminated quote");
          status = 1;
          continue;
        }
        if (words.empty()) continue;
        const auto first = line.find_first_not_of(" \t"), last = line.find_last_not_of(" \t\r");
        signals.say("ended by %s at line " + std::to_string(lineNumber) + ": what the lines before it did stays");
        say("> " + line.substr(first, last - first + 1));
        if (!host.step(words)) status = 1;
        ns::RunLoop::main().runUntilIdle();
        std::cout.flush();
      }
      // Standard input that cannot be read is no empty script, and one past the bound is refused as a file is.
      if (standardInput && standardInput->error() != 0) {
        std::cout.flush();
        std::cerr << "kelvo script: cannot read standard input: " << std::strerror(standardInput->error()) << std::endl;
        status = 1;
      } else if (standardInput && standardInput->over()) {
        std::cout.flush();
        std::cerr << "kelvo script: standard input is more than " << kScriptMaxFileBytes << " bytes; at most "
                  << kScriptMaxFileBytes << " bytes are read" << std::endl;
        status = 1;
      }
      gScriptLine = 0;
      host.end();
    } catch (const std::exception& e) {
      // The application raised (a database it cannot write, say): it cannot go on, and neither can the script.
      // Said at its line, and the application released as every command's is after such a failure.
      if (gScriptLine > 0)
        complain("failed: " + cli::failureText(e));
      else
        std::cerr << "kelvo script: " << cli::terminalSafe(cli::failureText(e)) << std::endl;
      kelvo::uncaughtExceptionHandler(e);
      status = 1;
    }
  }
  ns::RunLoop::main().runUntilIdle();
  return status;
}

}  // namespace
