/*
 * Checks digests, HMACs, AES-128, hex, Base64 and the hourly request hash against fixed expected
 * values. Strings become byte arrays through a small helper, and expected digests go through the
 * hex decoder, so a break in the decoder also shows up in the digest and cipher tests. Two kinds
 * of failure are kept apart: a key of the wrong size throws, while bad cipher data or an unknown
 * HMAC selector gives an empty optional. The request hash test replaces the process-wide clock and
 * time zone, and puts the clock back to real time as its last step.
 */
#include "foundation/codec/Crypto.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "foundation/Exception.h"
#include "ns/Clock.h"

namespace kelvo {
namespace KELVO_FILE_NS {

// Copies by iterator, so the length comes from the string object and a NUL inside it would be
// kept.
ns::Data bytes(const std::string& s) { return ns::Data(s.begin(), s.end()); }
ns::Data hex(const std::string& s) { return Crypto::hexDecode(s); }

TEST(Crypto, DigestVectors) {
  struct Case {
    std::string input;
    const char* sha1;
    const char* md5;
  };
  // One million bytes are exactly 15625 blocks of 64, so the padding falls in a block of its own
  // after a long run of full ones.
  const std::string million(1000000, 'a');
  const Case cases[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d", "900150983cd24fb0d6963f7d28e17f72"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1",
       "8215ef0796a20bcaaae116d3876c664a"},
      {"message digest", "c12252ceda8be8994d5fa0290a47231c1d16aae3", "f96b697d7cb7938d525a2f31aaf161d0"},
      {million, "34aa973cd4c4daa4f61eeb2bdbad27316534016f", "7707d6ae4e027c70eea2a935c2296f21"},
  };
  for (const auto& c : cases) {
    // The message is cut to 20 characters so that a failure on the million-byte input stays
    // readable.
    EXPECT_EQ(Crypto::sha1HashString(c.input), c.sha1) << c.input.substr(0, 20);
    EXPECT_EQ(Crypto::md5HashString(c.input), c.md5) << c.input.substr(0, 20);
    EXPECT_EQ(Crypto::sha1HashData(bytes(c.input)), hex(c.sha1));
    EXPECT_EQ(Crypto::md5HashData(bytes(c.input)), hex(c.md5));
  }
  // Lengths around the 64-byte block and its 56-byte padding limit.
  const Case edges[] = {
      {std::string(55, 'a'), "c1c8bbdc22796e28c0e15163d20899b65621d65a", "ef1772b6dff9a122358552954ad0df65"},
      {std::string(56, 'a'), "c2db330f6083854c99d4b5bfb6e8f29f201be699", "3b0c8ac703f828b04c6c197006d17218"},
      {std::string(63, 'a'), "03f09f5b158a7a8cdad920bddc29b81c18a551f5", "b06521f39153d618550606be297466d5"},
      {std::string(64, 'a'), "0098ba824b5c16427bd7a1122a5a442a25ec644d", "014842d480b571495a4a0363793f7367"},
      {std::string(65, 'a'), "11655326c708d70319be2610e8a57d9a5b959d3b", "c743a45e0d2e6a95cb859adae0248435"},
      {std::string(119, 'a'), "ee971065aaa017e0632a8ca6c77bb3bf8b1dfc56", "8a7bd0732ed6a28ce75f6dabc90e1613"},
      {std::string(120, 'a'), "f34c1488385346a55709ba056ddd08280dd4c6d6", "5f61c0ccad4cac44c75ff505e1f1e537"},
  };
  // Padding adds at least one marker byte and an 8-byte length. 55 + 9 = 64 still fits one block,
  // while 56 bytes spill into a second; likewise 119 + 9 = 128 fills two blocks and 120 needs a
  // third. The inputs differ just in length, so the length is what a failure prints.
  for (const auto& c : edges) {
    EXPECT_EQ(Crypto::sha1HashString(c.input), c.sha1) << c.input.size();
    EXPECT_EQ(Crypto::md5HashString(c.input), c.md5) << c.input.size();
  }
  // Text enters as UTF-8 bytes.
  EXPECT_EQ(Crypto::sha1HashString("\xC3\xA9"), Crypto::hexEncode(Crypto::sha1HashData({0xC3, 0xA9})));
}

TEST(Crypto, HmacVectors) {
  struct Case {
    ns::Data key;
    ns::Data data;
    const char* sha1;
    const char* md5;
  };
  // RFC 2202 test cases 1-3, 6 and 7 (keys longer than a block are hashed first).
  const Case cases[] = {
      {ns::Data(20, 0x0b), bytes("Hi There"), "b617318655057264e28bc0b6fb378c8ef146be00", nullptr},
      {ns::Data(16, 0x0b), bytes("Hi There"), nullptr, "9294727a3638bb1c13f48ef8158bfc9d"},
      {bytes("Jefe"), bytes("what do ya want for nothing?"), "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79",
       "750c783e6ab0b503eaa86e310a5db738"},
      {ns::Data(20, 0xaa), ns::Data(50, 0xdd), "125d7342b9ac11cd91a39af48aa17b4f63f175d3", nullptr},
      {ns::Data(80, 0xaa), bytes("Test Using Larger Than Block-Size Key - Hash Key First"),
       "aa4ae5e15272d00e95705637ce8a3b55ed402112", "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
  };
  for (const auto& c : cases) {
    // A null expectation skips that digest. The first RFC case uses a 20-byte key for SHA-1 and a
    // 16-byte key for MD5, so it takes two rows with one null each.
    if (c.sha1) {
      auto h = Crypto::hmacHashData_dataIn_dataKey(Crypto::kHmacSHA1, c.data, c.key);
      ASSERT_TRUE(h);
      EXPECT_EQ(Crypto::hexEncode(*h), c.sha1);
    }
    if (c.md5) {
      auto h = Crypto::hmacHashData_dataIn_dataKey(Crypto::kHmacMD5, c.data, c.key);
      ASSERT_TRUE(h);
      EXPECT_EQ(Crypto::hexEncode(*h), c.md5);
    }
  }
  // The selector is passed as a plain number here: 0 gives SHA-1 and 1 gives MD5. The returned
  // string holds the raw digest, hence 20 bytes and not 40 hex characters.
  auto s = Crypto::hmacHashString_strIn_strKey(0, "what do ya want for nothing?", "Jefe");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->size(), 20u);
  EXPECT_EQ(Crypto::hexEncode(*s), "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
  auto empty = Crypto::hmacHashString_strIn_strKey(1, "", "");
  ASSERT_TRUE(empty);
  EXPECT_EQ(Crypto::hexEncode(*empty), "74e6f7298a9c2d168935f58c001bad88");

  // Selectors on either side of 0 and 1 give no result; there is no fallback digest.
  EXPECT_FALSE(Crypto::hmacHashData_dataIn_dataKey(2, bytes("x"), bytes("k")));
  EXPECT_FALSE(Crypto::hmacHashData_dataIn_dataKey(-1, bytes("x"), bytes("k")));
}

TEST(Crypto, Aes128) {
  // FIPS 197 appendix C.1: one block, before padding.
  const ns::Data key = hex("000102030405060708090a0b0c0d0e0f");
  const ns::Data plain = hex("00112233445566778899aabbccddeeff");
  auto cipher = Crypto::aes128Encrypt_key(plain, key);
  ASSERT_TRUE(cipher);
  ASSERT_EQ(cipher->size(), 32u);  // a whole block of padding follows
  // With the zero IV the first block is encrypted unchanged, so the first 16 bytes must equal the
  // standard's single-block result. The other 16 are the encrypted padding.
  EXPECT_EQ(Crypto::hexEncode(ns::Data(cipher->begin(), cipher->begin() + 16)), "69c4e0d86a7b0430d8cdb78070b4c55a");
  auto back = Crypto::aes128Decrypt_key(*cipher, key);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, plain);

  // The zero IV and PKCS7: the padding block of a 5-byte text is 0x0b repeated.
  auto five = Crypto::aes128Encrypt_key(bytes("hello"), key);
  ASSERT_TRUE(five);
  ASSERT_EQ(five->size(), 16u);
  auto raw = Crypto::aes128Decrypt_key(*five, key);
  ASSERT_TRUE(raw);
  EXPECT_EQ(*raw, bytes("hello"));
  // Same key and text give the same bytes: the IV is fixed.
  EXPECT_EQ(*Crypto::aes128Encrypt_key(bytes("hello"), key), *five);
  // Empty text is valid input: it becomes one block made up of padding, 16 bytes, and decrypts to
  // a present but empty result, not to a missing one.
  auto empty = Crypto::aes128Encrypt_key({}, key);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->size(), 16u);
  EXPECT_EQ(Crypto::aes128Decrypt_key(*empty, key)->size(), 0u);
}

