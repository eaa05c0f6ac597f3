/*
 * Decides which hosts the program may reach and how long requests may take. The settings live in
 * the current platform environment, looked up afresh on each call, while a process-wide counter
 * records changes to reachability. mayConnectToHost combines the online switch, the allow-all
 * switch, the loopback test and the host overrides into one answer.
 */
#include "net/NetworkConditions.h"

#include <arpa/inet.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>

#include "Environment.h"
#include "ns/Text.h"

namespace net {
namespace {

platform::Environment& env() { return platform::Environment::current(); }

}  // namespace

bool NetworkConditions::online() { return env().networkOnline; }
namespace {
// Counts calls, not differences: setting the same value again still adds one. Changes to the
// trusted CA and the timeouts are not counted.
std::atomic<std::uint64_t> gChanges{0};
}  // namespace

std::uint64_t NetworkConditions::changes() { return gChanges.load(); }

void NetworkConditions::setOnline(bool online) {
  env().networkOnline = online;
  ++gChanges;
}
bool NetworkConditions::allowAllHosts() { return env().networkAllowAll; }
void NetworkConditions::setAllowAllHosts(bool all) {
  env().networkAllowAll = all;
  ++gChanges;
}

// Each known mode sets both switches and so adds two to the change count. An unknown mode changes
// nothing and returns false.
bool NetworkConditions::setMode(const std::string& mode) {
  if (mode == "loopback") {
    setOnline(true);
    setAllowAllHosts(false);
  } else if (mode == "all") {
    setOnline(true);
    setAllowAllHosts(true);
  } else if (mode == "none") {
    setOnline(false);
    setAllowAllHosts(false);
  } else {
    return false;
  }
  return true;
}

void NetworkConditions::setHostOverride(const std::string& host, int loopbackPort) {
  env().networkHostOverrides[ns::asciiLower(host)] = loopbackPort;
  ++gChanges;
}
void NetworkConditions::clearHostOverrides() {
  env().networkHostOverrides.clear();
  ++gChanges;
}
// Returns 0 when there is no override. Names are lowered here and when stored, so case does not
// matter.
int NetworkConditions::hostOverridePort(const std::string& host) {
  auto it = env().networkHostOverrides.find(ns::asciiLower(host));
  return it == env().networkHostOverrides.end() ? 0 : it->second;
}

void NetworkConditions::setExtraTrustedCA(const std::string& pem) { env().networkExtraCAPem = pem; }
const std::string& NetworkConditions::extraTrustedCA() { return env().networkExtraCAPem; }

void NetworkConditions::setTimeoutForTesting(double seconds) { env().networkTimeoutOverride = seconds; }
// A positive override beats the request: 2 against 30 gives 2. Without one, a request of 0 or less
// gives 60 seconds.
double NetworkConditions::effectiveTimeout(double requested) {
  double t = env().networkTimeoutOverride > 0 ? env().networkTimeoutOverride : requested;
  return t > 0 ? t : 60.0;
}

double NetworkConditions::defaultOverallTimeout() { return env().networkDefaultOverallTimeout; }
void NetworkConditions::setDefaultOverallTimeout(double seconds) { env().networkDefaultOverallTimeout = seconds; }

bool NetworkConditions::isLoopbackHost(const std::string& hostText) {
  std::string host = ns::asciiLower(hostText);
  // An IPv6 host may come in brackets, as in "[::1]", which inet_pton would refuse.
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (host == "localhost" || host == "localhost.") return true;
  // Only strict forms: anything inet_pton does not take ("127.1", hex, octal) counts as a name.
  in_addr v4{};
  if (::inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (::inet_pton(AF_INET6, host.c_str(), &v6) == 1) return std::memcmp(&v6, &in6addr_loopback, sizeof v6) == 0;
  return false;
}

// Being offline overrules everything, even loopback. An override opens its host only if its port
// is above 0.
bool NetworkConditions::mayConnectToHost(const std::string& host) {
  if (!online()) return false;
  if (allowAllHosts()) return true;
  return isLoopbackHost(host) || hostOverridePort(host) > 0;
}

}  // namespace net
