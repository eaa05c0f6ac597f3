/*
 * Pads a message and folds it, 64 bytes at a time, into a few 32-bit words that become the digest.
 * sha1 and md5 each hand eachBlock a lambda that holds their running state h by reference. The
 * blocks must come in message order, as each starts from the state the one before it left. SHA-1
 * takes words, length and output big-endian, MD5 little-endian. Nothing is kept between calls.
 */
#include "crypto/Digest.h"

#include <cstring>

namespace crypto {
namespace {

// n must be 1 to 31: with 0 the right shift would be by 32, which is undefined for a 32-bit value.
constexpr std::uint32_t rotl(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Feeds whole 64-byte blocks, then the tail with the 0x80 marker and the bit
// length (big-endian for SHA-1, little-endian for MD5).
template <class Block>
void eachBlock(const std::uint8_t* bytes, std::size_t length, bool bigEndianLength, Block block) {
  std::size_t whole = length / 64 * 64;
  for (std::size_t i = 0; i < whole; i += 64) block(bytes + i);
  // Zeroed, so that the gap between the marker and the length is already the padding.
  std::uint8_t tail[128] = {};
  const std::size_t rest = length - whole;
  // An empty message may come with a null pointer, which memcpy must not be given even for zero
  // bytes.
  if (rest) std::memcpy(tail, bytes + whole, rest);
  tail[rest] = 0x80;
  // Marker and length take 9 bytes: a rest of 55 still fits one block (55 + 9 = 64), while 56
  // needs a second.
  const std::size_t tailLength = rest + 9 <= 64 ? 64 : 128;
  const std::uint64_t bits = static_cast<std::uint64_t>(length) * 8;
  for (int k = 0; k < 8; ++k) {
    // k = 0 is the lowest byte of the bit count: for a 3-byte message, 24 goes to tail[63]
    // big-endian or tail[56] little-endian.
    const std::size_t at = bigEndianLength ? tailLength - 1 - k : tailLength - 8 + k;
    tail[at] = static_cast<std::uint8_t>(bits >> (8 * k));
  }
  block(tail);
  if (tailLength == 128) block(tail + 64);
}

}  // namespace

std::array<std::uint8_t, 20> sha1(const std::uint8_t* bytes, std::size_t length) {
  std::uint32_t h[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
  eachBlock(bytes, length, true, [&h](const std::uint8_t* p) {
    std::uint32_t w[80];
    for (int i = 0; i < 16; ++i) {
      w[i] = static_cast<std::uint32_t>(p[4 * i]) << 24 | static_cast<std::uint32_t>(p[4 * i + 1]) << 16 |
             static_cast<std::uint32_t>(p[4 * i + 2]) << 8 | p[4 * i + 3];
    }
    for (int i = 16; i < 80; ++i) w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (int i = 0; i < 80; ++i) {
      std::uint32_t f, k;
      if (i < 20) {
        f = (b & c) | (~b & d);
        k = 0x5A827999u;
      } else if (i < 40) {
        f = b ^ c ^ d;
        k = 0x6ED9EBA1u;
      } else if (i < 60) {
        f = (b & c) | (b & d) | (c & d);
        k = 0x8F1BBCDCu;
      } else {
        f = b ^ c ^ d;
        k = 0xCA62C1D6u;
      }
      const std::uint32_t t = rotl(a, 5) + f + e + k + w[i];
      e = d;
      d = c;
      c = rotl(b, 30);
      b = a;
      a = t;
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
  });
  std::array<std::uint8_t, 20> out{};
  // i / 4 picks the word and i % 4 its byte, highest first: i = 5 gives bits 16 to 23 of h[1].
  for (int i = 0; i < 20; ++i)
    out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(h[i / 4] >> (24 - 8 * (i % 4)));
  return out;
}

std::array<std::uint8_t, 16> md5(const std::uint8_t* bytes, std::size_t length) {
  static constexpr std::uint32_t kK[64] = {
      0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
      0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
      0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
      0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
      0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
      0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
      0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
      0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
  // Four shifts for each sixteen steps: step 18 takes entry 1 * 4 + 2, a shift of 14.
  static constexpr int kShift[16] = {7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21};
  std::uint32_t h[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
  eachBlock(bytes, length, false, [&h](const std::uint8_t* p) {
    std::uint32_t m[16];
    for (int i = 0; i < 16; ++i) {
      m[i] = p[4 * i] | static_cast<std::uint32_t>(p[4 * i + 1]) << 8 | static_cast<std::uint32_t>(p[4 * i + 2]) << 16 |
             static_cast<std::uint32_t>(p[4 * i + 3]) << 24;
    }
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
    for (int i = 0; i < 64; ++i) {
      std::uint32_t f;
      int g;
      if (i < 16) {
        f = (b & c) | (~b & d);
        g = i;
      } else if (i < 32) {
        f = (d & b) | (~d & c);
        g = (5 * i + 1) % 16;
      } else if (i < 48) {
        f = b ^ c ^ d;
        g = (3 * i + 5) % 16;
      } else {
        f = c ^ (b | ~d);
        g = (7 * i) % 16;
      }
      const std::uint32_t t = d;
      d = c;
      c = b;
      // f was worked out from the old b, c and d, and b is still the old one here, so moving d and
      // c first loses nothing.
      b = b + rotl(a + f + kK[i] + m[g], kShift[(i / 16) * 4 + i % 4]);
      a = t;
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
  });
  std::array<std::uint8_t, 16> out{};
  for (int i = 0; i < 16; ++i) out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(h[i / 4] >> (8 * (i % 4)));
  return out;
}

}  // namespace crypto
