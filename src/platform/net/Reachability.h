#pragma once
// net::Reachability: the network reachability flags of an address, answered from
// net::NetworkConditions::online() (no probe is made).

#include <cstdint>
#include <memory>
#include <string>

namespace net {

enum ReachabilityFlags : std::uint32_t {
  kReachabilityFlagsTransientConnection = 1u << 0,
  kReachabilityFlagsReachable = 1u << 1,
  kReachabilityFlagsConnectionRequired = 1u << 2,
};

class Reachability {
 public:
  // Any address text, the all-zero address "0.0.0.0" included.
  static std::shared_ptr<Reachability> reachabilityWithAddress(const std::string& address);
  static std::shared_ptr<Reachability> reachabilityWithName(const std::string& name);

  // Always readable here: true, with Reachable set when online and 0 otherwise.
  bool getFlags(std::uint32_t* flags) const;
  const std::string& target() const { return target_; }

  explicit Reachability(std::string target) : target_(std::move(target)) {}

 private:
  std::string target_;
};

}  // namespace net
