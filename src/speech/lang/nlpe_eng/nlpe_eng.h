#pragma once
// The English language module of the non-US voices (language id 0x3756) and, through the same routines,
// the English module that groups large numbers in lakhs and crores (0x4D56): numbers, money, fractions,
// telephone numbers, years, dates and times as "P#" keys; the connected-speech forms of "the", "to",
// "and", "'s", linking r and glottal onsets; the English tones, which the US English module uses too.
//
// Where the two ids differ, the routine looks at the context's language id: the integer reader (the
// lakh one reads integers by its own grouping) and two post-phonetisation rows.
#include <cstdint>
#include <string>

#include "core/front/BB_dbLs.h"

namespace speech {

struct NLPE_Context;
struct NLPE_WordIn;
struct DLSTTS;
struct DateParts;
struct NumberItem;
struct TimeParts;

inline constexpr std::uint16_t LNG_ID_ENG = 0x3756;
inline constexpr std::uint16_t LNG_ID_ENI = 0x4D56;

int eng_says_init(NLPE_Context* context);
int eng_init(NLPE_Context* context);
int eng_free(NLPE_Context* context);

// The post-phonetisation code table's symbols, by index.
enum EngCode { ENG_S, ENG_I, ENG_SCHWA, ENG_R, ENG_W, ENG_J, ENG_I_SHORT, ENG_GLOTTAL, ENG_CODES };
// -1 when the voice lacks one of the symbols (its entry then stays 0xFFFF), else 0.
int InitPostPhonetize_ENG(NLPE_Context* context);
// The junction rules across words; 1.
int PostPhonetize_ENG(NLPE_Context* context, DLSTTS* dlstts);

int gra_pre_eng(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int gra_post_eng(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int phn2_pre_eng(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);

// Stress-to-tone assignment (after the stress levels are read from the phonemes) and the accents of
// emphasised words; both 1.
int Tone_ENG(NLPE_Context* context, DLSTTS* dlstts);
int ToneEmph_ENG(NLPE_Context* context, DLSTTS* dlstts);
// The tone hooks of stage 12 (slots 22 and 23).
int ton_pre_eng(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int ton_post_eng(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);

// ---- Says routines ----
int sayNumber_eng(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
// The number item of sayNumber_eng handed to the given whole-number reader (the lakh module's own).
int sayNumberWith_eng(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn,
                      int (*number)(DLSTTS*, NLPE_Context*, NumberItem));
// A whole number, decimal or amount, its integers read by the item's integer reader.
int sayNum_eng(DLSTTS* dlstts, NLPE_Context* context, NumberItem item);
// Its steps: the currency words after the integer, and the decimals.
int MoneyInteger_eng(DLSTTS* dlstts, NLPE_Context* context, const NumberItem& item);
int DecimalPart_eng(DLSTTS* dlstts, NLPE_Context* context, const NumberItem& item, const std::string& decimals,
                    bool subUnit);
int sayTel_eng(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayTeleph_eng(DLSTTS* dlstts, NLPE_Context* context, const char* run);
int sayDate_eng(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
// The date reader with the given reader of a date in digits.
int sayDateWith_eng(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn,
                    int (*numeric)(DLSTTS*, NLPE_Context*, const DateParts&));
int sayDate_default_eng(DLSTTS* dlstts, NLPE_Context* context, const DateParts& parts);
int sayTime_eng(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
// The minutes of a time without seconds after the hour said last, and the closing word of a time.
using EnglishMinutes_eng = void (*)(DLSTTS*, NLPE_Context*, const TimeParts&, int hour, int minutes,
                                    const std::string& said);
using EnglishAfter_eng = void (*)(DLSTTS*, NLPE_Context*, const TimeParts&);
int sayTimeWith_eng(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn, EnglishMinutes_eng minutes,
                    EnglishAfter_eng after);
void SayTimeMin_eng(DLSTTS* dlstts, NLPE_Context* context, const TimeParts& parts, int hour, int minutes,
                    const std::string& said);
void SayTimeAfter_eng(DLSTTS* dlstts, NLPE_Context* context, const TimeParts& parts);
int sayFraction_eng(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
// The integer reader of the context's language (mode as the number readers'); the words made.
int sayInteger_eng(DLSTTS* dlstts, NLPE_Context* context, const char* digitText, char next, int mode);
// A year (its last four digits) and the suffix word of the flags (2, 8, 16).
int sayYear_eng(DLSTTS* dlstts, NLPE_Context* context, const char* text, int flags);

}  // namespace speech
