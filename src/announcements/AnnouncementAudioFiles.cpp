/*
 * Turns the pieces of a run announcement into clip numbers, appended to the audio list in the
 * order they are to be heard. Each integer reader settles zero, sign and size limit first, then
 * takes off the largest scale, reads its count by recursion, adds the scale word and carries on
 * with the remainder. The languages differ in their scales, in where the unit and the "and" go,
 * and in which clip stands for one. The clip arithmetic relies on numbers lying in unbroken runs
 * in the clip table, so that table cannot be reordered alone.
 */
#include "announcements/AnnouncementAudioFiles.h"

#include "storage/Competitor.h"

namespace kelvo {

namespace {

// Keeps the count of billions at 999 or less, so reading it never needs a scale above the billion.
constexpr std::int64_t kMaxInteger = 999999999999LL;
constexpr std::int64_t kBillion = 1000000000LL, kMillion = 1000000LL;

// The clip of 1 to 19 (1 as clip 102), 100 to 900, 20 to 90.
std::int32_t unitClip(std::int64_t n) { return n == 1 ? 102 : static_cast<std::int32_t>(106 + (n - 2)); }
// Integer division drops the lower digits, so callers need not round first: 345 gives 132 + 2 =
// 134. Valid for 100 to 999 only.
std::int32_t hundredsClip(std::int64_t n) { return static_cast<std::int32_t>(132 + (n / 100 - 1)); }
// Valid for 20 to 99: 47 gives 124 + 2 = 126, the clip for 40.
std::int32_t tensClip(std::int64_t n) { return static_cast<std::int32_t>(124 + (n / 10 - 2)); }

// A reading of 0 or of a number past the limit; true when the caller is done. A negative
// number says "minus" first; one whose size is past the limit too reads as 0.
bool appendSignAndLimit(AnnouncementAudioFiles& a, std::int64_t* n) {
  // The range test comes before the negation below, so the lowest 64-bit value, which has no
  // positive counterpart, is never negated.
  if (*n == 0 || *n > kMaxInteger || *n < -kMaxInteger) {
    a.appendAudioListFileID(101);
    return true;
  }
  if (*n < 0) {
    a.appendAudioListFileID(42);
    *n = -*n;
  }
  return false;
}

}  // namespace

void AnnouncementAudioFiles::appendSeparator() { appendAudioListFileID(64); }

void AnnouncementAudioFiles::appendInteger_gender(std::int64_t n, std::int32_t gender) {
  // Only the outermost call can meet zero or a minus: the recursive calls below pass counts of 1
  // to 999.
  if (appendSignAndLimit(*this, &n)) return;
  // For example 1,234,567 plays 102, 25 for the million, then 133, 125, 108, 72 for the thousands,
  // then 136, 128, 111.
  if (n >= kBillion) {
    appendInteger_gender(n / kBillion, gender);
    appendAudioListFileID(1);
    n %= kBillion;
  }
  if (n >= kMillion) {
    appendInteger_gender(n / kMillion, gender);
    appendAudioListFileID(25);
    n %= kMillion;
  }
  if (n >= 1000) {
    appendInteger_gender(n / 1000, gender);
    appendAudioListFileID(72);
    n %= 1000;
  }
  if (n >= 100) {
    appendAudioListFileID(hundredsClip(n));
    n %= 100;
  }
  if (n >= 20) {
    appendAudioListFileID(tensClip(n));
    n %= 10;
  }
  // A remainder of zero stays silent, so 2,000 ends after the thousand clip. The gender has no
  // effect in this reading: one is clip 102 either way.
  if (n > 0) appendAudioListFileID(unitClip(n));
}

std::int32_t AnnouncementAudioFiles::fractionDigitClip(char digit, bool, std::int32_t) const {
  if (digit == '0') return 101;
  if (digit == '1') return 104;
  return 106 + (digit - '2');
}

void AnnouncementAudioFiles::appendFraction_gender(const std::string& digits, std::int32_t gender) {
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // Trailing zeroes are not read: "50" plays only the five, while "05" plays zero and five.
    if (allZeroes(digits.substr(i))) break;
    if (digits[i] < '0' || digits[i] > '9') continue;
    // A digit followed only by zeroes counts as last, since the loop stops right after it: in "10"
    // that is the one.
    const bool last = i + 1 == digits.size() || allZeroes(digits.substr(i + 1));
    appendAudioListFileID(fractionDigitClip(digits[i], last, gender));
  }
}

