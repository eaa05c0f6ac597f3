#include "ns/PausePoints.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

namespace ns {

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
  const std::string line = std::string("kelvo: paused at ") + point + "\n";
  [[maybe_unused]] const ssize_t said = ::write(STDERR_FILENO, line.data(), line.size());
  for (;;) ::pause();
#else
  (void)point;
#endif
}

}  // namespace ns