TEST(Crypto, AesFailures) {
  const ns::Data key = hex("000102030405060708090a0b0c0d0e0f");
  // A key of the wrong size is a fault the caller cannot continue from.
  try {
    Crypto::aes128Encrypt_key(bytes("x"), ns::Data(15, 1));
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.name(), "Crypto aes128crypt");
    EXPECT_EQ(e.reason(), "wrong size key");
  }
  // One byte is not a whole cipher block either, yet this throws instead of returning nothing, so
  // the key size is checked before the data.
  EXPECT_THROW(Crypto::aes128Decrypt_key(bytes("x"), ns::Data(17, 1)), Exception);
  // Cipher errors give no data: a length that is not whole blocks, and bad padding.
  EXPECT_FALSE(Crypto::aes128Decrypt_key(ns::Data(17, 0), key));
  // Ten characters take six bytes of padding and fill one block. Changing a single ciphertext byte
  // scrambles that whole block on decryption, so the padding no longer checks out.
  auto cipher = *Crypto::aes128Encrypt_key(bytes("0123456789"), key);
  cipher.back() ^= 0x55;
  EXPECT_FALSE(Crypto::aes128Decrypt_key(cipher, key));
  // Zero is a multiple of 16, but empty input still fails, because even an empty text encrypts to
  // one block.
  EXPECT_FALSE(Crypto::aes128Decrypt_key({}, key));
}

