#pragma once
// Pauses for breath: a stretch with many vowels on both sides of a possible break gets a pause word ("~"
// with a pause phoneme) at its strongest break.
namespace speech {

struct NLPE_Context;
struct DLSTTS;

// 0.
int PauseModel(NLPE_Context* context, DLSTTS* dlstts);

}  // namespace speech
