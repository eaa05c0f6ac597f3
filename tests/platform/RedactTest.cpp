// Credentials in log lines and printed text: which values are replaced, and
// that the rest of each line stays as it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "ns/Log.h"
#include "ns/Redact.h"

namespace KELVO_FILE_NS {

struct Case {
  const char* text;
  const char* expected;
};

TEST(RedactTest, CredentialValuesAreReplacedAndTheLineKept) {
  const std::vector<Case> cases = {
      // A client's request URL, and its failure line with the log's own fields after it.
      {"https://api.example.test/people/me.json?oauth_token=dm-tok-1",
       "https://api.example.test/people/me.json?oauth_token=[REDACTED]"},
      {"failed, status=500, url=http://127.0.0.1:80/people/a/entries.json?oauth_token=dm%2Btok, contentType=\"text/"
       "plain\", dataLength=5",
       "failed, status=500, url=http://127.0.0.1:80/people/a/entries.json?oauth_token=[REDACTED], "
       "contentType=\"text/plain\", dataLength=5"},
      // Sign-in returns: query and fragment, other fields untouched.
      {"url=kelvo://oauth/twitter?oauth_token=rt-1&oauth_verifier=vf-1",
       "url=kelvo://oauth/twitter?oauth_token=[REDACTED]&oauth_verifier=[REDACTED]"},
      {"url=fb123://authorize#access_token=AAA%7Cb.c-d&expires_in=3600",
       "url=fb123://authorize#access_token=[REDACTED]&expires_in=3600"},
      {"kelvo://oauth/dailymile#access_token=x;y", "kelvo://oauth/dailymile#access_token=[REDACTED];y"},
      // A form body and the other names that carry credentials, whatever their case.
      {"oauth_token=rt&oauth_token_secret=rts&oauth_callback_confirmed=true",
       "oauth_token=[REDACTED]&oauth_token_secret=[REDACTED]&oauth_callback_confirmed=true"},
      {"a?password=p&client_secret=s&Client_ID=42&oauth_signature=x%3D&sig=y&accessToken=z&pwd=q",
       "a?password=[REDACTED]&client_secret=[REDACTED]&Client_ID=42&oauth_signature=[REDACTED]&sig=[REDACTED]&"
       "accessToken=[REDACTED]&pwd=[REDACTED]"},
      // Inside another URL's query, percent-encoded.
      {"next=https%3A%2F%2Fh%2Fcb%3Faccess_token%3Dxyz%26a%3D1",
       "next=https%3A%2F%2Fh%2Fcb%3Faccess_token%3D[REDACTED]%26a%3D1"},
      // A URL's user information.
      {"url=https://rider:hunter2@h.test:8080/x?y=1", "url=https://[REDACTED]@h.test:8080/x?y=1"},
      {"ftp://anonymous@h.test/", "ftp://[REDACTED]@h.test/"},
      // Headers, quoted and JSON values.
      {"Authorization: OAuth oauth_consumer_key=\"ck\", oauth_token=\"at-1\"\nnext line",
       "Authorization: [REDACTED]\nnext line"},
      {"Cookie: sid=abc; lang=en", "Cookie: [REDACTED]"},
      {"OAuth oauth_consumer_key=\"ck\", oauth_signature=\"s%2F\", oauth_token=\"at-1\"",
       "OAuth oauth_consumer_key=\"ck\", oauth_signature=\"[REDACTED]\", oauth_token=\"[REDACTED]\""},
      {R"({"access_token": "x\"y", "expires": 5, "refresh_token":12,"id":3})",
       R"({"access_token": "[REDACTED]", "expires": 5, "refresh_token":[REDACTED],"id":3})"},
      // Nothing to hide: left exactly as it was.
      {"didFailWithError, code=-1009, domain=\"NSURLErrorDomain\", url=http://h/p?client_id=42&x=1#top",
       "didFailWithError, code=-1009, domain=\"NSURLErrorDomain\", url=http://h/p?client_id=42&x=1#top"},
      {"mail rider@example.test about https://h.test/a@b and oauth_token=&x=1",
       "mail rider@example.test about https://h.test/a@b and oauth_token=&x=1"},
      {"", ""},
  };
  for (const Case& c : cases) {
    const std::string once = ns::redactSecrets(c.text);
    EXPECT_EQ(once, c.expected) << c.text;
    EXPECT_EQ(ns::redactSecrets(once), once) << "applied twice: " << c.text;
  }
}

