#pragma once
// kelvo::test::OAuthVerifier: checks the HMAC-SHA1 signature of a request
// signed with OAuth 1.0a as a service would, written from RFC 5849 section 3.4
// alone (it uses nothing of the client): the parameters are collected from the
// query, a form-encoded body and the Authorization header, decoded, encoded
// again, sorted, and the base string is signed with the client's secrets.

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kelvo::test {

class OAuthVerifier {
 public:
  struct Request {
    std::string method;         // as sent
    std::string baseURI;        // scheme://host[:port]/path of the request, as the service names itself
    std::string query;          // after "?", as sent
    std::string contentType;    // the Content-Type header
    std::string body;           // as sent
    std::string authorization;  // the Authorization header
  };
  struct Result {
    bool ok = false;
    std::string why;  // the first fault found
    // The protocol parameters of the header, decoded (realm left out).
    std::map<std::string, std::string> oauth;
    std::string baseString;  // what the signature must cover
  };

  // Percent-encoding of section 3.6: every byte but ALPHA, DIGIT, "-", ".", "_", "~" as %XX (upper case).
  static std::string encode(const std::string& text);
  // "%XX" decoding; "+" stays "+". nullopt for a broken escape.
  static std::optional<std::string> decode(const std::string& text);
  // Name and value pairs of "a=1&b=2" (decoded); nullopt for a broken escape.
  static std::optional<std::vector<std::pair<std::string, std::string>>> formPairs(const std::string& text);
  // Section 3.4.1.3.2: pairs encoded, sorted by name then value, joined.
  static std::string normalizedParameters(std::vector<std::pair<std::string, std::string>> pairs);
  // Section 3.4.1.1.
  static std::string baseString(const std::string& method, const std::string& baseURI,
                                const std::vector<std::pair<std::string, std::string>>& pairs);
  // Section 3.4.2: Base64 of HMAC-SHA1 over the base string with key encode(client)&encode(token).
  static std::string hmacSHA1(const std::string& baseString, const std::string& clientSecret,
                              const std::string& tokenSecret);

  // The protocol parameters of an Authorization header; nullopt when it is not an OAuth header.
  static std::optional<std::map<std::string, std::string>> headerParameters(const std::string& authorization);

  // Verifies the signature with the secrets; tokenSecret "" when the request carries no token.
  static Result verify(const Request& request, const std::string& clientSecret, const std::string& tokenSecret);
};

}  // namespace kelvo::test
