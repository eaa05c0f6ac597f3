#pragma once
// net::NetworkConditions: which hosts the HTTP layer may reach. The values live in
// platform::Environment; this is their front, read on every request.
//
// By default only loopback hosts are reachable (127.0.0.0/8, ::1, "localhost").
// A request for any other host fails at once with the URL loading domain's
// "not connected" (-1009), before any name lookup or connect. Offline, every
// request fails that way. A host override routes a configured name to a loopback
// port (the URL, Host header and TLS name stay those of the name), which makes
// that name reachable while its target is.

#include <cstdint>
#include <string>

namespace net {

class NetworkConditions {
 public:
  // How many times what may be reached was set: a host found unreachable is worth trying again once it moves.
  static std::uint64_t changes();
  static bool online();
  static void setOnline(bool online);
  // true: any host (real use); false: loopback only.
  static bool allowAllHosts();
  static void setAllowAllHosts(bool all);
  // "loopback", "all" or "none" (offline); false for any other text.
  static bool setMode(const std::string& mode);

  static void setHostOverride(const std::string& host, int loopbackPort);
  static void clearHostOverrides();
  // The loopback port the host is routed to, or 0.
  static int hostOverridePort(const std::string& host);

  // PEM of a CA certificate trusted instead of the system's ("" for the system's).
  static void setExtraTrustedCA(const std::string& pem);
  static const std::string& extraTrustedCA();

  // Tests: every request times out after this many seconds instead of its own (0 restores).
  static void setTimeoutForTesting(double seconds);
  // The timeout a request asking for `requested` seconds gets.
  static double effectiveTimeout(double requested);
  // The whole time a request that sets no bound of its own may take: its timeout bounds silence only, so an
  // answer trickling a byte now and then would otherwise never end.
  static double defaultOverallTimeout();
  static void setDefaultOverallTimeout(double seconds);

  // 127.0.0.0/8 in dotted-quad form, ::1 (with or without brackets), "localhost".
  static bool isLoopbackHost(const std::string& host);
  // Whether a request for the host may go out now (online, allowed or routed to loopback).
  static bool mayConnectToHost(const std::string& host);
};

}  // namespace net
