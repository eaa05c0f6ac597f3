/*
 * Turns bytes and strings into digests, HMACs, AES-128 output and hex or Base64 text. The public
 * HMAC calls share one worker, hmac, and the AES calls share aes128Crypt_data_key; both hold their
 * OpenSSL objects in smart pointers, so an early return frees them. These two report failure as
 * nullopt, apart from a wrong key size, which raises. The hex and Base64 decoders have no failure
 * result and read unknown characters as zero. String digests pass through hexEncode, and
 * hashString_withKey builds on sha1HashString.
 */
#include "foundation/codec/Crypto.h"

#include <openssl/evp.h>
#include <openssl/params.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>

#include "crypto/Digest.h"
#include "foundation/Applog.h"
#include "ns/Clock.h"

namespace kelvo {
namespace {

// The status values the cipher layer reports, kept so that log lines read the same.
constexpr int kCipherParamError = -4300;
constexpr int kCipherAlignmentError = -4303;
constexpr int kCipherDecodeError = -4304;

// Digests are computed in-house (crypto/Digest.h); only MACs and ciphers load libcrypto.
template <std::size_t N>
ns::Data toData(const std::array<std::uint8_t, N>& digest) {
  return ns::Data(digest.begin(), digest.end());
}

const std::uint8_t* bytesOf(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

// One deleter serves three OpenSSL types: the overload is chosen by the pointer type that the
// unique_ptr holds.
struct MacDeleter {
  void operator()(EVP_MAC* m) const { EVP_MAC_free(m); }
  void operator()(EVP_MAC_CTX* c) const { EVP_MAC_CTX_free(c); }
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

// Computes the MAC in OpenSSL's init, update and final order. An unknown algorithm or a failing
// library call gives nullopt, never a partial MAC.
std::optional<ns::Data> hmac(int algorithm, const std::uint8_t* in, std::size_t inLength, const std::uint8_t* key,
                             std::size_t keyLength) {
  const char* digestName = nullptr;
  if (algorithm == Crypto::kHmacSHA1)
    digestName = "SHA1";
  else if (algorithm == Crypto::kHmacMD5)
    digestName = "MD5";
  else
    return std::nullopt;

  std::unique_ptr<EVP_MAC, MacDeleter> mac(EVP_MAC_fetch(nullptr, "HMAC", nullptr));
  if (!mac) return std::nullopt;
  std::unique_ptr<EVP_MAC_CTX, MacDeleter> ctx(EVP_MAC_CTX_new(mac.get()));
  if (!ctx) return std::nullopt;
  // The digest is chosen through a parameter list that must finish with the end marker. The
  // const_cast only satisfies the signature, and length 0 lets OpenSSL measure the string itself.
  OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string("digest", const_cast<char*>(digestName), 0),
                         OSSL_PARAM_construct_end()};
  // An empty key is legal for HMAC; hand the library a valid pointer all the same.
  static const std::uint8_t kEmpty = 0;
  if (EVP_MAC_init(ctx.get(), keyLength ? key : &kEmpty, keyLength, params) != 1) return std::nullopt;
  if (inLength && EVP_MAC_update(ctx.get(), in, inLength) != 1) return std::nullopt;
  // Sized for the largest digest, then cut to the length reported by the final call: 20 bytes for
  // SHA-1, 16 for MD5.
  ns::Data out(EVP_MAX_MD_SIZE);
  std::size_t n = 0;
  if (EVP_MAC_final(ctx.get(), out.data(), &n, out.size()) != 1) return std::nullopt;
  out.resize(n);
  return out;
}

// Maps a character to its 6-bit value. An "=" that base64Decode has not stripped as trailing
// padding also lands on the final return and counts as 0.
int base64Value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return 0;
}

int hexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

}  // namespace

ns::Data Crypto::sha1HashData(const ns::Data& data) { return toData(crypto::sha1(data.data(), data.size())); }

ns::Data Crypto::md5HashData(const ns::Data& data) { return toData(crypto::md5(data.data(), data.size())); }

std::string Crypto::sha1HashString(const std::string& text) {
  return hexEncode(toData(crypto::sha1(bytesOf(text), text.size())));
}

std::string Crypto::md5HashString(const std::string& text) {
  return hexEncode(toData(crypto::md5(bytesOf(text), text.size())));
}

std::optional<ns::Data> Crypto::hmacHashData_dataIn_dataKey(int algorithm, const ns::Data& dataIn,
                                                            const ns::Data& dataKey) {
  return hmac(algorithm, dataIn.data(), dataIn.size(), dataKey.data(), dataKey.size());
}

std::optional<ns::Data> Crypto::hmacHashString_strIn_strKey(int algorithm, const std::string& strIn,
                                                            const std::string& strKey) {
  return hmac(algorithm, bytesOf(strIn), strIn.size(), bytesOf(strKey), strKey.size());
}

std::optional<ns::Data> Crypto::aes128Encrypt_key(const ns::Data& data, const ns::Data& key) {
  return aes128Crypt_data_key(kOperationEncrypt, data, key);
}

std::optional<ns::Data> Crypto::aes128Decrypt_key(const ns::Data& data, const ns::Data& key) {
  return aes128Crypt_data_key(kOperationDecrypt, data, key);
}

// Runs one complete CBC pass: init, an update when there is data, then final, which adds or checks
// the padding. The first failing step sets status, and the later steps are skipped.
std::optional<ns::Data> Crypto::aes128Crypt_data_key(int operation, const ns::Data& data, const ns::Data& key) {
  // Must come before the cipher is initialised, because OpenSSL reads 16 bytes from the key
  // pointer whatever its real length.
  if (key.size() != 16) applogWithException("Crypto aes128crypt", "wrong size key");
  const bool encrypt = operation == kOperationEncrypt;
  int status = 0;
  // Padding adds 1 to 16 bytes, so one extra block is enough: 16 bytes of input encrypt to 32, 20
  // bytes also to 32, and empty input to 16.
  ns::Data out(data.size() + 16);
  std::unique_ptr<EVP_CIPHER_CTX, MacDeleter> ctx(EVP_CIPHER_CTX_new());
  static const std::uint8_t kZeroIV[16] = {};
  int produced = 0;
  int finalBytes = 0;
  // Checked first because encrypt is merely false for an unknown operation, which would otherwise
  // run as a decryption.
  if (operation != kOperationEncrypt && operation != kOperationDecrypt) {
    status = kCipherParamError;
  } else if (!ctx ||
             EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key.data(), kZeroIV, encrypt ? 1 : 0) != 1) {
    status = kCipherParamError;
  } else if (!data.empty() &&
             EVP_CipherUpdate(ctx.get(), out.data(), &produced, data.data(), static_cast<int>(data.size())) != 1) {
    status = kCipherParamError;
  } else if (EVP_CipherFinal_ex(ctx.get(), out.data() + produced, &finalBytes) != 1) {
    // A 20-byte ciphertext reports the alignment error, while a 32-byte one with bad padding
    // reports the decode error. Decrypting empty input also ends here, as a decode error.
    status = (!encrypt && data.size() % 16 != 0) ? kCipherAlignmentError : kCipherDecodeError;
  }
  if (status != 0) {
    applog("Crypto aes128crypt", "CCCrypt() returned %d\n", status);
    return std::nullopt;
  }
  // Drops the unused tail: the update and final calls each report how many bytes they wrote.
  out.resize(static_cast<std::size_t>(produced + finalBytes));
  return out;
}

