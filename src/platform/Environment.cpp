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

}  // namespace platform
