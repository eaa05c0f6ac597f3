#pragma once
// The Flemish language module: the Dutch module with its own pauses between number-like tokens, its own
// integer and year readers and its own wording of minutes and seconds.
#include <cstdint>

#include "core/front/BB_dbLs.h"

namespace speech {

struct NLPE_Context;
struct NLPE_WordIn;
struct DLSTTS;
struct DateParts;
struct NumberItem;

int dub_says_init(NLPE_Context* context);
int dub_init(NLPE_Context* context);
int dub_free(NLPE_Context* context);

int InitPostPhonetize_DUB(NLPE_Context* context);
int InsertPauseEx_Flemish(NLPE_Context* context, DLSTTS* dlstts);
int PostPhonetize_DUB(NLPE_Context* context, DLSTTS* dlstts);
int gra_pre_dub(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int gra_post_dub(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int phn2_pre_dub(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int ton_pre_dub(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int ton_post_dub(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);

int sayNumber_dub(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayDate_dub(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayDate_default_dub(DLSTTS* dlstts, NLPE_Context* context, const DateParts& parts);
int sayTime_dub(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayFraction_dub(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayNumtoPho_dub(DLSTTS* dlstts, NLPE_Context* context, const char* digitText, char next, int mode);
// A whole number, decimal or amount, its integers read the Flemish way.
int sayNum_dub(DLSTTS* dlstts, NLPE_Context* context, NumberItem item);
// A year's digits by their century, else as a whole number; sayYear_dub adds the era mark the flags ask.
int Year_dub(DLSTTS* dlstts, NLPE_Context* context, const char* text);
int sayYear_dub(DLSTTS* dlstts, NLPE_Context* context, const char* text, int flags);

}  // namespace speech
