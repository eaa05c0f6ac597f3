/*
 * Recomputes the signature of a signed request and compares it with the one sent. verify drives
 * the rest: it splits the header, gathers parameters from header, query and form body into one
 * list of decoded pairs, and hands that to baseString, whose result hmacSHA1 signs. Decoding on
 * the way in and encoding on the way out matters, because a client may escape the same value
 * differently and both forms must lead to one base string. The functions are static and keep no
 * state; the first fault ends verify with its reason in why.
 */
#include "support/OAuthVerifier.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <cctype>

namespace kelvo::test {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Blank input gives "", which headerParameters relies on to skip empty items between commas.
std::string trim(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  std::size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

}  // namespace

std::string OAuthVerifier::encode(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // Read as unsigned: a negative char would be out of range for std::isalnum and for the index
  // below. Byte 0xE9 gives hex[14] and hex[9], so "%E9".
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::optional<std::string> OAuthVerifier::decode(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Two characters must follow the sign: "%4" has size 2 and fails at i = 0, while "%41" has
    // size 3 and gives "A".
    if (i + 2 >= text.size()) return std::nullopt;
    int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

std::optional<std::vector<std::pair<std::string, std::string>>> OAuthVerifier::formPairs(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> pairs;
  if (text.empty()) return pairs;
  std::size_t start = 0;
  for (;;) {
    std::size_t amp = text.find('&', start);
    std::string piece = text.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
    // Empty pieces, as in "a=1&&b=2", are skipped. A piece without "=" is a name with an empty
    // value, since substr(0, npos) takes it whole.
    if (!piece.empty()) {
      std::size_t eq = piece.find('=');
      auto name = decode(piece.substr(0, eq));
      auto value = decode(eq == std::string::npos ? "" : piece.substr(eq + 1));
      if (!name || !value) return std::nullopt;
      pairs.emplace_back(*name, *value);
    }
    if (amp == std::string::npos) return pairs;
    start = amp + 1;
  }
}

std::string OAuthVerifier::normalizedParameters(std::vector<std::pair<std::string, std::string>> pairs) {
  for (auto& [name, value] : pairs) {
    // Encoding comes before the sort because the order is that of the encoded text. std::pair
    // compares names first, so a=2, a=1 and b=0 become a=1&a=2&b=0.
    name = encode(name);
    value = encode(value);
  }
  std::sort(pairs.begin(), pairs.end());
  std::string out;
  for (const auto& [name, value] : pairs) {
    if (!out.empty()) out += '&';
    out += name + "=" + value;
  }
  return out;
}

std::string OAuthVerifier::baseString(const std::string& method, const std::string& baseURI,
                                      const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string upperMethod = method;
  for (char& c : upperMethod) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The parameters are encoded a second time here: a value "a b" is "a%20b" in the normalized text
  // and "a%2520b" in the base string.
  return encode(upperMethod) + "&" + encode(baseURI) + "&" + encode(normalizedParameters(pairs));
}

std::string OAuthVerifier::hmacSHA1(const std::string& baseString, const std::string& clientSecret,
                                    const std::string& tokenSecret) {
  // The "&" stays when the token secret is empty, so a request without a token is signed with
  // "secret&".
  const std::string key = encode(clientSecret) + "&" + encode(tokenSecret);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(baseString.data()),
       baseString.size(), digest, &length);
  // SHA-1 gives 20 bytes, so Base64 takes 28 characters and EVP_EncodeBlock adds a NUL: 29 of the
  // 64.
  unsigned char text[64] = {};
  const int n = EVP_EncodeBlock(text, digest, static_cast<int>(length));
  return std::string(reinterpret_cast<char*>(text), static_cast<std::size_t>(n));
}

std::optional<std::map<std::string, std::string>> OAuthVerifier::headerParameters(const std::string& authorization) {
  const std::string scheme = "OAuth ";
  if (authorization.size() < scheme.size()) return std::nullopt;
  for (std::size_t i = 0; i < scheme.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(authorization[i])) !=
        std::tolower(static_cast<unsigned char>(scheme[i])))
      return std::nullopt;
  std::map<std::string, std::string> params;
  std::string rest = authorization.substr(scheme.size());
  std::size_t pos = 0;
  while (pos < rest.size()) {
    std::size_t comma = rest.find(',', pos);
    // A value is quoted; a comma inside quotes cannot occur (it would be encoded).
    std::string item = trim(rest.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos));
    pos = comma == std::string::npos ? rest.size() : comma + 1;
    if (item.empty()) continue;
    std::size_t eq = item.find('=');
    if (eq == std::string::npos) return std::nullopt;
    std::string name = trim(item.substr(0, eq)), value = trim(item.substr(eq + 1));
    // The size test comes first because a lone quote would pass as both front and back.
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') return std::nullopt;
    auto decodedName = decode(name);
    auto decodedValue = decode(value.substr(1, value.size() - 2));
    if (!decodedName || !decodedValue) return std::nullopt;
    params[*decodedName] = *decodedValue;
  }
  return params;
}

OAuthVerifier::Result OAuthVerifier::verify(const Request& request, const std::string& clientSecret,
                                            const std::string& tokenSecret) {
  Result result;
  auto header = headerParameters(request.authorization);
  if (!header) {
    result.why = "no OAuth Authorization header";
    return result;
  }
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const auto& [name, value] : *header) {
    if (name == "realm") continue;
    result.oauth[name] = value;
    // The signature cannot cover itself: it stays in result.oauth for the comparison at the end
    // but out of the signed pairs.
    if (name != "oauth_signature") pairs.emplace_back(name, value);
  }
  for (const char* required :
       {"oauth_consumer_key", "oauth_signature_method", "oauth_signature", "oauth_timestamp", "oauth_nonce"}) {
    if (!result.oauth.count(required)) {
      result.why = std::string("missing ") + required;
      return result;
    }
  }
  if (result.oauth["oauth_signature_method"] != "HMAC-SHA1") {
    result.why = "signature method " + result.oauth["oauth_signature_method"];
    return result;
  }
  if (result.oauth.count("oauth_version") && result.oauth["oauth_version"] != "1.0") {
    result.why = "version " + result.oauth["oauth_version"];
    return result;
  }
  auto query = formPairs(request.query);
  if (!query) {
    result.why = "broken escape in the query";
    return result;
  }
  pairs.insert(pairs.end(), query->begin(), query->end());
  // Only the start is compared, so a charset after the type does not matter. A body of another
  // type adds nothing to the signed pairs.
  if (request.contentType.rfind("application/x-www-form-urlencoded", 0) == 0) {
    auto body = formPairs(request.body);
    if (!body) {
      result.why = "broken escape in the body";
      return result;
    }
    pairs.insert(pairs.end(), body->begin(), body->end());
  }
  // The header's own oauth_ names are in pairs too, so the test is for names the header lacks.
  for (const auto& [name, value] : pairs) {
    if (name.rfind("oauth_", 0) == 0 && !header->count(name)) {
      result.why = "protocol parameter outside the header: " + name;
      return result;
    }
  }
  result.baseString = baseString(request.method, request.baseURI, pairs);
  const std::string expected = hmacSHA1(result.baseString, clientSecret, tokenSecret);
  if (expected != result.oauth["oauth_signature"]) {
    result.why = "signature " + result.oauth["oauth_signature"] + " is not " + expected + " over " + result.baseString;
    return result;
  }
  result.ok = true;
  return result;
}

}  // namespace kelvo::test
