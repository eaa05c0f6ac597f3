#pragma once
// Per-edition configuration the system leaves to each build: store identifiers,
// web addresses and the hosts of the maker's servers. Defaults live under the
// reserved ".invalid" domain so nothing reaches a real network by accident.

#include <cstdint>
#include <string>
#include <vector>

namespace kelvo {

struct EditionConfig {
  static std::string storeID(std::int32_t appKind);  // "" for unknown kinds
  static std::string productURLPattern();            // "%@" takes the lower-cased app name
  static std::string sharingServerHost();            // the maker's sharing server
  static std::string deviceRequestServerHost();      // the maker's device-request server
  // Scheme and host of the device-request server ("http://" + its host, unless an
  // override gives a whole base such as "https://name" or "http://127.0.0.1:8080").
  static std::string deviceRequestServerURL();
  // The Dailymile API host (calls go to "https://" + it).
  static std::string dailymileAPIHost();
  // The service's base URL: https unless the override names its scheme.
  static std::string dailymileAPIURL();
  // The public map web site that shows a KML file given in its "q" query key,
  // one address each for "de", "fr", "es", "it" and "ja" (lower case) and one
  // for every other language; no trailing "/".
  static std::string mapSiteURL(const std::string& language);
  // The URL shortener's short-link address; a hash is appended after "/".
  static std::string shortLinkURL();
  // Scheme and host of the URL shortening service's API and of the Twitter API:
  // https unless an override gives a whole base ("http://127.0.0.1:8080").
  static std::string shortenerURL();
  static std::string twitterAPIURL();
  // Scheme and host of Facebook's mobile dialog site, REST interface and Graph
  // interface (https unless an override gives a whole base).
  static std::string facebookDialogURL();
  static std::string facebookRestURL();
  static std::string facebookGraphURL();
  // A public web page the rate-this-app check requests to see whether the network answers.
  static std::string networkCheckURL();
  // The store's page of reviews of an application; "APP_ID" stands for the store ID.
  static std::string storeReviewURLPattern();
  // The host names of every service entry, as configured now (the fake services
  // of the tests route each one to their loopback port).
  static std::vector<std::string> serviceHostNames();
  // Tests and the command line point hosts at a loopback server. A value may be
  // "host[:port]" or, for the device-request server, a base with a scheme.
  static void setHostOverride(const std::string& name, const std::string& host);
  // The names an override may be given for ("device-request", "map-de", ...), in the order listed.
  static const std::vector<std::string>& hostOverrideNames();
  static void clearHostOverrides();
};

}  // namespace kelvo
