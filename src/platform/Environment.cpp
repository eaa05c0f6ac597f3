#include "Environment.h"

namespace platform {

// One object for the life of the process; reset() assigns defaults so references stay valid.
Environment& Environment::current() {
  static Environment env;
  return env;
}

void Environment::reset() { current() = Environment{}; }

}  // namespace platform
