/*
 * Both factories only store their text, which getFlags never consults, so two different targets
 * asked under the same online setting get the same flags.
 */
#include "net/Reachability.h"

#include "net/NetworkConditions.h"

namespace net {

std::shared_ptr<Reachability> Reachability::reachabilityWithAddress(const std::string& address) {
  return std::make_shared<Reachability>(address);
}

std::shared_ptr<Reachability> Reachability::reachabilityWithName(const std::string& name) {
  return std::make_shared<Reachability>(name);
}

bool Reachability::getFlags(std::uint32_t* flags) const {
  // A null pointer skips the write; nothing is cached, so each call with a pointer reads the
  // setting afresh.
  if (flags) *flags = NetworkConditions::online() ? kReachabilityFlagsReachable : 0u;
  return true;
}

}  // namespace net
