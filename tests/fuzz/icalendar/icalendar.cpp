// Any text through the device calendar's iCalendar reader; what it reads is
// written back and read again.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ek/EventStore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  bool damaged = false;
  std::vector<ek::Event> events = ek::readICalendar(text, &damaged);
  ek::Calendar calendar("Fuzz", 0, true);
  std::string again = ek::writeICalendar(calendar, events);
  bool damagedAgain = false;
  ek::readICalendar(again, &damagedAgain);
  return 0;
}