// The value forms (bare, "quoted", 'quoted', \"escaped-quoted\" inside a JSON
// string, %22 percent-quoted) in the places a credential travels: a header line,
// a URL's query, a form body (also multipart), JSON text, and a request echoed
// whole inside a JSON string, as a server's error body may hold it.
TEST(RedactTest, EveryValueFormInEveryCarrier) {
  const std::vector<Case> cases = {
      // Header lines.
      {"Authorization: OAuth oauth_token=\"T1\", oauth_signature=\"S1\"\r\nHost: h",
       "Authorization: [REDACTED]\r\nHost: h"},
      {"Authorization: OAuth oauth_token=T1, oauth_signature=S1\nHost: h", "Authorization: [REDACTED]\nHost: h"},
      // An OAuth parameter list without its header name.
      {"OAuth oauth_token=T1, oauth_signature=S1", "OAuth oauth_token=[REDACTED], oauth_signature=[REDACTED]"},
      {R"(OAuth oauth_token=\"T1\", oauth_signature=\"S%2B1\", oauth_version=\"1.0\")",
       R"(OAuth oauth_token=\"[REDACTED]\", oauth_signature=\"[REDACTED]\", oauth_version=\"1.0\")"},
      {"OAuth oauth_token='T1', oauth_signature='S1'", "OAuth oauth_token='[REDACTED]', oauth_signature='[REDACTED]'"},
      {"OAuth%20oauth_token%3D%22T1%22%2C%20oauth_signature%3D%22S1%22%2C%20oauth_version%3D%221.0%22",
       "OAuth%20oauth_token%3D%22[REDACTED]%22%2C%20oauth_signature%3D%22[REDACTED]%22%2C%20oauth_version%3D%221.0%22"},
      // URL queries: a percent-quoted value, the shortener's key, a name right after an escape.
      {"GET /1/x.json?oauth_token=%22T1%22&count=5 HTTP/1.1",
       "GET /1/x.json?oauth_token=%22[REDACTED]%22&count=5 HTTP/1.1"},
      {"http://h/shorten?version=2.0.1&login=kelvo&apiKey=R_0123abcd&longUrl=http%3A%2F%2Fx",
       "http://h/shorten?version=2.0.1&login=kelvo&apiKey=[REDACTED]&longUrl=http%3A%2F%2Fx"},
      {"next=https%3A%2F%2Fh%2Fcb%3Fq%3D1%26sig%3DS1%26a%3D1",
       "next=https%3A%2F%2Fh%2Fcb%3Fq%3D1%26sig%3D[REDACTED]%26a%3D1"},
      // Form bodies.
      {"status=hi&oauth_token=T1&password='p w'&x=1", "status=hi&oauth_token=[REDACTED]&password='[REDACTED]'&x=1"},
      {"--B\r\nContent-Disposition: form-data; name=\"access_token\"\r\n\r\nT1\r\n--B\r\n"
       "Content-Disposition: form-data; name=\"format\"\r\n\r\njson\r\n--B--\r\n",
       "--B\r\nContent-Disposition: form-data; name=\"access_token\"\r\n\r\n[REDACTED]\r\n--B\r\n"
       "Content-Disposition: form-data; name=\"format\"\r\n\r\njson\r\n--B--\r\n"},
      // JSON text, and JSON inside a JSON string.
      {R"({"error":"bad","oauth_token" : "T1","n":1})", R"({"error":"bad","oauth_token" : "[REDACTED]","n":1})"},
      {R"({"body":"{\"access_token\":\"T1\",\"expires_in\":5,\"refresh_token\":7}"})",
       R"({"body":"{\"access_token\":\"[REDACTED]\",\"expires_in\":5,\"refresh_token\":[REDACTED]}"})"},
      {R"({"url":"https:\/\/h\/cb?oauth_token=T1&oauth_verifier=V1"})",
       R"({"url":"https:\/\/h\/cb?oauth_token=[REDACTED]&oauth_verifier=[REDACTED]"})"},
      // A request echoed in a JSON string: its header, its query and its body, with each way of escaping a line end.
      {R"({"echo":"POST /oauth/access_token HTTP/1.1\nHost: h\nAuthorization: OAuth oauth_consumer_key=\"ck\", )"
       R"(oauth_token=\"T1\", oauth_signature=\"S%2B1\"\nContent-Type: a\/b\n\noauth_verifier=V1&x_auth_mode=c"})",
       R"({"echo":"POST /oauth/access_token HTTP/1.1\nHost: h\nAuthorization: [REDACTED]\nContent-Type: a\/b\n\n)"
       R"(oauth_verifier=[REDACTED]&x_auth_mode=c"})"},
      {R"({"echo":"GET /me?access_token=T1 HTTP/1.1\u000d\u000aCookie: sid=abc\u000d\u000aAccept: *\u000d\u000a"})",
       R"({"echo":"GET /me?access_token=[REDACTED] HTTP/1.1\u000d\u000aCookie: [REDACTED]\u000d\u000aAccept: *\u000d\u000a"})"},
      {R"({"echo":"POST /x HTTP/1.1\r\n\r\nstatus=hi&oauth_token=T1\r\nmore"})",
       R"({"echo":"POST /x HTTP/1.1\r\n\r\nstatus=hi&oauth_token=[REDACTED]\r\nmore"})"},
      {R"({"echo":"\r\n--B\r\nContent-Disposition: form-data; name=\"access_token\"\r\n\r\nT1\r\n--B--\r\n"})",
       R"({"echo":"\r\n--B\r\nContent-Disposition: form-data; name=\"access_token\"\r\n\r\n[REDACTED]\r\n--B--\r\n"})"},
      // Nothing to hide: left exactly as it was.
      {R"({"echo":"GET /p?client_id=42&x=1 HTTP/1.1\nHost: h\nUser-Agent: k \"q\"\n\n"})",
       R"({"echo":"GET /p?client_id=42&x=1 HTTP/1.1\nHost: h\nUser-Agent: k \"q\"\n\n"})"},
      {R"(C:\new\tokens and \"quoted\" text, 100%25 sure, %zz, oauth_consumer_key=\"ck\", keys=5)",
       R"(C:\new\tokens and \"quoted\" text, 100%25 sure, %zz, oauth_consumer_key=\"ck\", keys=5)"},
  };
  for (const Case& c : cases) {
    const std::string once = ns::redactSecrets(c.text);
    EXPECT_EQ(once, c.expected) << c.text;
    EXPECT_EQ(ns::redactSecrets(once), once) << "applied twice: " << c.text;
  }
}

