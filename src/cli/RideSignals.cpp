#include "cli/RideSignals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "ns/Process.h"
#include "ns/RunLoop.h"

namespace cli {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

// The line said, in the two pieces around the signal's name. Every text made stays until the process ends:
// a handler may be reading one on another thread while the next is published.
struct Said {
  std::string head, tail;
  bool named;
};
std::string& prefix() {
  static std::string text;
  return text;
}
std::deque<Said>& texts() {
  static std::deque<Said> list;
  return list;
}
std::atomic<const Said*> gSaid{nullptr};
// What say() holds, and what was done (noteDone).
std::string& head() {
  static std::string text;
  return text;
}
std::vector<std::string>& done() {
  static std::vector<std::string> list;
  return list;
}

// The line a signal says from now on: what say() holds, then what was done.
void publish() {
  std::string text = head();
  if (const std::string what = RideSignals::doneSoFar(); !what.empty())
    text = text.empty() ? "ended by %s after " + what : text + "; " + what;
  if (text.empty()) {
    gSaid.store(nullptr);
    return;
  }
  const std::size_t at = text.find("%s");
  texts().push_back({prefix() + text.substr(0, at), at == std::string::npos ? "\n" : text.substr(at + 2) + "\n",
                     at != std::string::npos});
  gSaid.store(&texts().back());
}
// While work is held: the signal that came meanwhile, to end the command with once it is done.
std::atomic<bool> gHolding{false};
std::atomic<int> gHeld{0};
// Signals are kept for the command to end by once it has said what it leaves (keepSignals).
std::atomic<bool> gKeeping{false};
// Signals end the command on the main loop (endOnMainLoop): the one that came, the pipe that wakes the loop
// for it, and what is said first.
std::atomic<bool> gOnMainLoop{false};
std::atomic<int> gPending{0};
int gWake[2] = {-1, -1};
ns::RunLoop::FdSourceId gWakeSource = 0;
std::function<void(const std::string&)>& firstWords() {
  static std::function<void(const std::string&)> say;
  return say;
}
// Seconds the main loop has to come round to a signal before it ends the command at once.
constexpr unsigned kMainLoopBound = 3;
struct sigaction gAlarmBefore;
bool gAlarmInstalled = false;
struct sigaction gBefore[sizeof kSignals / sizeof kSignals[0]];
bool gInstalled[sizeof kSignals / sizeof kSignals[0]] = {};
// The RideSignals alive: the first installs the handlers, the last puts the earlier actions back.
int gDepth = 0;

const char* nameOf(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGQUIT: return "SIGQUIT";
    case SIGPIPE: return "SIGPIPE";
    default: return "a signal";
  }
}

std::size_t length(const char* text) {
  std::size_t n = 0;
  while (text[n]) ++n;
  return n;
}

void put(const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(STDERR_FILENO, bytes, size);
    if (n <= 0) return;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
}

// Says the line and ends the process by the signal, with its default action. Only async-signal-safe calls.
void sayAndEnd(int signal) {
  if (const Said* said = gSaid.load()) {
    put(said->head.data(), said->head.size());
    const char* name = nameOf(signal);
    if (said->named) put(name, length(name));
    put(said->tail.data(), said->tail.size());
  }
  // A handler that was there before (the one that removes files half-written) goes on as it would have.
  for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
    const struct sigaction& before = gBefore[i];
    if (kSignals[i] != signal || !gInstalled[i] || (before.sa_flags & SA_SIGINFO) || before.sa_handler == SIG_DFL ||
        before.sa_handler == SIG_IGN)
      continue;
    before.sa_handler(signal);
    return;
  }
  // Blocked while this handler runs: delivered, and so ending the process, as soon as it returns.
  ns::Process::endBySignal(signal);
}

extern "C" void onSignal(int signal) {
  if (ns::Process::holdBackEndingSignal(signal)) return;
  if (gHolding.load() || gKeeping.load()) {
    int none = 0;
    gHeld.compare_exchange_strong(none, signal);
    return;
  }
  if (gOnMainLoop.load()) {
    int none = 0;
    if (!gPending.compare_exchange_strong(none, signal)) {
      sayAndEnd(none);  // a second signal: the first ends the command now
      return;
    }
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(gWake[1], &byte, 1);
    ::alarm(kMainLoopBound);
    return;
  }
  sayAndEnd(signal);
}

// The main loop did not come round to the signal in time.
extern "C" void onAlarm(int) {
  if (const int signal = gPending.load()) sayAndEnd(signal);
}

// On the main thread: what is left is said, then the signal ends the command.
[[noreturn]] void endOnMainThread(int signal) {
  // Said whole: the bound is for a main loop that never comes, not for the saying.
  ::alarm(0);
  gOnMainLoop.store(false);
  gPending.store(0);
  if (firstWords()) {
    try {
      firstWords()(RideSignals::signalName(signal));
    } catch (...) {
    }
  }
  RideSignals::endBy(signal);
}