TEST(Crypto, Hex) {
  EXPECT_EQ(Crypto::hexEncode({0x00, 0x0a, 0xff, 0xab}), "000affab");
  struct Case {
    const char* text;
    ns::Data out;
  };
  // Upper and lower case digits may be mixed. In "zz1g" the pair "zz" reads as 0 and 0, giving
  // 0x00, and "1g" as 1 and 0, giving 0x10.
  const Case cases[] = {
      {"0A0a", {0x0a, 0x0a}},
      {"ffFF", {0xff, 0xff}},
      {"abc", {0xab}},         // the unpaired last character is dropped
      {"zz1g", {0x00, 0x10}},  // non-digits count as 0
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Crypto::hexDecode(c.text), c.out) << c.text;
}

TEST(Crypto, Base64) {
  const struct {
    const char* plain;
    const char* encoded;
  } rfc4648[] = {{"", ""},
                 {"f", "Zg=="},
                 {"fo", "Zm8="},
                 {"foo", "Zm9v"},
                 {"foob", "Zm9vYg=="},
                 {"fooba", "Zm9vYmE="},
                 {"foobar", "Zm9vYmFy"}};
  for (const auto& c : rfc4648) {
    EXPECT_EQ(Crypto::base64Encode_withNewLines(bytes(c.plain), false), c.encoded);
    // These inputs are far shorter than a 72-byte line, so asking for line feeds must change
    // nothing.
    EXPECT_EQ(Crypto::base64Encode_withNewLines(bytes(c.plain), true), c.encoded);
    EXPECT_EQ(Crypto::base64Decode(c.encoded), bytes(c.plain)) << c.encoded;
  }

  // 73 bytes are one more than a full line. The first 72 give 96 characters, then comes the line
  // feed, then the last byte gives two characters and "==": 96 + 1 + 4 = 101, with the padding
  // starting at index 99.
  ns::Data data(73);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
  const std::string lines = Crypto::base64Encode_withNewLines(data, true);
  ASSERT_EQ(lines.size(), 96u + 1 + 4);
  EXPECT_EQ(lines[96], '\n');
  EXPECT_EQ(lines.substr(99), "==");
  EXPECT_EQ(lines.find('\n'), 96u);
  EXPECT_EQ(Crypto::base64Decode(lines), data);
  EXPECT_EQ(Crypto::base64Encode_withNewLines(data, false).find('\n'), std::string::npos);

  // A multiple of 72 bytes ends with a line feed.
  const std::string twoLines = Crypto::base64Encode_withNewLines(ns::Data(144, 0xee), true);
  // Each 72-byte half gives 96 characters plus its line feed, 97 in all, and the second line feed
  // is kept at the end.
  ASSERT_EQ(twoLines.size(), 2u * 97);
  EXPECT_EQ(twoLines[96], '\n');
  EXPECT_EQ(twoLines.back(), '\n');

  // Carriage returns and line feeds anywhere are dropped before decoding.
  EXPECT_EQ(Crypto::base64Decode("Zm9v\r\nYm\nFy\r"), bytes("foobar"));
  // Unpadded text gives the whole bytes its characters carry, never the zero
  // bytes a length counted as three per four characters would add.
  const struct {
    const char* text;
    const char* plain;
  } unpadded[] = {{"QQ", "A"}, {"QUI", "AB"}, {"Zm9vYg", "foob"}, {"Zm9vYmE", "fooba"}};
  // Each character carries 6 bits and leftover bits are dropped: "QQ" has 12 bits and gives one
  // byte, "QUI" has 18 and gives two.
  for (const auto& c : unpadded) EXPECT_EQ(Crypto::base64Decode(c.text), bytes(c.plain)) << c.text;
}

