#pragma once
// The natures the readers ask a key's entry in, and the kinds of token they read and mark.
#include <cstdint>

namespace speech::lang::natures {

inline constexpr std::uint8_t kPlain = 0;  // any entry
inline constexpr std::uint8_t kMonth = 13;
inline constexpr std::uint8_t kNum = 41;  // a number word

inline constexpr std::uint8_t kKindMoney = 9;
inline constexpr std::uint8_t kKindNumber = 10;
inline constexpr std::uint8_t kKindListed = 13;

}  // namespace speech::lang::natures
