#pragma once
// Base64 in the standard alphabet and in the URL- and file-name-safe one
// ("-" and "_" for 62 and 63), with strict decoding: a character outside the
// alphabet, misplaced padding or stray bits past the last byte fail the whole
// text. Every call answers nullopt on failure; empty input is a failure too.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "ns/Value.h"

namespace kelvo {

class GTMBase64 {
 public:
  // Standard alphabet, always padded.
  static std::optional<ns::Data> encodeData(const ns::Data& data);
  static std::optional<ns::Data> encodeBytes_length(const void* bytes, std::size_t length);
  static std::optional<std::string> stringByEncodingData(const ns::Data& data);
  static std::optional<std::string> stringByEncodingBytes_length(const void* bytes, std::size_t length);
  // Standard alphabet, padding required.
  static std::optional<ns::Data> decodeData(const ns::Data& data);
  static std::optional<ns::Data> decodeBytes_length(const void* bytes, std::size_t length);
  static std::optional<ns::Data> decodeString(const std::string& string);

  // Web-safe alphabet, padding by argument.
  static std::optional<ns::Data> webSafeEncodeData_padded(const ns::Data& data, bool padded);
  static std::optional<ns::Data> webSafeEncodeBytes_length_padded(const void* bytes, std::size_t length, bool padded);
  static std::optional<std::string> stringByWebSafeEncodingData_padded(const ns::Data& data, bool padded);
  static std::optional<std::string> stringByWebSafeEncodingBytes_length_padded(const void* bytes, std::size_t length,
                                                                               bool padded);
  // Web-safe alphabet, padding not required.
  static std::optional<ns::Data> webSafeDecodeData(const ns::Data& data);
  static std::optional<ns::Data> webSafeDecodeBytes_length(const void* bytes, std::size_t length);
  static std::optional<ns::Data> webSafeDecodeString(const std::string& string);

  // The workers. `charset` is the 64-character alphabet for encoding and the
  // alphabet's 256-entry decoding table for decoding.
  static std::optional<ns::Data> baseEncode_length_charset_padded(const void* bytes, std::size_t length,
                                                                  const char* charset, bool padded);
  static std::optional<ns::Data> baseDecode_length_charset_requirePadding(const void* bytes, std::size_t length,
                                                                          const std::uint8_t* charset,
                                                                          bool requirePadding);
  // Byte level: the number of bytes written, 0 for failure.
  static std::size_t baseEncode_srcLen_destBytes_destLen_charset_padded(const std::uint8_t* srcBytes,
                                                                        std::size_t srcLen, std::uint8_t* destBytes,
                                                                        std::size_t destLen, const char* charset,
                                                                        bool padded);
  static std::size_t baseDecode_srcLen_destBytes_destLen_charset_requirePadding(
      const std::uint8_t* srcBytes, std::size_t srcLen, std::uint8_t* destBytes, std::size_t destLen,
      const std::uint8_t* charset, bool requirePadding);
};

}  // namespace kelvo
