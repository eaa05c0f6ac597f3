#pragma once
// The Swedish language module: word and compound stress, phrase stress from the voice's "STI" rules,
// retroflexion and velar assimilation across word boundaries, pauses before conjunctions, function-word
// tones; and the readers of numbers, amounts, fractions, telephone numbers, years, times and dates.
//
// The readers are exported: another module reads its numbers and dates through them.
#include <cstdint>
#include <string>

#include "core/front/BB_dbLs.h"
#include "core/support/X_FIFO.h"
#include "lang/common/KeyReader.h"

namespace speech {

struct NLPE_Context;
struct NLPE_Word;
struct NLPE_WordIn;
struct DLSTTS;

int sws_says_init(NLPE_Context* context);
int sws_init(NLPE_Context* context);
int sws_free(NLPE_Context* context);

// ---- Hooks and their workers ----
int InitPostPhonetize_SWS(NLPE_Context* context);
int gra_pre_sws(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int gra_post_sws(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int phn2_pre_sws(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int ton_pre_sws(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int ton_post_sws(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int InsertPauseEx_Swedish(NLPE_Context* context, DLSTTS* dlstts);
// 0 when nothing was done (no text object or no "STI" rules), else 1.
int PostPhonetize_SWS(NLPE_Context* context, DLSTTS* dlstts);
int FunctionWordSWS(NLPE_Context* context, const NLPE_Word* word);
int Tone_SWS(NLPE_Context* context, DLSTTS* dlstts);
int ToneEmph_SWS(NLPE_Context* context, DLSTTS* dlstts);

// ---- Says routines (the token at the word-in cursor) ----
int sayNumber_sws(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayTel_sws(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayFraction_sws(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayDate_sws(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayTime_sws(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);

// Reading modes of the number reader.
inline constexpr int SWS_CARDINAL = 0;
inline constexpr int SWS_ORDINAL = 1;
inline constexpr int SWS_ORDINAL_A = 2;  // written with the suffix ":a"
inline constexpr int SWS_DENOMINATOR = 5;

// The cardinal and ordinal reader of a digit string; following is the first character of the next word
// ("_" at the end, 0 when unknown). 0 when the string, context or layers are missing, else 1.
int sayNumtoPho_sws(X_FIFO* arena, NLPE_Context* context, DLSTTS* dlstts, const char* digitString, char following,
                    int mode);
// What another language reading its numbers through the Swedish reader says differently.
struct SwsNumberRules {
  // "P#NU#THOUSANDS1" for a single thousand only when hundreds of thousands are said before it.
  bool thousandsOneAfterHundreds = false;
  // The key prefix of a cardinal's last tens and units ("P#NU#CHIFF2P...#"); the Swedish choice when null.
  const char* (*unitsPrefix)(const NLPE_Context* context, const char* reversed, char following) = nullptr;
};
int sayNumtoPho_sws(X_FIFO* arena, NLPE_Context* context, DLSTTS* dlstts, const char* digitString, char following,
                    int mode, const SwsNumberRules& rules);
// A number with its currency, scale word and decimals (any text may be null or empty); separator is the
// decimal separator character or 0.
int sayNum_sws(X_FIFO* arena, NLPE_Context* context, DLSTTS* dlstts, const char* integer, const char* decimals,
               const char* currencyBefore, const char* ordinalSuffix, const char* scale, const char* currencyAfter,
               char separator, char following, const char* extra);
int DecimalPart_sws(X_FIFO* arena, NLPE_Context* context, DLSTTS* dlstts, const char* decimals,
                    const char* currencyBefore, const char* scale);
int MoneyInteger_sws(X_FIFO* arena, NLPE_Context* context, DLSTTS* dlstts, const char* integer, const char* decimals,
                     const char* currency, const char* scale);
int MoneyDecimalPart_sws(X_FIFO* arena, NLPE_Context* context, DLSTTS* dlstts, const char* decimals,
                         const char* currency, const char* scale);
int FractionDenumerator_sws(X_FIFO* arena, NLPE_Context* context, DLSTTS* dlstts, const char* numerator,
                            const char* denominator);
// A telephone token: prefix word, runs of digits each read by readRun, "+", suffix word and the extension
// digit by digit.
int sayTelephone_sws(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn,
                     void (*readRun)(NLPE_Context* context, DLSTTS* dlstts, const std::string& run));
int sayTeleph_sws(X_FIFO* arena, NLPE_Context* context, DLSTTS* dlstts, const char* group, std::int32_t length);
// A year as two pairs (or a plain number below 100), then the suffix word of flags 0x02, 0x08 or 0x10.
int sayYear_sws(DLSTTS* dlstts, NLPE_Context* context, const char* year, int flags);
// A numeric date: order 6 or 7 reads year, month, day; any other day, month, year. link is 4 for a date
// written day "/" month and a blank before the year.
// The pieces of a date token, digits only or through the translation table: day, second day (a range),
// weekday name, name field, month number, second month number, month name, second name field, year,
// range years.
struct SwsDatePieces {
  lang::Piece d, d2, w, a, m, m2, n, n2, y, y1, y2;
  // A day and a month number with no names, no day range and no year range.
  bool numeric() const;
  // The order of the words before the month: "1302" day first, "4102" weekday after the month, else "1402".
  std::string order() const;
};
SwsDatePieces datePieces_sws(NLPE_Context* context, const NLPE_WordIn* wordIn);
// The words of an order's steps: 1 weekday, 3 name field, 4 month name, 0 day, 2 second day.
void sayDateOrder_sws(NLPE_Context* context, DLSTTS* dlstts, const SwsDatePieces& pieces, const std::string& order);
// The words of an order; a day-first range across two months says each day with its own month. True
// when it did, the month words then being said.
bool sayDateWords_sws(NLPE_Context* context, DLSTTS* dlstts, const SwsDatePieces& pieces, const std::string& order);
int DateDefault_sws(X_FIFO* arena, NLPE_Context* context, DLSTTS* dlstts, const char* day, const char* month,
                    const char* year4, const char* yearWritten, int order, int link);
// What another module reading dates as Swedish does its own way: the date in digits, the year reader,
// whether "P#DA#3RDEXTRA" closes a month name, and whether a two-digit year after one takes its century.
struct SwsDateRules {
  void (*numeric)(DLSTTS*, NLPE_Context*, const SwsDatePieces&);
  int (*year)(DLSTTS*, NLPE_Context*, const char* year, int flags);
  bool closingAfterName;
  bool completeYearAfterName;
};
int sayDateWith_sws(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn, const SwsDateRules& rules);

}  // namespace speech
