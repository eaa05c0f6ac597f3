#pragma once
// The Italian language module (voices of language id 0x4356): one stress per word, the elision of the
// number one before the next word, the fusions at word boundaries, the agreement of number words with the
// word they count, tones, and the readers of numbers, money, fractions, dates, times and telephone
// numbers. The Greek readers follow the same design: the steps below stay callable one by one.
//
// No state beyond the post-phonetisation code table; a key or symbol the voice lacks only silences the
// rule or word that needs it.
#include <cstdint>
#include <functional>
#include <string>

#include "core/front/BB_dbLs.h"
#include "lang/common/Piece.h"

namespace speech {

struct NLPE_Context;
struct NLPE_WordIn;
struct DLSTTS;

inline constexpr std::int16_t kLanguageItalian = 0x4356;

// Indices of the code table.
enum ItiCode {
  ITI_O,
  ITI_A,
  ITI_N,
  ITI_M,
  ITI_MM,
  ITI_SCHWA,
  ITI_DZ,
  ITI_TS,
  ITI_P,
  ITI_K,
  ITI_J,
  ITI_GLIDE_J,
  ITI_S,
  ITI_Z,
  ITI_CODES
};

// ---- Set-up ----
int iti_says_init(NLPE_Context* context);
int iti_init(NLPE_Context* context);
int iti_free(NLPE_Context* context);
int InitPostPhonetize_ITI(NLPE_Context* context);

// ---- Hooks and their workers ----
int gra_pre_iti(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int gra_post_iti(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int phn2_pre_iti(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int ton_pre_iti(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int PostPhonetize_ITI(NLPE_Context* context, DLSTTS* dlstts);
int postword_italian(DLSTTS* dlstts, NLPE_Context* context);
int Tone_ITI(NLPE_Context* context, DLSTTS* dlstts);

// ---- Says routines ----
int sayNumber_iti(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayFraction_iti(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayTel_iti(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayDate_iti(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayTime_iti(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);

// A piece of a token's recognition match, and where it starts in the chunk.
using SaysPiece = lang::Piece;

// The entry's piece, or with second set the entry's second piece (a range's end). A token without recorded
// pieces offers its whole text as entry 0.
SaysPiece pieceOf_iti(NLPE_Context* context, const NLPE_WordIn* wordIn, int entry, bool second = false);

// A time's minutes and seconds sorted to the two ends of a range: a piece first matched after the second
// hour is the end's ("30" of "10-12:30"), and so are those matched again.
struct SaysTimeEnds {
  SaysPiece minutes, seconds, minutes2, seconds2;
  // The start has minutes or seconds of its own that one reading after the end's hour would lose or hand
  // to the end ("10:15-12:30", "10:15-12", "10:15:30-12"): each end then reads its own.
  bool apart = false;
};
SaysTimeEnds timeEnds_iti(NLPE_Context* context, const NLPE_WordIn* wordIn, const SaysPiece& toHour, int minutesEntry,
                          int secondsEntry);

// An amount as a token's pieces give it; `integer` and `decimals` hold digits only.
struct SaysAmount {
  std::string integer, decimals, sign, suffix, word, unit;
  bool hasDecimals = false;
  char separator = 0;
};

// What the languages sharing the amount reader do their own way: say a key, make a key of a currency or unit
// name (their own lower case), and read the decimals (cents or not).
struct AmountSteps {
  std::function<bool(const std::string& key, std::uint8_t nature)> say;
  std::function<std::string(const std::string& name)> keyName;
  std::function<void(const std::string& digits, bool cents)> readDecimals;
};

// The amount of a number token's pieces; a token with a currency sign becomes money, and a negative amount
// with a sign or a unit says its minus first.
SaysAmount amountOf_iti(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
// The amount's integer and decimals as digits only; a number sign ("#", "N.", "Nn." in either case) in
// place of the currency is said as its own key and leaves the amount without currency.
void takeNumberSign_iti(NLPE_Context* context, DLSTTS* dlstts, SaysAmount& amount);

// A time token's pieces: 0 the hours (its second piece the hour ending a range), 2 the minutes, 4 the
// seconds, 6, 8 the morning mark, 10 the afternoon mark, 12 (the minutes' own word in Greek, a range mark in
// Italian); and the minutes and seconds sorted to the ends of a range.
struct SaysTimePieces {
  SaysPiece hours, minutes, seconds, six, morning, afternoon, twelve, toHour;
  SaysTimeEnds ends;
};
SaysTimePieces timePieces_iti(NLPE_Context* context, const NLPE_WordIn* wordIn);
// A lone time on the hour without seconds: "P#HR#MIDNIGHT" at 0, "P#HR#NOON" at 12 without a mark of the
// day. True when said.
bool sayNoonOrMidnight_iti(NLPE_Context* context, DLSTTS* dlstts, const SaysTimePieces& time, int hour, int minutes);

// Reads what follows an amount's integer, once that is read: its unit, or its currency, the decimal
// separator, the decimals and the currency of the cents.
void sayAmountRest_iti(const SaysAmount& amount, const AmountSteps& steps);

// "f" for the feminine currencies (pound, lira), "m" for anything else.
const char* getGenderITI(const char* name);
// The ordinal mode of an ordinal suffix: 0 without one, 1, or 2 to 4 for the feminine and plural forms.
int ordinalModeITI(const char* suffix);

}  // namespace speech
