/*
 * Maps tone codes to text labels and fills in syllable tone, stress and speed marks, and sorts
 * words into function-word classes. ToneDico and RetrieveStressLevel walk the syllable layer and
 * read its phonemes, so they need the syllables and phoneme roles to be in place already. Tones
 * are set through setSylTone, which keeps the code and its label in agreement.
 */
#include "nlp/nlpe/Tones.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/support/BBANSI.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"

namespace speech {

namespace {

const char* const kLabels[35] = {"??0", ".",   "l",   "ll",   "HH",   "L-L-", "HL",   "hh",   "HL-",
                                 "L-",  "P1",  "P2",  "P3",   "P4",   "H/H",  "H+H+", "XX",   "HP1",
                                 "HP2", "HP3", "X1",  "X2",   "X3",   "X4",   "X5",   "X6",   "XH",
                                 "XL-", "XHL", "XHP", "XHP1", "XHP2", "XHP3", "XH/H", "XH+H+"};
const char* const kBlock[9] = {"H", "L_", "HL", "HP", "HP1", "HP2", "HP3", "H/H", "H+H+"};

// The levelled labels "X" n + suffix, built once; engines on several threads may ask at the same time.
const std::string* levelled() {
  // Initialisation of a local static runs once even with several threads, and the strings live
  // until exit, so the pointers toneLabel hands out stay valid.
  static const std::array<std::string, 54> labels = [] {
    std::array<std::string, 54> made;
    for (int n = 1; n <= 6; ++n) {
      for (int k = 0; k < 9; ++k) made[static_cast<std::size_t>((n - 1) * 9 + k)] = "X" + std::to_string(n) + kBlock[k];
    }
    return made;
  }();
  return labels.data();
}

constexpr int kSpeedMark = 12;

}  // namespace

// Codes 0 to 34 come from the fixed table, 35 to 88 from the levelled labels, nine per level. Code
// 48 gives index 13, which is level 2, entry 4: "X2HP1".
const char* toneLabel(int tone) {
  if (tone < 0 || tone > TONE_SYL_BOUNDARY) return nullptr;
  if (tone < 35) return kLabels[tone];
  if (tone == TONE_SYL_BOUNDARY) return "SYL_BOUNDARY";
  return levelled()[tone - 35].c_str();
}

void setSylTone(NLPE_Syllable* y, int tone) {
  if (!y) return;
  const char* label = toneLabel(tone);
  if (!label) {
    std::fprintf(stderr, "FATAL: sylltone %i\n", tone);
    return;
  }
  y->tone = static_cast<std::uint8_t>(tone);
  BBANSI_strncpy(y->label, label, sizeof y->label - 1);
  // The copy may fill the field without a terminating 0, so one is always written.
  y->label[sizeof y->label - 1] = 0;
}

int ToneDico(NLPE_Context*, DLSTTS* s) {
  if (!s) return 1;
  for (NLPE_Syllable* y = s->syllableHeader->next; y; y = y->next) {
    // Only the first phoneme is looked at; a tone outside 2 to 88 leaves the syllable's tone as it
    // was.
    const NLPE_Phoneme* p = y->firstPhoneme;
    if (p && p->tone >= 2 && p->tone <= 88) setSylTone(y, p->tone);
  }
  return 1;
}

int RetrieveStressLevel(NLPE_Context*, DLSTTS* s) {
  if (!s) return 1;
  for (NLPE_Syllable* y = s->syllableHeader->next; y; y = y->next) {
    std::int16_t level = 0;
    const NLPE_Phoneme* p = y->firstPhoneme;
    // The phoneme count stops the search from running into the next syllable. The first phoneme
    // with role 2, the nucleus, decides; a stress of 7 or more, or no nucleus, gives 0.
    for (int i = 0; p && i < y->phonemeCount; ++i, p = p->next) {
      if (p->signed1 != 2) continue;
      level = p->stress < 7 ? p->stress : 0;
      break;
    }
    y->stress = level;
  }
  return 1;
}

int setSpeedSyl(NLPE_Context* c, NLPE_Syllable* y, int percentage) {
  if (!c || !y) return 0;
  auto mark = [&](NLPE_Syllable* at, int value) {
    char text[kSpeedMark + 1];
    // Limiting the value to 0 to 999 keeps the text within kSpeedMark characters: "ssy=rspd 999"
    // is exactly 12.
    std::snprintf(text, sizeof text, "ssy=rspd %d", value < 0 ? 0 : value > 999 ? 999 : value);
    auto* t = static_cast<NLPE_Tag*>(X_FIFO_malloc(c->layerArena, sizeof(NLPE_Tag)));
    auto* copy = static_cast<char*>(X_FIFO_malloc(c->layerArena, sizeof text));
    if (!t || !copy) return false;
    std::memcpy(copy, text, sizeof text);
    *t = NLPE_Tag{copy, nullptr, 0};
    // Marks are appended, so when syllables are handled left to right, the 100 left by the
    // previous call stands before the syllable's own mark.
    auto** end = reinterpret_cast<NLPE_Tag**>(&at->list);
    while (*end) end = &(*end)->next;
    *end = t;
    return true;
  };
  if (!mark(y, percentage)) return -1;
  // The 100 ends the change after one syllable; the last syllable has no follower and needs none.
  // On failure here the first mark stays in place.
  if (y->next && !mark(y->next, 100)) return -1;
  return 0;
}

int FunctionWord(const NLPE_Word* w) {
  if (!w) return 0;
  switch (w->type) {
    case 29: return 2;
    case 28:
    case 44:
    case 45: return 3;
    case 33:
    case 46: return 4;
    case 12:
    case 15:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26:
    case 27:
    case 34:
    case 35:
    case 36:
    case 37:
    case 39:
    case 42:
    case 43:
    case 55:
    case 56:
    case 57: {
      // Read as unsigned so that a stored -1 compares equal to 255; that value and 1 take the word
      // out of class 1.
      const auto markByte = static_cast<std::uint8_t>(w->signed2);
      return markByte == 255 || markByte == 1 ? 0 : 1;
    }
    default: return 0;
  }
}

}  // namespace speech
