#pragma once
// The Arabic language module (Windows-1256 text): words with the definite article, pauses in long runs
// of words, the restored short vowels (see arm_diacritizer.h), glottal stops between vowels, geminates,
// the silent "t" of a final taa marbuta and the article's elided glottal stop.
#include <cstdint>
#include <string>

#include "core/front/BB_dbLs.h"

namespace speech {

struct NLPE_Context;
struct DLSTTS;
struct NLPE_WordIn;

inline constexpr int ARM_ERR_ART_OPEN = -62;
inline constexpr int ARM_ERR_ART_TREE = -64;
inline constexpr int ARM_ERR_ARQ = -65;

int arm_says_init(NLPE_Context* context);
// Loads the "ART" tree and the "ARQ" dictionary from the resources: 0, -1 when the arena is exhausted, or
// -62, -64, -65 (also left in the context's error).
int arm_init(NLPE_Context* context, const BB_DbLsTag* resources);
int arm_free(NLPE_Context* context);
// The workspace words: 44, 50000, 0, 0, 0; 0.
int arm_alloc(const BB_DbLsTag* resources, std::uint32_t sizeHint, std::uint32_t requirement[5]);
// The code table of the 16 symbols the rules name; -1 when the voice lacks one of them, else 0.
int InitPostPhonetize_ARM(NLPE_Context* context);
int gra_pre_arm(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int gra_post_arm(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int phn2_pre_arm(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int syl_post_arm(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int ton_pre_arm(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);

// Words of class 13 that begin with the article or a prefixed article become class 66.
int ArticlePass_arm(NLPE_Context* context, DLSTTS* dlstts);
// A pause after the 12th word of a run (or the run of class-25 words there); 0.
int InsertPauseEx_Arabic(NLPE_Context* context, DLSTTS* dlstts);
int PostPhonetize_ARM(NLPE_Context* context, DLSTTS* dlstts);
// Accent levels after syllabification (long vowels, the syllable before a consonant onset, a word-initial
// cluster's first consonant moved back) and the accent marks of each word's syllables; 0.
int PostSyllaber_ARM(NLPE_Context* context, DLSTTS* dlstts);
// Tones by phrase: accent level, accent mark and the next word; questions raise their question word.
int Tone_ARM(NLPE_Context* context, DLSTTS* dlstts);
// The voice's "PST" rules, each for phonemes in syllables of its accent level (its stress byte less 2).
int rewrite_post_arm(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);

// ---- Readers ----
// A digit string as cardinal number words: leading zeros one by one, then groups of three digits.
void NumtoPhoArabic(NLPE_Context* context, DLSTTS* dlstts, const std::string& digits);
// A year of two digits gets its century ("19"/"20", Hegira "13"/"14" by its first digit); shorter ones
// are padded to four digits.
std::string armYear(const std::string& digits, bool hegira);
void sayYear_arm(NLPE_Context* context, DLSTTS* dlstts, const std::string& year);
// A digit string in four groups (billions to units): mode 0 cardinal, 1 ordinal, 2 ordinal with its own
// scale words, 5 a plural denominator; following is the next character ("_" the end). The words said.
int sayNumtoPho_arm(NLPE_Context* context, DLSTTS* dlstts, const std::string& digits, char following, int mode);
// Fraction pieces: 0 numerator, 1 denominator.
int sayFraction_arm(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
// Pieces by entry: numbers 0 integer, 1 decimals, 2 ordinal marker, 3 currency before, 4 currency after,
// 5 second currency word; telephone 0 leading text, 1 number, 2 trailing text, 3 extension; time
// 0 hours, 1 minutes, 2 seconds, 3-5 qualifiers (a range's second hour or minutes as the entry's second
// piece). 0 (nothing said without arguments).
int sayNumber_arm(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayTel_arm(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayTime_arm(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
// Date pieces by entry: 0 day (its second piece the end of a day range), 2 weekday, 4 numeric month (a
// second piece: a month range), 6 month name, 8 or 10 year, 12 and 14 the years of a range, 18 a further
// text, 24 a text field. An era letter ("\xE3" or the Hegira "\xE5") at or after the year says the rest of
// the token as an era key. 1 without arguments, else 0.
int sayDate_arm(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
// The order the date builder is given for a date that is not plain day-month-year: "1302", "1402" or
// "4102", from the start positions of the parts (-1: absent).
struct ArmDateLayout {
  int day = -1, weekday = -1, month = -1, monthName = -1, text = -1, year = -1;
};
const char* armDateOrder(const ArmDateLayout& layout);

}  // namespace speech
