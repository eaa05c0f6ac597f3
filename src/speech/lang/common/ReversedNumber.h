#pragma once
// A number's digits as the number readers walk them, units first: the first twelve digits after its
// leading zeros (as far as the reversal takes them), '0' past the top.
#include <cstdint>
#include <string>

namespace speech::lang {

class ReversedNumber {
 public:
  explicit ReversedNumber(const std::string& digitText);
  // No digit but zeros.
  bool empty() const { return length_ == 0; }
  char at(std::int32_t i) const { return i < length_ ? reversed_[i] : '0'; }
  // The value of digits low..high.
  std::int64_t value(std::int32_t high, std::int32_t low) const;
  // Digits low + 1 and low, in reading order ("07").
  std::string two(std::int32_t low) const { return {at(low + 1), at(low)}; }
  // The reversed digits, for the steps that take them so.
  const char* reversed() const { return reversed_; }

 private:
  char reversed_[13] = {};
  std::int32_t length_ = 0;
};

struct KeyReader;

// The last three digits' hundred and an ordinal's endings, as the Romance number readers say them: an
// ordinal's round hundred by its own word, else the hundred's number word; then the tens and units by the
// voice's ordinal list. True when that said the number to its end; false when the tens and units are left
// to the reader.
bool sayHundredOrOrdinal(KeyReader& reader, const ReversedNumber& number, int mode, bool ordinal, std::uint8_t nature);

}  // namespace speech::lang
