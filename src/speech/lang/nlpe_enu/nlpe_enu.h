#pragma once
// The US English language module (language id 0x3856): numbers, money, fractions, years, dates, times,
// house and telephone numbers read as the voice's "P#" words; pauses at line breaks; the post-lexical
// rules of aspiration, flapping and the junctions of "'s", "the" and "and". Its tones are the English
// module's. The other English modules read their numbers, years and seconds through the routines below.
//
// Every routine runs on the engine's synthesis thread, one chunk at a time; a key the voice lacks makes
// no word.
#include <cstdint>

#include "core/front/BB_dbLs.h"
#include "core/support/X_FIFO.h"

namespace speech {

struct NLPE_Context;
struct NLPE_WordIn;
struct DLSTTS;

// ---- Set-up and hooks ----
int enu_says_init(NLPE_Context* context);
int enu_init(NLPE_Context* context);
int enu_free(NLPE_Context* context);
int InitPostPhonetize_ENU(NLPE_Context* context);
int gra_pre_enu(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int gra_post_enu(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int phn2_pre_enu(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
// A "," pause word before a number that follows a number, a four-character year or an amount; 1.
int InsertPauseEx_UsEnglish(X_FIFO* arena, NLPE_Context* context, DLSTTS* dlstts);
int PostPhonetize_ENU(NLPE_Context* context, DLSTTS* dlstts);

// The post-phonetization code table's symbols, by index.
enum EnuCode {
  ENU_FLAP,
  ENU_I,
  ENU_EI,
  ENU_SCHWA,
  ENU_D,
  ENU_Z,
  ENU_R,
  ENU_R_SYLLABIC,
  ENU_I_SHORT,
  ENU_NG,
  ENU_S,
  ENU_V,
  ENU_T,
  ENU_P,
  ENU_K,
  ENU_T_H,
  ENU_P_H,
  ENU_K_H,
  ENU_CODES
};

// ---- Numbers ----
// Up to twelve digits as words; mode 0 cardinal, 1 ordinal, 2 to 5 the special forms. following: the
// first character of the next token ('_' without one). 1; 0 without digits, context or dlstts.
int sayNumtoPho_enu(X_FIFO* arena, NLPE_Context* context, DLSTTS* dlstts, const char* digits, char following, int mode);
int DecimalPart_enu(X_FIFO* arena, NLPE_Context* context, DLSTTS* dlstts, const char* integer, const char* decimals,
                    const char* decimalsAgain, char* following, const char* currency, bool money, const char* unused,
                    int mode);
// A number token read as one: the pieces of the number kind's list (null when absent).
struct EnuNumberParts {
  const char* integer = nullptr;
  const char* decimals = nullptr;
  const char* ordinal = nullptr;
  const char* currency = nullptr;
  const char* unit = nullptr;
  const char* magnitude = nullptr;  // the currency word ("m", "bn" ...)
  const char* further = nullptr;
  char separator = 0;
  char following = 0;
};
int sayNum_enu(X_FIFO* arena, NLPE_Context* context, DLSTTS* dlstts, const EnuNumberParts& parts);
int MoneyInteger_enu(X_FIFO* arena, NLPE_Context* context, DLSTTS* dlstts, const char* integer, const char* reversed,
                     const char* decimals, const char* magnitude, const char* currency);
int MoneyDecimalPart_enu(X_FIFO* arena, NLPE_Context* context, DLSTTS* dlstts, const char* integer,
                         const char* reversed, const char* decimals, const char* magnitude, const char* currency);
int NumberInit_enu(X_FIFO* arena, NLPE_Context* context, DLSTTS* dlstts, const EnuNumberParts& parts);
int sayNumAdress(X_FIFO* arena, NLPE_Context* context, DLSTTS* dlstts, const char* digits);

// ---- Years, dates, times, telephone numbers ----
// yearDigits: four characters, units first.
int Year_enu(X_FIFO* arena, NLPE_Context* context, DLSTTS* dlstts, const char* year, const char* unused,
             const char* yearDigits);
// flags: 0x02 "P#DA#S", 0x08 "P#DA#S2", 0x10 "P#DA#S3".
int sayYear_enu(DLSTTS* dlstts, NLPE_Context* context, const char* year, int flags);
int DateDefault_enu(X_FIFO* arena, NLPE_Context* context, DLSTTS* dlstts, const char* day, const char* month,
                    const char* year, int flags);
// The minutes and seconds of a time; markers: X, am, pm.
struct EnuTimeMarkers {
  bool x = false, am = false, pm = false;
};
int SayTimeSec_enu(NLPE_Context* context, DLSTTS* dlstts, int minutes, int seconds, int hour,
                   const EnuTimeMarkers& markers, const char* minutesText, const char* secondsText);
int sayTeleph_enu(X_FIFO* arena, NLPE_Context* context, DLSTTS* dlstts, const char* group);

// ---- Says slots ----
int sayNumber_enu(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayFraction_enu(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayTime_enu(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayTel_enu(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayDate_enu(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);

}  // namespace speech
