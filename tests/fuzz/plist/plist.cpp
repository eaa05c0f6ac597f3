// Any bytes through the property-list reader and the string-table reader.
// Whatever reads as a property list must write, read back and write the same text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ns/Bundle.h"
#include "ns/Log.h"
#include "xml/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool quiet = [] {
    ns::setLogSink([](const std::string&) {});
    return true;
  }();
  (void)quiet;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  std::vector<std::pair<std::string, std::string>> entries;
  std::string error;
  if (!ns::parseStringsTable(std::string(text), &entries, &error) && error.empty()) std::abort();

  auto value = xml::PropertyList::valueFromData(text);
  if (!value) return 0;
  const std::string written = xml::PropertyList::dataFromValue(*value);
  auto again = xml::PropertyList::valueFromData(written);
  if (!again) std::abort();
  if (xml::PropertyList::dataFromValue(*again) != written) std::abort();
  return 0;
}
