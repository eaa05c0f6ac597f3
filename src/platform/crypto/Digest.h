#pragma once
// SHA-1 and MD5 of a byte string, computed here rather than by libcrypto:
// the support check hashes a few bytes at every launch, and loading the
// library for that costs more than a whole short ride. Pure functions; any
// thread.

#include <array>
#include <cstddef>
#include <cstdint>

namespace crypto {

std::array<std::uint8_t, 20> sha1(const std::uint8_t* bytes, std::size_t length);
std::array<std::uint8_t, 16> md5(const std::uint8_t* bytes, std::size_t length);

}  // namespace crypto