// Every service's credential in every place a request carries it, in every encoding, whatever characters it
// holds: no piece of it is left, and the rest of the line is. With the value known to the process (a
// service's stored token) it is hidden wherever it stands; by its field's name alone, a value percent-encoded
// in a field of its own is hidden whole, its encoded "&" and "#" included.
TEST(RedactTest, ASecretIsHiddenWholeWhateverItHoldsAndHoweverItIsEncoded) {
  struct Shape {
    const char* value;
    std::vector<const char*> pieces;  // none of these may be left
  };
  const std::vector<Shape> shapes = {
      {"dmTOKENjj&kkTAIL/ll+mm=nn", {"TOKEN", "kkTAIL", "TAIL", "ll+mm", "mm=nn", "ll%2B", "mm%3Dnn", "mm%253Dnn"}},
      {"fbSTART#x;y,z TAIL\"q'\\r", {"START", "TAIL"}},
      {"twSTART%41b?c=d&e TAIL", {"START", "TAIL"}},
      {"utSTARTé→ü TAIL", {"START", "TAIL"}},
      {"ÉtSTART😀x TAIL", {"START", "TAIL"}},
      {"plainSTARTtail0123456789TAIL", {"START", "TAIL"}},
  };
  const auto hex = [](unsigned char c, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    return std::string{'%', digits[c >> 4], digits[c & 15]};
  };
  // Every byte but the unreserved ones escaped (as the signing does), hex digits of either case.
  const auto percent = [&](const std::string& v, bool upper) {
    std::string out;
    for (unsigned char c : v)
      out += std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' ? std::string(1, static_cast<char>(c))
                                                                             : hex(c, upper);
    return out;
  };
  const auto base64 = [](const std::string& bytes) {
    const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
      std::uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
      if (i + 1 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
      if (i + 2 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 2]);
      const std::size_t have = std::min<std::size_t>(3, bytes.size() - i);
      for (std::size_t k = 0; k < 4; ++k) out += k <= have ? digits[(group >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
  };
  struct Encoding {
    const char* name;
    std::function<std::string(const std::string&)> encode;
  };
  // JSON's own escape of every character outside ASCII (a pair of them above U+FFFF), hex digits of either case.
  const auto jsonEscapes = [](const std::string& v, bool upper) {
    std::string out;
    for (std::size_t i = 0; i < v.size();) {
      const auto lead = static_cast<unsigned char>(v[i]);
      if (lead < 0x80) {
        out += v[i++];
        continue;
      }
      const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
      char32_t cp = lead & (length == 4 ? 0x07 : length == 3 ? 0x0F : 0x1F);
      for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(v[i + k]) & 0x3F);
      i += length;
      char unit[8];
      const char* format = upper ? "\\u%04X" : "\\u%04x";
      if (cp > 0xFFFF) {
        std::snprintf(unit, sizeof unit, format, static_cast<unsigned>(0xD800 + ((cp - 0x10000) >> 10)));
        out += unit;
        cp = 0xDC00 + ((cp - 0x10000) & 0x3FF);
      }
      std::snprintf(unit, sizeof unit, format, static_cast<unsigned>(cp));
      out += unit;
    }
    return out;
  };
  const std::vector<Encoding> encodings = {
      {"raw", [](const std::string& v) { return v; }},
      {"JSON escapes of what is not ASCII", [&](const std::string& v) { return jsonEscapes(v, false); }},
      {"JSON escapes of what is not ASCII, upper-case hex", [&](const std::string& v) { return jsonEscapes(v, true); }},
      {"percent twice, lower-case hex",
       [&](const std::string& v) {
         std::string out;
         for (char c : percent(v, false)) out += c == '%' ? std::string("%25") : std::string(1, c);
         return out;
       }},
      {"percent", [&](const std::string& v) { return percent(v, true); }},
      {"percent, lower-case hex", [&](const std::string& v) { return percent(v, false); }},
      {"form",
       [&](const std::string& v) {
         std::string out = percent(v, true);
         for (std::size_t at; (at = out.find("%20")) != std::string::npos;) out.replace(at, 3, "+");
         return out;
       }},
      {"percent twice",
       [&](const std::string& v) {
         std::string out;
         for (char c : percent(v, true)) out += c == '%' ? std::string("%25") : std::string(1, c);
         return out;
       }},
      {"quoted-printable, lines broken soft",
       [&](const std::string& v) {
         std::string out;
         std::size_t line = 0;
         for (const unsigned char c : v) {
           const std::string piece =
               c > ' ' && c < 0x7f && c != '=' ? std::string(1, static_cast<char>(c)) : hex(c, true).replace(0, 1, "=");
           if (line + piece.size() > 9) {
             out += "=\r\n";
             line = 0;
           }
           out += piece;
           line += piece.size();
         }
         return out;
       }},
      {"mail header word, Q",
       [&](const std::string& v) {
         std::string out = "=?UTF-8?Q?";
         for (const unsigned char c : v)
           out += c == ' '          ? std::string("_")
                  : std::isalnum(c) ? std::string(1, static_cast<char>(c))
                                    : hex(c, true).replace(0, 1, "=");
         return out + "?=";
       }},
      {"mail header word, B", [&](const std::string& v) { return "=?UTF-8?B?" + base64(v) + "?="; }},
      {"JSON string",
       [&](const std::string& v) {
         std::string out;
         for (char c : v) {
           if (c == '/')
             out += "\\/";
           else if (c == '"' || c == '\\')
             out += std::string("\\") + c;
           else if (c == '&' || c == '=' || c == '+' || c == '\'')
             out += "\\u00" + hex(static_cast<unsigned char>(c), false).substr(1);
           else
             out += c;
         }
         return out;
       }},
  };
  // Where each service's requests carry a credential, and the line around it that must stay.
  struct Place {
    const char* name;
    const char* before;
    const char* after;
    bool byNameAlone;  // a percent-encoded value here is hidden without the value being known
  };
  const std::vector<Place> places = {
      {"Dailymile query", "HTTPAsyncConnection initWithURLString, https://api.h/entries.json?oauth_token=", "", true},
      {"Dailymile failure line", "failed, status=500, url=https://api.h/entries/7.json?oauth_token=",
       ", contentType=\"text/plain\", dataLength=5", true},
      {"Twitter OAuth parameters", "OAuth oauth_consumer_key=\"ck\", oauth_token=\"", "\", oauth_version=\"1.0\"",
       true},
      {"Twitter signing base", "POST&https%3A%2F%2Fapi.h%2F1%2Fupdate.json&oauth_token%3D", "%26status%3Dhi", false},
      {"Facebook URL", "https://api.h/method/stream.publish?access_token=", "&format=json", true},
      {"Facebook multipart body", "--B\r\nContent-Disposition: form-data; name=\"access_token\"\r\n\r\n",
       "\r\n--B--\r\n", false},
      {"JSON echo", "{\"echo\":\"GET /me?x=1&tok=", " HTTP/1.1\"}", false},
      {"free text", "the token is ", " and so on", false},
  };
  for (const bool known : {true, false}) {
    for (const Shape& shape : shapes) {
      ns::clearSecretValues();
      if (known) ns::addSecretValue(shape.value);
      for (const Encoding& encoding : encodings) {
        for (const Place& place : places) {
          if (!known && !(place.byNameAlone && std::string(encoding.name).rfind("percent", 0) == 0)) continue;
          const std::string line = place.before + encoding.encode(shape.value) + place.after;
          const std::string said = ns::redactSecrets(line);
          const std::string where = std::string(known ? "known, " : "by name, ") + place.name + ", " + encoding.name +
                                    ": " + line + "\n  -> " + said;
          for (const char* piece : shape.pieces) EXPECT_EQ(said.find(piece), std::string::npos) << where;
          EXPECT_EQ(said.rfind(place.before, 0), 0u) << where;
          EXPECT_TRUE(said.ends_with(place.after)) << where;
          EXPECT_EQ(ns::redactSecrets(said), said) << "applied twice: " << where;
        }
      }
    }
  }
  ns::clearSecretValues();
  // Short values are not kept (they would hide common words); a value inside another is hidden with it.
  ns::addSecretValue("abc12");
  EXPECT_EQ(ns::redactSecrets("abc12 stays"), "abc12 stays");
  ns::addSecretValue("inner-secret");
  ns::addSecretValue("outer inner-secret TAIL");
  EXPECT_EQ(ns::redactSecrets("x outer+inner-secret+TAIL y inner-secret"), "x [REDACTED] y [REDACTED]");
  ns::clearSecretValues();
}

// A piece of a known secret tells of it too: a server's echo cut short, or a line's own cut, leaves any piece of
// six characters or more hidden wherever and however it stands, and a shorter one as it is. A token stored as
// its issuer wrote it into a form is hidden in what it stands for as well.
TEST(RedactTest, APieceOfAKnownSecretAndWhatAStoredOneStandsForAreHidden) {
  ns::clearSecretValues();
  const std::string secret = "Dn2Wq8Hs4Bz9=Jx7Kc3Mv5Rp";
  ns::addSecretValue(secret);
  // Each echo, and what is left of it.
  const std::vector<std::pair<std::string, std::string>> pieces = {
      {"Dn2Wq8", "[REDACTED]"},
      {"z9=Jx7Kc3M", "[REDACTED]"},
      {"z9%3DJx7Kc3M", "[REDACTED]"},
      {"z9%253DJx7", "[REDACTED]"},
      {"z9=3DJx7Kc3M", "[REDACTED]"},
      {"=?UTF-8?Q?z9=3DJx7?=", "=?UTF-8?Q?[REDACTED]?="},
      {"Hs4Bz9=\\u004ax7", "[REDACTED]"},
      {"4Bz9=3D=\r\nJx7Kc", "[REDACTED]"},
      {"Mv5Rp", "Mv5Rp"},
      {"4Bz9=", "4Bz9="},
      {"z9=3DJx", "z9=3DJx"},
  };
  for (const auto& [echo, left] : pieces)
    EXPECT_EQ(ns::redactSecrets("401: echo " + echo + " refused"), "401: echo " + left + " refused") << echo;
  // A piece in base64 at any offset, as in "user:TOKEN" of a Basic header or a B-encoded mail header word.
  const auto base64 = [](const std::string& bytes) {
    const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
      std::uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
      if (i + 1 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
      if (i + 2 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 2]);
      const std::size_t have = std::min<std::size_t>(3, bytes.size() - i);
      for (std::size_t k = 0; k < 4; ++k) out += k <= have ? digits[(group >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
  };
  for (const std::string& lead : {std::string("u:"), std::string("us:"), std::string("use:")}) {
    const std::string encoded = base64(lead + secret.substr(3, 9));
    const std::string said = ns::redactSecrets("Authorization was " + encoded + ".");
    EXPECT_EQ(said.find(encoded.substr(4, 8)), std::string::npos) << encoded << " -> " << said;
    EXPECT_NE(said.find("[REDACTED]"), std::string::npos) << said;
  }
  // Stored as written into a form (percent-encoded, "+" for a blank): what it stands for is hidden as well, and so
  // is a piece of either.
  ns::clearSecretValues();
  ns::addSecretValue("tw%2BTok%3Den+%C3%89x%2Fyz");
  for (const std::string& text : {std::string("tw+Tok=en \xC3\x89x/yz"), std::string("tw+Tok=en+%C3%89x%2Fyz"),
                                  std::string("Tok=en \xC3\x89"), std::string("%2BTok%3Den")}) {
    EXPECT_EQ(ns::redactSecrets("echo " + text + " end"), "echo [REDACTED] end") << text;
  }
  EXPECT_EQ(ns::redactSecrets("echo Tok=e end"), "echo Tok=e end");
  ns::clearSecretValues();
}

// A secret the process knows, base64-encoded on its own (padded or not, either alphabet) or inside a longer
// encoded text at any of the three byte offsets: every character that tells of it is gone, the rest kept.
TEST(RedactTest, AKnownSecretIsHiddenInBase64AtAnyOffset) {
  const auto base64 = [](const std::string& bytes, bool url) {
    const char* digits = url ? "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"
                             : "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
      std::uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
      if (i + 1 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
      if (i + 2 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 2]);
      const std::size_t have = std::min<std::size_t>(3, bytes.size() - i);
      for (std::size_t k = 0; k < 4; ++k) out += k <= have ? digits[(group >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
  };
  const std::vector<std::string> secrets = {"at-1-TWITTER-TOKEN", "dmÉ-token+/=x", "sixsix", "tw😀TOKEN?"};
  for (const std::string& secret : secrets) {
    ns::clearSecretValues();
    ns::addSecretValue(secret);
    for (const bool url : {false, true}) {
      // Alone, as a server may echo it.
      const std::string alone = base64(secret, url);
      EXPECT_EQ(ns::redactSecrets("echo: " + alone + " (refused)"), "echo: [REDACTED] (refused)") << alone;
      std::string bare = alone;
      while (!bare.empty() && bare.back() == '=') bare.pop_back();
      EXPECT_EQ(ns::redactSecrets("\"" + bare + "\""), "\"[REDACTED]\"") << bare;
      // Inside a longer text: the characters made of the secret's bits alone are gone.
      for (std::size_t offset = 0; offset < 3; ++offset) {
        const std::string lead = std::string("GET /x?y=1 HTTP/1.1\r\nAuth: ").substr(0, 24 + offset);
        const std::string encoded = base64(lead + secret + " and more after it", url);
        const std::size_t first = (lead.size() * 8 + 5) / 6, last = ((lead.size() + secret.size()) * 8) / 6;
        const std::string core = encoded.substr(first, last - first);
        const std::string said = ns::redactSecrets("body=" + encoded + "; end");
        const std::string where = secret + " at " + std::to_string(offset) + ": " + encoded + "\n  -> " + said;
        EXPECT_EQ(said.find(core), std::string::npos) << where;
        EXPECT_EQ(said.rfind("body=" + encoded.substr(0, first - 1), 0), 0u) << where;
        EXPECT_TRUE(said.ends_with(encoded.substr(last + 1) + "; end")) << where;
        EXPECT_EQ(ns::redactSecrets(said), said) << where;
      }
    }
  }
  // Text that only happens to be base64 stays.
  EXPECT_EQ(ns::redactSecrets("aGVsbG8gd29ybGQ= stays"), "aGVsbG8gd29ybGQ= stays");
  ns::clearSecretValues();
}

TEST(RedactTest, ThePlatformLogNeverCarriesACredential) {
  std::vector<std::string> lines;
  ns::setLogSink([&](const std::string& line) { lines.push_back(line); });
  ns::Log("URLConnection: %@ failed: %@", std::string("http://127.0.0.1:9/x?access_token=fb-1"),
          std::string("timeout"));
  ns::setLogSink(nullptr);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "URLConnection: http://127.0.0.1:9/x?access_token=[REDACTED] failed: timeout");
}

}  // namespace KELVO_FILE_NS
