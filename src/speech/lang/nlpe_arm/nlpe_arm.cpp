/*
 * Connects the Arabic stages to the shared language hooks, loads and frees the diacritizer's
 * resources, and edits the word and phoneme lists. arm_init fills the hook table and, if the voice
 * has either resource, leaves a record in the module workspace that gra_post_arm's last step uses
 * and arm_free releases. Text stages run first: they class words, insert pauses and restore
 * vowels. PostPhonetize_ARM then works on the phonemes, relying on both the words' final texts and
 * their phoneme links.
 */
#include "lang/nlpe_arm/nlpe_arm.h"
#include "lang/common/ReaderSlots.h"

#include <cstring>
#include <string>

#include "lang/nlpe_arm/arm_diacritizer.h"
#include "lang/nlpe_gen/nlpe_gen.h"
#include "nlp/dict/DICTM.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/RuleTree.h"
#include "nlp/nlpe/WordClass.h"
#include "nlp/nlpe/phocode.h"

namespace speech {

namespace {

// These values index kArmSymbols, and the code table is built in that order, so both lists must
// change together.
enum ArmCode {
  kT,
  kGlottal,
  kA,
  kADot,
  kAa,
  kAaDot,
  kI,
  kIDot,
  kIi,
  kIiDot,
  kU,
  kUDot,
  kUu,
  kUuDot,
  kJ,
  kW,
  kArmCodes
};
const char* const kArmSymbols[kArmCodes] = {"t",  "?",   "a", "a.", "aa", "aa.", "i", "i.",
                                            "ii", "ii.", "u", "u.", "uu", "uu.", "j", "w"};

constexpr std::uint8_t kUnclassified = 13;
constexpr std::uint8_t kArticle = 66;
constexpr std::uint8_t kPauseCandidate = 25;
constexpr std::uint8_t kLetter = 53;
constexpr std::uint8_t kPauseClass = 44;
constexpr int kPauseAfter = 12;
constexpr int kPauseRun = 3;

// Words of these classes restart the count in InsertPauseEx_Arabic; 44 is the class that pass
// gives its own pauses.
bool pauseLike(std::uint8_t type) { return type == 28 || type == 29 || type == 44 || type == 45 || type == 54; }

bool startsWith(const char* text, const char* prefix) {
  return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

ArmDiacritizer* recordOf(NLPE_Context* c) { return static_cast<ArmDiacritizer*>(c->moduleWorkspace); }

// Compares only the low byte, so flags in the upper bits do not matter. A symbol the voice lacks
// matches nothing.
bool is(const NLPE_Context* c, const NLPE_Phoneme* p, int index) {
  const std::uint16_t k = postPhoCode_gen(c, index);
  return p && k != PHOCODE_ABSENT && (p->code & 0xFF) == (k & 0xFF);
}

NLPE_Phoneme* lastPhonemeOf(NLPE_Word* w) {
  NLPE_Phoneme* p = w->firstPhoneme;
  for (int i = 1; p && i < w->phonemeCount; ++i) p = p->next;
  // The owner check returns null when the word's count leads into another word's phonemes.
  return p && p->word == w ? p : nullptr;
}

}  // namespace

int gra_pre_arm(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return DisambiguationSingleLetter(s, c); }

int gra_post_arm(NLPE_Context* c, DLSTTS* s, std::intptr_t) {
  if (!c || !s) return 0;
  // The article pass must come before the diacritizer: it compares unmarked prefixes, and a vowel
  // mark written between two consonants would hide them.
  ArticlePass_arm(c, s);
  InsertEmphasisGlot(c->layerArena, c, s);
  InsertPauseEx_Arabic(c, s);
  ArmDiacritizer_run(c, s);
  return 0;
}

int phn2_pre_arm(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return PostPhonetize_ARM(c, s); }

int syl_post_arm(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return PostSyllaber_ARM(c, s); }

int ton_pre_arm(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return Tone_ARM(c, s); }

int arm_alloc(const BB_DbLsTag*, std::uint32_t, std::uint32_t* requirement) {
  if (!requirement) return 0;
  requirement[0] = 44;
  requirement[1] = 50000;
  requirement[2] = requirement[3] = requirement[4] = 0;
  return 0;
}

int arm_says_init(NLPE_Context* c) {
  return LngSaysSetUp_gen(c, lang::readerTable({sayNumber_arm, sayTel_arm, sayDate_arm, sayTime_arm, sayFraction_arm}));
}

int InitPostPhonetize_ARM(NLPE_Context* c) { return InitPostPhonetize_gen(c, kArmSymbols, kArmCodes); }

int arm_init(NLPE_Context* c, const BB_DbLsTag* resources) {
  if (!c) return -1;
  LngHook hooks[32] = {};
  hooks[LNG_SLOT_MORPH_POST] = morph_post_gen;
  hooks[LNG_SLOT_GRA_PRE] = gra_pre_arm;
  hooks[LNG_SLOT_GRA_POST] = gra_post_arm;
  hooks[LNG_SLOT_PHN2_PRE] = phn2_pre_arm;
  hooks[LNG_SLOT_SYL_POST] = syl_post_arm;
  hooks[LNG_SLOT_TON_PRE] = ton_pre_arm;
  hooks[LNG_SLOT_REWRITE_POST] = rewrite_post_arm;
  LngSetUp_gen(c, InitPostPhonetize_ARM, hooks, arm_free);
  // A voice without the diacritizer's resources keeps the marks its texts carry and needs no record.
  if (!BB_dbLsFind(resources, "ART") && !BB_dbLsFind(resources, "ARQ")) return 0;
  auto* record = static_cast<ArmDiacritizer*>(X_FIFO_malloc(c->mainArena, sizeof(ArmDiacritizer)));
  if (!record) return -1;
  *record = {};
  // Set before anything is opened, so that arm_free can find and release a partly loaded record
  // after a failure.
  c->moduleWorkspace = record;
  const auto fail = [c](int code) {
    c->error = code;
    return code;
  };
  // The list ends at an empty tag. Only the first "ART" and the first "ARQ" are loaded; later ones
  // are passed over.
  for (const BB_DbLsTag* e = resources; e && e->tag[0]; ++e) {
    const std::string tag(e->tag, strnlen(e->tag, 3));
    if (tag == "ART" && !record->artStream) {
      if (!(record->artStream = BB_dbOpen(e->db, 1))) return fail(ARM_ERR_ART_OPEN);
      if (!(record->tree = RRomTreeEx(c->mainArena, c->workArena, nullptr, record->artStream)))
        return fail(ARM_ERR_ART_TREE);
    } else if (tag == "ARQ" && !record->arq) {
      if (DICTM_loadDictExEx(c->mainArena, c->workArena, nullptr, &record->arq, e->db, c->charVectors, kArqFeatures,
                             kArqFeatureCount) < 0)
        return fail(ARM_ERR_ARQ);
    }
  }
  return 0;
}

int arm_free(NLPE_Context* c) {
  if (!c) return 0;
  if (ArmDiacritizer* record = recordOf(c)) {
    ArabicDiacritizer_destroy(record);
    // Unloading repeats for as long as it reports 0; the first other result ends the loop.
    while (DICTM_unloadDict(&record->arq) == 0) {
    }
  }
  return LngFree_gen(c);
}

int ArticlePass_arm(NLPE_Context* c, DLSTTS* s) {
  if (!c || !s || !s->wordHeader) return 0;
  // With an input-word count of 2 and a first word of class 53, the classes stay as they are.
  if (s->wordInCount == 2 && s->wordInHeader && s->wordInHeader->next) {
    NLPE_Word* w = s->wordInHeader->next->firstWord;
    if (w && w->type == kLetter) return 0;
  }
  struct Prefix {
    const char* bytes;
    std::size_t minLength;
  };
  // Each minLength is the byte length of its prefix, so a word that is nothing but the prefix also
  // qualifies.
  static const Prefix kPrefixes[] = {
      {"\xC7\xE1", 2},     {"\xE1\xE1", 2},     {"\xDF\xC7\xE1", 3}, {"\xE6\xE1\xE1", 3},
      {"\xE6\xC7\xE1", 3}, {"\xC8\xC7\xE1", 3}, {"\xDD\xC7\xE1", 3}, {"\xE6\xC8\xC7\xE1", 4},
  };
  for (NLPE_Word* w = s->wordHeader->next; w; w = w->next) {
    // Only class 13 is changed; a word that already has a more specific class keeps it.
    if (w->type != kUnclassified || !w->text) continue;
    const std::size_t n = std::strlen(w->text);
    for (const Prefix& p : kPrefixes) {
      if (n >= p.minLength && startsWith(w->text, p.bytes)) {
        w->type = kArticle;
        break;
      }
    }
  }
  return 0;
}

int InsertPauseEx_Arabic(NLPE_Context* c, DLSTTS* s) {
  if (!c || !s || !s->wordHeader) return 0;
  std::uint16_t pause[2];
  pauseTranscription_gen(c, pause);
  int counter = 0;
  for (NLPE_Word* w = s->wordHeader->next; w; w = w->next) {
    if (pauseLike(w->type)) {
      counter = 1;
      continue;
    }
    // The count is of words already passed: from the unit's start the 13th word is the first that
    // can take a pause. After a pause the count restarts at 1, so there it is the 12th. If that
    // word is not of class 25, counting goes on until one is.
    if (counter >= kPauseAfter && w->type == kPauseCandidate) {
      NLPE_Word* after = w;
      // Moves on at most two words, so the pause follows up to three class-25 words in a row
      // instead of splitting them.
      for (int k = 1; k < kPauseRun && after->next && after->next->type == kPauseCandidate; ++k) after = after->next;
      NLPE_Word* p =
          Insert_NewWordEx(c, c->layerArena, after, nullptr, nullptr, after->wordIn, 0, 0, kPauseClass, 1, pause, ",");
      counter = 1;
      // Continuing from the inserted pause keeps the words it was moved past from being counted
      // again. If the insertion failed, the scan goes on from w.
      if (p) w = p;
      continue;
    }
    ++counter;
  }
  return 0;
}

int PostPhonetize_ARM(NLPE_Context* c, DLSTTS* s) {
  if (!c || !s || !s->phonemeHeader || !c->phonemes) return 0;
  const std::uint16_t glottal = postPhoCode_gen(c, kGlottal);
  for (NLPE_Phoneme* p = s->phonemeHeader->next; p && p->next; p = p->next) {
    NLPE_Phoneme* n = p->next;
    if (p->cls <= 4 && n->cls <= 4) {
      // The neighbour is read again after an insertion, so the comparison below sees the new
      // glottal stop and not the old follower.
      if (insertPhoCode_gen(c, s, p, p->word, glottal)) n = p->next;
    }
    // Words are not compared, so equal phonemes on both sides of a word boundary merge too; pauses
    // do not.
    if ((n->code & 0xFF) != (p->code & 0xFF) || (p->code & NLPE_CODE_PAUSE_FLAG)) continue;
    const int index = p->code & 0xFF;
    const char* name = c->phonemes->names && index < c->phonemes->count ? c->phonemes->names[index] : nullptr;
    // Two names of at most 8 characters and the terminator need 17 bytes, which fits in doubled.
    if (!name || !*name || std::strlen(name) > 8) continue;
    char doubled[20];
    std::strcpy(doubled, name);
    std::strcat(doubled, name);
    const std::uint16_t geminate = getTransCode(doubled, c->phonemes->names);
    // A voice without a symbol for the doubled name keeps the two single phonemes: "t" and "t"
    // become "tt" only if "tt" exists.
    if (geminate == NLPE_CODE_HEADER || geminate == PHOCODE_ABSENT) continue;
    // The second phoneme becomes the geminate and keeps its own top four bits; the first is then
    // deleted, so the geminate belongs to the second one's word.
    putPhoCode_gen(c, n, geminate, static_cast<std::uint16_t>(n->code & 0xF000));
    NLPE_Phoneme* back = Delete_PhoEx(s, p);
    p = back ? back : n;
  }
  for (NLPE_Word* w = s->wordHeader ? s->wordHeader->next : nullptr; w; w = w->next) {
    if (!w->text || !w->firstPhoneme) continue;
    const std::size_t n = std::strlen(w->text);
    NLPE_Phoneme* last = lastPhonemeOf(w);
    // Both the final letter and the final phoneme must match. If a mark follows the letter, it is
    // no longer the last byte and the "t" stays.
    if (n > 0 && static_cast<std::uint8_t>(w->text[n - 1]) == 0xC9 && last && is(c, last, kT)) Delete_PhoEx(s, last);
    // Read after the deletion above, which may have removed the word's only phoneme.
    NLPE_Phoneme* first = w->firstPhoneme;
    NLPE_Phoneme* before = first ? first->previous : nullptr;
    // The second form has a fatha after the first letter, as the text may carry vowel marks by
    // now.
    const bool article = startsWith(w->text, "\xC7\xE1") || (n > 2 && startsWith(w->text, "\xC7\xF3\xE1"));
    // The glottal stop and its "a" go only when a class 1 phoneme stands directly before the word.
    // At the start of the unit the list header stands there, so the article keeps its full sound.
    if (w->phonemeCount > 1 && article && before && before != s->phonemeHeader && before->cls == 1 &&
        is(c, first, kGlottal) && first->next && is(c, first->next, kA)) {
      // Fetched before the first deletion, as first's links must not be used after it.
      NLPE_Phoneme* second = first->next;
      Delete_PhoEx(s, first);
      Delete_PhoEx(s, second);
    }
  }
  return 0;
}

}  // namespace speech
