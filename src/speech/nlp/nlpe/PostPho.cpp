/*
 * Loads the header of a rule resource and supplies the small lookups that rewriting rules need:
 * scans of zero-terminated lists in a stream, a code search, a dictionary lookup keyed on word
 * types, and removal of marked phonemes. PostPhoRules keeps the stream pointer, so the stream has
 * to outlive it. The list readers work from the stream's current position, so the caller seeks
 * first.
 */
#include "nlp/nlpe/PostPho.h"

#include <cstring>

#include "nlp/ResourceRead.h"
#include "nlp/dict/DICTM.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"

namespace speech {

namespace {

constexpr int kKeyWords = 17;
// A phoneme counts as marked when any one of these three bits is set in its code.
constexpr std::uint16_t kInactive = 0x700;

}  // namespace

PostPhoRules* creatPostPhoRules(X_FIFO* arena, BB_DbHndlTag* s) {
  std::uint32_t magic = 0;
  std::uint8_t b[8];
  if (!s || BB_dbSeekSet(s, 0) != 0 || !resource::readU32(s, &magic) || magic != PST_MAGIC ||
      BB_dbReadMultiU8(s, b, 8) != 0)
    return nullptr;
  auto* r = static_cast<PostPhoRules*>(X_FIFO_malloc(arena, sizeof(PostPhoRules)));
  if (!r) return nullptr;
  std::memset(r, 0, sizeof *r);
  r->stream = s;
  // The four words are read as raw bytes in one go, so they are swapped here when the stream's
  // byte order differs.
  std::uint16_t words[4];
  std::memcpy(words, b, 8);
  if (s->swap) BB_swab2Multi(words, 4);
  r->oneByteRules = words[0];
  r->twoByteRules = words[1];
  r->nameCount = words[2];
  r->unused = words[3];
  for (std::uint32_t& v : r->tables) {
    if (!resource::readU32(s, &v)) {
      X_FIFO_free(arena, r);
      return nullptr;
    }
  }
  return r;
}

void Destroy_PostPho(X_FIFO* arena, PostPhoRules* r) {
  if (r) X_FIFO_free(arena, r);
}

void DestroyPostPhonetize(NLPE_Context* c) {
  if (!c || !c->postPhoCodes) return;
  // Freeing rewinds the arena, which would also release every block taken after the table (the text
  // object, a later module's tables): the table goes back only when it is the newest block, else with
  // the arena.
  X_FIFO* a = c->mainArena;
  const auto* table = reinterpret_cast<const std::uint8_t*>(c->postPhoCodes);
  // The table's size is rounded up as the arena rounds it, so the end can be compared with head.
  // With an alignment of 8, 5 codes take 10 bytes and count as 16.
  const std::uint32_t bytes =
      (static_cast<std::uint32_t>(c->postPhoCount) * 2 + X_FIFO_ALIGN - 1) & ~(X_FIFO_ALIGN - 1);
  if (a && table >= a->base && table < a->base + a->size &&
      static_cast<std::uint32_t>(table - a->base) + bytes == a->head)
    X_FIFO_free(a, c->postPhoCodes);
  c->postPhoCodes = nullptr;
  c->postPhoCount = 0;
}

// A failed first read counts as an empty list and gives 1. After a match the stream stands just
// behind the matching item, not at the end of the list.
int lookmod1(BB_DbHndlTag* s, std::uint8_t value) {
  std::uint8_t b = 0;
  if (!s || BB_dbReadMultiU8(s, &b, 1) != 0 || b == 0) return 1;
  while (b != value) {
    if (BB_dbReadMultiU8(s, &b, 1) != 0 || b == 0) return 0;
  }
  return b;
}

int lookmod2(BB_DbHndlTag* s, std::uint16_t value) {
  std::uint16_t v = 0;
  if (!s || BB_dbReadMultiU16(s, &v, 1) != 0 || v == 0) return 1;
  while (v != value) {
    if (BB_dbReadMultiU16(s, &v, 1) != 0 || v == 0) return 0;
  }
  return 1;
}

std::int32_t phocode_match(std::uint16_t code, const std::uint16_t* first, const std::uint16_t* last) {
  if (!first || !last) return -1;
  for (const std::uint16_t* p = first; p <= last; ++p) {
    if (*p == code) return static_cast<std::int32_t>(p - first);
  }
  return -1;
}

void BuildRuleKey(const NLPE_Word* w, char* key, std::int32_t size) {
  std::int32_t n = 0;
  for (int k = 0; w && k < kKeyWords && n + 2 < size; ++k, w = w->next) {
    // Types 28 and 44 share the character '>', which type 29 also gets from 29 + 33 = 62. Type 0
    // gives '!'.
    key[n++] = w->type == 28 || w->type == 44 ? '>' : static_cast<char>(w->type + 33);
    key[n++] = ' ';
  }
  if (size > 0) key[n] = 0;
}

std::int32_t FindRules(DICTM_DICO* dictionaries, const NLPE_Word* first) {
  char key[2 * kKeyWords + 1];
  BuildRuleKey(first, key, sizeof key);
  for (DICTM_DICO* d = dictionaries; d; d = d->next) {
    // The cursor starts at the key again for each dictionary because the lookup takes it by
    // address. The first dictionary with a hit wins, and the index returned does not tell which
    // one it was.
    const char* cursor = key;
    const std::int32_t i = FindInDictionaryBuff(d, &cursor, " ", ">");
    if (i >= 0) return i;
  }
  return -1;
}

std::int32_t FindRulesWord(DICTM_DICO* dictionaries, const NLPE_Word* first) { return FindRules(dictionaries, first); }

NLPE_Phoneme* destroy_liaisons(DLSTTS* s, NLPE_Phoneme* p) {
  if (!s || !p || !(p->code & kInactive)) return p;
  // The stopping point is taken before the deletion, while p can still be read. The walk ends at
  // that phoneme without deleting it, even when it is marked.
  const NLPE_Word* before = p->word ? p->word->previous : nullptr;
  const NLPE_Phoneme* keep = before ? before->firstPhoneme : nullptr;
  NLPE_Phoneme* q = Delete_PhoEx(s, p);
  while (q && q != s->phonemeHeader && q != keep && (q->code & kInactive)) q = Delete_PhoEx(s, q);
  return q;
}

}  // namespace speech
