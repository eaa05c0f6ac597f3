#pragma once
// The Spanish language module (0x4656): place assimilation and stress repair after the lexical
// transcription, numerals that agree with the word after them, pauses between bare numbers, tones from
// stress, and the readers of numbers, money, fractions, years, dates, times and telephone numbers.
//
// The two Spanish variants (0x3D56, 0x3E56) and the Catalan module run on pieces of it: the readers, the
// numeral agreement, the gender test and the tone hook are exported here for them.
//
// Pieces of a token, by entry of its kind's list (a token without recorded pieces is all entry 0):
//   number     0 integer, 1 decimals, 2 ordinal suffix, 3 currency before, 4 currency after, 5 scale word
//   fraction   0 numerator, 1 denominator
//   time       0 hour, 1 minutes, 2 seconds, 3 second hour, 4 second minutes, 5 morning-marker group,
//              6 afternoon-marker group, 7 unit word, 8 trailing word, 9 marker text
//   telephone  0 number, 1 prefix word, 2 suffix word, 3 extension
//   date       0 day, 2 weekday word, 4 month number, 6 month name, 8 and 10 year, 12 and 14 the years of
//              a range, 18 second month name, 24 name field
#include <cstdint>
#include <string>

#include "core/front/BB_dbLs.h"
#include "core/support/X_FIFO.h"
#include "nlp/nlpe/Says.h"