TEST(Crypto, RequestHashChangesEveryUtcHour) {
  // Builds the instant with timegm, which reads the fields as UTC whatever TZ says. tm_mon counts
  // from 0, so 4 is May.
  auto at = [](int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = 2011 - 1900;
    tm.tm_mon = 4;
    tm.tm_mday = 1;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return ns::Date::dateWithTimeIntervalSince1970(static_cast<double>(timegm(&tm)));
  };
  ns::Clock::setFake(at(9, 0, 0));
  const std::string first = Crypto::hashString_withKey("device42", "0123456789abcdef");
  // The hashed text is the string, then the key, then year, month, day and hour in UTC; 09:00 on 1
  // May 2011 gives "2011050109". Minutes and seconds are left out, so 09:59:59 hashes the same and
  // 10:00:00 does not.
  EXPECT_EQ(first, Crypto::sha1HashString("device420123456789abcdef2011050109"));
  ns::Clock::advanceTo(at(9, 59, 59));
  EXPECT_EQ(Crypto::hashString_withKey("device42", "0123456789abcdef"), first);
  ns::Clock::advanceTo(at(10, 0, 0));
  const std::string next = Crypto::hashString_withKey("device42", "0123456789abcdef");
  EXPECT_NE(next, first);
  EXPECT_EQ(next, Crypto::sha1HashString("device420123456789abcdef2011050110"));

  // The device's own time zone plays no part.
  setenv("TZ", "Pacific/Chatham", 1);
  // tzset makes the C library take up the changed TZ. Chatham lies well away from UTC, so an hour
  // taken from local time would change the hash.
  tzset();
  EXPECT_EQ(Crypto::hashString_withKey("device42", "0123456789abcdef"), next);
  setenv("TZ", "UTC", 1);
  tzset();
  // The fake clock is shared by the whole process, so later tests would otherwise still see 10:00.
  ns::Clock::setReal();
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo
