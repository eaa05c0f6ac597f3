#include "ns/PausePoints.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

namespace ns {

#ifdef KELVO_PAUSE_POINTS
namespace {
volatile sig_atomic_t gGoOn = 0;
extern "C" void goOn(int) { gGoOn = 1; }
}  // namespace
#endif

void PausePoints::reach(const char* point) {
#ifdef KELVO_PAUSE_POINTS
  const char* value = std::getenv("KELVO_PAUSE_AT");
  if (!value || !*value) return;
  const char* colon = std::strchr(value, ':');
  const std::size_t nameLength = colon ? static_cast<std::size_t>(colon - value) : std::strlen(value);
  if (nameLength != std::strlen(point) || std::strncmp(value, point, nameLength) != 0) return;
  const long wanted = colon ? std::strtol(colon + 1, nullptr, 10) : 1;
  // One point is named per process, so one count serves.
  static std::atomic<long> reached{0};
  if (++reached != wanted) return;
  // SIGUSR1 is held back until the wait, so that one sent as soon as the line is read is not lost.
  sigset_t usr1, before;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  ::sigprocmask(SIG_BLOCK, &usr1, &before);
  struct sigaction action {
  }, was{};
  action.sa_handler = goOn;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGUSR1, &action, &was);
  gGoOn = 0;
  const std::string line = std::string("kelvo: paused at ") + point + "\n";
  [[maybe_unused]] const ssize_t said = ::write(STDERR_FILENO, line.data(), line.size());
  sigset_t waiting = before;
  sigdelset(&waiting, SIGUSR1);
  while (!gGoOn) ::sigsuspend(&waiting);
  ::sigaction(SIGUSR1, &was, nullptr);
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
#else
  (void)point;
#endif
}

}  // namespace ns