void stopEndingOnMainLoop() {
  gOnMainLoop.store(false);
  ::alarm(0);
  if (gWakeSource != 0) ns::RunLoop::main().removeFdSource(gWakeSource);
  gWakeSource = 0;
  for (int& fd : gWake) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  if (gAlarmInstalled) ::sigaction(SIGALRM, &gAlarmBefore, nullptr);
  gAlarmInstalled = false;
}

void installHandlers(bool closedPipe) {
  for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
    if (gInstalled[i] || (kSignals[i] == SIGPIPE && !closedPipe)) continue;  // still ours, or not yet
    struct sigaction before {};
    if (::sigaction(kSignals[i], nullptr, &before) != 0 || before.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(kSignals[i], &action, &gBefore[i]) == 0) gInstalled[i] = true;
  }
}

}  // namespace

void RideSignals::sayFromTheStart(const std::string& command, const std::string& text) {
  prefix() = command.empty() ? "kelvo: " : "kelvo " + command + ": ";
  head() = text;
  publish();
  // A closed pipe has nothing to cut short before the command prints (help, a refused argument).
  installHandlers(false);
}

RideSignals::RideSignals(const std::string& command) {
  prefix() = "kelvo " + command + ": ";
  if (gDepth++ > 0) return;
  // What was said from the start, before the command was known, is the command's to say now.
  head().clear();
  publish();
  installHandlers(true);
}

RideSignals::~RideSignals() {
  if (--gDepth > 0) return;
  stopEndingOnMainLoop();
  gPending.store(0);
  firstWords() = nullptr;
  gKeeping.store(false);
  // What was done stays said until the process ends: a signal while it winds down (its files closed, its
  // memory freed) still ends it by the signal, but never unsaid.
  if (!doneSoFar().empty()) {
    head().clear();
    publish();
    return;
  }
  for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
    if (gInstalled[i]) ::sigaction(kSignals[i], &gBefore[i], nullptr);
    gInstalled[i] = false;
  }
  gSaid.store(nullptr);
  gKeeping.store(false);
}

void RideSignals::say(const std::string& text) {
  head() = text;
  publish();
}

void RideSignals::noteDone(const std::string& what) {
  if (std::find(done().begin(), done().end(), what) != done().end()) return;
  done().push_back(what);
  publish();
}

std::string RideSignals::doneSoFar() {
  std::string all;
  for (std::size_t i = 0; i < done().size(); ++i)
    all += (i == 0 ? "" : i + 1 == done().size() ? " and " : ", ") + done()[i];
  return all;
}

void RideSignals::holdDuring(const std::function<void()>& work) {
  const auto endIfHeld = [] {
    gHolding.store(false);
    if (gKeeping.load()) return;  // the command ends by it once it has said what it leaves
    if (const int signal = gHeld.exchange(0)) {
      if (gOnMainLoop.load()) endOnMainThread(signal);
      ::raise(signal);
    }
  };
  gHolding.store(true);
  try {
    work();
  } catch (...) {
    endIfHeld();
    throw;
  }
  endIfHeld();
}

void RideSignals::keepSignals() {
  gKeeping.store(true);
  // One that came on the way here is kept with the rest.
  if (gOnMainLoop.load()) {
    stopEndingOnMainLoop();
    int none = 0;
    if (const int signal = gPending.exchange(0)) gHeld.compare_exchange_strong(none, signal);
  }
}

void RideSignals::endOnMainLoop(std::function<void(const std::string&)> first) {
  firstWords() = std::move(first);
  if (gOnMainLoop.load() || ::pipe2(gWake, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction action {};
  action.sa_handler = onAlarm;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  gAlarmInstalled = ::sigaction(SIGALRM, &action, &gAlarmBefore) == 0;
  gWakeSource = ns::RunLoop::main().addFdSource(gWake[0], POLLIN, [](int fd, short) {
    char bytes[16];
    while (::read(fd, bytes, sizeof bytes) > 0) {
    }
    if (const int signal = gPending.load()) endOnMainThread(signal);
  });
  gOnMainLoop.store(true);
}

void RideSignals::endOnMainLoopNoMore() {
  if (!gOnMainLoop.load()) return;
  const int signal = gPending.load();
  if (signal) endOnMainThread(signal);
  stopEndingOnMainLoop();
  // One that came between the look and the stop.
  if (const int late = gPending.exchange(0)) endOnMainThread(late);
}

int RideSignals::caught() { return gHeld.load(); }

void RideSignals::endBy(int signal) {
  gKeeping.store(false);
  gHolding.store(false);
  gHeld.store(0);
  std::fflush(stdout);
  std::fflush(stderr);
  sayAndEnd(signal);
  // A handler from before that did not end the process: the signal's own action, without a core file.
  ns::Process::endBySignal(signal);
  std::_Exit(128 + signal);
}

std::string RideSignals::signalName(int signal) { return nameOf(signal); }

}  // namespace cli
