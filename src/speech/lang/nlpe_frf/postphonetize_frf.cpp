// The French post-lexical rules, word by word against the word before: the feminine number one, liaison
// by the latent consonant's class, number-final consonants (second variant), hyphenated clitics, "neuf"
// before years and hours, schwa insertion and merging; then the aspirated-h markers go.
#include <cstring>
#include <initializer_list>

#include "core/support/BBANSI.h"
#include "lang/nlpe_frf/nlpe_frf.h"
#include "lang/nlpe_gen/nlpe_gen.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/PostPho.h"

namespace speech {

namespace {

using namespace frf;

// Bits 8 to 10 of a phoneme code hold the liaison class, read as 0 to 7 after the shift.
constexpr std::uint16_t kLiaisonMask = 0x700;
constexpr std::uint8_t kAttributeMergeS = 4;

bool among(int n, std::initializer_list<int> values) {
  for (int v : values) {
    if (n == v) return true;
  }
  return false;
}

bool startsWith(const char* text, const char* prefix) {
  return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool endsWithNoCase(const char* text, const char* ending) {
  const std::size_t n = std::strlen(text), k = std::strlen(ending);
  // The length test comes first, so text + n - k cannot point before the start of the text.
  return n >= k && BBANSI_stricmp(text + n - k, ending) == 0;
}

// A vowel or a glide: a latent consonant may link onto it.
bool liaisonOpen(const NLPE_Phoneme* p) { return p && (p->cls <= 4 || p->cls == 12); }

// The rules for one pair of words. Throughout, p is the earlier word, w the later one and f the
// first phoneme of w; the consonant in question is the phoneme just before f. The flag made tells
// schwa whether a linking consonant now stands between the words.
struct Rules {
  NLPE_Context* c;
  DLSTTS* s;
  bool made = false;

  std::uint16_t code(int index) const { return postPhoCode_gen(c, index); }
  // Whole-code comparison; a symbol the voice lacks matches nothing.
  bool is(const NLPE_Phoneme* p, int index) const { return p && code(index) != 0xFFFF && p->code == code(index); }
  // Compares the low byte only, so a consonant still carrying its liaison class in the upper bits
  // is recognised.
  bool isLow(const NLPE_Phoneme* p, int index) const {
    return p && code(index) != 0xFFFF && (p->code & 0xFF) == (code(index) & 0xFF);
  }
  // The list header is not a phoneme; turning it into null lets the rules stop at the start of the
  // chunk.
  NLPE_Phoneme* real(NLPE_Phoneme* p) const { return p && p != s->phonemeHeader ? p : nullptr; }
  NLPE_Phoneme* before(NLPE_Phoneme* f) const { return real(f->previous); }

  void make(NLPE_Phoneme* l) {
    Activate_PhoEx(l);
    if (NLPE_Phoneme* q = real(l->previous)) destroy_liaisons(s, q);
    made = true;
  }
  void drop(NLPE_Phoneme* l) {
    destroy_liaisons(s, l);
    made = false;
  }

  // Decides from the natures of both words, then from the sound of f. A determiner (15) before a
  // noun (13) links if f is a vowel or glide, as in "les amis"; a noun before a verb (11) does not
  // link.
  void general(NLPE_Phoneme* f, int cNature, int wNature) {
    NLPE_Phoneme* l = before(f);
    if (!l) return;
    const bool dropIt = (among(cNature, {15, 57, 41, 18}) && !among(wNature, {13, 14, 16, 11, 10})) ||
                        (among(cNature, {13, 14}) && !among(wNature, {13, 14, 10})) || wNature == 25 ||
                        (wNature == 55 && cNature != 12);
    if (!dropIt && liaisonOpen(f)) {
      make(l);
    } else {
      drop(l);
    }
  }

  // The latent consonant goes, and the consonant before it (if any) decides by the general rule.
  void deleteThenGeneral(NLPE_Phoneme* l, NLPE_Phoneme* f, int cNature, int wNature) {
    Delete_PhoEx(s, l);
    general(f, cNature, wNature);
  }

  void punctuation(NLPE_Phoneme* l, NLPE_Phoneme* f, int cNature, int wNature) {
    // Before these natures the consonant sounds whatever f is.
    if (among(wNature, {28, 44, 45, 29})) {
      make(l);
    } else {
      deleteThenGeneral(l, f, cNature, wNature);
    }
  }

  void liaison(NLPE_Phoneme* f, int cNature, int wNature) {
    NLPE_Phoneme* l = before(f);
    // With no phoneme before f the class is 0, which only clears made.
    const int k = l ? (l->code & kLiaisonMask) >> 8 : 0;
    switch (k) {
      case 0: made = false; break;
      case 2: {
        if (among(wNature, {13, 10, 31, 14}) && liaisonOpen(f)) {
          make(l);
          break;
        }
        Delete_PhoEx(s, l);
        // The nasal liaison not made: the oral vowel left before it is nasal again.
        if (NLPE_Phoneme* v = before(f)) {
          // The deletion above has made the vowel the phoneme before f. Index 9 maps to 12, 10 to
          // 13 and 11 to 14, so "O" becomes "o~" while "E" and "i" both become "e~".
          for (int i = 0; i < 3; ++i) {
            if (!is(v, FRF_O + i)) continue;
            putPhoCode_gen(c, v, code(FRF_NASAL_O + i));
            break;
          }
        }
        made = false;
        break;
      }
      case 3: {
        const bool second = c->languageId == kLanguageFrenchSecond;
        bool numberCase = cNature == kNatureNum || cNature == kNatureLetter;
        if (second && cNature == kNatureNum && f->cls > 5) {
          make(l);
          break;
        }
        if (numberCase) {
          // None of these four natures is in punctuation's list, so that call deletes the
          // consonant here and leaves the choice to the one before it. Before other natures the
          // consonant of a number or letter sounds.
          if (among(wNature, {13, 14, 41, 10})) {
            punctuation(l, f, cNature, wNature);
          } else {
            make(l);
          }
        } else {
          punctuation(l, f, cNature, wNature);
        }
        break;
      }
      case 4:
        if (liaisonOpen(f)) {
          make(l);
        } else {
          deleteThenGeneral(l, f, cNature, wNature);
        }
        break;
      case 5:
        // The reverse of the class above: this consonant is dropped before a vowel or the
        // aspirated-h marker and sounds before the rest.
        if (f->cls <= 5 || is(f, FRF_H)) {
          drop(l);
        } else {
          make(l);
        }
        break;
      default: general(f, cNature, wNature); break;
    }
  }

  // Turns "9~" plus latent "n" into "y" plus sounded "n" before minutes, seconds, hours and the
  // pound key. It has to run before liaison, which may delete the "n" it looks for.
  void feminineOne(NLPE_Word* p, NLPE_Word* w, NLPE_Phoneme* f) {
    if (natureOf(p) != kNatureNum || natureOf(w) == kNatureNum) return;
    NLPE_Phoneme* l = before(f);
    if (!isLow(l, FRF_N) || !is(real(l->previous), FRF_NASAL_UN)) return;
    const char* t = w->text;
    if (!(std::strncmp(t, "P#CU#\xA3", 6) == 0 || startsWith(t, "min") || startsWith(t, "sec") ||
          startsWith(t, "heure")))
      return;
    Activate_PhoEx(l);
    putPhoCode_gen(c, l->previous, code(FRF_Y));
  }

  void numberFinal(NLPE_Word* p, NLPE_Word* w, NLPE_Phoneme* f) {
    if (c->languageId != kLanguageFrenchSecond || !w->wordIn || w->wordIn->type != kKindNumber) return;
    const bool scale = startsWith(w->text, "P#NU#BILLION") || startsWith(w->text, "P#NU#MILLION");
    const bool clitic = natureOf(w) == kNatureNClit && w->wordIn == p->wordIn && !startsWith(p->text, "P#NU#HUNDRED");
    if (!scale && !clitic) return;
    const std::size_t n = std::strlen(p->text);
    if (n == 0) return;
    const char last = p->text[n - 1];
    // Reads the figure from the end of the lexicon key: one ending in 26, 18, 10, 70 or 90 loses
    // its last phoneme, one ending in 20 keeps it.
    const bool ends =
        last == '6' || last == '8' || (last == '0' && n >= 2 && std::strchr("179", p->text[n - 2]) && p->text[n - 2]);
    if (ends) {
      if (NLPE_Phoneme* q = before(f)) Delete_PhoEx(s, q);
    }
  }

  void cliticLink(NLPE_Word* p, NLPE_Word* w, NLPE_Phoneme* f) {
    // strchr also finds the terminator, hence the separate test for an empty text.
    if (natureOf(w) != kNatureNClit || !std::strchr("ieoy", w->text[0]) || !w->text[0]) return;
    NLPE_WordIn* wi = w->wordIn;
    if (!wi || wi != p->wordIn || !wi->text || p->value <= 0) return;
    if (static_cast<std::size_t>(p->value) >= std::strlen(wi->text) || wi->text[p->value] != '-') return;
    // The letter before the hyphen chooses the link: in "prend-il" the value is 5, text[5] is the
    // hyphen and text[4] is "d", which gives "t"; the "z" of "allez-y" gives "z".
    const char ch = wi->text[p->value - 1];
    int index = -1;
    if (ch == 'd' || ch == 't') index = FRF_T;
    if (ch == 's' || ch == 'z') index = FRF_Z;
    // Set even when nothing is inserted below, so for such a hyphenated pair schwa looks one
    // phoneme further back.
    made = true;
    NLPE_Phoneme* q = before(f);
    if (index < 0 || !q || is(q, index)) return;
    insertPhoCode_gen(c, s, q, p, code(index));
  }

  void nineBeforeYears(NLPE_Word* p, NLPE_Word* w, NLPE_Phoneme* f) {
    if (natureOf(p) != kNatureNum || natureOf(w) != kNatureNoun) return;
    // Only these exact words count, in either case; the singular "heure" leaves the "f" alone.
    if (BBANSI_stricmp(w->text, "ans") != 0 && BBANSI_stricmp(w->text, "heures") != 0) return;
    NLPE_Phoneme* q = before(f);
    if (is(q, FRF_F)) putPhoCode_gen(c, q, code(FRF_V));
  }

  void schwa(NLPE_Word* p, NLPE_Phoneme* f) {
    NLPE_Phoneme* q = before(f);
    // A linking consonant is stepped over, so the test applies to the word's own last consonant
    // and the link serves as the consonant after it.
    if (made && q) q = real(q->previous);
    if (!q || q->cls <= 5) return;
    NLPE_Phoneme* qp = real(q->previous);
    NLPE_Phoneme* n = q->next;
    // A schwa needs two consonants before the gap and one after it, as in "autre chose", where "t"
    // and "R" meet the next word's consonant.
    if (!qp || qp->cls <= 5 || qp->cls == 12 || !n || n->cls <= 5) return;
    // The marker counts as a following consonant only before a glide, or when a word that is not a
    // number stands before a number token.
    if (is(n, FRF_H)) {
      const bool glide = n->next && n->next->cls == 12;
      const NLPE_Word* qw = q->word;
      const bool numberAfter = qw && qw->next && qw->next->wordIn && qw->next->wordIn->type == kKindNumber &&
                               !(qw->wordIn && qw->wordIn->type == kKindNumber);
      if (!glide && !numberAfter) return;
    }
    const std::size_t len = std::strlen(p->text);
    // The spelling must have a final "e" to sound, "ent" counting for verbs only; a number passes
    // without this test because its text may be a lexicon key.
    const bool insert = natureOf(p) == kNatureNum || (len >= 2 && endsWithNoCase(p->text, "e")) ||
                        (len >= 3 && endsWithNoCase(p->text, "es")) ||
                        (len >= 4 && endsWithNoCase(p->text, "ent") && natureOf(p) == kNatureVerb);
    if (insert) insertPhoCode_gen(c, s, q, p, code(FRF_SCHWA));
  }

  // The word joins the one before: its first phoneme becomes the last of P and the word goes.
  void merge(NLPE_Word* p, NLPE_Word* w, NLPE_Phoneme* f) {
    if (natureOf(w) != kNatureMerge) return;
    NLPE_Phoneme* q = before(f);
    if (q && (attributeOf(q) & kAttributeMergeS)) putPhoCode_gen(c, f, code(FRF_S));
    // The phoneme stays in the list and only changes owner: both counts are adjusted and w lets go
    // of it before the word is deleted.
    ++p->phonemeCount;
    f->word = p;
    w->firstPhoneme = nullptr;
    if (w->phonemeCount) --w->phonemeCount;
    NLPE_WordIn* wi = w->wordIn;
    Delete_WordEx(s, w);
    // If the deletion leaves the token without a first word, it is pointed at p, which now holds
    // its sound.
    if (wi && !wi->firstWord) wi->firstWord = p;
  }
};

}  // namespace

int PostPhonetize_FRF(NLPE_Context* c, DLSTTS* s) {
  if (!c || !s) return 1;
  Rules r{c, s};
  for (NLPE_Word* w = s->wordHeader->next; w;) {
    // Taken before the rules run, because merge can delete w. The rules delete only phonemes
    // before f, so f stays valid through all of them.
    NLPE_Word* next = w->next;
    NLPE_Word* p = w->previous;
    NLPE_Phoneme* f = w->firstPhoneme;
    if (!w->text || !f || !p || p == s->wordHeader || !p->text) {
      w = next;
      continue;
    }
    // The order matters: liaison sets made afresh, cliticLink may set it again, and schwa reads
    // it. merge comes last because it may remove the word the others work on.
    r.made = false;
    r.feminineOne(p, w, f);
    r.liaison(f, natureOf(p), natureOf(w));
    r.numberFinal(p, w, f);
    r.cliticLink(p, w, f);
    r.nineBeforeYears(p, w, f);
    r.schwa(p, f);
    r.merge(p, w, f);
    w = next;
  }
  // The markers can go only after the loop, since liaison and schwa test for them; without the
  // symbol there is nothing to remove.
  const std::uint16_t h = postPhoCode_gen(c, FRF_H);
  if (h != 0xFFFF) {
    for (NLPE_Phoneme* p = s->phonemeHeader->next; p;) {
      NLPE_Phoneme* next = p->next;
      if (p->code == h) Delete_PhoEx(s, p);
      p = next;
    }
  }
  return 1;
}

}  // namespace speech
