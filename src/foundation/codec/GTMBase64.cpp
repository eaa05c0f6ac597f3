/*
 * Encodes and decodes Base64 in the standard and the web-safe alphabet, rejecting malformed text
 * instead of skipping over it. The public calls pick an alphabet and a padding rule and go through
 * baseEncode_length_charset_padded or baseDecode_length_charset_requirePadding, which allocate the
 * output, run the matching buffer-level routine and trim the result. Those routines return the
 * number of bytes written, with 0 meaning failure, and the allocating layer turns 0 into nullopt.
 * Empty input therefore gives nullopt too, not an empty result.
 */
#include "foundation/codec/GTMBase64.h"

#include <array>

namespace kelvo {
namespace {

constexpr char kBase64EncodeChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kWebSafeBase64EncodeChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr char kBase64PaddingChar = '=';
// Must lie outside 0..63, so that it cannot be mistaken for a decoded value.
constexpr std::uint8_t kBase64InvalidChar = 99;

// Inverts an alphabet into a table indexed by byte value: "A" maps to 0, "/" in the standard
// alphabet to 63, and a byte outside the alphabet to the invalid mark. Being constexpr, it lets
// both tables be built at compile time.
constexpr std::array<std::uint8_t, 256> decodeTable(const char* alphabet) {
  std::array<std::uint8_t, 256> table{};
  for (auto& v : table) v = kBase64InvalidChar;
  for (std::uint8_t i = 0; i < 64; ++i) table[static_cast<unsigned char>(alphabet[i])] = i;
  return table;
}

constexpr auto kBase64DecodeChars = decodeTable(kBase64EncodeChars);
// The tables differ in two characters each: "-" and "_" are valid only here, "+" and "/" only in
// the standard table.
constexpr auto kWebSafeBase64DecodeChars = decodeTable(kWebSafeBase64EncodeChars);

bool isSpace(std::uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Gives the exact encoded length, rounding up to whole characters and, when padded, to whole
// groups of four. One byte needs 2 characters, or 4 padded; four bytes need 6, or 8 padded.
std::size_t guessEncodedLength(std::size_t srcLen, bool padded) {
  const std::size_t bits = srcLen * 8;
  std::size_t chars = (bits + 5) / 6;
  if (padded) chars = (chars + 3) / 4 * 4;
  return chars;
}

std::optional<std::string> asString(std::optional<ns::Data> data) {
  if (!data) return std::nullopt;
  return std::string(data->begin(), data->end());
}

}  // namespace

// Writes the encoding into the caller's buffer and returns its length, without a terminating zero.
// The size check up front covers the whole output, so the loop needs no bounds checks.
std::size_t GTMBase64::baseEncode_srcLen_destBytes_destLen_charset_padded(const std::uint8_t* srcBytes,
                                                                          std::size_t srcLen, std::uint8_t* destBytes,
                                                                          std::size_t destLen, const char* charset,
                                                                          bool padded) {
  if (!srcLen || !srcBytes || !destBytes || !charset) return 0;
  if (destLen < guessEncodedLength(srcLen, padded)) return 0;
  std::size_t out = 0;
  std::size_t i = 0;
  for (; i + 3 <= srcLen; i += 3) {
    const std::uint32_t group = static_cast<std::uint32_t>(srcBytes[i]) << 16 |
                                static_cast<std::uint32_t>(srcBytes[i + 1]) << 8 | srcBytes[i + 2];
    destBytes[out++] = static_cast<std::uint8_t>(charset[(group >> 18) & 0x3F]);
    destBytes[out++] = static_cast<std::uint8_t>(charset[(group >> 12) & 0x3F]);
    destBytes[out++] = static_cast<std::uint8_t>(charset[(group >> 6) & 0x3F]);
    destBytes[out++] = static_cast<std::uint8_t>(charset[group & 0x3F]);
  }
  const std::size_t rest = srcLen - i;
  // One byte left over fills two characters, the second padded with four zero bits: "M" (0x4D)
  // gives values 19 and 16, so "TQ", then "==" if padded.
  if (rest == 1) {
    destBytes[out++] = static_cast<std::uint8_t>(charset[srcBytes[i] >> 2]);
    destBytes[out++] = static_cast<std::uint8_t>(charset[(srcBytes[i] & 0x03) << 4]);
    if (padded) {
      destBytes[out++] = kBase64PaddingChar;
      destBytes[out++] = kBase64PaddingChar;
    }
  } else if (rest == 2) {
    // Two bytes left over fill three characters, the last with two zero bits: "Ma" gives 19, 22
    // and 4, so "TWE", then "=" if padded.
    destBytes[out++] = static_cast<std::uint8_t>(charset[srcBytes[i] >> 2]);
    destBytes[out++] = static_cast<std::uint8_t>(charset[(srcBytes[i] & 0x03) << 4 | srcBytes[i + 1] >> 4]);
    destBytes[out++] = static_cast<std::uint8_t>(charset[(srcBytes[i + 1] & 0x0F) << 2]);
    if (padded) destBytes[out++] = kBase64PaddingChar;
  }
  return out;
}

// Decodes in two phases: the loop turns characters into bytes up to the first "=", a zero byte or
// the end, then the ending is checked against the state reached. On failure destBytes may already
// hold some decoded bytes, so only the returned count tells whether they are usable.
std::size_t GTMBase64::baseDecode_srcLen_destBytes_destLen_charset_requirePadding(
    const std::uint8_t* srcBytes, std::size_t srcLen, std::uint8_t* destBytes, std::size_t destLen,
    const std::uint8_t* charset, bool requirePadding) {
  if (!srcLen || !srcBytes || !destBytes || !charset) return 0;
  int state = 0;  // characters of the current group seen, 0..3
  std::uint32_t bits = 0;
  std::size_t out = 0;
  std::size_t i = 0;
  bool sawPadding = false;
  for (; i < srcLen && srcBytes[i] != 0; ++i) {
    const std::uint8_t ch = srcBytes[i];
    if (isSpace(ch)) continue;
    if (ch == kBase64PaddingChar) {
      // Steps past this "=" before leaving the loop, so the checks below start at the character
      // after it.
      sawPadding = true;
      ++i;
      break;
    }
    const std::uint8_t decode = charset[ch];
    if (decode == kBase64InvalidChar) return 0;
    bits = (bits << 6) | decode;
    // The first character of a group carries only 6 bits, too few for a byte, so it is just kept.
    if (state == 0) {
      state = 1;
      continue;
    }
    if (out >= destLen) return 0;
    // Each character after the first of a group completes one byte; the bits
    // past it (4, 2, then 0) wait for the next character.
    const int leftover = 6 - 2 * state;
    // For "TW" bits is 19 * 64 + 22 = 1238. Shifting by 4 gives 77, the letter "M", and the
    // remainder 6 waits for the next character.
    destBytes[out++] = static_cast<std::uint8_t>(bits >> leftover);
    bits &= (1u << leftover) - 1;
    state = (state + 1) % 4;
  }
  auto atEnd = [&](std::size_t k) { return k >= srcLen || srcBytes[k] == 0; };
  if (sawPadding) {
    // Padding can only follow two or three characters of a group, so "TWFu=" and "T=" are refused.
    if (state == 0 || state == 1) return 0;
    if (atEnd(i)) {
      if (state == 2) return 0;  // a second "=" was still due
    } else {
      // After two characters a second "=" is needed, and white space may stand before it, as in
      // "TQ= =".
      if (state == 2) {
        while (!atEnd(i) && isSpace(srcBytes[i])) ++i;
        if (atEnd(i) || srcBytes[i] != kBase64PaddingChar) return 0;
        ++i;
      }
      // Only white space may follow complete padding. This also refuses a surplus "=", as in
      // "TWE==".
      for (; !atEnd(i); ++i) {
        if (!isSpace(srcBytes[i])) return 0;
      }
    }
  } else if (requirePadding) {
    // Without any "=" the text must end on a whole group, so "TWE" fails here but decodes to "Ma"
    // when padding is optional.
    if (state != 0) return 0;
  } else if (state == 1) {
    // A single character left over holds 6 bits and cannot form a byte.
    return 0;
  }
  // Bits past the last whole byte must be zero, or the text was not made by an encoder.
  if (bits != 0) return 0;
  return out;
}

std::optional<ns::Data> GTMBase64::baseEncode_length_charset_padded(const void* bytes, std::size_t length,
                                                                    const char* charset, bool padded) {
  if (!bytes || !length) return std::nullopt;
  ns::Data out(guessEncodedLength(length, padded));
  const std::size_t n = baseEncode_srcLen_destBytes_destLen_charset_padded(
      static_cast<const std::uint8_t*>(bytes), length, out.data(), out.size(), charset, padded);
  if (!n) return std::nullopt;
  out.resize(n);
  return out;
}

std::optional<ns::Data> GTMBase64::baseDecode_length_charset_requirePadding(const void* bytes, std::size_t length,
                                                                            const std::uint8_t* charset,
                                                                            bool requirePadding) {
  if (!bytes || !length) return std::nullopt;
  // An upper bound of three bytes for each started group of four. White space and padding make it
  // too large, and the resize below trims it.
  ns::Data out((length + 3) / 4 * 3);
  const std::size_t n = baseDecode_srcLen_destBytes_destLen_charset_requirePadding(
      static_cast<const std::uint8_t*>(bytes), length, out.data(), out.size(), charset, requirePadding);
  // Zero also covers text that holds nothing but white space, so that gives nullopt as well.
  if (!n) return std::nullopt;
  out.resize(n);
  return out;
}

std::optional<ns::Data> GTMBase64::encodeData(const ns::Data& data) {
  return encodeBytes_length(data.data(), data.size());
}

std::optional<ns::Data> GTMBase64::encodeBytes_length(const void* bytes, std::size_t length) {
  return baseEncode_length_charset_padded(bytes, length, kBase64EncodeChars, true);
}

std::optional<std::string> GTMBase64::stringByEncodingData(const ns::Data& data) { return asString(encodeData(data)); }

std::optional<std::string> GTMBase64::stringByEncodingBytes_length(const void* bytes, std::size_t length) {
  return asString(encodeBytes_length(bytes, length));
}

std::optional<ns::Data> GTMBase64::decodeData(const ns::Data& data) {
  return decodeBytes_length(data.data(), data.size());
}

std::optional<ns::Data> GTMBase64::decodeBytes_length(const void* bytes, std::size_t length) {
  // The standard alphabet insists on padding, unlike webSafeDecodeBytes_length.
  return baseDecode_length_charset_requirePadding(bytes, length, kBase64DecodeChars.data(), true);
}

std::optional<ns::Data> GTMBase64::decodeString(const std::string& string) {
  return decodeBytes_length(string.data(), string.size());
}

std::optional<ns::Data> GTMBase64::webSafeEncodeData_padded(const ns::Data& data, bool padded) {
  return webSafeEncodeBytes_length_padded(data.data(), data.size(), padded);
}

std::optional<ns::Data> GTMBase64::webSafeEncodeBytes_length_padded(const void* bytes, std::size_t length,
                                                                    bool padded) {
  return baseEncode_length_charset_padded(bytes, length, kWebSafeBase64EncodeChars, padded);
}

std::optional<std::string> GTMBase64::stringByWebSafeEncodingData_padded(const ns::Data& data, bool padded) {
  return asString(webSafeEncodeData_padded(data, padded));
}

std::optional<std::string> GTMBase64::stringByWebSafeEncodingBytes_length_padded(const void* bytes, std::size_t length,
                                                                                 bool padded) {
  return asString(webSafeEncodeBytes_length_padded(bytes, length, padded));
}

std::optional<ns::Data> GTMBase64::webSafeDecodeData(const ns::Data& data) {
  return webSafeDecodeBytes_length(data.data(), data.size());
}

std::optional<ns::Data> GTMBase64::webSafeDecodeBytes_length(const void* bytes, std::size_t length) {
  // Padding is optional here because the web-safe encoder lets its caller omit it. When present,
  // it must still be complete.
  return baseDecode_length_charset_requirePadding(bytes, length, kWebSafeBase64DecodeChars.data(), false);
}

std::optional<ns::Data> GTMBase64::webSafeDecodeString(const std::string& string) {
  return webSafeDecodeBytes_length(string.data(), string.size());
}

}  // namespace kelvo
