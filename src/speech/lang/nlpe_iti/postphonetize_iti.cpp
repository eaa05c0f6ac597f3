// The Italian post-lexical rules: one stress per word (the written accent wins), the number one losing
// its final vowel before the next word, the boundary mark, and "n" + "m" fused across words.
#include <cstring>
#include <initializer_list>

#include "lang/common/PhonemeRules.h"
#include "lang/nlpe_gen/nlpe_gen.h"
#include "lang/nlpe_iti/nlpe_iti.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"

namespace speech {

namespace {

constexpr std::uint16_t kStressMark = 0x2000;
constexpr std::uint16_t kBoundaryMark = 0x0400;
constexpr std::uint8_t kNatureLetter = 53;
constexpr std::uint8_t kNaturePrep = 24;

// Windows-1252.
constexpr const char* kVowels =
    "aeio\xE1\xE9\xED\xF3\xFAyAEIO\xC1\xC9\xCD\xD3\xDAY\xE0\xE8\xEC\xF2\xF9\xC0\xC8\xCC\xD2\xD9";
constexpr const char* kAccented = "\xE1\xE9\xED\xF3\xFA\xC1\xC9\xCD\xD3\xDA\xE0\xE8\xEC\xF2\xF9\xC0\xC8\xCC\xD2\xD9";

// strchr also finds the closing zero of the set, so a zero character is ruled out first.
bool in(const char* set, char ch) { return ch && std::strchr(set, ch); }

bool isVowel(const NLPE_Phoneme* p) { return p->cls <= 4 || p->cls == 12; }

// -1 is in none of the kind lists, so a word without a token matches no kind.
int kindOf(const NLPE_Word* w) { return w && w->wordIn ? w->wordIn->type : -1; }

bool kindAmong(int kind, std::initializer_list<int> kinds) {
  for (int k : kinds) {
    if (kind == k) return true;
  }
  return false;
}

struct Rules : lang::PhonemeRules {
  void oneStress(NLPE_Word* w) {
    int stressed = 0;
    NLPE_Phoneme* last = nullptr;
    NLPE_Phoneme* p = w->firstPhoneme;
    for (int i = 0; p && i < w->phonemeCount; ++i, p = p->next) {
      // Stops counting at 2, which therefore means two or more.
      if (p->stress != 0 && stressed < 2) ++stressed;
      last = p;
    }
    const int kind = kindOf(w);
    // Only a word with several stresses needs work. Letters, the listed token kinds, words without
    // text and the last word keep the stresses they have.
    if (stressed != 2 || natureOf(w) == kNatureLetter || kindAmong(kind, {0, 4, 6, 7, 9, 10}) || !w->wordIn ||
        !w->wordIn->text || !w->text || !w->next)
      return;
    // The leftmost written accent, counted in vowels from the word's end.
    int accent = 0, vowels = 0;
    for (std::size_t i = std::strlen(w->text); i-- > 0;) {
      if (!in(kVowels, w->text[i])) continue;
      ++vowels;
      // The walk runs from the end, so the last assignment is the leftmost accent. "perché" gives
      // accent = 1: the first vowel from the end.
      if (in(kAccented, w->text[i])) accent = vowels;
    }
    int number = 0;
    bool kept = false;
    for (int i = 0; last && i < w->phonemeCount; ++i, last = last->previous) {
      if (!isVowel(last)) continue;
      ++number;
      if (accent > 0 && number == accent) {
        // The accented vowel gets a stress if it had none, and the code's mark is set along with
        // the field so that the two agree.
        if (last->stress == 0) {
          last->stress = 1;
          last->code = static_cast<std::uint16_t>(last->code | kStressMark);
        }
        continue;
      }
      if (last->stress != 1) continue;
      // Without a written accent, the stressed vowel nearest the word's end is kept and those
      // before it lose theirs.
      if (accent == 0 && !kept) {
        kept = true;
        continue;
      }
      last->stress = 0;
      // Clears the top four bits, the stress mark among them, and keeps the boundary mark: 0x2412
      // becomes 0x0412.
      last->code = static_cast<std::uint16_t>(last->code & 0x0FFF);
    }
  }

  // Looks ahead from the number word to the first sound of the next word, and removes the sound
  // just before it.
  void uno(NLPE_Word* w) {
    if (!w->text || (std::strcmp(w->text, "P#NU#CHIFF2P#01") != 0 && std::strcmp(w->text, "P#NU#CHIFF2PS#01") != 0 &&
                     std::strcmp(w->text, "P#NU#CHIFF2PL#01") != 0))
      return;
    NLPE_Word* x = w->next;
    NLPE_Phoneme* f = x ? x->firstPhoneme : nullptr;
    NLPE_Phoneme* l = before(f);
    if (!l || kindAmong(kindOf(x), {5, 7, 10, 11, 13}) || kindOf(w) == 4 || natureOf(x) == kNaturePrep) return;
    if (f->cls < 5) {
      // Before a first sound of class below 5 the final vowel goes whatever it is, except before
      // the euro's singular key.
      if (!x->text || std::strcmp(x->text, "P#CU#\x80sing") != 0) Delete_PhoEx(s, l);
      return;
    }
    if (!is(l, ITI_O) || f->cls < 6) return;
    // From here on the returns keep the full "uno", as Italian does before z, gn, s with a
    // consonant ("uno studente"), ps, pn and x.
    if (is(f, ITI_DZ) || is(f, ITI_GLIDE_J) || is(f, ITI_TS) || is(f, ITI_J) || is(f, ITI_Z)) return;
    NLPE_Phoneme* g = f->next;
    if (is(f, ITI_S) && g && g->cls >= 6) return;
    if (is(f, ITI_P) && (is(g, ITI_S) || is(g, ITI_N))) return;
    if (is(f, ITI_K) && is(g, ITI_S)) return;
    Delete_PhoEx(s, l);
  }

  // A marked sound at the end of the previous word is dropped before a first sound of class below
  // 5, and turned into a schwa before others.
  void boundary(NLPE_Word* w) {
    NLPE_Phoneme* f = w->firstPhoneme;
    NLPE_Phoneme* b = before(f);
    if (!b || !(b->code & kBoundaryMark)) return;
    if (f->cls < 5) {
      Delete_PhoEx(s, b);
    } else {
      putPhoCode_gen(c, b, postPhoCode_gen(c, ITI_SCHWA));
    }
  }

  void nm(NLPE_Word* w) {
    NLPE_Phoneme* f = w->firstPhoneme;
    NLPE_Phoneme* b = before(f);
    // The check for "mm" comes before the deletion, so a voice without it keeps its "n" and "m".
    if (!is(b, ITI_N) || !is(f, ITI_M) || postPhoCode_gen(c, ITI_MM) == 0xFFFF) return;
    Delete_PhoEx(s, b);
    putPhoCode_gen(c, f, postPhoCode_gen(c, ITI_MM));
  }
};

}  // namespace

int PostPhonetize_ITI(NLPE_Context* c, DLSTTS* s) {
  if (!c || !s) return 1;
  Rules r{c, s};
  for (NLPE_Word* w = s->wordHeader->next; w; w = w->next) {
    if (!w->firstPhoneme) continue;
    r.oneStress(w);
    // uno looks ahead while boundary and nm look back, so word order matters: once the "o" of
    // "uno" is gone, the next round can find its "n" before an "m" and fuse them.
    r.uno(w);
    // Deletions can leave the word without sounds, and the rules below read its first one
    // unchecked.
    if (!w->firstPhoneme) continue;
    r.boundary(w);
    if (w->firstPhoneme) r.nm(w);
  }
  return 1;
}

}  // namespace speech
