/*
 * Sets up a language module that hands most of its work to the Portuguese functions and adds its
 * own pass over word boundaries. Initialization loads a table of phoneme codes and fills the hook
 * slots; the hook before the second phoneme stage then runs that pass, which adapts the end of
 * each word to the start of the next and relies on the table being loaded. The time and number
 * readers give the shared Portuguese readers a function of this module to call back for the parts
 * that may differ.
 */
#include "lang/nlpe_pob/nlpe_pob.h"

#include <string>

#include "lang/common/ReaderSlots.h"
#include "lang/nlpe_gen/nlpe_gen.h"
#include "lang/nlpe_poe/nlpe_poe.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/Says.h"
#include "nlp/nlpe/phocode.h"

namespace speech {

namespace {

// Entries 0, 2 and 3 play the roles they have in the Portuguese table, for the numeral agreement.
enum PobCode {
  POB_s,
  POB_a,
  POB_u_,
  POB_oj,
  POB_z,
  POB_j,
  POB_J,
  POB_w,
  POB_u,
  POB_i,
  POB_ej,
  POB_e,
  POB_R,
  POB_r,
  POB_CODES
};
// Indexed by PobCode, so both lists must keep the same order; a symbol added to one needs its
// partner at the same place in the other.
const char* const kSymbols[POB_CODES] = {"s", "a", "u~", "oj", "z", "j", "J", "w", "u", "i", "e~j~", "e", "R", "r"};

// Compares the low byte only, so a phoneme matches whatever flags its upper bits carry. A symbol
// the voice lacks, or a null phoneme, matches nothing.
bool low(const NLPE_Context* c, const NLPE_Phoneme* p, int k) {
  const std::uint16_t code = postPhoCode_gen(c, k);
  return p && code != PHOCODE_ABSENT && (p->code & 0xFF) == (code & 0xFF);
}

// Acts only on a phoneme whose bits under 0x700 equal 0x400, and ignores null, so the result of a
// deletion can be passed in directly.
void activate(NLPE_Phoneme* p) {
  if (p && (p->code & 0x700) == 0x400) Activate_PhoEx(p);
}

void put(NLPE_Context* c, NLPE_Phoneme* p, int k) { putPhoCode_gen(c, p, postPhoCode_gen(c, k)); }

}  // namespace

int InitPostPhonetize_POB(NLPE_Context* c) { return InitPostPhonetize_gen(c, kSymbols, POB_CODES); }

int pob_init(NLPE_Context* c) {
  LngHook hooks[32] = {};
  hooks[LNG_SLOT_MORPH_POST] = morph_post_gen;
  hooks[LNG_SLOT_GRA_PRE] = gra_pre_pob;
  hooks[LNG_SLOT_GRA_POST] = gra_post_pob;
  hooks[LNG_SLOT_PHN2_PRE] = phn2_pre_pob;
  hooks[LNG_SLOT_TON_PRE] = ton_pre_gen;
  hooks[LNG_SLOT_REWRITE_POST] = rewrite_post_gen;
  return LngSetUp_gen(c, InitPostPhonetize_POB, hooks, pob_free);
}

int pob_free(NLPE_Context* c) { return LngFree_gen(c); }
int gra_pre_pob(NLPE_Context* c, DLSTTS* s, std::intptr_t extra) { return gra_pre_poe(c, s, extra); }
int gra_post_pob(NLPE_Context* c, DLSTTS* s, std::intptr_t extra) { return gra_post_poe(c, s, extra); }
int phn2_pre_pob(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return PostPhonetize_POB(c, s); }

namespace {

void sayEndHour_pob(DLSTTS* s, NLPE_Context* c, const char* hour) {
  // A nonzero result means the shared function has already said the end hour; only otherwise are
  // the hyphen and the hour said here.
  if (SayTimeHour2_poe(s, c, hour)) return;
  creatNumItem(c->layerArena, c, s, "P#HR#HYPHEN", 0);
  creatNumItem(c->layerArena, c, s, (std::string("P#TI#HOUR") + hour).c_str(), 0);
}

}  // namespace

int sayTime_pob(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) { return sayTimeItem_poe(s, c, wi, sayEndHour_pob); }

int sayNum_pob(NLPE_Context* c, DLSTTS* s, const char* integer, const char* decimals, const char* suffix,
               const char* currency, const char* unit, const char* multiplier, char separator) {
  return sayNum_poe(c, s, integer, decimals, suffix, currency, unit, multiplier, separator);
}
int sayNumber_pob(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) { return sayNumberWith_poe(s, c, wi, sayNum_pob); }
int sayFraction_pob(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) { return sayFraction_poe(s, c, wi); }
int sayTel_pob(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) { return sayTel_poe(s, c, wi); }

// The other readers are the Portuguese module's; some of them test this module's id.
int pob_says_init(NLPE_Context* c) {
  return LngSaysSetUp_gen(c, lang::readerTable({sayNumber_pob, sayTel_pob, sayDate_poe, sayTime_pob, sayFraction_pob}));
}

int PostPhonetize_POB(NLPE_Context* c, DLSTTS* s) {
  if (!c || !s || !s->wordHeader) return 1;
  for (NLPE_Word* w = s->wordHeader->next; w; w = w->next) {
    NLPE_Phoneme* f = w->phonemeCount ? w->firstPhoneme : nullptr;
    if (!f) break;
    // f opens the current word and p is the phoneme just before it, the end of what precedes. The
    // list's header does not count as one, so the first word has no boundary to treat. The tests
    // below form one chain, so a boundary gets at most one change.
    NLPE_Phoneme* p = f->previous != s->phonemeHeader ? f->previous : nullptr;
    if (!p) continue;
    const int l = f->cls;
    // Guards the deletions below, which would otherwise leave a word of a single phoneme with
    // none.
    const bool several = p->word && p->word->phonemeCount > 1;
    const bool liaisonE = low(c, p, POB_e) && (p->code & 0x700) == 0x400;
    if ((l <= 4 || l == 12) && low(c, p, POB_s)) {
      put(c, p, POB_z);
      activate(p);
    } else if (low(c, f, POB_s) && low(c, p, POB_s) && several) {
      activate(Delete_PhoEx(s, p));
    } else if (l <= 4 && !liaisonE && (f->code & 0xF000) && low(c, p, POB_ej)) {
      const std::uint16_t e = postPhoCode_gen(c, POB_e);
      // The new code keeps the old one's top four bits, and the extra phoneme is inserted only if
      // the replacement succeeded.
      if (putPhoCode_gen(c, p, e, static_cast<std::uint16_t>(p->code & 0xF000)))
        insertPhoCode_gen(c, s, p, p->word, postPhoCode_gen(c, POB_J));
      activate(p);
    } else if (l <= 4 && liaisonE) {
      put(c, p, POB_j);
      activate(p);
    } else if (low(c, p, POB_u) && several && l <= 4 && (f->code & 0xFF) != (p->code & 0xFF) && p->previous &&
               p->previous != s->phonemeHeader && p->previous->cls != 12) {
      // The u changes only with another phoneme before it, not of class 12, and a different one
      // after it; u before u stays as it is.
      put(c, p, POB_w);
      activate(p);
    } else if (low(c, f, POB_i) && low(c, p, POB_i) && several) {
      // Stands before the i to j rule, which would otherwise also catch two meeting i's when the
      // second is of class 4 or below.
      activate(Delete_PhoEx(s, p));
    } else if (low(c, p, POB_i) && l <= 4) {
      put(c, p, POB_j);
      activate(p);
    } else if (l == 5 && low(c, p, POB_r)) {
      put(c, p, POB_R);
      activate(p);
    }
  }
  return 1;
}

}  // namespace speech
