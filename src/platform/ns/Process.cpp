/*
 * Ends the process, names its stack frames, gives its id and a random seed, and delays signals
 * while a hold lives. exit() goes through the hook when one is set, and a mutex guards that hook.
 * The signal half shares two atomics instead: holdBackEndingSignal() records a signal while
 * gEndingHolds is above zero, and the destructor of the last hold raises it.
 */
#include "ns/Process.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>

#include "ns/Format.h"
#include "ns/Thread.h"

namespace ns {
namespace {
// Counts the live holds; gEndingHeld keeps the signal that waits for them, 0 for none.
std::atomic<int> gEndingHolds{0};
std::atomic<int> gEndingHeld{0};
std::mutex& hookMutex() {
  static std::mutex m;
  return m;
}
Process::ExitHook& hook() {
  static Process::ExitHook h;
  return h;
}

// backtrace_symbols gives "path(mangled+0x2a) [0x...]"; keep the file's base name
// and demangle the symbol.
std::string describeFrame(int index, const char* raw) {
  // "/bin/app(_Z3foov+0x2a) [0x55]" gives module "app", name "foo()" and offset "0x2a".
  std::string line(raw ? raw : "?");
  std::string module = line, symbol, offset;
  auto open = line.find('(');
  auto close = line.find(')', open == std::string::npos ? 0 : open);
  if (open != std::string::npos && close != std::string::npos) {
    module = line.substr(0, open);
    std::string inside = line.substr(open + 1, close - open - 1);
    auto plus = inside.find('+');
    symbol = inside.substr(0, plus);
    if (plus != std::string::npos) offset = inside.substr(plus + 1);
  } else {
    auto space = line.find(' ');
    module = line.substr(0, space);
  }
  auto slash = module.rfind('/');
  if (slash != std::string::npos) module = module.substr(slash + 1);
  std::string name = symbol;
  if (!symbol.empty()) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status),
                                                     std::free);
    // A name that does not demangle, such as a plain C function's, stays as it was.
    if (status == 0 && demangled) name = demangled.get();
  }
  if (name.empty()) name = "???";
  std::string text = format("%-3d %-24s %@", index, module.c_str(), name);
  if (!offset.empty()) text += " + " + offset;
  return text;
}
}  // namespace

void Process::exit(int status) {
  ExitHook h;
  {
    std::lock_guard<std::mutex> lock(hookMutex());
    // Copied under the lock but called after it, so a hook may itself call setExitHook() without a
    // deadlock.
    h = hook();
  }
  if (h) {
    h(status);
    return;
  }
  // Destructors of globals must not run under a detached thread still at work.
  if (Thread::isMainThread() && !Thread::waitForDetached(30)) {
    // _Exit runs no destructors or atexit handlers and need not write out stdio buffers, so they
    // are flushed first.
    std::fflush(nullptr);
    std::_Exit(status);
  }
  std::exit(status);
}

void Process::setExitHook(ExitHook h) {
  std::lock_guard<std::mutex> lock(hookMutex());
  hook() = std::move(h);
}

std::optional<std::vector<std::string>> Process::backtraceLines(int maxFrames) {
  if (maxFrames <= 0) return std::nullopt;
  if (maxFrames > 256) maxFrames = 256;
  // One more than asked, because the first frame is this function.
  std::vector<void*> frames(static_cast<std::size_t>(maxFrames) + 1);
  int n = ::backtrace(frames.data(), maxFrames + 1);
  if (n <= 1) return std::nullopt;
  std::unique_ptr<char*, void (*)(void*)> symbols(::backtrace_symbols(frames.data(), n), std::free);
  if (!symbols) return std::nullopt;
  std::vector<std::string> lines;
  // Numbering starts again at 0 for the caller, since frame 0 of the trace is skipped.
  for (int i = 1; i < n; ++i) lines.push_back(describeFrame(i - 1, symbols.get()[i]));
  return lines;
}

int Process::processIdentifier() { return static_cast<int>(::getpid()); }

std::uint32_t Process::randomSeed() {
  if (const char* text = std::getenv("KELVO_RANDOM_SEED"); text && *text) {
    char* end = nullptr;
    const unsigned long long seed = std::strtoull(text, &end, 10);
    // The number must run to the end of the text: "12x" falls through to the random device. Only
    // the low 32 bits count, so 4294967297 gives 1.
    if (*end == '\0') return static_cast<std::uint32_t>(seed);
  }
  return std::random_device{}();
}

void Process::endBySignal(int signal) {
  if (signal == SIGQUIT) {
    // A limit of one byte writes no core file, also where the system pipes cores to a collector.
    struct rlimit core {};
    if (::getrlimit(RLIMIT_CORE, &core) == 0) {
      // The soft limit may not exceed the hard one, so a hard limit of 0 stays 0.
      core.rlim_cur = core.rlim_max < 1 ? core.rlim_max : 1;
      (void)::setrlimit(RLIMIT_CORE, &core);
    }
  }
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

Process::EndingSignalsHeld::EndingSignalsHeld() { gEndingHolds.fetch_add(1); }

Process::EndingSignalsHeld::~EndingSignalsHeld() {
  // fetch_sub returns the count before it, so 1 marks the last hold.
  if (gEndingHolds.fetch_sub(1) != 1) return;
  if (const int signal = gEndingHeld.exchange(0)) ::raise(signal);
}

bool Process::holdBackEndingSignal(int signal) {
  if (gEndingHolds.load() == 0) return false;
  int none = 0;
  // Stores only over 0, so the first signal stays: TERM after INT leaves INT.
  gEndingHeld.compare_exchange_strong(none, signal);
  return true;
}

}  // namespace ns
