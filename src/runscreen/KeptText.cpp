#include "runscreen/KeptText.h"

#include <unordered_map>

#include "foundation/Identity.h"
#include "ns/Bundle.h"

namespace kelvo {

std::uint64_t keptTextStamp() { return ns::Bundle::main().localizationStamp(); }

const std::string& keptLocStr(const char* key, std::uint64_t stamp) {
  struct Kept {
    std::uint64_t stamp = 0;
    std::string text;
  };
  static std::unordered_map<const char*, Kept> kept;
  Kept& k = kept[key];
  if (k.stamp != stamp) {
    k.text = LocStr(key);
    k.stamp = stamp;
  }
  return k.text;
}

}  // namespace kelvo
