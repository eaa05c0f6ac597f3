/*
 * Keeps each localized text until the stamp moves, so repeated lookups cost one map search; a tick
 * holds the stamp fixed meanwhile.
 */
#include "runscreen/KeptText.h"

#include <unordered_map>

#include "foundation/Identity.h"
#include "ns/Bundle.h"

namespace kelvo {
namespace {

// The stamp read when the outermost tick began; 0 outside ticks (stamps start above 0).
std::uint64_t gTickStamp = 0;

}  // namespace

std::uint64_t keptTextStamp() { return gTickStamp ? gTickStamp : ns::Bundle::main().localizationStamp(); }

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

// A nested tick finds a nonzero stamp, so it neither rereads it nor clears it when it ends before
// the outer one.
KeptTextTick::KeptTextTick() : outermost_(gTickStamp == 0) {
  if (outermost_) gTickStamp = ns::Bundle::main().localizationStamp();
}

KeptTextTick::~KeptTextTick() {
  if (outermost_) gTickStamp = 0;
}

}  // namespace kelvo
