/*
 * Builds service addresses from a table of named overrides, using a built-in default for a name
 * that has none. The table is read on each call, so setting or clearing an override shows in the
 * next address asked for, while strings already handed out stay as they were. Some entries accept
 * an override with its own scheme and others put a fixed scheme before whatever they find, so what
 * an override may hold depends on its name.
 */
#include "foundation/EditionConfig.h"

#include <map>

namespace kelvo {
namespace {
// The map is built on first use, so an override can be set even while other files' globals are
// still being initialized.
std::map<std::string, std::string>& overrides() {
  static std::map<std::string, std::string> m;
  return m;
}
// An entry that is present wins even when its value is empty; only a missing one gives the
// fallback.
std::string host(const char* name, const char* fallback) {
  auto it = overrides().find(name);
  return it == overrides().end() ? fallback : it->second;
}
// An override may carry its scheme; a bare host name gets https, so that tokens
// and their secrets never travel in clear.
std::string secureBase(const char* name, const char* fallback) {
  std::string base = host(name, fallback);
  return base.find("://") == std::string::npos ? "https://" + base : base;
}
std::string hostOf(const std::string& base) {
  std::size_t scheme = base.find("://");
  return scheme == std::string::npos ? base : base.substr(scheme + 3);
}
}  // namespace

std::string EditionConfig::storeID(std::int32_t appKind) {
  // The kinds are not contiguous: 2 has no identifier and gets "" as an unknown kind does.
  switch (appKind) {
    case 0: return "100000100";
    case 1: return "100000101";
    case 3: return "100000103";
    default: return "";
  }
}

// An override here replaces the whole pattern, so it has to bring its own scheme and "%@".
std::string EditionConfig::productURLPattern() { return host("product", "http://www.%@.invalid/"); }
// Returned without stripping a scheme. GetServerDataDirectoryURL puts its own in front, so an
// override must be a bare host, with a port if needed.
std::string EditionConfig::sharingServerHost() { return host("sharing", "share.kelvo.invalid"); }
std::string EditionConfig::deviceRequestServerHost() {
  std::string base = host("device-request", "device.kelvo.invalid");
  std::size_t scheme = base.find("://");
  return scheme == std::string::npos ? base : base.substr(scheme + 3);
}

std::string EditionConfig::deviceRequestServerURL() {
  std::string base = host("device-request", "device.kelvo.invalid");
  // Unlike secureBase, a bare host gets plain http here.
  return base.find("://") == std::string::npos ? "http://" + base : base;
}

std::string EditionConfig::dailymileAPIHost() { return hostOf(host("dailymile", "api.dailymile.kelvo.invalid")); }
std::string EditionConfig::dailymileAPIURL() { return secureBase("dailymile", "api.dailymile.kelvo.invalid"); }

std::string EditionConfig::mapSiteURL(const std::string& language) {
  for (const char* local : {"de", "fr", "es", "it", "ja"}) {
    if (language == local)
      return "http://" + host(("map-" + language).c_str(), (language + ".maps.kelvo.invalid").c_str());
  }
  return "http://" + host("map", "maps.kelvo.invalid");
}

// The scheme is added unconditionally, so the override must not carry one.
std::string EditionConfig::shortLinkURL() { return "http://" + host("short-link", "k.kelvo.invalid"); }

std::string EditionConfig::shortenerURL() { return secureBase("shortener", "api.k.kelvo.invalid"); }
std::string EditionConfig::twitterAPIURL() { return secureBase("twitter", "api.twitter.kelvo.invalid"); }
std::string EditionConfig::facebookDialogURL() { return secureBase("facebook-dialog", "m.facebook.kelvo.invalid"); }
std::string EditionConfig::facebookRestURL() { return secureBase("facebook-rest", "api.facebook.kelvo.invalid"); }
std::string EditionConfig::facebookGraphURL() { return secureBase("facebook-graph", "graph.facebook.kelvo.invalid"); }

std::string EditionConfig::networkCheckURL() { return "http://" + host("network-check", "www.kelvo.invalid") + "/"; }

std::string EditionConfig::storeReviewURLPattern() {
  return "store-apps://" + host("store", "store.kelvo.invalid") +
         "/reviews?id=APP_ID&onlyLatestVersion=true&pageNumber=0&sortOrdering=1";
}

std::vector<std::string> EditionConfig::serviceHostNames() {
  // Entries whose override may hold a whole base go through hostOf, so only the host and port are
  // listed. The product and store entries are left out, and hosts overridden to the same value
  // appear more than once.
  std::vector<std::string> names = {sharingServerHost(),
                                    deviceRequestServerHost(),
                                    host("map", "maps.kelvo.invalid"),
                                    host("short-link", "k.kelvo.invalid"),
                                    host("network-check", "www.kelvo.invalid"),
                                    dailymileAPIHost(),
                                    hostOf(host("shortener", "api.k.kelvo.invalid")),
                                    hostOf(host("twitter", "api.twitter.kelvo.invalid")),
                                    hostOf(host("facebook-dialog", "m.facebook.kelvo.invalid")),
                                    hostOf(host("facebook-rest", "api.facebook.kelvo.invalid")),
                                    hostOf(host("facebook-graph", "graph.facebook.kelvo.invalid"))};
  for (const char* local : {"de", "fr", "es", "it", "ja"})
    names.push_back(host((std::string("map-") + local).c_str(), (std::string(local) + ".maps.kelvo.invalid").c_str()));
  return names;
}

const std::vector<std::string>& EditionConfig::hostOverrideNames() {
  // These must stay equal to the names the getters pass to host, as nothing ties the two together.
  static const std::vector<std::string> names = {
      "product", "sharing",         "device-request", "dailymile",      "map",           "map-de",
      "map-fr",  "map-es",          "map-it",         "map-ja",         "short-link",    "shortener",
      "twitter", "facebook-dialog", "facebook-rest",  "facebook-graph", "network-check", "store"};
  return names;
}

// A later value replaces an earlier one. The name is not checked: one that no getter looks up is
// stored without effect.
void EditionConfig::setHostOverride(const std::string& name, const std::string& h) { overrides()[name] = h; }
void EditionConfig::clearHostOverrides() { overrides().clear(); }

}  // namespace kelvo
