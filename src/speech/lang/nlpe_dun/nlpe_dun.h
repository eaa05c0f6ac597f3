#pragma once
// The Dutch language module: pauses after emphasis and between adjacent number-like tokens, a stress and
// glottal-stop post-pass, numbers, money, fractions, telephone numbers, years, dates and times as "P#"
// keys, and a tone step with a second one for emphasised words.
//
// The Flemish module is this one with its own pauses, integer and year readers and time wording: the
// routines it shares take the language's readers as an argument.
#include <cstdint>

#include "core/front/BB_dbLs.h"

namespace speech {

struct NLPE_Context;
struct NLPE_WordIn;
struct DLSTTS;
struct DateParts;
struct NumberItem;

int dun_says_init(NLPE_Context* context);
int dun_init(NLPE_Context* context);
int dun_free(NLPE_Context* context);

// The phoneme codes of "@" and "?" into the module's code table; -1 when the voice lacks one.
int InitPostPhonetize_DUN(NLPE_Context* context);
int gra_post_dun(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int InsertEmphasisGlot_DUN(NLPE_Context* context, DLSTTS* dlstts);
// The pause between adjacent number-like tokens is left out after a word of one of the natures listed
// (0-terminated).
int InsertPauseEx_Dutch(NLPE_Context* context, DLSTTS* dlstts);
int InsertPauseEx_generic_dun(NLPE_Context* context, DLSTTS* dlstts, const std::uint8_t* excluded);
int PostPhonetize_DUN(NLPE_Context* context, DLSTTS* dlstts);
int Tone_DUN(NLPE_Context* context, DLSTTS* dlstts);
int ToneEmph_DUN(NLPE_Context* context, DLSTTS* dlstts);

int gra_pre_dun(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int phn2_pre_dun(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int ton_pre_dun(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int ton_post_dun(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);

// ---- Says routines ----
int sayNumber_dun(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayTel_dun(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
// A run of a telephone number: a pause, then digit by digit.
int sayTeleph_dun(DLSTTS* dlstts, NLPE_Context* context, const char* run);
int sayDate_dun(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayTime_dun(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayFraction_dun(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayNumtoPho_dun(DLSTTS* dlstts, NLPE_Context* context, const char* digitText, char next, int mode);
int sayYear_dun(DLSTTS* dlstts, NLPE_Context* context, const char* text, int flags);

// The readers a language plugs into the shared Dutch routines.
struct DutchReaders {
  int (*integer)(DLSTTS*, NLPE_Context*, const char* digitText, char next, int mode);
  int (*year)(DLSTTS*, NLPE_Context*, const char* text, int flags);
  bool flemish;  // the Flemish wording of minutes and seconds
};
extern const DutchReaders kDutchReaders;
int sayNumberWith_dun(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn, const DutchReaders& readers);
int sayFractionWith_dun(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn, const DutchReaders& readers);
// A date of a day and a month number (either may be absent) and perhaps a year: the numeric reader.
using NumericDate_dun = int (*)(DLSTTS*, NLPE_Context*, const DateParts&);
int sayDateWith_dun(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn, const DutchReaders& readers,
                    NumericDate_dun numeric);
// The numeric reader with the given year reader; the year learns where it stood.
int sayDateDefaultWith_dun(DLSTTS* dlstts, NLPE_Context* context, const DateParts& parts,
                           int (*year)(DLSTTS*, NLPE_Context*, const char*, int));
int sayDate_default_dun(DLSTTS* dlstts, NLPE_Context* context, const DateParts& parts);
int sayTimeWith_dun(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn, const DutchReaders& readers);
// A whole number, decimal or amount, its integers read the Dutch way (sayNum_dad with sayNumtoPho_dun).
int sayNum_dun(DLSTTS* dlstts, NLPE_Context* context, NumberItem item);
// A year: "P#DA#YEAR#" with its first two digits and the tens key with the last two, else the whole text
// as a number item read by the given number reader; then the suffix word of the flags.
int sayYearWith_dun(DLSTTS* dlstts, NLPE_Context* context, const char* text, int flags,
                    int (*number)(DLSTTS*, NLPE_Context*, NumberItem), const char* tensKey);
// Integers for both: the Flemish tens after a hundreds digit and its own scale words.
int sayInteger_dun(DLSTTS* dlstts, NLPE_Context* context, const char* digitText, char next, int mode, bool flemish);

}  // namespace speech