namespace speech {

struct NLPE_Context;
struct NLPE_WordIn;
struct NLPE_Word;
struct NLPE_Phoneme;
struct DLSTTS;

// Positions in the module's phoneme-code table.
enum SpsCode {
  SPS_a,
  SPS_m,
  SPS_M,
  SPS_n,
  SPS_s,
  SPS_jj,
  SPS_f,
  SPS_p,
  SPS_b,
  SPS_k,
  SPS_g,
  SPS_x,
  SPS_W,
  SPS_N,
  SPS_t,
  SPS_d,
  SPS_nt,
  SPS_tS,
  SPS_dZ,
  SPS_J,
  SPS_L,
  SPS_T,
  SPS_nc,
  SPS_ni,
  SPS_l,
  SPS_lt,
  SPS_lc,
  SPS_li,
  SPS_rr,
  SPS_sr,
  SPS_sd,
  SPS_st,
  SPS_Z,
  SPS_D,
  SPS_B,
  SPS_G,
  SPS_Bh,
  SPS_Dh,
  SPS_Gh,
  SPS_ti,
  SPS_z,
  SPS_i,
  SPS_u,
  SPS_j,
  SPS_w,
  SPS_e,
  SPS_o,
  SPS_CODES
};

// ---- Set-up and hooks ----
int sps_says_init(NLPE_Context* context);
int sps_init(NLPE_Context* context);
int sps_free(NLPE_Context* context);
int InitPostPhonetize_SPS(NLPE_Context* context);
int gra_pre_sps(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int gra_post_sps(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int phn2_pre_sps(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int ton_pre_sps(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);

int PostPhonetize_SPS(NLPE_Context* context, DLSTTS* dlstts);
int postword_spanish(NLPE_Context* context, DLSTTS* dlstts);
int InsertPauseEx_Spanish(NLPE_Context* context, DLSTTS* dlstts);
int Tone_SPS(NLPE_Context* context, DLSTTS* dlstts);
// 'f' or 'm' for the word that follows a numeral.
char getGenderSPS(const char* text);
// Text of two characters or more ending in "1" but not "11" (21, 31, ...).
bool spsEndsInOne(const char* text);

// Shared stress helpers of the three Spanish modules.
void spsStress(NLPE_Phoneme* p);
void spsUnstress(NLPE_Phoneme* p);

// ---- Readers ----
int sayNumber_sps(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
// The number item of sayNumber_sps handed to the given amount reader (the variant module's own).
using SpsNumberReader = int (*)(X_FIFO* arena, NLPE_Context* context, DLSTTS* dlstts, const char* integer,
                                const char* decimals, const char* currencyBefore, const char* suffix, const char* scale,
                                const char* currencyAfter, char separator, char gender);
int sayNumberWith_sps(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn, SpsNumberReader number);
int sayTel_sps(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayDate_sps(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayTime_sps(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayFraction_sps(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);

// The cardinal and ordinal reader (mode 0 cardinal, 1 ordinal, 2 feminine, 3 masculine plural, 4
// feminine plural, 5 a denominator); 0 for missing arguments, else 1.
int sayNumtoPho_sps(X_FIFO* arena, NLPE_Context* context, DLSTTS* dlstts, const char* digitText, char gender, int mode);
// An amount: integer and decimal digits, the currency before, the ordinal suffix, the scale word, the
// currency after (each may be null), the decimal separator and the gender character.
int sayNum_sps(X_FIFO* arena, NLPE_Context* context, DLSTTS* dlstts, const char* integer, const char* decimals,
               const char* currencyBefore, const char* suffix, const char* scale, const char* currencyAfter,
               char separator, char gender);
// sayNum_sps with the given cardinal and ordinal reader (the variant module's own).
using SpsIntegerReader = int (*)(X_FIFO* arena, NLPE_Context* context, DLSTTS* dlstts, const char* digitText,
                                 char gender, int mode);
int sayNumWith_sps(X_FIFO* arena, NLPE_Context* context, DLSTTS* dlstts, const char* integer, const char* decimals,
                   const char* currencyBefore, const char* suffix, const char* scale, const char* currencyAfter,
                   char separator, char gender, SpsIntegerReader integerReader);
int MoneyDecimalPart_sps(X_FIFO* arena, NLPE_Context* context, DLSTTS* dlstts, const char* integer,
                         const char* reversedDecimals, const char* decimals, const char* scale, const char* currency);
// The denominator in the given mode; 1 when it was read, 0 when nothing was made.
int FractionDenumerator_sps(X_FIFO* arena, NLPE_Context* context, DLSTTS* dlstts, const char* denominator, int mode);
int sayYear_sps(DLSTTS* dlstts, NLPE_Context* context, const char* year, int suffixFlags);
// A date's numeric reader: day and month (two digits, null when absent), the year text and its flags.
using NumericDateReader_sps = int (*)(DLSTTS*, NLPE_Context*, const char* day, const char* month, const char* year,
                                      int flags);
// The date reader with the given numeric reader.
int sayDateWith_sps(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn, NumericDateReader_sps numeric);
int sayDate_default_sps(DLSTTS* dlstts, NLPE_Context* context, const char* day, const char* month, const char* year,
                        int suffixFlags);
// The year's four-character form (a two-digit year gets its century) in out[5].
void sayDateGen4Digit_sps(NLPE_Context* context, const char* year, char out[5]);

// The parts of a time; absent parts are null.
struct SpsTime {
  const char* hour;
  const char* minutes;
  const char* seconds;
  const char* hour2;
  const char* minutes2;
  const char* morning;    // the morning-marker group
  const char* afternoon;  // the afternoon-marker group
  const char* marker;     // the marker text
  const char* unit;
  const char* trailing;
};
int SayTimeSec_sps(NLPE_Context* context, DLSTTS* dlstts, const SpsTime& t);
int SayTimeMin_sps(NLPE_Context* context, DLSTTS* dlstts, const SpsTime& t);
int SayTimeAfter_sps(NLPE_Context* context, DLSTTS* dlstts, const SpsTime& t);
// A time token without recorded pieces is "h:mm": its hour and minutes, kept in the two strings.
void spsBareTime(const NLPE_WordIn* wordIn, SpsTime& t, std::string& hourText, std::string& minuteText);
// After the hour: the seconds (with their minutes) by `seconds`, else the minutes by `minutes`, of `said`;
// then the marks of the day of `t`.
using SpsTimeStep = int (*)(NLPE_Context*, DLSTTS*, const SpsTime&);
void spsSayTimeRest(NLPE_Context* context, DLSTTS* dlstts, const SpsTime& said, const SpsTime& t, SpsTimeStep seconds,
                    SpsTimeStep minutes);
int sayTeleph_sps(X_FIFO* arena, NLPE_Context* context, DLSTTS* dlstts, const char* digitText, int count);

// A number's first twelve characters reversed, units first (leading zeros kept), as the Spanish and
// Portuguese number readers walk them; '0' past the top.
struct SpsReversed {
  char d[13] = {};
  std::int32_t n = 0;

  explicit SpsReversed(const std::string& text) { n = sayNumRevert(text.c_str(), d); }
  char at(int i) const { return i < n ? d[i] : '0'; }
  std::int64_t value(int high, int low) const { return digits(d, high, low); }
  // Tens then units of the group whose units stand at position i.
  std::string tu(int i) const { return std::string{at(i + 1), at(i)}; }
};

// The ordinal mode of an ordinal suffix: 0 without one, 3 "os", 4 "as", 2 the feminine marks, else 1.
int spsOrdinalMode(const char* suffix);

// The number of codes of a transcription, and a word's last code dropped (a transcription never loses
// more codes than it holds), for the Spanish and Portuguese numeral rules.
std::size_t spsCodeCount(const std::uint16_t* codes);
void spsDropLastCode(NLPE_Word* word);

// Says-table helpers the variants share: a piece of the token (on the work arena; the caller frees it),
// the pause word of a telephone group and a digit read as a word.
char* spsPiece(NLPE_Context* context, NLPE_WordIn* wordIn, int entry, std::int32_t* start = nullptr);
// The entry's second piece (its sub-match matched again later in the token); null when there is none.
char* spsSecondPiece(NLPE_Context* context, NLPE_WordIn* wordIn, int entry, std::int32_t* start = nullptr);
// A piece of a date token and where it stands; there when its entry matched.
struct SpsDatePart {
  std::string text;
  std::int32_t start = -1;
  std::int32_t end = -1;
  bool there = false;
};
SpsDatePart spsDatePart(NLPE_Context* context, NLPE_WordIn* wordIn, int entry);
// The end of a range: the entry matched a second time (none without the first), its digits only when
// asked.
SpsDatePart spsSecondDatePart(NLPE_Context* context, NLPE_WordIn* wordIn, const SpsDatePart& first, int entry,
                              bool digits);
void spsFree(NLPE_Context* context, char* piece);
void spsPauseWord(NLPE_Context* context, DLSTTS* dlstts);
void spsSayDigit(NLPE_Context* context, DLSTTS* dlstts, char digit);
// A telephone token whose digit groups go to the given group reader first (0 from it: read as a number).
int spsSayTelWith(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn,
                  int (*group)(X_FIFO*, NLPE_Context*, DLSTTS*, const char*, int));

}  // namespace speech
