#pragma once
// The localized texts the run screen sets on every tick, looked up once and
// again only when the string tables or languages change.

#include <cstdint>
#include <string>

namespace kelvo {

// Moves whenever a kept text may be stale; read it once for several lookups.
std::uint64_t keptTextStamp();
// The text for `key`, a string literal: texts are kept by the key's address.
const std::string& keptLocStr(const char* key, std::uint64_t stamp);
inline const std::string& keptLocStr(const char* key) { return keptLocStr(key, keptTextStamp()); }

// One tick of the run screen: while it lasts the stamp is read once, not for
// every display (nothing a tick does changes the tables or the languages).
class KeptTextTick {
 public:
  KeptTextTick();
  ~KeptTextTick();
  KeptTextTick(const KeptTextTick&) = delete;
  KeptTextTick& operator=(const KeptTextTick&) = delete;

 private:
  bool outermost_;
};

}  // namespace kelvo