void AnnouncementAudioFiles::appendWord(std::int32_t clip, Piece) { appendAudioListFileID(clip); }
void AnnouncementAudioFiles::appendDecimalSeparator() { appendAudioListFileID(3); }
void AnnouncementAudioFiles::appendMinus() { appendAudioListFileID(42); }
void AnnouncementAudioFiles::appendCompetitorSeparator() { appendAudioListFileID(64); }

void AnnouncementAudioFiles::appendCompetitorName(const Competitor& competitor) {
  // Names have no recorded clip, so without the speech engine the competitor is read as clip 63
  // and a number.
  if (Speak::loaded()) {
    appendAudioListText(competitor.name());
  } else {
    appendAudioListFileID(63);
    appendInteger_gender(competitor.number(), 0);
  }
}

// ---------------------------------------------------------------- German

void AnnouncementAudioFilesDE::appendInteger_gender(std::int64_t n, std::int32_t gender) {
  if (appendSignAndLimit(*this, &n)) return;
  if (n >= kBillion) {
    const std::int64_t m = n / kBillion;
    // Gender 0 keeps the count from taking the feminine one: it belongs to the scale word, not to
    // the unit after the whole number.
    appendInteger_gender(m, 0);
    appendAudioListFileID(m == 1 ? 1 : 2);
    n %= kBillion;
  }
  if (n >= kMillion) {
    const std::int64_t m = n / kMillion;
    appendInteger_gender(m, 0);
    appendAudioListFileID(m == 1 ? 25 : 26);
    n %= kMillion;
  }
  if (n >= 1000) {
    appendInteger_gender(n / 1000, 0);
    appendAudioListFileID(72);
    n %= 1000;
  }
  if (n >= 100) {
    appendAudioListFileID(hundredsClip(n));
    n %= 100;
  }
  if (n >= 20) {
    // The unit comes first: "one and twenty".
    const std::int64_t unit = n % 10;
    // 21 plays 104, 0, 124, whatever the gender; a round ten such as 20 plays its tens clip alone.
    if (unit) {
      appendAudioListFileID(unit == 1 ? 104 : unitClip(unit));
      appendAudioListFileID(0);
    }
    appendAudioListFileID(tensClip(n));
    return;
  }
  if (n == 1)
    appendAudioListFileID(gender != 0 ? 103 : 104);
  else if (n > 1)
    appendAudioListFileID(unitClip(n));
}

// ---------------------------------------------------------------- French

namespace {
std::int32_t frenchOne(std::int32_t gender) { return gender == 1 || gender == 103 ? 103 : 104; }
}  // namespace

void AnnouncementAudioFilesFR::appendInteger_gender(std::int64_t n, std::int32_t gender) {
  if (appendSignAndLimit(*this, &n)) return;
  if (n >= kBillion) {
    const std::int64_t m = n / kBillion;
    // A count of one is left out, so 1,000,000 plays clip 26's singular, 25, alone. The 104 passed
    // as gender selects the masculine one inside larger counts.
    if (m > 1) appendInteger_gender(m, 104);
    appendAudioListFileID(m == 1 ? 1 : 2);
    n %= kBillion;
  }
  if (n >= kMillion) {
    const std::int64_t m = n / kMillion;
    if (m > 1) appendInteger_gender(m, 104);
    appendAudioListFileID(m == 1 ? 25 : 26);
    n %= kMillion;
  }
  if (n >= 1000) {
    const std::int64_t m = n / 1000;
    // 1,000 is just the thousand word, with no one before it.
    if (m > 1) appendInteger_gender(m, 104);
    appendAudioListFileID(72);
    n %= 1000;
  }
  if (n >= 100) {
    appendAudioListFileID(hundredsClip(n));
    n %= 100;
  }
  appendBelowHundred(n, gender);
}

