#pragma once
// Steps the Arabic, Catalan and Czech readers share: saying a key with a nature, counting the number
// words said, the digits of a number read in groups of three, and the second piece of a range.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include "lang/nlpe_ged/germanic_says.h"

namespace speech {

struct NLPE_Context;
struct NLPE_WordIn;
struct DLSTTS;

namespace langsteps {

// The nature of a number word.
inline constexpr std::uint8_t kNumberWord = 41;

// Says a key: true when the voice has it and its word was made.
bool say(NLPE_Context* c, DLSTTS* s, const std::string& key, std::uint8_t nature = 0);

// The text through the voice's case table.
std::string lower(const NLPE_Context* c, const std::string& text);
// Whether a digit string is empty or all zeros.
bool isZero(const std::string& digits);

// Whether the character is in the list (a missing list or a NUL character is in none).
bool inList(const std::uint8_t* list, char ch);

// The second piece of an entry of the token's match list ("12" of "10-12"); empty when there is none.
std::string secondPiece(NLPE_Context* c, const NLPE_WordIn* wi, int entry);
// A range's end: the `own` entry's piece when the grammar records one, else the `repeated` entry's piece
// matched again after the first ("14" of "12-14").
germanic::Piece rangeEnd(NLPE_Context* c, const NLPE_WordIn* wi, int own, int repeated);

// A time's minutes and seconds sorted to the two ends of a range: a piece that first matched after the
// second hour is the end's ("30" of "10-12:30"); the seconds matched again are the end's too.
// The same for any module's piece type (present, start; `value` reads a piece's number): a piece first matched
// after the end's hour is the end's; an end without seconds then takes `secondsAgain()`, the seconds matched
// again. True when the start has minutes or seconds of its own that one reading after the end's hour would
// lose or hand to the end; false for a lone time.
template <class P, class Again, class Value>
bool sortTimeEnds(const P& endHour, P& minutes, P& minutes2, P& seconds, P& seconds2, Again secondsAgain, Value value) {
  if (!endHour.present) return false;
  const auto endsIt = [&](const P& p) { return p.present && p.start > endHour.start; };
  if (endsIt(minutes) && !minutes2.present) std::swap(minutes, minutes2);
  if (!seconds2.present) {
    if (endsIt(seconds)) {
      std::swap(seconds, seconds2);
    } else {
      seconds2 = secondsAgain();
    }
  }
  return seconds.present ||
         (minutes.present && value(minutes) != 0 && !(minutes2.present && value(minutes2) == value(minutes)));
}

struct TimeEnds {
  germanic::Piece minutes, seconds;    // the start's
  germanic::Piece minutes2, seconds2;  // the end's
  // The start has minutes or seconds of its own that one reading after the end's hour would lose or hand
  // to the end ("10:15-12:30", "10:15-12", "10:15:30-12"): each end then reads its own.
  bool apart = false;
};
TimeEnds timeEnds(NLPE_Context* c, const NLPE_WordIn* wi, const germanic::Piece& hours2, const germanic::Piece& minutes,
                  const germanic::Piece& minutes2, const germanic::Piece& seconds, int secondsEntry);

// The decimal separator of a number token: the last ',' or '.' before its decimals, else 0.
char decimalSeparator(const NLPE_WordIn* wi, const germanic::Piece& decimals);
// A number sign ("#", "N.", "Nn." in either case) before a number is said as its own key and is then
// no currency.
void sayNumberSign(NLPE_Context* c, DLSTTS* s, germanic::Piece& sign);

// Says number words and counts those the voice had.
struct Teller {
  NLPE_Context* c;
  DLSTTS* s;
  int said = 0;
  bool operator()(const std::string& key);
  // The first key the voice has; false when none.
  bool first(std::initializer_list<std::string> keys);
};

// The digits of a number as the readers walk them: only the digits, without leading zeros, at most the
// last twelve. Digit i counts from the right; past the top it is '0'.
class NumberDigits {
 public:
  explicit NumberDigits(const std::string& digitText);
  const std::string& text() const { return digits_; }
  bool empty() const { return digits_.empty(); }
  char operator()(std::size_t i) const { return i < digits_.size() ? digits_[digits_.size() - 1 - i] : '0'; }
  // Whether digits from..to (both counted from the right) are all zero.
  bool zero(std::size_t from, std::size_t to) const;

 private:
  std::string digits_;
};

}  // namespace langsteps
}  // namespace speech
