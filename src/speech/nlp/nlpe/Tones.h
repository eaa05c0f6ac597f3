#pragma once
// Syllable tones (a fixed inventory of 90 intonation labels), stress levels, relative syllable speed and
// the function-word classes the modules' tone steps read.
#include <cstdint>

namespace speech {

struct NLPE_Context;
struct DLSTTS;
struct NLPE_Syllable;
struct NLPE_Word;

inline constexpr int TONE_COUNT = 90;
inline constexpr int TONE_SYL_BOUNDARY = 89;

// The label of a tone code, null above 89.
const char* toneLabel(int tone);
// Tones the transcriptions carry (indexes 2 to 88 on a syllable's first phoneme); 1.
int ToneDico(NLPE_Context* context, DLSTTS* dlstts);
// Sets the tone and as much of its label as the field holds; a tone above 89 is reported and ignored.
void setSylTone(NLPE_Syllable* syllable, int tone);
// Every syllable's stress level from its nucleus; 1.
int RetrieveStressLevel(NLPE_Context* context, DLSTTS* dlstts);
// A speed mark on the syllable and a mark of 100 on the next one; 0 (-1 when memory is short).
int setSpeedSyl(NLPE_Context* context, NLPE_Syllable* syllable, int percentage);
int FunctionWord(const NLPE_Word* word);

}  // namespace speech
