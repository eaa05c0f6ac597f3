// The Catalan readers: numbers and money, fractions, telephone numbers, times, dates and years. Every
// step says a dictionary key; a key the voice lacks makes no word.
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>

#include "lang/common/AmountReader.h"
#include "lang/common/DateReader.h"
#include "lang/common/FractionReader.h"
#include "lang/common/Frames.h"
#include "lang/common/MoneyReader.h"
#include "lang/common/NumberSteps.h"
#include "lang/common/OrdinalSteps.h"
#include "lang/common/PhoneReader.h"
#include "lang/common/YearReader.h"
#include "lang/nlpe_cas/nlpe_cas.h"
#include "lang/nlpe_sps/nlpe_sps.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/Says.h"

namespace speech {

using namespace lang;

namespace {

// Zero has a key of its own, while any other digit borrows the two-digit table with a leading
// zero, so '7' asks for P#NU#CHIFF2PS#07.
void sayDigit(NLPE_Context* c, DLSTTS* s, char d) {
  say(c, s, d == '0' ? std::string("P#NU#ZERO") : std::string("P#NU#CHIFF2PS#0") + d, kNumberWord);
}

}  // namespace

// Works through groups of three digits, billions first, and returns the count of words said, which
// FractionDenumerator_cas uses to tell silence from speech. Mode 0 is the cardinal; the other
// modes ask for an ordinal or fraction form at the end of the number, with the groups before it
// staying cardinal. Empty input or nothing but zeros returns 0 without a word, so a caller that
// wants a zero heard must say it itself.
int sayNumtoPho_cas(NLPE_Context* c, DLSTTS* s, const std::string& digitText, char gender, int mode, char following) {
  if (!c || !s) return 0;
  const lang::NumberDigits d(digitText);
  if (d.empty()) return 0;
  const auto zero = [&](std::size_t from, std::size_t to) { return d.zero(from, to); };
  const std::string& digits = d.text();
  // Positions count from the right, starting at 0, and top is the hundreds place of a group. For
  // 12345, pair(5) is "12" and pair(2) is "45"; value(5) is the number 12.
  const auto pair = [&](std::size_t top) { return std::string(1, d(top - 1)) + d(top - 2); };
  const auto value = [&](std::size_t top) { return (d(top - 1) - '0') * 10 + (d(top - 2) - '0'); };
  const bool feminine = gender == 'f';
  Teller t{c, s};
  // Here v is what the group holds below its hundreds digit. A bare one hundred has a separate
  // key, and gender matters only from two hundred up, where the feminine key is tried before the
  // general ordinal one.
  const auto hundreds = [&](char h, int v) {
    if (h == '0') return;
    if (h == '1' && v == 0) {
      t("P#NU#HUNDRED#ONE");
    } else if (feminine && h > '1') {
      t.first({std::string("P#NU#HUNORDIF#") + h, std::string("P#NU#HUNORDI#") + h});
    } else {
      t(std::string("P#NU#HUNDRED#") + h);
    }
  };

  // The billions and millions build their hundreds keys in place instead of calling the lambda
  // above, so gender has no effect on them. A lone 1 in this group says no number word: 1000000000
  // starts directly with its scale word.
  if (!zero(9, 11)) {
    const char h = d(11);
    const int v = value(11);
    if (h != '0') t(h == '1' && v == 0 ? std::string("P#NU#HUNDRED#ONE") : std::string("P#NU#HUNDRED#") + h);
    if (v > 1) t("P#NU#CHIFF2PS#" + pair(11));
    if (v == 1 && h != '0') t("P#NU#BILLIONS1");
    // The ordinal scale word is right only when nothing follows it. With mode 1, 2000000000 ends
    // in the ordinal, but 2000000005 keeps the cardinal scale here and leaves the ordinal to the
    // last group.
    if (mode == 0 || !zero(0, 8)) {
      // The ALONE form is chosen when the millions group is empty, even if thousands or units
      // follow. The two later keys are fallbacks for a voice without the chosen form.
      const std::string scale = zero(6, 8) ? "P#NU#BILLIONP#ALONE" : v == 1 ? "P#NU#BILLIONS" : "P#NU#BILLIONP";
      t.first({scale, "P#NU#BILLIONP", "P#NU#BILLION#BILLION"});
    } else {
      sayOrdinalScale(t, mode, ScaleKeys("BILLION"));
    }
  }
  if (!zero(6, 8)) {
    const char h = d(8);
    const int v = value(8);
    if (h != '0') t(h == '1' && v == 0 ? std::string("P#NU#HUNDRED#ONE") : std::string("P#NU#HUNDRED#") + h);
    // Unlike the billions, a millions group ending in 01 says its one even without hundreds, so
    // 1000000 gives MILLIONS1 and then the scale word.
    if (v == 1) {
      t("P#NU#MILLIONS1");
    } else if (v > 1) {
      t("P#NU#CHIFF2PL#" + pair(8));
    }
    if (zero(0, 5) && mode != 0) {
      sayOrdinalScale(t, mode, ScaleKeys("MILLION"));
    } else {
      // The singular scale needs a group of exactly one with no billions above it. 101000000 and
      // 1001000000 both take MILLIONP, because a digit at position 8 or higher is not zero. A
      // group such as 200, where v is 0, tries neither key and falls to the general million word,
      // as does a voice that lacks the chosen one.
      bool said = false;
      if (v >= 2) said = t("P#NU#MILLIONP");
      if (v == 1) said = !zero(8, 11) ? t("P#NU#MILLIONP") : t("P#NU#MILLIONS");
      if (!said) t("P#NU#BILLION#MILLION");
    }
  }
  if (!zero(3, 5)) {
    const char h = d(5);
    const int v = value(5);
    // One hundred thousand is a single key that already contains the thousand, so the scale word
    // below must not be added to it.
    if (h == '1' && v == 0) {
      t("P#NU#HUNDRED#THOUSAND");
    } else {
      if (h != '0') hundreds(h, v);
      if (v > 1) t("P#NU#CHIFF2PL#" + pair(5));
      if (v == 1 && h != '0') t("P#NU#THOUSANDS1");
      // A group of 001 says only the thousand word, so 1000 has no "one" before it. The ordinal
      // thousand is kept for exactly "1000"; 2000 says the cardinal thousand word in any mode.
      const bool oneThousand = digits == "1000";
      if (oneThousand && mode != 0) {
        sayOrdinalScale(t, mode, ScaleKeys("THOUSAND"));
      } else {
        t("P#NU#BILLION#THOUSAND");
      }
    }
  }
  const char h = d(2);
  const int v = value(2);
  const std::string tu = pair(2);
  // Round hundreds in an ordinal or fraction mode end the number here, since the hundreds word
  // itself carries the form. For 1200 the thousand has already been said and only the 2 is passed
  // on.
  if (h != '0' && v == 0 && mode != 0) {
    if (mode == 2 && digits == "100") {
      t.first({std::string("P#NU#HUNDREDF#") + h, std::string("P#NU#HUNORDI#") + h});
    } else {
      // The helper speaks for itself, outside the Teller, so its success has to be added to the
      // count by hand or the caller would take the number for unsaid.
      t.said += creatHunOrdi(c->layerArena, c, s, mode, h) > 0 ? 1 : 0;
    }
    return t.said;
  }
  if (digits == "100") {
    t("P#NU#HUNDRED#ONE");
    return t.said;
  }
  // Passing 1 instead of v keeps the lambda from choosing the bare hundred key, which the test
  // above reserves for a number that is exactly 100. In 1100 the hundred is therefore said as
  // P#NU#HUNDRED#1.
  if (h != '0') hundreds(h, 1);
  if (v == 0) return t.said;
  switch (mode) {
    case 0: {
      // The PS table is used only when the current token has type 5 and the next character is
      // neither '_' nor in the two nature lists. Everything else takes the PL table, so callers
      // that pass '_' get PL whatever the token is.
      const NLPE_WordIn* token = s->wordInCurrent;
      const bool plural = following == '_' || inList(c->natureLists[0], following) ||
                          inList(c->natureLists[2], following) || !token || token->type != 5;
      t((plural ? "P#NU#CHIFF2PL#" : "P#NU#CHIFF2PS#") + tu);
      break;
    }
    // Modes 2 to 5 each try a table of their own first and share CHIFFORDI as the fallback, which
    // is also the whole of mode 1.
    case 2: t.first({"P#NU#CHIFF#" + tu, "P#NU#CHIFFORDI#" + tu}); break;
    case 3: t.first({"P#NU#CHIFFMP#" + tu, "P#NU#CHIFFORDI#" + tu}); break;
    case 4: t.first({"P#NU#CHIFFFP#" + tu, "P#NU#CHIFFORDI#" + tu}); break;
    case 5: t.first({"P#NU#CHIFFFR#" + tu, "P#NU#CHIFFORDI#" + tu}); break;
    default: t("P#NU#CHIFFORDI#" + tu); break;
  }
  return t.said;
}

namespace {

// A whole number, decimal or amount, the Catalan way: leading zeros spelt, the number agreeing with its
// gender, and the sub-unit of an amount read as the Spanish reader does.
void sayNum_cas(NLPE_Context* c, DLSTTS* s, NLPE_WordIn* wi, const lang::AmountPieces& amount, char gender, int mode) {
  const char next = lang::following(wi);
  lang::AmountRules rules;
  rules.integer = [&](const std::string& whole) {
    // "007" says zero twice and then 7. A plain "0" is spelt here and leaves an empty string, for
    // which sayNumtoPho_cas says nothing, so zero is not heard twice.
    std::size_t zeros = 0;
    for (; zeros < whole.size() && whole[zeros] == '0'; ++zeros) lang::spellZero(c, s);
    sayNumtoPho_cas(c, s, whole.substr(zeros), gender, mode, next);
  };
  rules.separator = [&](char separator, const std::string& whole) {
    // ".5" has no whole part to speak, so a zero stands in and no word for the sign is said. Other
    // cases go to the shared rule for the decimal sign.
    if (separator == '.' && whole.empty()) {
      say(c, s, "P#NU#ZERO", kNumberWord);
    } else {
      std::string unchanged;
      lang::sayDecimalSign(false, !whole.empty(), separator, unchanged, {}, lang::sayerOf(c, s));
    }
  };
  rules.decimals = [&](const std::string& fraction, bool spellZeros) {
    // Decimals are read in mode 0 even when the token is an ordinal, but they keep the gender of
    // the counted noun.
    lang::sayDecimalDigits(c, s, fraction, spellZeros, "P#NU#CHIFF2PS#",
                           [&](const std::string& digits) { sayNumtoPho_cas(c, s, digits, gender, 0, next); });
  };
  rules.subUnit = [&](const std::string& whole, const std::string& fraction) {
    // The Spanish reader takes the fraction both backwards and forwards: "05" is passed as "50"
    // and "05". The strings outlive the call, so the raw pointers stay valid during it.
    const std::string reversed(fraction.rbegin(), fraction.rend());
    MoneyDecimalPart_sps(c->layerArena, c, s, whole.c_str(), reversed.c_str(), fraction.c_str(),
                         amount.second.present ? amount.second.text.c_str() : nullptr, amount.before.text.c_str());
  };
  lang::sayAmount(c, s, amount, rules);
}

}  // namespace

int sayNumber_cas(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) {
  if (!s || !c || !wi) return 1;
  Piece integer = piece(c, wi, 0), decimals = piece(c, wi, 1), marker = piece(c, wi, 2), before = piece(c, wi, 3),
        after = piece(c, wi, 4), second = piece(c, wi, 5);
  // A currency before the figure retypes the token itself, and this happens before any number word
  // is chosen, because sayNumtoPho_cas looks at the type of the current token.
  if (before.present) wi->type = 9;
  int mode = 0;
  // A marker that starts with "a." or is longer than two characters selects mode 2; a shorter one
  // such as "a" selects mode 1.
  if (marker.present) mode = marker.text.rfind("a.", 0) == 0 || marker.text.size() > 2 ? 2 : 1;
  char gender = 'm';
  // The nearest noun decides the gender: the word after the number, then the second currency word,
  // then the currency before it, then the next token. With none of these it stays masculine.
  if (after.present) {
    gender = getGenderCAS(after.text.c_str());
  } else if (second.present || before.present) {
    gender = getGenderCAS((second.present ? second : before).text.c_str());
  } else if (wi->next && wi->next->text) {
    gender = getGenderCAS(wi->next->text);
  }
  const char separator = decimalSeparator(wi, decimals);
  // The minus is said here only for a figure with a currency before it or a unit after it, and it
  // must come before sayNum_cas starts on the digits.
  if (lang::minusBeforeFigure(wi->text) && (before.present || after.present)) say(c, s, "P#CU#MINUS", kNumberWord);
  sayNum_cas(c, s, wi,
             {lang::digitsOnly(c, integer.text), lang::digitsOnly(c, decimals.text), before, after, second, separator},
             gender, mode);
  return 0;
}

namespace {

// The denominator as a fraction's ordinal; after a numerator of one it is singular.
void FractionDenumerator_cas(NLPE_Context* c, DLSTTS* s, const std::string& bottom, bool numeratorOne, char following) {
  // The current word is remembered before speaking, because the trimming below edits a
  // transcription in place and must not touch the numerator when the denominator added no word.
  if (numeratorOne) {
    NLPE_Word* numeratorWord = s->wordCurrent;
    // "un terç": the singular denominator drops the plural ending, and only from its own word.
    if (sayNumtoPho_cas(c, s, bottom, 'm', 5, following) > 0 && s->wordCurrent && s->wordCurrent != numeratorWord &&
        s->wordCurrent->transcription) {
      // A denominator above four loses two codes and a smaller one loses one: 1/5 drops two, 1/3
      // drops one. The length test keeps at least one code in the word.
      const std::size_t cutCodes = lang::value(bottom) > 4 ? 2 : 1;
      std::size_t n = 0;
      while (s->wordCurrent->transcription[n]) ++n;
      if (n > cutCodes) s->wordCurrent->transcription[n - cutCodes] = 0;
    }
  } else if (sayNumtoPho_cas(c, s, bottom, 'm', 5, following) == 0) {
    sayNumtoPho_cas(c, s, bottom, 'm', 1, following);
  }
}

}  // namespace

int sayFraction_cas(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) {
  if (!s || !c || !wi) return 1;
  KeyReader r{c, s, wi};
  const std::optional<lang::FractionDigits> f = lang::fractionToRead(r, 0, 1, "P#CU#comafrac");
  if (!f) return 0;
  const std::string &top = f->numerator, &bottom = f->denominator;
  // The numerator's following character is the first digit of the denominator, '4' in "3/4", and
  // '_' replaces it when the denominator is empty so that index 0 is not read from nothing.
  sayNumtoPho_cas(c, s, top, 'm', 0, bottom.empty() ? '_' : bottom[0]);
  FractionDenumerator_cas(c, s, bottom, top == "1", lang::following(wi));
  return 0;
}

namespace {

// A group of more than three digits digit by digit; a shorter one as a number after its leading zeros.
bool sayTeleph_cas(NLPE_Context* c, DLSTTS* s, const std::string& group) {
  return lang::sayRunAsNumber(c, s, group, 3, "P#NU#CHIFF2PS#",
                              [&](const std::string& rest) { sayNumtoPho_cas(c, s, rest, 'm', 0, '_'); });
}

}  // namespace

int sayTel_cas(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) {
  if (!s || !c || !wi) return 1;
  // Whole groups and single digits reach the shared telephone reader as two callbacks, so it
  // decides the order and the pauses while this module supplies the Catalan words.
  const auto group = [&](const lang::PhoneGroup& g) { return sayTeleph_cas(c, s, g.digits); };
  return lang::readTelephone(c, s, lang::phoneParts(c, wi, 1),
                             lang::caseMappedPhoneRules(c, group, [&](char d) { sayDigit(c, s, d); }));
}

namespace {

// These key parts are joined by sayTime_cas, which is why each ends in '#'. Hours outside 1 to 12,
// such as 0 or 15, give "spell#".
const char* laterPeriod(long h) {
  if (h >= 8 && h <= 12) return "night#";
  if (h >= 1 && h <= 7) return "afternoon#";
  return "spell#";
}

// The order of the tests matters: 12 is taken as noon first, so "morning#" covers 6 to 11, and
// what is still above 5 after that is 13 or more. Hours 0 to 5 are "dawn#".
const char* earlierPeriod(long h) {
  if (h == 12) return "noon#";
  if (h >= 6 && h <= 12) return "morning#";
  if (h > 5) return "spell#";
  return "dawn#";
}

// The pointer belongs to the Piece, so it is good only while that Piece lives and its text is
// unchanged.
const char* orNull(const Piece& p) { return p.present ? p.text.c_str() : nullptr; }

}  // namespace

namespace {

// The minutes of a time without seconds (minutes and minutes2 empty when absent). A range says only its
// second time's minutes, the first's having come before the hyphen, or the hour word when it has none and
// no qualifier; zero minutes say nothing.
void SayTimeMin_cas(NLPE_Context* c, DLSTTS* s, const std::string& hour2, bool qualified, bool firstQualifier,
                    const std::string& minutes, const std::string& minutes2) {
  const long m = lang::value(minutes), m2 = lang::value(minutes2);
  // "10-12" says the hour word, while "10-12:30" says HM and the minutes 30. The start's minutes
  // are not consulted in a range.
  if (!hour2.empty() && !qualified && m2 == 0) {
    say(c, s, "P#HR#h");
  } else if (!hour2.empty()) {
    if (m2 != 0) {
      say(c, s, "P#HR#HM");
      say(c, s, "P#TI#MIN" + lang::two(minutes2), kNumberWord);
    }
  } else if (!minutes.empty() && m != 0) {
    say(c, s, "P#HR#HM");
    say(c, s, (firstQualifier ? "P#NU#CHIFF2P#" : "P#TI#MIN") + minutes, kNumberWord);
  }
}

}  // namespace

int sayTime_cas(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) {
  if (!s || !c || !wi) return 1;
  Piece hours = piece(c, wi, 0), minutes = piece(c, wi, 1), seconds = piece(c, wi, 2);
  Piece q[3] = {piece(c, wi, 3), piece(c, wi, 4), piece(c, wi, 5)};
  Piece marker = piece(c, wi, 6), lead = piece(c, wi, 7);
  for (Piece* p : {&q[0], &q[1], &q[2], &marker}) {
    if (p->present) p->text = lower(c, p->text);
  }
  const std::string hh = hours.present ? lang::two(hours.text) : "";
  const Piece end = hours.present ? lang::rangeEnd(c, wi, -1, 0) : Piece{};
  const std::string hour2 = end.text;
  std::string minutes2 = minutes.present ? secondPiece(c, wi, 1) : "";
  // Minutes first matched after the second hour are the end's ("10-12:30"), not the start's.
  if (end.present && minutes.present && minutes2.empty() && minutes.start > end.start) {
    minutes2 = minutes.text;
    minutes = Piece{};
  }
  const std::string mm = minutes.present ? lang::two(minutes.text) : "";
  const long h = lang::value(hh), m = lang::value(mm);
  const bool qualified = q[0].present || q[1].present || q[2].present;
  // SpsTime only borrows pointers into the local strings above, so it is filled after the minutes
  // have been moved to the end of the range, and those strings must not change afterwards. For
  // "10-12:30" it holds no start minutes and "30" as the second ones.
  SpsTime t{hours.present ? hh.c_str() : nullptr,
            minutes.present ? mm.c_str() : nullptr,
            orNull(seconds),
            hour2.empty() ? nullptr : hour2.c_str(),
            minutes2.empty() ? nullptr : minutes2.c_str(),
            orNull(q[2]),
            orNull(q[1]),
            orNull(marker),
            orNull(q[0]),
            nullptr};
  // Seconds before the second hour are the start's ("10:15:30-12"): said with its minutes before the
  // hyphen, not after the end's hour; seconds after it go with the end's hour and minutes.
  const bool startSeconds = end.present && seconds.present && seconds.start < end.start;
  if (lead.present) say(c, s, "P#HR#" + lower(c, lead.text));
  if (hours.present) {
    // This is read after the lead has been spoken, so a lead that produced "las" counts too. After
    // that article the hour is said as a number, not as noon or midnight.
    const NLPE_Word* current = s->wordCurrent;
    const bool las = current && current->text && lang::equalsNoCase(current->text, "las");
    // Noon and midnight stand only for a lone time: "12:00-14:00" keeps its range.
    if ((!minutes.present || m == 0) && !las && hour2.empty()) {
      // Both shortcuts return only if the voice really made the word; without the key the hour is
      // read as a number below. Noon also gives way to any qualifier or marker, so that those are
      // still spoken.
      if (h == 12 && !seconds.present && !qualified && !marker.present && say(c, s, "P#HR#NOON")) return 0;
      if (h == 0 && !seconds.present && say(c, s, "P#HR#MIDNIGHT")) return 0;
    }
    say(c, s, (hh == "00" ? "P#TI#MIN" : "P#TI#HOUR") + hh, hh == "00" ? kNumberWord : 0);
    if (!hour2.empty()) {
      if (startSeconds) {
        SayTimeSec_sps(c, s, t);
      } else if (m != 0) {
        say(c, s, "P#HR#HM");
        say(c, s, "P#TI#MIN" + mm, kNumberWord);
      }
      if (q[1].present || q[2].present) {
        // The key is assembled from the start hour and whichever halves the marker does not
        // repeat. With hour 10, a marker equal to q[2] gives P#HR#morning#am, one equal to q[1]
        // gives P#HR#night#pm, and one equal to neither gives P#HR#night#morning#ampm.
        std::string key = "P#HR#";
        if (marker.present) {
          if (!(q[2].present && marker.text == q[2].text)) key += laterPeriod(h);
          if (!(q[1].present && marker.text == q[1].text)) key += earlierPeriod(h);
          if (!(q[1].present && marker.text == q[1].text)) key += "am";
          if (!(q[2].present && marker.text == q[2].text)) key += "pm";
        }
        say(c, s, key);
      }
      say(c, s, "P#HR#HYPHEN");
      say(c, s, "P#TI#HOUR" + lang::two(hour2));
    }
  }
  if (seconds.present && !startSeconds) {
    // For a range the copy puts the end's hour and minutes in place of the start's, and clears the
    // minutes if the end has none, so the start's are not said again. The original t is still
    // needed for SayTimeAfter_sps.
    SpsTime at = t;
    if (!hour2.empty()) {
      at.hour = hour2.c_str();
      at.minutes = minutes2.empty() ? nullptr : minutes2.c_str();
    }
    SayTimeSec_sps(c, s, at);
  } else {
    SayTimeMin_cas(c, s, hour2, qualified, q[0].present, minutes.present ? mm : "", minutes2);
  }
  SayTimeAfter_sps(c, s, t);
  return 0;
}

void sayYear_cas(NLPE_Context* c, DLSTTS* s, const std::string& year) {
  if (!c || !s || year.empty()) return;
  // Four digits are first offered to the century reading; if that declines, or the length differs,
  // the year is read as a plain cardinal.
  if (year.size() == 4 && lang::sayYearByCentury(year, {}, lang::sayerOf(c, s))) return;
  sayNumtoPho_cas(c, s, year, 'm', 0, '_');
}

void sayYearRange_cas(NLPE_Context* c, DLSTTS* s, const std::string& first, const std::string& second) {
  if (!c || !s || first.empty() || second.empty()) return;
  std::string end = second;
  // A shortened second year borrows the leading digits it lacks: "1995" and "98" take "19" from
  // the first and give "1998". One of equal or greater length is left alone.
  if (end.size() < first.size()) end = first.substr(0, first.size() - end.size()) + end;
  sayYear_cas(c, s, first);
  say(c, s, "P#DA#HYPHENYEAR");
  sayYear_cas(c, s, end);
}

namespace {

// A date in digits; "de" is elided before the months that begin with a vowel.
void sayDate_default_cas(NLPE_Context* c, DLSTTS* s, const std::string& day, const std::string& month,
                         const std::string& year) {
  lang::NumericDateRules rules;
  // The month is compared as two-digit text, so it must arrive padded: "04" is elided but "4"
  // would not be.
  rules.link = [&](const std::string& m) {
    say(c, s, (m == "10" || m == "04" || m == "08") ? "P#CU#d" : "P#DA#2NDEXTRA", kSeparatorWord);
  };
  rules.year = [&] {
    if (year.empty()) return;
    // The buffer holds four digits and a terminator. It starts zeroed, so if nothing is written
    // the year is empty and sayYear_cas stays silent.
    char four[5] = {};
    sayDateGen4Digit_sps(c, year.c_str(), four);
    sayYear_cas(c, s, four);
  };
  lang::sayNumericDate(c, s, day, month, rules);
}

}  // namespace

int sayDate_cas(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) {
  if (!s || !c || !wi) return 1;
  Piece day = piece(c, wi, 0), month = piece(c, wi, 4);
  // A day or month piece without a digit is treated as absent, so later tests of present can rely
  // on a number being there.
  for (Piece* p : {&day, &month})
    if (p->present && lang::digitsOnly(c, p->text).empty()) *p = Piece{};
  Piece weekday = piece(c, wi, 2), monthName = piece(c, wi, 6), text2 = piece(c, wi, 18), text = piece(c, wi, 24),
        range1 = piece(c, wi, 12), range2 = piece(c, wi, 14);
  Piece year = piece(c, wi, 8);
  if (!year.present) year = piece(c, wi, 10);
  for (Piece* p : {&weekday, &monthName, &text2, &text}) {
    if (p->present) p->text = lower(c, p->text);
  }
  const std::string dd = day.present ? lang::two(lang::digitsOnly(c, day.text)) : "";
  const std::string mm = month.present ? lang::two(lang::digitsOnly(c, month.text)) : "";
  const std::string day2 = day.present ? lang::digitsOnly(c, secondPiece(c, wi, 0)) : "";
  const std::string endMonth = month.present ? lang::digitsOnly(c, secondPiece(c, wi, 4)) : "";
  const bool month2 = month.present && !secondPiece(c, wi, 4).empty();
  // This check comes before the first word is spoken, so an impossible date is read wholly as
  // numbers and never half as a date.
  if (lang::offCalendar(wi, {dd, day2}, {mm, endMonth})) return sayTokenNumbers(s, c, wi);
  const std::string y = year.present ? lang::digitsOnly(c, year.text) : "";
  const auto sayY = [&] {
    if (!y.empty()) sayYear_cas(c, s, y);
  };
  // Each digit of the order picks one of the pieces passed here. "130" and then "2" below put the
  // first and second day on either side of the first month.
  const auto items = [&](const char* order) {
    lang::dateItems(c, s, order, dd, weekday.text, day2, text.text, monthName.text, text2.text);
  };
  const auto atOrAfter = lang::atOrAfter;

  // The short path needs day, month and year written in that order with nothing else in the token.
  // "2024-05-12" fails it because the month starts before the day.
  const bool plain = day.present && month.present && !weekday.present && !monthName.present && !text.present &&
                     !text2.present && day2.empty() && !range1.present && month.start > day.start &&
                     (!year.present || year.start > month.start);
  if (plain) {
    sayDate_default_cas(c, s, dd, mm, y);
    return 0;
  }
  const bool dayFirst = day.present && (atOrAfter(month, day) || atOrAfter(monthName, day) ||
                                        (!month.present && !monthName.present && atOrAfter(day, year)));
  const bool monthFirst = month.present || monthName.present;
  if (dayFirst && !day2.empty() && month.present && !endMonth.empty()) {
    // A day range across two months: each day with its own month, elided before a vowel as in a plain date.
    const auto sayMonth = [&](const std::string& m) {
      const bool d = m == "10" || m == "04" || m == "08";
      say(c, s, d ? "P#CU#d" : "P#DA#2NDEXTRA", d ? kSeparatorWord : 0);
      say(c, s, "P#DA#MONTH#" + m, kNumberWord);
    };
    items("130");
    sayMonth(mm);
    items("2");
    // The end month is still the raw digits, so it is padded here to match both the elision test
    // and the month key: "30/4-2/5" says month 04 and then month 05.
    sayMonth(lang::two(endMonth));
  } else if (dayFirst) {
    items("1302");
    if (month.present || monthName.present) {
      // The name was lowered above, so the abbreviations can be compared directly.
      const bool d = lang::among(monthName.text, {"oct", "oct.", "abr", "abr.", "ago", "ago."}) ||
                     lang::equalsNoCase(monthName.text, "octubre") || lang::equalsNoCase(monthName.text, "abril") ||
                     lang::equalsNoCase(monthName.text, "agost");
      say(c, s, d ? "P#CU#d" : "P#DA#2NDEXTRA", d ? kSeparatorWord : 0);
    }
    if (month.present && !month2) say(c, s, "P#DA#MONTH#" + mm, kNumberWord);
  }
  if (dayFirst) {
    if (monthName.present) {
      say(c, s, "P#DA#" + monthName.text);
      // The link to the year is said only when a year follows, so "12 abril" does not end on a
      // dangling connecting word.
      if (!y.empty()) say(c, s, "P#DA#3RDEXTRA");
    }
    if (text2.present) {
      say(c, s, "P#DA#" + text2.text);
      if (!y.empty()) {
        say(c, s, "P#DA#3RDEXTRA");
        sayY();
      }
    } else {
      sayY();
    }
  } else if (monthFirst) {
    items("4102");
    sayY();
  } else {
    items("14");
    if (monthName.present && !y.empty()) say(c, s, "P#DA#3RDEXTRA");
    items("02");
    sayY();
  }
  // The years go through sayYearRange_cas, which completes a shortened second one.
  if (range1.present && range2.present && !month2)
    sayYearRange_cas(c, s, lang::digitsOnly(c, range1.text), lang::digitsOnly(c, range2.text));
  return 0;
}

}  // namespace speech
