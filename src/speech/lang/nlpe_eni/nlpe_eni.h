#pragma once
// The English module that groups large numbers in lakhs and crores (language id 0x4D56). Everything but
// its integer reader is the English module's: those routines choose this reader by the language id.
#include <cstdint>
#include <string>

#include "core/front/BB_dbLs.h"

namespace speech {

struct NLPE_Context;
struct NLPE_WordIn;
struct DLSTTS;
struct DateParts;
struct NumberItem;

int eni_says_init(NLPE_Context* context);
int eni_init(NLPE_Context* context);
int eni_free(NLPE_Context* context);
// The English hooks under this module's names.
int gra_pre_eni(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int gra_post_eni(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int phn2_pre_eni(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);

int sayTel_eni(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayTeleph_eni(DLSTTS* dlstts, NLPE_Context* context, const char* run);
int sayDate_eni(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayTime_eni(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayDate_default_eni(DLSTTS* dlstts, NLPE_Context* context, const DateParts& parts);

// Up to twelve digits in lakhs and crores; mode 0 cardinal, 1 ordinal, 2 to 5 the special forms (5 the
// fraction denominators). next: the character after the number. 0 without dlstts, context or digits, else 1.
int sayNumtoPho_eni(DLSTTS* dlstts, NLPE_Context* context, const char* digitText, char next, int mode);
// Numbers and fractions as the English module reads them, with the integers in lakhs and crores.
int sayNumber_eni(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
// The English number item's reader and steps, the integers read in lakhs and crores.
int sayNum_eni(DLSTTS* dlstts, NLPE_Context* context, NumberItem item);
int MoneyInteger_eni(DLSTTS* dlstts, NLPE_Context* context, const NumberItem& item);
int DecimalPart_eni(DLSTTS* dlstts, NLPE_Context* context, const NumberItem& item, const std::string& decimals,
                    bool subUnit);
int sayFraction_eni(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);

}  // namespace speech