// Reads 0 to 99, with 0 adding nothing. The tests must run from 80 downwards, because 60 to 79 and
// 80 to 99 count on to 19 instead of using clips for 70 and 90: 75 plays 128, 119 and 91 plays
// 108, 124, 115.
void AnnouncementAudioFilesFR::appendBelowHundred(std::int64_t r, std::int32_t gender) {
  if (r >= 80) {
    // "four twenties", then 1 to 19
    appendAudioListFileID(108);
    appendAudioListFileID(124);
    if (r - 80 > 0) appendBelowHundred(r - 80, gender);
    return;
  }
  if (r >= 60) {
    // "sixty", then 1 to 19, with "and" before one and eleven
    appendAudioListFileID(128);
    if (r == 61 || r == 71) appendAudioListFileID(0);
    if (r - 60 > 0) appendBelowHundred(r - 60, gender);
    return;
  }
  if (r >= 20) {
    appendAudioListFileID(tensClip(r));
    const std::int64_t unit = r % 10;
    if (unit == 1) appendAudioListFileID(0);
    if (unit) appendBelowHundred(unit, gender);
    return;
  }
  if (r == 1)
    appendAudioListFileID(frenchOne(gender));
  else if (r > 1)
    appendAudioListFileID(unitClip(r));
}

std::int32_t AnnouncementAudioFilesFR::fractionDigitClip(char digit, bool last, std::int32_t gender) const {
  // Only the last digit read can agree with the unit; an earlier one keeps clip 104.
  if (digit == '1' && last) return gender != 0 ? 103 : 104;
  return AnnouncementAudioFiles::fractionDigitClip(digit, last, gender);
}

// ---------------------------------------------------------------- Japanese

void AnnouncementAudioFilesJA::appendInteger_gender(std::int64_t n, std::int32_t) { appendInteger(n); }

void AnnouncementAudioFilesJA::appendInteger(std::int64_t n) { appendInteger_lastPlace(n, 0); }

// Groups by ten thousand. Place 0 is the whole number; places 1 and 2 read the count of a larger
// group and finish with its place word. The size limit holds each count to 9,999, so the thousands
// step is enough for it.
void AnnouncementAudioFilesJA::appendInteger_lastPlace(std::int64_t n, std::int32_t place) {
  if (n == 0 && place > 0) return;
  // Sign and limit are checked once, on the whole number, so a minus is not repeated within a
  // group.
  if (place == 0 && appendSignAndLimit(*this, &n)) return;
  if (n >= 100000000) {
    appendInteger_lastPlace(n / 100000000, 2);
    n %= 100000000;
  }
  if (n >= 10000) {
    appendInteger_lastPlace(n / 10000, 1);
    n %= 10000;
  }
  if (n >= 1000) {
    appendAudioListFileID(static_cast<std::int32_t>(141 + (n / 1000 - 1)));
    n %= 1000;
  }
  if (n >= 100) {
    appendAudioListFileID(hundredsClip(n));
    n %= 100;
  }
  if (n >= 20) {
    appendAudioListFileID(tensClip(n));
    n %= 10;
  }
  const std::int32_t u = static_cast<std::int32_t>(n);
  if (place == 0) {
    if (u > 0) appendAudioListFileID(unitClip(u));
  } else {
    // Ten-thousands and hundred-millions: one clip for a digit, else the number and the place word.
    const std::int32_t digitBase = place == 1 ? 150 : 159, word = place == 1 ? 71 : 4;
    // The last digit and the place word share one clip: 1,250,000 has a count of 125 and plays
    // 132, 124, then 154 for the 50,000.
    if (u >= 1 && u <= 9) {
      appendAudioListFileID(digitBase + u - 1);
    } else {
      // When the count ends in a round ten or more, u is 0 and only the place word follows:
      // 200,000 plays 124, 71.
      if (u >= 10) appendAudioListFileID(unitClip(u));
      appendAudioListFileID(word);
    }
  }
}

}  // namespace kelvo
