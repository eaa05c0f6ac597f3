#pragma once
// ns::redactSecrets: what stands between a credential and a log line or a
// terminal. Every line the log writes and every line the command line prints
// about requests goes through it; the requests themselves keep their values.
//
// Replaced by kRedactedMarker, everything else of the text kept as it is:
// - the value of a field whose name says it holds a credential (isSecretFieldName),
//   written name=value as in a URL's query or fragment or a form body (also
//   percent-encoded, as inside another URL's query), "name": value as in JSON,
//   or as a multipart body's field; the value bare or quoted with ", ', an
//   escaped \" or a percent-encoded %22;
// - the user information of a URL ("scheme://user:password@host");
// - the rest of the line after an Authorization, Proxy-Authorization, Cookie or
//   Set-Cookie header name and its colon.
// Text inside a JSON string counts as well: its escapes (\", \n, \u000a) are
// read as the characters they stand for, so a request echoed in a JSON body is
// redacted as the request would be.
// - every value given to addSecretValue, and what it stands for once its escapes are
//   read (a token stored as written into a form), and every piece of kSecretRunMinLength
//   characters or more of either, wherever it stands and however it is written: as it
//   is, percent-encoded (whole or in part, once or twice, hex digits of either case, "+"
//   for a blank), escaped in a JSON string ("\/", "\u0026", a character outside ASCII as
//   "\u00c9" or a surrogate pair), quoted-printable as in a mail ("=3D", soft line breaks)
//   or a header's RFC 2047 words ("=3D", "_" for a blank, or base64), or base64-encoded
//   (either alphabet, alone or at any offset inside a longer encoded text).
//   A name does not tell where a value holding an encoded "&" ends; the value does.
// Applying it twice gives the same text as applying it once.

#include <cstddef>
#include <string>
#include <string_view>

namespace ns {

inline constexpr std::string_view kRedactedMarker = "[REDACTED]";

std::string redactSecrets(std::string_view text);

// A credential the process holds (a service's token or secret), hidden from here on. Values shorter than
// kSecretValueMinLength are not kept: they would hide common words. Thread-safe.
inline constexpr std::size_t kSecretValueMinLength = 6;
// The shortest piece of a known secret that is hidden where it stands alone: a cut echo still tells of it.
inline constexpr std::size_t kSecretRunMinLength = 6;
void addSecretValue(std::string_view value);
// Tests: forgets the values added.
void clearSecretValues();

// Names of credential fields, whatever their case: any name holding "token",
// "secret", "password", "passwd", "verifier", "signature" or "cookie" (oauth_token,
// oauth_token_secret, client_secret, accessToken, oauth_signature, ...), and
// "sig", "api_sig", "pwd", "session_key", "apiKey", "api_key".
bool isSecretFieldName(std::string_view name);

}  // namespace ns