std::string Crypto::hexEncode(const ns::Data& data) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string s;
  s.reserve(data.size() * 2);
  for (std::uint8_t b : data) {
    s.push_back(kDigits[b >> 4]);
    s.push_back(kDigits[b & 0x0F]);
  }
  return s;
}

ns::Data Crypto::hexDecode(const std::string& text) {
  ns::Data out;
  out.reserve(text.size() / 2);
  // Testing i + 1 keeps the pair inside the text: "4a6" gives the single byte 0x4a.
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(hexValue(static_cast<unsigned char>(text[i])) << 4 |
                                            hexValue(static_cast<unsigned char>(text[i + 1]))));
  }
  return out;
}

// Packs three bytes into a 24-bit group and emits four characters, with "=" in place of those that
// carry no input. The byte "M" becomes "TQ==". With new lines on, input of exactly 72 bytes ends
// with a line feed.
std::string Crypto::base64Encode_withNewLines(const ns::Data& data, bool newLines) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string s;
  s.reserve((data.size() + 2) / 3 * 4 + (newLines ? data.size() / 72 + 1 : 0));
  for (std::size_t i = 0; i < data.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, data.size() - i);
    std::uint32_t group = static_cast<std::uint32_t>(data[i]) << 16;
    if (n > 1) group |= static_cast<std::uint32_t>(data[i + 1]) << 8;
    if (n > 2) group |= data[i + 2];
    s.push_back(kAlphabet[(group >> 18) & 0x3F]);
    s.push_back(kAlphabet[(group >> 12) & 0x3F]);
    s.push_back(n > 1 ? kAlphabet[(group >> 6) & 0x3F] : '=');
    s.push_back(n > 2 ? kAlphabet[group & 0x3F] : '=');
    // 72 is a multiple of 3, so a line always ends on a whole group.
    if (newLines && (i + 3) % 72 == 0) s.push_back('\n');
  }
  return s;
}

ns::Data Crypto::base64Decode(const std::string& text) {
  std::string chars;
  chars.reserve(text.size());
  for (char c : text) {
    if (c != '\n' && c != '\r') chars.push_back(c);
  }
  // Strips at most two trailing "=", so that they add no bits to the output.
  std::size_t padding = 0;
  while (padding < 2 && padding < chars.size() && chars[chars.size() - 1 - padding] == '=') ++padding;
  const std::size_t dataChars = chars.size() - padding;
  ns::Data out;
  out.reserve(dataChars * 3 / 4 + 3);
  std::uint32_t bits = 0;
  int bitCount = 0;
  for (std::size_t i = 0; i < dataChars; ++i) {
    // Old bits shift out at the top harmlessly, since fewer than 8 are pending between characters.
    // For "TWE=" three characters carry 18 bits: two bytes come out, "Ma", and the last 2 bits are
    // dropped.
    bits = (bits << 6) | static_cast<std::uint32_t>(base64Value(static_cast<unsigned char>(chars[i])));
    bitCount += 6;
    if (bitCount >= 8) {
      bitCount -= 8;
      out.push_back(static_cast<std::uint8_t>((bits >> bitCount) & 0xFF));
    }
  }
  return out;
}

// The result depends on the clock: the same text and key give a new hash once the UTC hour
// changes.
std::string Crypto::hashString_withKey(const std::string& text, const std::string& key) {
  const double since1970 = std::floor(ns::Clock::now().timeIntervalSince1970());
  const std::time_t t = static_cast<std::time_t>(since1970);
  std::tm utc{};
  // gmtime_r fills the local struct instead of a shared one, so concurrent calls do not disturb
  // each other.
  gmtime_r(&t, &utc);
  char hour[48];
  // tm_year counts from 1900 and tm_mon from 0. Any moment from 14:00 to 14:59 UTC on 5 March 2024
  // gives "2024030514".
  std::snprintf(hour, sizeof hour, "%04d%02d%02d%02d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour);
  return sha1HashString(ns::format("%@%@%@", text, key, std::string(hour)));
}

}  // namespace kelvo
