/*
 * Pins down a Base64 codec with two alphabets, the standard one and the web-safe one, through its
 * string, data and raw-byte entry points. Encoding is checked with and without padding, and
 * decoding against a table of malformed inputs. The decoders return an optional, so a refused
 * input is told apart from decoded bytes. The standard form insists on padding, whereas the
 * web-safe form also takes unpadded text; both skip white space and refuse each other's special
 * characters.
 */
#include "foundation/codec/GTMBase64.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvo {
namespace KELVO_FILE_NS {

ns::Data bytes(const std::string& s) { return ns::Data(s.begin(), s.end()); }

// Keeps a missing result missing while turning bytes into a string, so a refusal never compares
// equal to an empty text.
std::optional<std::string> text(const std::optional<ns::Data>& d) {
  if (!d) return std::nullopt;
  return std::string(d->begin(), d->end());
}

TEST(GTMBase64, RFC4648Vectors) {
  const struct {
    const char* plain;
    const char* padded;
    const char* unpadded;
  } cases[] = {{"f", "Zg==", "Zg"},
               {"fo", "Zm8=", "Zm8"},
               {"foo", "Zm9v", "Zm9v"},
               {"foob", "Zm9vYg==", "Zm9vYg"},
               {"fooba", "Zm9vYmE=", "Zm9vYmE"},
               {"foobar", "Zm9vYmFy", "Zm9vYmFy"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plain);
    EXPECT_EQ(GTMBase64::stringByEncodingData(bytes(c.plain)), c.padded);
    EXPECT_EQ(text(GTMBase64::encodeData(bytes(c.plain))), c.padded);
    EXPECT_EQ(GTMBase64::stringByWebSafeEncodingData_padded(bytes(c.plain), true), c.padded);
    EXPECT_EQ(GTMBase64::stringByWebSafeEncodingData_padded(bytes(c.plain), false), c.unpadded);
    EXPECT_EQ(text(GTMBase64::decodeString(c.padded)), c.plain);
    EXPECT_EQ(text(GTMBase64::webSafeDecodeString(c.padded)), c.plain);
    EXPECT_EQ(text(GTMBase64::webSafeDecodeString(c.unpadded)), c.plain);
  }
  // Empty input is a failure both ways.
  EXPECT_FALSE(GTMBase64::encodeData({}));
  EXPECT_FALSE(GTMBase64::decodeString(""));
}

TEST(GTMBase64, AlphabetsDiffer) {
  // The first three bytes split into the 6-bit values 62, 63, 62, 63, written "+/+/". The last
  // byte, 0xfe, gives 63 and then 32, written "/g", plus two padding characters.
  const ns::Data data = {0xfb, 0xff, 0xbf, 0xfe};  // values 62 and 63 in every position
  EXPECT_EQ(GTMBase64::stringByEncodingData(data), "+/+//g==");
  EXPECT_EQ(GTMBase64::stringByWebSafeEncodingData_padded(data, true), "-_-__g==");
  EXPECT_EQ(GTMBase64::stringByWebSafeEncodingData_padded(data, false), "-_-__g");
  EXPECT_EQ(GTMBase64::decodeString("+/+//g=="), data);
  EXPECT_EQ(GTMBase64::webSafeDecodeString("-_-__g"), data);
  EXPECT_FALSE(GTMBase64::decodeString("-_-__g=="));
  EXPECT_FALSE(GTMBase64::webSafeDecodeString("+/+//g=="));

  // Every byte value survives both alphabets.
  ns::Data all(256);
  for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  // A step of 37 moves the remainder by 3 on by one each time: lengths 1, 38 and 75 need two, one
  // and no padding characters, and the cycle then repeats.
  for (std::size_t n = 1; n <= all.size(); n += 37) {
    ns::Data part(all.begin(), all.begin() + static_cast<long>(n));
    EXPECT_EQ(GTMBase64::decodeData(*GTMBase64::encodeData(part)), part);
    EXPECT_EQ(GTMBase64::webSafeDecodeData(*GTMBase64::webSafeEncodeData_padded(part, false)), part);
  }
}

TEST(GTMBase64, StrictDecoding) {
  // An absent value means the decoder must refuse the input. For the stray-bit rows, "h" is 33,
  // binary 100001, and after "Z" its low four bits must be zero, so "Zh==" fails where "Zg=="
  // passes.
  const struct {
    std::string input;
    std::optional<std::string> standard;  // decodeString
    std::optional<std::string> webSafe;   // webSafeDecodeString
  } cases[] = {
      {"Zm9vYmE", std::nullopt, "fooba"},      // no padding: only the web-safe form accepts it
      {"Zm9v\nYm\r\nFy", "foobar", "foobar"},  // white space anywhere is skipped
      {" Zm 9v\tYg = = \n", "foob", "foob"},
      {"Zg=", std::nullopt, std::nullopt},  // "=" at state 2 needs a second one
      {"Zg= x", std::nullopt, std::nullopt},
      {"Zm8==", std::nullopt, std::nullopt},  // only white space may follow the padding
      {"Zm8=Zm8=", std::nullopt, std::nullopt},
      {"=Zm8", std::nullopt, std::nullopt},  // "=" at states 0 and 1
      {"Z=", std::nullopt, std::nullopt},
      {"Z", std::nullopt, std::nullopt},  // a lone character is never a byte
      {"Zm9vY", std::nullopt, std::nullopt},
      {"Zh==", std::nullopt, std::nullopt},  // stray bits past the last byte
      {"Zm9=", std::nullopt, std::nullopt},
      {"Zm9v!", std::nullopt, std::nullopt},
      {"Zm-v", std::nullopt, "fo\xaf"},
      {"Zm+v", "fo\xaf", std::nullopt},
      {std::string("Zm9v\0Zm9v", 9), "foo", "foo"},  // a NUL ends the input
  };
  // The row with the NUL gives its length, 9, explicitly; built from the bare literal, the string
  // would already end at the NUL and test nothing.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(text(GTMBase64::decodeString(c.input)), c.standard);
    EXPECT_EQ(text(GTMBase64::webSafeDecodeString(c.input)), c.webSafe);
  }
}

TEST(GTMBase64, ByteLevelWorkers) {
  std::uint8_t out[8] = {};
  const std::uint8_t in[] = {'f', 'o'};
  // Too small a destination fails instead of overrunning it.
  EXPECT_EQ(GTMBase64::baseEncode_srcLen_destBytes_destLen_charset_padded(
                in, 2, out, 3, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/", true),
            0u);
  // Two bytes need four characters with padding. A destination of 3 returned 0 above; 4 is enough,
  // since no terminating NUL is written or counted.
  EXPECT_EQ(GTMBase64::baseEncode_srcLen_destBytes_destLen_charset_padded(
                in, 2, out, 4, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/", true),
            4u);
  EXPECT_EQ(std::string(out, out + 4), "Zm8=");
  const auto decoded = GTMBase64::decodeBytes_length("Zm8=", 4);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, bytes("fo"));
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo
