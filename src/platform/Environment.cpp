#include "Environment.h"

#include <cstdlib>
#include <cstring>

namespace platform {

// One object for the life of the process; reset() assigns defaults so references stay valid.
Environment& Environment::current() {
  static Environment env;
  return env;
}

void Environment::reset() { current() = Environment{}; }

static const char* networkPreset() {
  const char* v = std::getenv("KELVO_NETWORK");
  return v ? v : "";
}
bool Environment::networkPresetOnline() { return std::strcmp(networkPreset(), "none") != 0; }
bool Environment::networkPresetAllowAll() { return std::strcmp(networkPreset(), "all") == 0; }
double Environment::networkPresetOverallTimeout() {
  // Long enough for a slow answer of any size a request takes, short enough that one that trickles ends.
  constexpr double kDefault = 300.0;
  const char* v = std::getenv("KELVO_REQUEST_TIME_LIMIT");
  if (!v || !*v) return kDefault;
  char* end = nullptr;
  const double seconds = std::strtod(v, &end);
  return end && *end == '\0' && seconds > 0 && seconds <= kDefault ? seconds : kDefault;
}

}  // namespace platform
