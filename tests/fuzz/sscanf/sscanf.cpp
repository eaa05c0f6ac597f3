// The formats the engine's callers give BB_sscanf, over any line: nothing is stored past a field's
// width, and the counts stay within the line.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/support/BBANSI.h"

using namespace speech;

namespace {

// Holds one scanned string with guard bytes behind it, and the entry checks both after each format
// that fills them. A width of 31 leaves room for the terminator; a 32nd character still fits but
// fails the length check, and a longer overrun changes the guard.
struct Field {
  char text[33] = {};
  char guard[8];
  Field() { std::memset(guard, 0x5A, sizeof guard); }
  void check() const {
    for (char g : guard) {
      if (g != 0x5A) std::abort();
    }
    if (std::strlen(text) > 31) std::abort();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  const char* s = line.c_str();
  const std::size_t length = std::strlen(s);
  Field a, b;
  std::int32_t i = 0, n = -1;
  std::int16_t h = 0;
  std::uint16_t u = 0;
  // An n still at -1 means the scan stopped before %n. It is set back afterwards so that the next
  // format cannot pass on an old count.
  auto checkCount = [&](int r, int most) {
    if (r < -1 || r > most) std::abort();
    if (n != -1 && (n < 0 || static_cast<std::size_t>(n) > length)) std::abort();
    n = -1;
  };
  checkCount(BB_sscanf(s, " %i %31[^-]-%31s %n", &i, a.text, b.text, &n), 3);
  a.check(), b.check();
  checkCount(BB_sscanf(s, " * %31[^-]-%31s %n", a.text, b.text, &n), 2);
  a.check(), b.check();
  checkCount(BB_sscanf(s, "#%hu#:", &u), 1);
  checkCount(BB_sscanf(s, "%31[^\t]\t%hi\t%31[^\t]%n", a.text, &h, b.text, &n), 3);
  a.check(), b.check();
  char c = 0;
  // Four is the most here, as %n stores a position but does not count as a field.
  checkCount(BB_sscanf(s, "%c%5hu%bi%31s%n", &c, &u, &c, a.text, &n), 4);
  a.check();
  return 0;
}
