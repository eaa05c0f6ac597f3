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

}  // namespace kelvo
