#pragma once
// Digests, keyed digests and AES-128 behind data-in, data-out calls, with hex
// and Base64 text forms, and the keyed hourly hash that authenticates requests
// to the device-request server. No state: every call may run on any thread.

#include <cstdint>
#include <optional>
#include <string>

#include "ns/Value.h"

namespace kelvo {

class Crypto {
 public:
  static constexpr int kHmacSHA1 = 0;
  static constexpr int kHmacMD5 = 1;
  static constexpr int kOperationEncrypt = 0;
  static constexpr int kOperationDecrypt = 1;

  // Raw digests: 20 bytes for SHA-1, 16 for MD5.
  static ns::Data sha1HashData(const ns::Data& data);
  static ns::Data md5HashData(const ns::Data& data);
  // Digests of the UTF-8 bytes as lower-case hex.
  static std::string sha1HashString(const std::string& text);
  static std::string md5HashString(const std::string& text);

  // HMAC (RFC 2104) with algorithm kHmacSHA1 or kHmacMD5; nullopt for any other.
  static std::optional<ns::Data> hmacHashData_dataIn_dataKey(int algorithm, const ns::Data& dataIn,
                                                             const ns::Data& dataKey);
  static std::optional<ns::Data> hmacHashString_strIn_strKey(int algorithm, const std::string& strIn,
                                                             const std::string& strKey);

  // AES-128-CBC, PKCS7 padding, all-zero IV (the server relies on that IV).
  // A key that is not 16 bytes raises; a cipher failure is logged and gives nullopt.
  static std::optional<ns::Data> aes128Encrypt_key(const ns::Data& data, const ns::Data& key);
  static std::optional<ns::Data> aes128Decrypt_key(const ns::Data& data, const ns::Data& key);
  static std::optional<ns::Data> aes128Crypt_data_key(int operation, const ns::Data& data, const ns::Data& key);

  static std::string hexEncode(const ns::Data& data);
  // Pairs of characters give bytes; characters that are not hex digits count as 0,
  // a final unpaired character is ignored.
  static ns::Data hexDecode(const std::string& text);

  // Standard alphabet with "=" padding; with new lines a line feed follows every
  // 72 input bytes (96 characters).
  static std::string base64Encode_withNewLines(const ns::Data& data, bool newLines);
  // Skips "\n" and "\r". Characters outside the alphabet count as 0; a text whose
  // length is not a multiple of 4 gives only the whole bytes its characters carry.
  static ns::Data base64Decode(const std::string& text);

  // SHA-1 (hex) of text + key + the current UTC hour as "yyyyMMddHH".
  static std::string hashString_withKey(const std::string& text, const std::string& key);
};

}  // namespace kelvo
