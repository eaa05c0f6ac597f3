#pragma once
// The Catalan language module (0x4E56, Windows-1252 text): "one" and "two" that agree with the word after
// them, the joints of words (clitics after a hyphen, voicing, degemination, lenition), the Spanish tones,
// and readers of numbers, money, fractions, telephone numbers, times and dates whose words come from the
// voice's dictionary.
//
// Pieces of a token, by entry of its kind's list:
//   number     0 integer, 1 decimals, 2 ordinal marker, 3 currency before, 4 currency after, 5 second
//              currency word
//   fraction   0 numerator, 1 denominator
//   telephone  0 leading text, 1 number, 2 trailing text, 3 extension
//   time       0 hours, 1 minutes (their second pieces: a range's second hour and minutes), 2 seconds,
//              3-5 the three qualifiers (unit word, afternoon group, morning group), 6 the marker text,
//              7 a leading text
//   date       0 day (second piece: the end of a day range), 2 weekday, 4 numeric month (second piece: a
//              month range), 6 month name, 8 or 10 year, 12 and 14 the years of a range, 18 a second text
//              field, 24 a text field
#include <cstdint>
#include <string>

#include "core/front/BB_dbLs.h"

namespace speech {

struct NLPE_Context;
struct NLPE_WordIn;
struct DLSTTS;

// Positions in the module's phoneme-code table.
enum CasCode {
  CAS_n,
  CAS_nn,
  CAS_schwa,
  CAS_r,
  CAS_l,
  CAS_L,
  CAS_J,
  CAS_t,
  CAS_f,
  CAS_s,
  CAS_S,
  CAS_v,
  CAS_z,
  CAS_Z,
  CAS_b,
  CAS_d,
  CAS_g,
  CAS_B,
  CAS_D,
  CAS_G,
  CAS_CODES
};

// ---- Set-up and hooks ----
int cas_says_init(NLPE_Context* context);
int cas_init(NLPE_Context* context);
int cas_free(NLPE_Context* context);
// The code table of the 20 symbols the joint rules name; -1 when the voice lacks one of them, else 0.
int InitPostPhonetize_CAS(NLPE_Context* context);
int gra_pre_cas(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int gra_post_cas(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int phn2_pre_cas(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
// 'f' or 'm' for the word after a numeral.
char getGenderCAS(const char* text);
// Number words ending in "1" or "2" (their dictionary forms are the feminine ones) shortened before a
// masculine word, after a year and at a phrase end; 0.
int postword_catalan(NLPE_Context* context, DLSTTS* dlstts);
// The rules at each joint of two words; 0.
int PostPhonetize_CAS(NLPE_Context* context, DLSTTS* dlstts);

// ---- Readers ----
int sayNumber_cas(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayFraction_cas(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayTel_cas(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayTime_cas(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayDate_cas(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
// A digit string in four groups (billions to units): mode 0 cardinal, 1 ordinal, 2 ordinal with its own
// scale words, 3 masculine plural ordinal, 4 feminine plural ordinal, 5 fraction denominator; gender 'f'
// makes the hundreds feminine; following is the next character ("_" the end). The words said.
int sayNumtoPho_cas(NLPE_Context* context, DLSTTS* dlstts, const std::string& digits, char gender, int mode,
                    char following);
// A year: its century key and last two digits, else the whole number.
void sayYear_cas(NLPE_Context* context, DLSTTS* dlstts, const std::string& year);
// Two years around the range's hyphen, a short second year completed from the first (1998-9: 1999).
void sayYearRange_cas(NLPE_Context* context, DLSTTS* dlstts, const std::string& first, const std::string& second);

}  // namespace speech
