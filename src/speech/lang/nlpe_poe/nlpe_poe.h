#pragma once
// The Portuguese language module (0x4556): liaison phonemes kept or dropped at word boundaries, the
// junction and vowel-merging rules across them, the numerals one and two made masculine by the word
// after them, and tones from stress. The second Portuguese module (0x4456) runs on its numeral pass.
#include <cstdint>

#include "core/front/BB_dbLs.h"

namespace speech {

struct NLPE_Context;
struct NLPE_WordIn;
struct DLSTTS;

// Positions in the module's phoneme-code table.
enum PoeCode {
  POE_S,
  POE_6,
  POE_u_,
  POE_oj,
  POE_z,
  POE_Z,
  POE_f,
  POE_v,
  POE_d,
  POE_D,
  POE_b,
  POE_B,
  POE_g,
  POE_G,
  POE_s,
  POE_r,
  POE_R,
  POE_l,
  POE_w,
  POE_W,
  POE_j,
  POE_schwa,
  POE_a,
  POE_6_,
  POE_a_,
  POE_u,
  POE_i,
  POE_i_,
  POE_iw,
  POE_E,
  POE_O,
  POE_CODES
};

int poe_says_init(NLPE_Context* context);
int poe_init(NLPE_Context* context);
int poe_free(NLPE_Context* context);
int InitPostPhonetize_POE(NLPE_Context* context);
int gra_pre_poe(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int gra_post_poe(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int phn2_pre_poe(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int ton_pre_poe(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);

int PostPhonetize_POE(NLPE_Context* context, DLSTTS* dlstts);
int postword_portuguese(NLPE_Context* context, DLSTTS* dlstts);
int Tone_POE(NLPE_Context* context, DLSTTS* dlstts);

// ---- Readers (pieces by entry: number 0 integer, 2 decimals, 4 ordinal suffix, 6 currency, 8 unit, 10
// multiplier word; fraction 0 and 2; time 0 hour, 2 minutes, 4 seconds, 6 a further word, 8 morning and
// 10 afternoon mark, 12 the day part judged by the end hour; a second
// hour or minutes piece is the end of a range; telephone 0 prefix word, 2 number, 4 suffix word, 6 extension; date 0
// day, 2 weekday, 4 month, 6 and 18 names, 8 or 10 year, 12 and 14 a range of years, 24 a name field) ----
char getGenderPOE(const char* text);
int sayNumtoPho_poe(NLPE_Context* context, DLSTTS* dlstts, const char* digitText, char gender, int mode);
int sayNum_poe(NLPE_Context* context, DLSTTS* dlstts, const char* integer, const char* decimals, const char* suffix,
               const char* currency, const char* unit, const char* multiplier, char separator);
int sayNumber_poe(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
// The number item of sayNumber_poe handed to the given amount reader (the second module's own).
using PoeNumberReader = int (*)(NLPE_Context* context, DLSTTS* dlstts, const char* integer, const char* decimals,
                                const char* suffix, const char* currency, const char* unit, const char* multiplier,
                                char separator);
int sayNumberWith_poe(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn, PoeNumberReader number);
int sayFraction_poe(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayYear_poe(DLSTTS* dlstts, NLPE_Context* context, const char* year, int flags);
int sayDate_poe(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayTime_poe(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
// The time reader of both Portuguese modules; the end hour of a range (two digits) goes to endHour.
using PoeEndHourReader = void (*)(DLSTTS* dlstts, NLPE_Context* context, const char* hour);
int sayTimeItem_poe(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn, PoeEndHourReader endHour);
// The end hour 1 of a range: its own hyphen word and the hour; 1 when said, 0 (nothing said) otherwise.
int SayTimeHour2_poe(DLSTTS* dlstts, NLPE_Context* context, const char* hour);
int sayTel_poe(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);

}  // namespace speech
