/*
 * Turns one chunk of text into linked layers: word-ins (the tokens), the words read from them, and
 * the phonemes of those words, with syllables and pitch targets beside them. Control runs from
 * initBNXLayers and locDicBNXMark, which prepare the per-character layers, through workBNXLayers,
 * which has the rules mark them, to mkWordinLayer, Creat_Words and Creat_PhonemesEx, and each step
 * needs the result of the one before. The lists start at permanent header nodes, and the "current"
 * pointers in DLSTTS are the places where appending goes on. Nodes live in arenas, so deleting one
 * unlinks it and DestroyWordDLSTTS merely cuts the lists back to their headers. The context
 * carries what the steps share: the say mode, the error word, the phrase dictionaries and the
 * sub-match log.
 */
#include "nlp/nlpe/DLSTTS.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/support/BBANSI.h"
#include "nlp/bnx/AO.h"
#include "nlp/nlpe/phocode.h"
#include "nlp/nlpe/phocode_dico.h"

namespace speech {

namespace {

// Bytes in the stack buffers that take a raw dictionary transcription from phraseEntry.
constexpr std::int32_t kMaxTrans = 1024;
// Code words asked of the decoder. The array that receives them is declared one longer, which
// leaves a place for the ending 0.
constexpr std::int32_t kMaxCodes = 512;
// Code words from here up have 0xFF as their high byte and are markers, not phonemes; the low byte
// tells which marker.
constexpr std::uint16_t kMarkers = 0xFF00;
// For these two language ids a word that has to be spelled also changes the type of its word-in,
// in Creat_PhonemesEx.
constexpr std::int16_t kPolish = 0x4B56;
constexpr std::int16_t kRussian = 0x3F56;

// The zeroing matters to the creators below: they set just the fields that differ from 0 and count
// on null links, empty tag lists and zero counts in the rest. T must be plain data, since no
// constructor runs.
template <typename T>
T* allocZero(X_FIFO* arena) {
  auto* p = static_cast<T*>(X_FIFO_malloc(arena, sizeof(T)));
  if (p) std::memset(static_cast<void*>(p), 0, sizeof(T));
  return p;
}

// n leaves out the ending 0, which is added here, so s may be a stretch inside a longer string.
// With n at 0, s is not read.
char* copyString(X_FIFO* arena, const char* s, std::size_t n) {
  auto* out = static_cast<char*>(X_FIFO_malloc(arena, static_cast<std::uint32_t>(n + 1)));
  if (!out) return nullptr;
  if (n) std::memcpy(out, s, n);
  out[n] = 0;
  return out;
}

// A null string is copied as an empty one, so a null result can mean just one thing to the
// callers: no memory.
char* copyString(X_FIFO* arena, const char* s) { return copyString(arena, s ? s : "", s ? std::strlen(s) : 0); }

// Both strings must end together, so "Pau" and "pause" differ. The casts are needed because
// tolower is undefined for negative char values.
bool equalsNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  }
  return !*a && !*b;
}

// A string shorter than the prefix does not match; an empty prefix matches whatever it is given.
bool startsNoCase(const char* s, const char* prefix) {
  for (; *prefix; ++s, ++prefix) {
    if (!*s || std::tolower(static_cast<unsigned char>(*s)) != std::tolower(static_cast<unsigned char>(*prefix)))
      return false;
  }
  return true;
}

// Low bytes of a coded transcription's marker words.
std::uint8_t low(std::uint16_t v) { return static_cast<std::uint8_t>(v & 0xFF); }

const char* const* phonemeNames(const NLPE_Context* c) { return c && c->phonemes ? c->phonemes->names : nullptr; }

// The pause phoneme's index with the pause flag added. Without a phoneme table the index is taken
// as 0, so the result is the flag alone.
std::uint16_t pausePlaceholder(const NLPE_Context* c) {
  return static_cast<std::uint16_t>((c && c->phonemes ? c->phonemes->pauseIndex : 0) + NLPE_CODE_PAUSE_FLAG);
}

// The name is built in the work arena and copied into the fixed field, cut to fit; the last byte
// is set to 0 because a cut copy may lack its ending. Without a work arena or a name table the
// name stays empty, and the phoneme is still usable.
void setName(NLPE_Context* c, NLPE_Phoneme* p) {
  p->name[0] = 0;
  X_FIFO* scratch = c ? c->workArena : nullptr;
  if (!scratch || !phonemeNames(c)) return;
  char* name = phocodeToPhostrDbg(scratch, p->code, phonemeNames(c));
  if (!name) return;
  BBANSI_strncpy(p->name, name, sizeof p->name - 1);
  p->name[sizeof p->name - 1] = 0;
  X_FIFO_free(scratch, name);
}

// The text of a "#" list (0xFF then its characters), or null.
const char* listText(const std::uint8_t* list) {
  return list && list[0] == 0xFF ? reinterpret_cast<const char*>(list + 1) : nullptr;
}

// The raw main transcription of the whole text in the "LDI" dictionaries.
bool phraseEntry(NLPE_Context* c, const char* text, std::uint8_t* out, std::int32_t size, DICTM_DICO** dictOut,
                 std::uint8_t* percentage) {
  // The dictionaries are tried in list order and the first one that covers the whole text and
  // yields a transcription wins.
  for (DICTM_DICO* d = c->ldi; d; d = d->next) {
    // The lookup moves the cursor past what it matched, so each dictionary needs a fresh one at
    // the start of the text.
    const char* cursor = text;
    const std::int32_t i = FindInDictionaryBuff(d, &cursor, listText(c->ignoreList), listText(c->punctList));
    // -1 is a plain miss. Lower values are failures: they are kept in the context's error word,
    // and the search still goes on with the next dictionary.
    if (i <= -2) c->error = i;
    // Characters left after the cursor mean that the entry covers just the beginning of the text,
    // which is not enough here. locDicBNXMark, in contrast, accepts such partial matches.
    if (i < 0 || *cursor) continue;
    std::uint8_t pairs[64] = {};
    std::int32_t np = 31, na = 0;
    if (getAltTransFromDicoEx(d, i, 0, &np, &na, size, out, pairs) < 0) continue;
    // The percentage is the second byte of the first pair; an entry without pairs counts as 100.
    if (percentage) *percentage = np > 0 ? pairs[1] : 100;
    if (dictOut) *dictOut = d;
    return true;
  }
  return false;
}

// Splices p in behind after and counts it. The append point moves along only when after was the
// append point, so an insertion in the middle leaves later appending at the end of the list.
void linkPhoneme(DLSTTS* s, NLPE_Phoneme* after, NLPE_Phoneme* p) {
  p->previous = after;
  p->next = after ? after->next : nullptr;
  if (p->next) p->next->previous = p;
  if (after) after->next = p;
  ++s->phonemeCount;
  if (s->phonemeCurrent == after) s->phonemeCurrent = p;
}

// Call it after linkPhoneme: the test for a new first phoneme compares the word's first one with
// p->next, which is not set before.
void attachToWord(NLPE_Word* w, NLPE_Phoneme* p) {
  if (!w) return;
  ++w->phonemeCount;
  // Inserted right before the word's first phoneme, it becomes the first.
  if (!w->firstPhoneme || w->firstPhoneme == p->next) w->firstPhoneme = p;
}

}  // namespace

// ---- Creation ----

DLSTTS* Creat_DLSTTSEx(NLPE_Context* c, const char* name) {
  // Makes the permanent header node of each layer and ties the headers to one another as a real
  // word would be, so code that follows a header's links finds a node there. A null name is stored
  // as an empty string; null comes back without a context, a main arena or memory.
  if (!c || !c->mainArena) return nullptr;
  X_FIFO* a = c->mainArena;
  auto* s = allocZero<DLSTTS>(a);
  if (!s) return nullptr;
  auto* pt = allocZero<NLPE_PitchTarget>(a);
  auto* ph = allocZero<NLPE_Phoneme>(a);
  auto* sy = allocZero<NLPE_Syllable>(a);
  auto* wo = allocZero<NLPE_Word>(a);
  auto* wi = allocZero<NLPE_WordIn>(a);
  char* sylString = copyString(a, "HEADER");
  char* wordText = copyString(a, "HEADER");
  char* wordInText = copyString(a, "HEADER");
  s->name = copyString(a, name);
  // The allocations are checked together, so the magic and the links below are set only on a
  // complete object.
  if (!pt || !ph || !sy || !wo || !wi || !sylString || !wordText || !wordInText || !s->name) {
    X_FIFO_free(a, s);
    return nullptr;
  }
  s->magic = NLPE_MAGIC;
  pt->link = sy;
  BBANSI_strncpy(ph->name, "HEA", sizeof ph->name - 1);
  ph->code = NLPE_CODE_HEADER;
  ph->word = wo;
  ph->syllable = sy;
  sy->string = sylString;
  sy->word = wo;
  sy->firstPhoneme = ph;
  sy->firstPitchTarget = pt;
  wo->text = wordText;
  wo->type = 7;
  wo->percentage = 100;
  wo->firstSyllable = sy;
  wo->firstPhoneme = ph;
  wo->wordIn = wi;
  wi->text = wordInText;
  wi->type = WORDIN_HEADER;
  wi->firstWord = wo;
  // The headers serve as the first append points, so appending needs no case for an empty list.
  // The counts below start at 1 because they include the header.
  s->pitchHeader = s->pitchCurrent = pt;
  s->phonemeHeader = s->phonemeCurrent = ph;
  s->syllableHeader = s->syllableCurrent = sy;
  s->wordHeader = s->wordCurrent = wo;
  s->wordInHeader = s->wordInCurrent = wi;
  s->phonemeCount = s->pitchCount = 1;
  s->wordInCount = 1;
  return s;
}

// Splices the new word-in between the two neighbours given, either of which may be null. The count
// and the append point in DLSTTS are left to the caller, as stag and appendWordIn show.
NLPE_WordIn* Creat_NewWordinEx(X_FIFO* arena, NLPE_WordIn* next, NLPE_WordIn* previous, NLPE_Word* firstWord,
                               std::uint8_t wordCount, std::uint8_t type, std::int16_t position, const char* text) {
  auto* w = allocZero<NLPE_WordIn>(arena);
  if (!w) return nullptr;
  if (!(w->text = copyString(arena, text))) {
    X_FIFO_free(arena, w);
    return nullptr;
  }
  w->next = next;
  w->previous = previous;
  if (next) next->previous = w;
  if (previous) previous->next = w;
  w->firstWord = firstWord;
  w->wordCount = wordCount;
  w->type = type;
  w->length = static_cast<std::int16_t>(std::strlen(w->text));
  w->first = position;
  // last is inclusive: three characters at position 5 give first 5 and last 7. An empty text is
  // treated as one character long here, so last equals first and does not fall before it.
  w->last = static_cast<std::int16_t>(position + std::max<std::int16_t>(w->length, 1) - 1);
  return w;
}

// Copies the transcription and the text into the arena and splices the word between its
// neighbours. A null transcription stays null, which Creat_PhonemesEx later takes as the request
// to look the word up. Neither the word-in's count nor the append point changes here.
NLPE_Word* Creat_NewWordEx(NLPE_Context* c, X_FIFO* arena, NLPE_Word* next, NLPE_Word* previous,
                           NLPE_Syllable* firstSyllable, NLPE_Phoneme* firstPhoneme, NLPE_WordIn* wordIn,
                           std::uint8_t phonemeCount, std::uint8_t syllableCount, std::uint8_t type,
                           std::uint8_t breakStrength, const std::uint16_t* transcription, const char* text) {
  auto* w = allocZero<NLPE_Word>(arena);
  if (!w) return nullptr;
  if (transcription) {
    std::size_t n = 0;
    while (transcription[n]) ++n;
    // Codes are two bytes each and the ending 0 is copied too: three codes take 8 bytes.
    w->transcription = static_cast<std::uint16_t*>(X_FIFO_malloc(arena, static_cast<std::uint32_t>((n + 1) * 2)));
    if (!w->transcription) {
      X_FIFO_free(arena, w);
      return nullptr;
    }
    std::memcpy(w->transcription, transcription, (n + 1) * 2);
    w->phonemeText = phocodeVectToPhoStrDbg(arena, c ? c->workArena : nullptr, w->transcription, phonemeNames(c));
  }
  const char* t = text ? text : "";
  // One leading blank is dropped; further ones stay in the text.
  if (*t == ' ') ++t;
  if (!(w->text = copyString(arena, t))) {
    X_FIFO_free(arena, w);
    return nullptr;
  }
  w->next = next;
  w->previous = previous;
  if (next) next->previous = w;
  if (previous) previous->next = w;
  w->firstSyllable = firstSyllable;
  w->firstPhoneme = firstPhoneme;
  w->wordIn = wordIn;
  w->phonemeCount = phonemeCount;
  w->syllableCount = syllableCount;
  w->type = type;
  w->breakStrength = breakStrength;
  // Full percentage until the caller knows better; multiWords overwrites it with the dictionary's
  // value.
  w->percentage = 100;
  return w;
}

NLPE_Word* Insert_NewWordEx(NLPE_Context* c, X_FIFO* arena, NLPE_Word* after, NLPE_Syllable* firstSyllable,
                            NLPE_Phoneme* firstPhoneme, NLPE_WordIn* wordIn, std::uint8_t phonemeCount,
                            std::uint8_t syllableCount, std::uint8_t type, std::uint8_t breakStrength,
                            const std::uint16_t* transcription, const char* text) {
  // Adds to Creat_NewWordEx the bookkeeping of the word-in. s->wordCurrent is not touched, so a
  // caller that appends must move it itself, as appendWord does.
  if (!after) return nullptr;
  NLPE_Word* w = Creat_NewWordEx(c, arena, after->next, after, firstSyllable, firstPhoneme, wordIn, phonemeCount,
                                 syllableCount, type, breakStrength, transcription, text);
  if (!w || !wordIn) return w;
  // Creat_Words compares this count before and after reading a word-in to learn whether it gave
  // words.
  ++wordIn->wordCount;
  // Inserted right before the word-in's first word, it becomes the first.
  if (!wordIn->firstWord || wordIn->firstWord == w->next) wordIn->firstWord = w;
  return w;
}

NLPE_Syllable* Creat_NewSyllable(X_FIFO* arena, NLPE_Syllable* next, NLPE_Syllable* previous, NLPE_Word* word,
                                 NLPE_PitchTarget* firstPitchTarget, NLPE_Phoneme* firstPhoneme,
                                 std::uint8_t phonemeCount, std::uint8_t byte1, std::uint8_t byte2, std::uint8_t tone,
                                 std::int16_t value, const char* label, const char* string) {
  // A label longer than four characters is refused before memory is taken, so it is not silently
  // cut.
  if (label && std::strlen(label) > 4) return nullptr;
  auto* s = allocZero<NLPE_Syllable>(arena);
  if (!s) return nullptr;
  if (!(s->string = copyString(arena, string))) {
    X_FIFO_free(arena, s);
    return nullptr;
  }
  s->next = next;
  s->previous = previous;
  if (next) next->previous = s;
  if (previous) previous->next = s;
  s->word = word;
  s->firstPitchTarget = firstPitchTarget;
  s->firstPhoneme = firstPhoneme;
  s->phonemeCount = phonemeCount;
  s->byte1 = byte1;
  s->byte2 = byte2;
  s->tone = tone;
  s->value = value;
  if (label) BBANSI_strncpy(s->label, label, sizeof s->label - 1);
  return s;
}

// Unlike the creators of words and word-ins, this one sets the links of the new node but leaves
// the neighbours alone. The phoneme is in the list only after linkPhoneme, which also keeps the
// count right.
NLPE_Phoneme* Creat_NewPhoEx(NLPE_Context* c, X_FIFO* arena, NLPE_Phoneme* next, NLPE_Phoneme* previous,
                             NLPE_Syllable* syllable, NLPE_Word* word, std::uint16_t code, std::int16_t stress,
                             std::int16_t duration, std::uint8_t flags, std::int8_t signed1, std::int8_t signed2,
                             std::uint8_t cls) {
  auto* p = allocZero<NLPE_Phoneme>(arena);
  if (!p) return nullptr;
  p->next = next;
  p->previous = previous;
  p->syllable = syllable;
  p->word = word;
  p->code = code;
  p->stress = stress;
  p->duration = duration;
  p->flags = flags;
  p->signed1 = signed1;
  p->signed2 = signed2;
  p->cls = cls;
  setName(c, p);
  return p;
}

// Reads a phoneme's class, flags and usual duration from the prosody table. The three outputs are
// zeroed first, so callers may ignore a false result and go on with zeros.
bool NLPE_phonemeDefaults(NLPE_Context* c, std::uint8_t index, std::uint8_t* cls, std::uint8_t* flags,
                          std::int16_t* duration) {
  *cls = 0;
  *flags = 0;
  *duration = 0;
  if (!c || !c->pro || !c->prosody || index >= c->prosody->phonemeCount) return false;
  std::uint8_t b[4];
  // Table records are 12 bytes, of which the first four are read: index 3 lies 36 bytes into the
  // table.
  if (BB_dbSeekSet(c->pro, static_cast<std::int32_t>(c->prosody->phonemeTable + 12u * index)) != 0 ||
      BB_dbReadMultiU8(c->pro, b, 4) != 0)
    return false;
  std::uint16_t d = 0;
  // Bytes 2 and 3 hold the duration; it is copied out because the byte buffer need not be aligned
  // for a 16-bit read, then swapped when the database asks for it.
  std::memcpy(&d, b + 2, 2);
  if (c->pro->swap) BB_swab2(&d);
  *cls = b[0];
  *flags = b[1];
  *duration = static_cast<std::int16_t>(d);
  return true;
}

// Returns 1 when the phoneme was inserted, 0 without a place to insert it or without memory.
int Insert_NewPhoEx(NLPE_Context* c, X_FIFO* arena, DLSTTS* s, NLPE_Phoneme* after, NLPE_Word* word, std::uint16_t code,
                    std::int16_t stress, std::int16_t duration, std::uint8_t flags, std::int8_t signed1,
                    std::int8_t signed2, std::uint8_t cls) {
  if (!s || !after) return 0;
  // The phoneme joins the syllable before it only when that syllable is of the same word.
  NLPE_Syllable* syllable =
      after->syllable && after->syllable->word == word && after != s->phonemeHeader ? after->syllable : nullptr;
  NLPE_Phoneme* p =
      Creat_NewPhoEx(c, arena, nullptr, nullptr, syllable, word, code, stress, duration, flags, signed1, signed2, cls);
  if (!p) return 0;
  // Linking comes first because attachToWord looks at p->next.
  linkPhoneme(s, after, p);
  attachToWord(word, p);
  return 1;
}

int Insert_NewPhoDefault(NLPE_Context* c, X_FIFO* arena, DLSTTS* s, NLPE_Phoneme* after, NLPE_Word* word,
                         std::uint16_t code) {
  std::uint8_t cls = 0, flags = 0;
  std::int16_t duration = 0;
  NLPE_phonemeDefaults(c, low(code), &cls, &flags, &duration);
  // The top four bits hold the stress plus one, with 0 for none given: 0x3041 gives 3 - 1 = 2,
  // while 0x1041 and 0x0041 both give 0.
  const std::int16_t stress = code >= 4096 ? static_cast<std::int16_t>(code / 4096 - 1) : 0;
  return Insert_NewPhoEx(c, arena, s, after, word, code, stress, duration, flags, 0, 0, cls);
}

// Changes the phoneme in place: its links, word, syllable, stress and tone stay, while name,
// class, flags and duration follow the new code. A code without a table record gets zeros. The
// result is the new class, or 0 for a null phoneme.
int Replace_PhoEx(NLPE_Context* c, NLPE_Phoneme* p, std::uint16_t code) {
  if (!p) return 0;
  p->code = code;
  setName(c, p);
  std::int16_t duration = 0;
  NLPE_phonemeDefaults(c, low(code), &p->cls, &p->flags, &duration);
  p->duration = duration;
  return p->cls;
}

// Unlinks p and returns the phoneme before it, so a walk can go on from the result's next. The
// header is refused and handed back as it is. The node's own links and memory are left alone.
NLPE_Phoneme* Delete_PhoEx(DLSTTS* s, NLPE_Phoneme* p) {
  if (!s || !p || p == s->phonemeHeader) return p;
  NLPE_Phoneme* prev = p->previous;
  NLPE_Phoneme* next = p->next;
  if (prev) prev->next = next;
  if (next) next->previous = prev;
  if (NLPE_Word* w = p->word) {
    if (w->phonemeCount) --w->phonemeCount;
    // The next phoneme takes over as first only if it belongs to the same word; otherwise the word
    // has none left. The syllable below follows the same rule.
    if (w->firstPhoneme == p) w->firstPhoneme = next && next->word == w ? next : nullptr;
  }
  if (NLPE_Syllable* sy = p->syllable) {
    if (sy->phonemeCount) --sy->phonemeCount;
    if (sy->firstPhoneme == p) sy->firstPhoneme = next && next->syllable == sy ? next : nullptr;
  }
  // The append point falls back to the phoneme before, while the cursor moves forward, so neither
  // is left on the node just removed.
  if (s->phonemeCurrent == p) s->phonemeCurrent = prev;
  if (s->phonemeCursor == p) s->phonemeCursor = next;
  --s->phonemeCount;
  return prev;
}

void Activate_PhoEx(NLPE_Phoneme* p) {
  // Clears bits 8 to 10 and keeps the index in the low byte and the stress in the top four bits:
  // 0x2741 becomes 0x2041.
  if (p) p->code &= 0xF8FF;
}

// Takes the word out of its list and returns the one before it. Its phonemes and syllables stay in
// their own lists; they merely lose the link to the word.
NLPE_Word* Delete_WordEx(DLSTTS* s, NLPE_Word* w) {
  if (!s || !w || w == s->wordHeader) return w;
  NLPE_Word* prev = w->previous;
  if (prev) prev->next = w->next;
  if (w->next) w->next->previous = prev;
  // The whole list is walked, not just the stretch after firstPhoneme, so no phoneme keeps a
  // pointer to the removed word.
  for (NLPE_Phoneme* p = s->phonemeHeader; p; p = p->next) {
    if (p->word == w) p->word = nullptr;
  }
  for (NLPE_Syllable* sy = s->syllableHeader; sy; sy = sy->next) {
    if (sy->word == w) sy->word = nullptr;
  }
  if (NLPE_WordIn* wi = w->wordIn) {
    if (wi->wordCount) --wi->wordCount;
    // The following word becomes the first only if it comes from the same word-in.
    if (wi->firstWord == w) wi->firstWord = w->next && w->next->wordIn == wi ? w->next : nullptr;
  }
  if (s->wordCurrent == w) s->wordCurrent = prev;
  return prev;
}

// Removes the word-in together with its words, which must go first because Delete_WordEx still
// updates the word-in's count. The header is refused, since the chunk's opening tags and the
// append point rely on it.
void Delete_WordinEx(DLSTTS* s, NLPE_WordIn* wi) {
  if (!s || !wi || wi == s->wordInHeader) return;
  for (NLPE_Word* w = s->wordHeader->next; w;) {
    NLPE_Word* next = w->next;
    if (w->wordIn == wi) Delete_WordEx(s, w);
    w = next;
  }
  // The links of wi's neighbours change, but wi keeps its own; markSymbolLines depends on this
  // when it deletes a run up to a node whose next it still reads.
  if (wi->previous) wi->previous->next = wi->next;
  if (wi->next) wi->next->previous = wi->previous;
  if (s->wordInCurrent == wi) s->wordInCurrent = wi->previous;
  wi->tags = nullptr;
  --s->wordInCount;
}

// Empties the layers for the next chunk. Nodes behind the headers are cut off, not freed: their
// memory belongs to the arenas they came from.
void DestroyWordDLSTTS(DLSTTS* s, NLPE_Word* headerWord) {
  if (!s) return;
  if (headerWord) {
    headerWord->next = nullptr;
    headerWord->phonemeCount = 0;
  }
  s->wordHeader->next = nullptr;
  s->wordInHeader->next = nullptr;
  // Tags that open a chunk are stored on this header; left in place they would be applied again to
  // the next chunk.
  s->wordInHeader->tags = nullptr;
  s->syllableHeader->next = nullptr;
  s->phonemeHeader->next = nullptr;
  s->pitchHeader->next = nullptr;
  // The append points must go back to the headers, or the next chunk would be linked behind nodes
  // that are no longer in the lists.
  s->wordCurrent = s->wordHeader;
  s->wordInCurrent = s->wordInHeader;
  s->syllableCurrent = s->syllableHeader;
  s->phonemeCurrent = s->phonemeHeader;
  s->pitchCurrent = s->pitchHeader;
  s->phonemeCount = s->pitchCount = 1;
  s->wordInCount = 1;
}

NLPE_PitchTarget* Insert_NewPitchTarget(X_FIFO* arena, DLSTTS* s, NLPE_PitchTarget* after, std::int32_t time,
                                        std::int32_t pitch) {
  if (!s) return nullptr;
  // Without a place given, the target goes to the end of the list, found by walking from the
  // header and not by trusting pitchCurrent.
  if (!after) {
    after = s->pitchHeader;
    while (after->next) after = after->next;
  }
  auto* t = allocZero<NLPE_PitchTarget>(arena);
  if (!t) return nullptr;
  t->time = time;
  t->pitch = pitch;
  t->previous = after;
  t->next = after->next;
  if (t->next) t->next->previous = t;
  after->next = t;
  ++s->pitchCount;
  if (s->pitchCurrent == after) s->pitchCurrent = t;
  return t;
}

// ---- Tags ----

int AddTag(X_FIFO* arena, NLPE_WordIn* wi, const char* text, std::int16_t number) {
  // Appends at the end, so Change_SayMode meets the tags in the order they were added and a later
  // one overrides an earlier one. Returns 0, or -1 on bad input or without memory.
  if (!wi || !text) return -1;
  auto* t = allocZero<NLPE_Tag>(arena);
  if (!t) return -1;
  if (!(t->text = copyString(arena, text))) {
    X_FIFO_free(arena, t);
    return -1;
  }
  t->number = number;
  // Walking the address of the link, not the node, lets the first tag of an empty list be added by
  // the same code.
  NLPE_Tag** end = &wi->tags;
  while (*end) end = &(*end)->next;
  *end = t;
  return 0;
}

// Applies one tag: some names make a word-in of their own, and unless the name is hidden or attach
// is 0 the tag's text is stored on the current word-in. The position arguments are those of the
// tag in the chunk. Returns 0, or -1 on failure.
int stag(NLPE_Context* c, DLSTTS* s, X_FIFO* arena, X_FIFO*, const char* name, const char* value, int attach,
         std::int16_t last, std::int16_t first, std::int16_t length) {
  if (!c || !s) return -1;
  NLPE_WordIn* made = nullptr;
  auto makeWordIn = [&](std::uint8_t type, const char* text) {
    NLPE_WordIn* after = s->wordInCurrent ? s->wordInCurrent : s->wordInHeader;
    made = Creat_NewWordinEx(arena, after->next, after, nullptr, 0, type, first, text);
    if (!made) return false;
    ++s->wordInCount;
    s->wordInCurrent = made;
    // The creator worked out these positions from the text, which is often empty here; the tag's
    // real place in the chunk replaces them.
    made->last = last;
    made->first = first;
    made->length = length;
    return true;
  };
  // A tag without a name still leaves a word-in, of the header type and with a single backslash as
  // its text.
  if (!name || !*name) return makeWordIn(WORDIN_HEADER, "\\") ? 0 : -1;
  std::string tag;
  // With a leading '#' the name acts as usual, but the tag is not stored. Otherwise "Pau" with
  // value "500" is stored as "Pau=500".
  const bool hidden = name[0] == '#';
  if (hidden) {
    ++name;
  } else if (attach) {
    tag = name;
    if (value && *value) tag += std::string("=") + value;
  }
  if (equalsNoCase(name, "Pau") || equalsNoCase(name, "Prn") || equalsNoCase(name, "Prx")) {
    // The new empty word-in becomes the current one, so the tag stored below lands on it and not
    // on the token before.
    if (!makeWordIn(WORDIN_TAG, "")) return -1;
  } else if (equalsNoCase(name, "Ver")) {
    // If the phrase dictionaries know the value, the bytes after the entry's first one become the
    // text of a verbatim word-in, and no tag is stored. An unknown value is stored like an
    // ordinary tag.
    std::uint8_t entry[kMaxTrans];
    if (value && phraseEntry(c, value, entry, kMaxTrans, nullptr, nullptr)) {
      if (!makeWordIn(WORDIN_VERBATIM, entry[0] ? reinterpret_cast<const char*>(entry + 1) : "")) return -1;
      return 0;
    }
  }
  if (tag.empty()) return 0;
  // A tag that made no word-in goes to the latest one, or to the header when nothing precedes it
  // in the chunk. The number stored with it is its place counted from 1.
  NLPE_WordIn* owner = s->wordInCurrent ? s->wordInCurrent : s->wordInHeader;
  return AddTag(arena, owner, tag.c_str(), static_cast<std::int16_t>(first + 1));
}

// Applies the tags of one word-in to the context in list order. The result is that of the last
// mode or emphasis tag: 0 to 2 for a say mode, 4 for emphasis, -1 when there was neither.
// Threshold and pause tags take effect without changing the result.
int Change_SayMode(NLPE_Context* c, NLPE_WordIn* wi, int* emphasis) {
  if (!c || !wi || !wi->tags) return -1;
  int result = -1;
  // The settings below clear the error word, and the engine refuses the pause mode: neither may drop a
  // warning or an error of the chunk, nor fail a chunk for a tag it carries.
  const std::int32_t error = c->error;
  // The offset skips the name and the '='. A text that ends there gives 0, so a bare "ls" sets
  // both thresholds to 0.
  auto numberAfter = [](const char* t, std::size_t at) { return std::strlen(t) > at ? std::atoi(t + at) : 0; };
  for (NLPE_Tag* t = wi->tags; t; t = t->next) {
    const char* x = t->text;
    if (startsNoCase(x, "Rms") || startsNoCase(x, "RmW")) {
      // A '1' anywhere in the text switches the mode on: "Rms=1" gives mode 2, "RmW=1" mode 1, and
      // either without a '1' mode 0.
      const bool on = std::strchr(x, '1') != nullptr;
      c->sayMode = on ? (startsNoCase(x, "Rms") ? 2 : 1) : 0;
      NLPE_setSetting(c, 41, c->sayMode);
      result = c->sayMode;
    } else if (startsNoCase(x, "emph")) {
      int level = 1;
      // One digit is read: "emph=3" gives 3, plain "emph" keeps 1, and "emph=0" is reported as -1,
      // which keeps it apart from a level that was not set.
      if (x[4] == '=' && std::isdigit(static_cast<unsigned char>(x[5]))) level = x[5] - '0';
      if (level == 0) level = -1;
      if (emphasis) *emphasis = level;
      result = 4;
    } else if (startsNoCase(x, "ls1")) {
      c->repeatedLetters = static_cast<std::uint8_t>(numberAfter(x, 4));
    } else if (startsNoCase(x, "ls2")) {
      c->repeatedSymbols = static_cast<std::uint8_t>(numberAfter(x, 4));
    } else if (startsNoCase(x, "paumode")) {
      NLPE_setSetting(c, 28, numberAfter(x, 8));
    } else if (startsNoCase(x, "ls")) {
      // This test has to come after "ls1" and "ls2", which also begin with "ls".
      c->repeatedLetters = c->repeatedSymbols = static_cast<std::uint8_t>(numberAfter(x, 3));
    }
  }
  c->error = error;
  return result;
}

// ---- Pre-processing layers ----

std::uint8_t** initBNXLayers(X_FIFO* arena, const char* chunk, NLPE_Context* c, DLSTTS* s) {
  // Builds the table of layer pointers: slot 0 the character vectors, slot 1 the chunk itself, not
  // a copy, slots 2 to 13 one byte per character, slot 14 a closing null. The chunk must therefore
  // outlive the layers. Null without memory.
  if (!c || !chunk || !arena) return nullptr;
  // The stored chunk length is preferred when there is one; otherwise the chunk must end in 0.
  const std::size_t length = s && s->chunkLength > 0 ? static_cast<std::size_t>(s->chunkLength) : std::strlen(chunk);
  auto** layers = static_cast<std::uint8_t**>(X_FIFO_malloc(arena, PREPRO_SLOTS * sizeof(std::uint8_t*)));
  if (!layers) return nullptr;
  layers[0] = c->charVectors;
  layers[1] = reinterpret_cast<std::uint8_t*>(const_cast<char*>(chunk));
  for (int i = 2; i < 14; ++i) {
    layers[i] = static_cast<std::uint8_t*>(X_FIFO_malloc(arena, static_cast<std::uint32_t>(length + 2)));
    if (!layers[i]) {
      X_FIFO_free(arena, layers);
      return nullptr;
    }
    // The rules start from layers that say "no rule here". Two bytes more than the text are set,
    // so ten characters take 12 bytes in each layer.
    std::memset(layers[i], AO_NO_RULE, length + 2);
  }
  layers[14] = nullptr;
  // Cleared before the new one is made, so tokenPieces cannot find the log of an earlier chunk
  // when there are no lists or memory runs out.
  c->subMatchLog = nullptr;
  if (c->subMatchLists) {
    // Nested sub-rules may cover a position more than once; records past the capacity are dropped.
    const auto capacity = static_cast<std::int32_t>(2 * (length + 2));
    auto* log = static_cast<AO_SubMatchLog*>(X_FIFO_malloc(arena, sizeof(AO_SubMatchLog)));
    auto* records = log ? static_cast<AO_SubMatchRecord*>(
                              X_FIFO_malloc(arena, static_cast<std::uint32_t>(capacity * sizeof(AO_SubMatchRecord))))
                        : nullptr;
    if (!records) {
      X_FIFO_free(arena, layers);
      return nullptr;
    }
    *log = AO_SubMatchLog{records, capacity, 0};
    c->subMatchLog = log;
  }
  return layers;
}

// Marks the stretches of the chunk that the phrase dictionaries know. It must run before
// workBNXLayers, which hands the special layer to the parser.
void locDicBNXMark(DICTM_DICO* ldi, NLPE_Context* c, std::uint8_t** layers) {
  if (!c || !layers || !layers[1]) return;
  const char* chunk = reinterpret_cast<const char*>(layers[1]);
  const std::size_t length = std::strlen(chunk);
  // The search starts at the second character; position 0 is not tried.
  std::size_t pos = 1;
  while (pos < length) {
    std::size_t matched = 0;
    for (DICTM_DICO* d = ldi; d && !matched; d = d->next) {
      const char* cursor = chunk + pos;
      const std::int32_t i = FindInDictionaryBuff(d, &cursor, listText(c->ignoreList), listText(c->punctList));
      if (i <= -2) c->error = i;
      // An empty match does not count, since it would not move the position on.
      if (i >= 0 && cursor > chunk + pos) matched = static_cast<std::size_t>(cursor - (chunk + pos));
    }
    if (!matched) {
      ++pos;
      continue;
    }
    for (std::size_t k = pos; k < pos + matched && k < length; ++k) {
      // Adds the phrase bit to what the layer holds and clears its top bit. A match of four
      // characters at 3 marks 3 to 6, and the search goes on at 7, so marked phrases do not
      // overlap.
      layers[PREPRO_SPECIAL][k] = static_cast<std::uint8_t>((layers[PREPRO_SPECIAL][k] | PREPRO_PHRASE) & 0x7F);
    }
    pos += matched;
  }
}

// Runs the rule parser over the layers. Negative codes are passed on, and positive parser results
// become 0.
int workBNXLayers(X_FIFO* arena, BB_DbHndlTag* image, std::uint8_t** layers, std::int32_t length, AO_SubMatchLog* log) {
  if (!image || !layers) return AO_BAD_INPUT;
  // The parser reads from the image's current position, so it is set to the sections before each
  // run.
  if (BB_dbSeekSet(image, AO_SECTIONS_OFFSET) != 0) return AO_BAD_INPUT;
  // The log is filled anew, so tokenPieces sees just the pieces of this run.
  if (log) log->count = 0;
  AO_TextLayer layer{layers[0], layers[1], layers[PREPRO_RANGE], layers[PREPRO_SPECIAL], layers + PREPRO_MARKERS,
                     0,         log};
  const int r = AO_parser(arena, &layer, image, length);
  return r < 0 ? r : 0;
}

void destroyPreproLayers(X_FIFO* arena, std::uint8_t** layers) {
  if (layers) X_FIFO_free(arena, layers);
}

// ---- Word-ins ----

namespace {

std::int16_t kindOf(const NLPE_Context* c, std::uint8_t value) {
  if (!c->translation) return value;
  // Table 0 has one entry per main category of the resource; the group numbers index it.
  const std::int16_t* t = c->translation[0];
  // The second table begins where the first ends, so the distance between them is the first one's
  // length. A group number beyond it gives -1, which mkWordinLayer turns into type 0.
  const std::ptrdiff_t n = c->translation[1] - t;
  return value < n ? t[value] : -1;
}

NLPE_WordIn* appendWordIn(NLPE_Context* c, DLSTTS* s, std::uint8_t type, std::int32_t first, std::int32_t length,
                          const char* text) {
  NLPE_WordIn* after = s->wordInCurrent ? s->wordInCurrent : s->wordInHeader;
  NLPE_WordIn* w =
      Creat_NewWordinEx(c->layerArena, after->next, after, nullptr, 0, type, static_cast<std::int16_t>(first), text);
  if (!w) return nullptr;
  w->first = static_cast<std::int16_t>(first);
  w->length = static_cast<std::int16_t>(length);
  w->last = static_cast<std::int16_t>(first + length - 1);
  ++s->wordInCount;
  s->wordInCurrent = w;
  return w;
}

// A tag's text between its backslashes cut into name and value.
void splitTag(const std::string& body, std::string* name, std::string* value) {
  // The first '=' divides, so "a=b=c" gives "a" and "b=c". Without one the whole body is the name
  // and the value is empty; blanks and tabs around both are dropped.
  const std::size_t eq = body.find('=');
  auto trim = [](std::string t) {
    const std::size_t a = t.find_first_not_of(" \t");
    const std::size_t b = t.find_last_not_of(" \t");
    return a == std::string::npos ? std::string() : t.substr(a, b - a + 1);
  };
  *name = trim(body.substr(0, eq));
  *value = eq == std::string::npos ? std::string() : trim(body.substr(eq + 1));
}

// Offers the tag to the application's callback and acts on the answer: 1, also the default without
// a callback, keeps the tag; 2 puts the replacement in its place; other answers drop it. Returns
// -1 only when a tag could not be stored.
int handleTag(NLPE_Context* c, DLSTTS* s, const std::string& token, std::int32_t first, std::int32_t length) {
  std::string body = token;
  if (!body.empty() && body.front() == '\\') body.erase(0, 1);
  if (!body.empty() && body.back() == '\\') body.pop_back();
  std::string name, value;
  splitTag(body, &name, &value);
  const auto last = static_cast<std::int16_t>(first + length - 1);
  int answer = 1;
  char replacement[512] = {};
  if (c->secondCallback) {
    NLPE_TagRequest request{28, first, name.c_str(), value.c_str(), replacement, sizeof replacement};
    answer = c->secondCallback(c->secondCallbackData, &request);
    // The callback writes into this buffer, so its end is secured before it is read as a string.
    replacement[sizeof replacement - 1] = 0;
  }
  if (answer == 2) {
    // The replacement is a series of \name=value\ tags.
    const std::string text = replacement;
    std::size_t at = 0;
    while ((at = text.find('\\', at)) != std::string::npos) {
      const std::size_t end = text.find('\\', at + 1);
      // A last tag without a closing backslash is ignored.
      if (end == std::string::npos) break;
      std::string n, v;
      splitTag(text.substr(at + 1, end - at - 1), &n, &v);
      // The replacements take the place of the original tag in the chunk, so positions still refer
      // to the application's text.
      if (stag(c, s, c->layerArena, c->workArena, n.c_str(), v.c_str(), 2, last, static_cast<std::int16_t>(first),
               static_cast<std::int16_t>(length)) < 0)
        return -1;
      at = end + 1;
    }
    return 0;
  }
  if (answer != 1) return 0;
  return stag(c, s, c->layerArena, c->workArena, name.c_str(), value.c_str(), 1, last, static_cast<std::int16_t>(first),
              static_cast<std::int16_t>(length));
}

// The pieces of a token [first, first + length) by its kind's list: for each set entry, the first and the
// second stretch of its sub-rule inside the token. Null when the kind has no list or without memory (the
// says routines then take the whole token).
const NLPE_SubMatch* tokenPieces(NLPE_Context* c, std::uint8_t value, std::int32_t first, std::int32_t length) {
  const AO_SubMatchLog* log = c->subMatchLog;
  if (!c->subMatchLists || !log || value >= c->subMatchRows) return nullptr;
  const std::uint8_t* row = c->subMatchLists + static_cast<std::size_t>(value) * AO_SUBMATCH_ENTRIES;
  if (std::all_of(row, row + AO_SUBMATCH_ENTRIES, [](std::uint8_t n) { return n == AO_SUBMATCH_UNSET; }))
    return nullptr;
  auto* m = allocZero<NLPE_SubMatch>(c->layerArena);
  if (!m) return nullptr;
  const std::int32_t last = first + length - 1;
  for (int e = 0; e < NLPE_SUBMATCH_ENTRIES; ++e) {
    // -1 marks an entry without a piece; the lengths are already 0 from the allocation.
    m->start[e] = m->secondStart[e] = -1;
    if (row[e] == AO_SUBMATCH_UNSET) continue;
    // The log runs in the order the rules applied, which is not the text's order for nested or
    // right-to-left rules: take the lowest start, then the lowest after the first piece.
    const AO_SubMatchRecord* firstPiece = nullptr;
    for (std::int32_t i = 0; i < log->count; ++i) {
      const AO_SubMatchRecord& r = log->records[i];
      if (r.group == row[e] && r.lo >= first && r.hi <= last && (!firstPiece || r.lo < firstPiece->lo)) firstPiece = &r;
    }
    if (!firstPiece) continue;
    const AO_SubMatchRecord* secondPiece = nullptr;
    for (std::int32_t i = 0; i < log->count; ++i) {
      const AO_SubMatchRecord& r = log->records[i];
      // The second piece must begin after the first one ends. With records 5 to 6 and 2 to 3 of
      // one group in a token from 2 to 8, the first piece starts at 2 and the second at 5, both of
      // length 2.
      if (r.group == row[e] && r.lo > firstPiece->hi && r.hi <= last && (!secondPiece || r.lo < secondPiece->lo))
        secondPiece = &r;
    }
    m->start[e] = firstPiece->lo;
    m->length[e] = static_cast<std::int16_t>(firstPiece->hi - firstPiece->lo + 1);
    if (secondPiece) {
      m->secondStart[e] = secondPiece->lo;
      m->secondLength[e] = static_cast<std::int16_t>(secondPiece->hi - secondPiece->lo + 1);
    }
  }
  return m;
}

}  // namespace

// Cuts the marked chunk into tokens and appends a word-in for each; tags go to handleTag instead.
// The markers must have been written by workBNXLayers. Returns 0, or -1 when a token or tag could
// not be stored.
int mkWordinLayer(DLSTTS* s, std::uint8_t** layers, NLPE_Context* c, std::int32_t length) {
  if (!s || !layers || !c || !layers[1]) return -1;
  const char* text = reinterpret_cast<const char*>(layers[1]);
  const std::uint8_t* marks = layers[PREPRO_MARKERS];
  std::int32_t at = 0;
  while (at < length) {
    std::uint8_t value = 0;
    std::int32_t pos = 0, len = 0;
    // The result is how far to move on, with 0 when no token is left. pos counts from at, so it is
    // made absolute before at moves.
    const std::int32_t next = AO_POST_strTokMain(marks + at, length - at, &value, &pos, &len);
    if (!next) break;
    std::int32_t first = at + pos;
    at += next;
    const std::int16_t kind = kindOf(c, value);
    if (kind == AO_TAG) {
      if (handleTag(c, s, std::string(text + first, static_cast<std::size_t>(len)), first, len) < 0) return -1;
      continue;
    }
    if (kind == AO_WORD) {
      // Hyphenated compounds stay one token.
      while (at < length && text[at] == '-') {
        std::uint8_t v2 = 0;
        std::int32_t p2 = 0, l2 = 0;
        const std::int32_t n2 = AO_POST_strTokMain(marks + at, length - at, &v2, &p2, &l2);
        // The next token must be a word that starts right behind the hyphen. A word of 4 at 0
        // followed by "-" and a word of 5 gives 4 + 1 + 5 = 10 characters in one token.
        if (!n2 || p2 != 1 || kindOf(c, v2) != AO_WORD) break;
        len = at + p2 + l2 - first;
        at += n2;
      }
    }
    NLPE_WordIn* wi = appendWordIn(c, s, static_cast<std::uint8_t>(kind < 0 ? 0 : kind), first, len,
                                   std::string(text + first, static_cast<std::size_t>(len)).c_str());
    if (!wi) return -1;
    wi->match = tokenPieces(c, value, first, len);
  }
  return 0;
}

// ---- Words ----

namespace {

// Places the word behind the current one and makes it current, which keeps the words in reading
// order. A null trans leaves the lookup to Creat_PhonemesEx.
NLPE_Word* appendWord(NLPE_Context* c, DLSTTS* s, NLPE_WordIn* wi, std::uint8_t type, const std::uint16_t* trans,
                      const char* text) {
  NLPE_Word* after = s->wordCurrent ? s->wordCurrent : s->wordHeader;
  NLPE_Word* w = Insert_NewWordEx(c, c->layerArena, after, nullptr, nullptr, wi, 0, 0, type, 0, trans, text);
  if (w) s->wordCurrent = w;
  return w;
}

// An empty text is refused even when atLeast is 0, so a threshold of 0 cannot turn empty word-ins
// into symbol lines.
bool oneRepeatedCharacter(const char* t, std::size_t atLeast) {
  const std::size_t n = std::strlen(t);
  if (n == 0 || n < atLeast) return false;
  for (std::size_t i = 1; i < n; ++i) {
    if (t[i] != t[0]) return false;
  }
  return true;
}

// Finds lines drawn with one symbol, either inside one token or spread over single-character
// tokens, and makes each a single symbol-line word-in.
void markSymbolLines(NLPE_Context* c, DLSTTS* s) {
  for (NLPE_WordIn* wi = s->wordInHeader->next; wi; wi = wi->next) {
    if ((wi->type == 0 || wi->type == 1 || wi->type == 12) && oneRepeatedCharacter(wi->text, c->repeatedSymbols)) {
      wi->type = WORDIN_SYMBOL_LINE;
      continue;
    }
    if (std::strlen(wi->text) != 1) continue;
    // A run of single characters, one after the other in the text.
    std::size_t run = 1;
    NLPE_WordIn* end = wi;
    // The tokens must touch: "***" cut into three tokens is a run, "* * *" is not, because the
    // next first is then not last + 1.
    while (end->next && std::strlen(end->next->text) == 1 && end->next->text[0] == wi->text[0] &&
           end->next->first == end->last + 1) {
      end = end->next;
      ++run;
    }
    // At least two characters are needed even when the setting is 0 or 1; otherwise a lone
    // character would count as a line.
    if (run < std::max<std::size_t>(c->repeatedLetters, 2)) continue;
    const std::string text(run, wi->text[0]);
    char* joined = copyString(c->layerArena, text.c_str());
    if (!joined) return;
    wi->text = joined;
    wi->type = WORDIN_SYMBOL_LINE;
    // Five tokens at 4 to 8 become one with first 4, last 8 and length 5. The loop below removes
    // the rest one by one, and each removal moves wi->next on until it meets what follows the run.
    wi->last = end->last;
    wi->length = static_cast<std::int16_t>(end->last - wi->first + 1);
    while (wi->next != end->next) Delete_WordinEx(s, wi->next);
  }
}

// The reader slot for a word-in type. -1 means no reader, so the token gives no words; in say mode
// 3 this also applies to punctuation.
int saysSlotOf(std::uint8_t type, int sayMode) {
  switch (type) {
    case 10: return SAYS_NUMBER;
    case 9: return SAYS_NUMBER2;
    case 7: return SAYS_MATH;
    case 2: return SAYS_TAG;
    case 8: return SAYS_ACRONYM;
    case 6: return SAYS_MAIL;
    case 5: return SAYS_TELEPHONE;
    case 4: return SAYS_DATE;
    case 3: return SAYS_TIME;
    case 11: return SAYS_LETTERS;
    case 13: return SAYS_FRACTION;
    case 12: return sayMode == 3 ? -1 : SAYS_PUNCTUATION;
    case 14: return SAYS_SYMBOL_LINE;
    default: return -1;
  }
}

// The number readers of every language read a whole number of at most twelve digits.
constexpr std::size_t kMostDigitsRead = 12;

// Asks the voice's character table what a digit is, and falls back on the ASCII digits without
// one.
bool isDigitOf(const NLPE_Context* c, char ch) {
  if (!c->charVectors) return ch >= '0' && ch <= '9';
  return BB_isAttribute(SAYS_ATTR_DIGIT, c->charVectors + 2 * 256, static_cast<std::uint8_t>(ch)) != 0;
}

// The whole number of a number token, by the offsets [from, to) in its text, when its digits from the first
// that is not 0 run past what a reader reads: an entry of its match (*entry) that holds the token's first
// digit, or without a match its first run of digits (*entry -1). Decimals after it are left to the reader,
// which reads them digit by digit. False without one.
bool overlongPiece(const NLPE_Context* c, const NLPE_WordIn* wi, int* entry, std::size_t* from, std::size_t* to) {
  const std::string text = wi->text ? wi->text : "";
  std::size_t firstDigit = 0;
  while (firstDigit < text.size() && !isDigitOf(c, text[firstDigit])) ++firstDigit;
  auto overlong = [&](std::size_t a, std::size_t b) {
    std::size_t digits = 0;
    bool leading = true;
    for (std::size_t i = a; i < b && i < text.size(); ++i) {
      // Separators and leading zeros do not count: "1,234,567,890,123" has 13 digits and is too
      // long, "000123456789012" has 12 and is not.
      if (!isDigitOf(c, text[i]) || (leading && text[i] == '0')) continue;
      leading = false;
      ++digits;
    }
    return digits > kMostDigitsRead;
  };
  if (wi->match) {
    for (int e = 0; e < NLPE_SUBMATCH_ENTRIES; ++e) {
      // Pieces are placed in the chunk, but the result is in the token's own offsets: a start of
      // 12 in a token that begins at 10 gives 2. The test also leaves out unset entries.
      if (wi->match->start[e] < wi->first || wi->match->length[e] <= 0) continue;
      const auto a = static_cast<std::size_t>(wi->match->start[e] - wi->first);
      const std::size_t b = std::min(a + static_cast<std::size_t>(wi->match->length[e]), text.size());
      if (a <= firstDigit && firstDigit < b && overlong(a, b)) {
        *entry = e;
        *from = a;
        *to = b;
        return true;
      }
    }
    // With a match, its entries alone decide; the plain run of digits is not tried.
    return false;
  }
  std::size_t end = firstDigit;
  while (end < text.size() && isDigitOf(c, text[end])) ++end;
  if (end == firstDigit || !overlong(firstDigit, end)) return false;
  *entry = -1;
  *from = firstDigit;
  *to = end;
  return true;
}

// A token read in parts, each as a token of its own; put back as it was when the reading ends.
class TokenParts {
 public:
  // The constructor saves the fields that read overwrites, and the destructor restores them on
  // every way out, failures included. The word-in must outlive the object.
  explicit TokenParts(NLPE_WordIn* wi)
      : wi_(wi),
        text_(wi->text),
        match_(wi->match),
        first_(wi->first),
        last_(wi->last),
        length_(wi->length),
        type_(wi->type) {}
  ~TokenParts() {
    wi_->text = text_;
    wi_->match = match_;
    wi_->first = first_;
    wi_->last = last_;
    wi_->length = length_;
    wi_->type = type_;
  }
  // A copy would restore the word-in a second time.
  TokenParts(const TokenParts&) = delete;
  TokenParts& operator=(const TokenParts&) = delete;
  const NLPE_SubMatch* match() const { return match_; }
  std::int16_t first() const { return first_; }
  // Reads [lo, hi) of the token's text by `say`, with the pieces and the kind given; negative without memory.
  int read(NLPE_Context* c, DLSTTS* s, LngSay say, std::size_t lo, std::size_t hi, const NLPE_SubMatch* pieces,
           std::uint8_t kind) {
    char* part = copyString(c->layerArena, text_ + lo, hi - lo);
    if (!part) return -1;
    wi_->text = part;
    wi_->match = pieces;
    // The part keeps its real place in the chunk, so pieces in a match still line up with it: [3,
    // 5) of a token at 10 gives first 13, length 2 and last 14. The word count is not restored, so
    // the words of all parts add up on the one token.
    wi_->first = static_cast<std::int16_t>(first_ + lo);
    wi_->length = static_cast<std::int16_t>(hi - lo);
    wi_->last = static_cast<std::int16_t>(wi_->first + wi_->length - 1);
    wi_->type = kind;
    return say(s, c, wi_);
  }

 private:
  NLPE_WordIn* wi_;
  char* text_;
  const NLPE_SubMatch* match_;
  std::int16_t first_, last_, length_;
  std::uint8_t type_;
};

// A number longer than any reader reads would be read from its first twelve digits, as another number, or
// not at all: it is read one digit at a time instead, each digit by the language's own reader, so its value
// is kept alike in every language. What the token holds before the digits (a sign, a currency) goes with the
// first digit, and what follows them (decimals, a currency) with the last. The token stays one, however many
// words it is read with. 1 when the token is no such number, else what the reader gave (negative on failure).
int sayOverlongNumber(NLPE_Context* c, DLSTTS* s, NLPE_WordIn* wi, LngSay say) {
  int entry = -1;
  std::size_t from = 0, to = 0;
  if (!overlongPiece(c, wi, &entry, &from, &to)) return 1;
  // A copy, because wi->text is replaced with each part while the loop still needs the whole
  // token.
  const std::string text = wi->text;
  std::vector<std::size_t> digits;
  for (std::size_t i = from; i < to; ++i) {
    if (isDigitOf(c, text[i])) digits.push_back(i);
  }
  TokenParts whole(wi);
  const NLPE_SubMatch* const wholeMatch = whole.match();
  const std::int16_t first = whole.first();
  const std::uint8_t type = wi->type;
  int r = 0;
  for (std::size_t k = 0; k < digits.size() && r >= 0; ++k) {
    // For "$1234567890123.5" without a match the reads are "$1", then eleven single digits, then
    // "3.5".
    const std::size_t lo = k == 0 ? 0 : digits[k];
    const std::size_t hi = k + 1 == digits.size() ? text.size() : digits[k] + 1;
    NLPE_SubMatch match{};
    if (wholeMatch) {
      match = *wholeMatch;
      const auto pieceStart = static_cast<std::int16_t>(first + from), pieceEnd = static_cast<std::int16_t>(first + to);
      for (int e = 0; e < NLPE_SUBMATCH_ENTRIES; ++e) {
        if (e == entry || match.start[e] < 0) continue;
        const bool before = match.start[e] + match.length[e] <= pieceStart;
        const bool after = match.start[e] >= pieceEnd;
        // Pieces before the number stay for the first digit only and pieces after it for the last
        // only; one that overlaps the number is dropped. Otherwise the reader would look for a
        // sign or decimals outside the part it was given.
        if ((before && k > 0) || (after && k + 1 < digits.size()) || (!before && !after)) {
          match.start[e] = match.secondStart[e] = -1;
          match.length[e] = match.secondLength[e] = 0;
        }
      }
      // The number's own entry shrinks to the one digit being read.
      match.start[entry] = static_cast<std::int16_t>(first + digits[k]);
      match.length[entry] = 1;
      match.secondStart[entry] = -1;
      match.secondLength[entry] = 0;
    }
    r = whole.read(c, s, say, lo, hi, wholeMatch ? &match : nullptr, type);
  }
  // Results above 0 become 0, because 1 would tell Creat_Words that the token was not handled and
  // have it read again.
  return r < 0 ? r : 0;
}

// Whether every field of a time token is one a clock has: an hour (a run of digits no ':', '.' or 'h' joins
// to a run before it) to 24, minutes and seconds (a run so joined) to 59. The readers have no word for any
// other, which would leave the field unsaid.
bool clockFields(const NLPE_Context* c, const NLPE_WordIn* wi) {
  const std::string text = wi->text ? wi->text : "";
  for (std::size_t i = 0; i < text.size();) {
    if (!isDigitOf(c, text[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    long value = 0;
    // A voice may count other characters as digits too; only the ASCII ones have a value here.
    for (; j < text.size() && isDigitOf(c, text[j]); ++j) {
      // The cap keeps a long run of digits from overflowing; 1000 already fails both limits.
      if (text[j] >= '0' && text[j] <= '9') value = std::min(value * 10 + (text[j] - '0'), 1000L);
    }
    std::size_t k = i;
    while (k > 0 && text[k - 1] == ' ') --k;
    // Blanks around the separator are allowed, so "10 : 30" is an hour and minutes. "24:59"
    // passes, while "25:10" fails on the hour and "12:75" on the minutes.
    bool joined = k > 0 && std::strchr(":.hH", text[k - 1]) != nullptr;
    if (joined) {
      --k;
      while (k > 0 && text[k - 1] == ' ') --k;
      joined = k > 0 && isDigitOf(c, text[k - 1]);
    }
    if (value > (joined ? 59 : 24)) return false;
    i = j;
  }
  return true;
}

}  // namespace

// Reads the digit runs of a token as separate numbers and leaves out what stands between them:
// "25:70" is read as 25 and 70. Returns 1 when there is no number reader, so Creat_Words falls
// back on the token's usual one; otherwise 0, or a negative code.
int sayTokenNumbers(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) {
  const LngSay say = c && c->says ? c->says->slots[SAYS_NUMBER] : nullptr;
  if (!s || !wi || !wi->text || !say) return 1;
  const std::string text = wi->text;
  TokenParts whole(wi);
  int r = 0;
  for (std::size_t i = 0; i < text.size() && r >= 0;) {
    if (!isDigitOf(c, text[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < text.size() && isDigitOf(c, text[j])) ++j;
    // No pieces are passed, since those of the token describe the whole; type 10 presents the part
    // as a plain number.
    r = whole.read(c, s, say, i, j, nullptr, 10);
    i = j;
  }
  return r < 0 ? r : 0;
}

// Turns the word-ins into words, choosing by say mode and type between letters, phrase
// dictionaries, blanks and the language's readers. Returns the position after the last word-in
// that gave words, or -1 on failure; without words the result is 1.
std::int16_t Creat_Words(NLPE_Context* c, DLSTTS* s, std::uint8_t**) {
  if (!c || !s) return 0;
  // Done before words are made, so word-ins merged into a line are not read on their own.
  markSymbolLines(c, s);
  // Tags that open the chunk come before any word-in and are kept by the header.
  Change_SayMode(c, s->wordInHeader, nullptr);
  std::int32_t covered = 0;
  for (NLPE_WordIn* wi = s->wordInHeader->next; wi; wi = wi->next) {
    Change_SayMode(c, wi, nullptr);
    const std::uint8_t before = wi->wordCount;
    // When spelling, each character except blanks is a word of its own. Tag word-ins are left out
    // and still reach their own reader.
    if (c->sayMode == 2 && wi->type != WORDIN_TAG) {
      for (const char* p = wi->text; *p; ++p) {
        const char letter[2] = {*p, 0};
        if (*p != ' ' && !appendWord(c, s, wi, 3, nullptr, letter)) return -1;
      }
    } else if (wi->type == 0 || wi->type == WORDIN_VERBATIM) {
      if (Creat_Words_Extended(c, s, wi) < 0) return -1;
    } else if (wi->type == 1) {
      // Words by blanks over the word-in's characters.
      const std::string text = wi->text;
      std::size_t at = 0;
      while ((at = text.find_first_not_of(' ', at)) != std::string::npos) {
        // A last word has no blank behind it; the minimum then takes the end of the text. Several
        // blanks in a row give no empty words.
        const std::size_t end = std::min(text.find(' ', at), text.size());
        if (!appendWord(c, s, wi, 3, nullptr, text.substr(at, end - at).c_str())) return -1;
        at = end;
      }
    } else {
      const int slot = saysSlotOf(wi->type, c->sayMode);
      // The says functions append to the current word-in.
      NLPE_WordIn* current = s->wordInCurrent;
      // The previous append point is put back after the reader returns, also when it failed.
      s->wordInCurrent = wi;
      const LngSay say = slot >= 0 && c->says ? c->says->slots[slot] : nullptr;
      // 1 stands for "not read yet": the two special cases below leave it so when they do not
      // apply, and then the ordinary reader runs. A type without a reader ends with 0 and no
      // words.
      int r = 1;
      if (say && (slot == SAYS_NUMBER || slot == SAYS_NUMBER2)) r = sayOverlongNumber(c, s, wi, say);
      if (say && slot == SAYS_TIME && !clockFields(c, wi)) r = sayTokenNumbers(s, c, wi);
      if (r == 1) r = say ? say(s, c, wi) : 0;
      s->wordInCurrent = current;
      if (r < 0) return -1;
    }
    // Word-ins without words do not count: if the last one that gave words ends at 17, the result
    // is 18 even when silent tokens follow.
    if (wi->wordCount > before) covered = std::max<std::int32_t>(covered, wi->last);
  }
  return static_cast<std::int16_t>(covered + 1);
}

namespace {

// Cuts a decoded transcription into words at its word markers (0xFE, 1, type). With codes FE 1 5 a
// b FE 1 103 c it makes a word of type 5 from a and b and one of type 0 from c. The words share
// the same text and percentage. Returns 0, or -1 without memory.
int multiWords(NLPE_Context* c, DLSTTS* s, NLPE_WordIn* wi, const std::uint16_t* codes, std::uint8_t percentage,
               const char* text) {
  std::vector<std::uint16_t> segment;
  std::uint8_t type = 0;
  bool started = false;
  auto flush = [&]() -> bool {
    if (!started) return true;
    // Creat_NewWordEx finds the end of the transcription by this 0.
    segment.push_back(0);
    NLPE_Word* w = appendWord(c, s, wi, type, segment.data(), text);
    if (!w) return false;
    w->percentage = percentage;
    segment.clear();
    return true;
  };
  for (std::size_t i = 0; codes[i]; ++i) {
    if (low(codes[i]) == 0xFE && codes[i + 1] && low(codes[i + 1]) == 1 && codes[i + 2]) {
      if (!flush()) return -1;
      type = low(codes[i + 2]) == 103 ? 0 : low(codes[i + 2]);
      started = true;
      // Skips the rest of the marker, so the type is not taken for a phoneme code.
      i += 2;
    } else if (low(codes[i]) == 0xFE && codes[i + 1] && codes[i + 2]) {
      // A tone mark stays with its segment.
      segment.insert(segment.end(), {codes[i], codes[i + 1], codes[i + 2]});
      i += 2;
    } else if (codes[i] >= kMarkers && !(low(codes[i]) == 0xFE)) {
      // Other markers are turned into a pause here, because Creat_Pho_Layer would skip them.
      segment.push_back(pausePlaceholder(c));
    } else {
      segment.push_back(codes[i]);
    }
  }
  return flush() ? 0 : -1;
}

}  // namespace

int Words_Extended_Multi(NLPE_Context* c, DLSTTS* s, NLPE_WordIn* wi, const std::uint16_t* codes,
                         std::uint8_t percentage) {
  return multiWords(c, s, wi, codes, percentage, wi->text);
}

int Words_Extended_Multi16(NLPE_Context* c, DLSTTS* s, const std::uint16_t* codes, std::uint8_t percentage,
                           const char* text) {
  // Unlike Words_Extended_Multi, this returns 1 on success and 0 on failure. The words go to the
  // current word-in, or to none while the header is still current.
  if (!c || !s || !codes) return 0;
  NLPE_WordIn* wi = s->wordInCurrent != s->wordInHeader ? s->wordInCurrent : nullptr;
  return multiWords(c, s, wi, codes, percentage, text ? text : "") == 0 ? 1 : 0;
}

// Looks the whole word-in up in the phrase dictionaries. A transcription that opens with a word
// marker is cut into ready transcribed words; in other cases the text becomes one word without a
// transcription, which Creat_PhonemesEx looks up later. Returns a negative value on failure.
int Creat_Words_Extended(NLPE_Context* c, DLSTTS* s, NLPE_WordIn* wi) {
  if (!c || !s || !wi) return -1;
  std::uint8_t entry[kMaxTrans];
  DICTM_DICO* d = nullptr;
  std::uint8_t percentage = 100;
  const bool found = wi->text[0] && phraseEntry(c, wi->text, entry, kMaxTrans, &d, &percentage);
  // An entry that starts with 0xFF is not decoded here; its word takes the plain way at the end.
  if (found && entry[0] != 0xFF) {
    std::uint16_t codes[kMaxCodes + 1];
    // The dictionary's first code is used only if it has a code table; 255 stands in without one.
    const std::uint8_t first = d->transCodes[0] ? d->firstCode : 255;
    const auto pause = static_cast<std::uint8_t>(c->phonemes ? c->phonemes->pauseIndex : 0);
    DecodPhoStr(entry, first, pause, d->transCodes[0], d->transCodeCount, d->transCodes[1], codes, kMaxCodes);
    if (low(codes[0]) == 0xFE && codes[1] && low(codes[1]) == 1) {
      // A percentage of 0 from the dictionary is taken as 100.
      return Words_Extended_Multi(c, s, wi, codes, percentage ? percentage : 100);
    }
  }
  return appendWord(c, s, wi, 3, nullptr, wi->text) ? 0 : -1;
}

// ---- Phonemes ----

int Creat_Pho_Layer(X_FIFO* arena, NLPE_Context* c, DLSTTS* s, NLPE_Phoneme* after, NLPE_Word* w,
                    const std::uint16_t* trans) {
  if (!s || !after || !w) return 0;
  // Reset so that Creat_PhonemesEx can call again for the same word with a null transcription when
  // the first call gave no phonemes.
  w->phonemeCount = 0;
  w->firstPhoneme = nullptr;
  NLPE_Phoneme* last = after;
  auto add = [&](std::uint16_t code, std::int16_t stress, std::int16_t duration, std::uint8_t flags, std::uint8_t cls,
                 std::uint8_t tone) {
    // Made without links and tied in by linkPhoneme right after, so the neighbours and the count
    // are set in one place.
    NLPE_Phoneme* p = Creat_NewPhoEx(c, arena, nullptr, nullptr, nullptr, w, code, stress, duration, flags, 0, 0, cls);
    if (!p) return false;
    p->tone = tone;
    linkPhoneme(s, last, p);
    if (!w->firstPhoneme) w->firstPhoneme = p;
    ++w->phonemeCount;
    last = p;
    return true;
  };
  // Without a transcription the word gets a single pause phoneme with fixed values.
  if (!trans) return add(pausePlaceholder(c), 2, 200, 1, 5, 0) ? 1 : 0;
  std::uint8_t tone = 0;
  for (std::size_t i = 0; trans[i]; ++i) {
    const std::uint16_t v = trans[i];
    if (low(v) == 0xFE) {
      // The one 0xFE marker accepted here is the tone (0xFE, 2, tone). Word markers must have been
      // taken out by multiWords; one that is left makes the call fail.
      if (!trans[i + 1] || low(trans[i + 1]) != 2 || !trans[i + 2]) return 0;
      tone = low(trans[i + 2]);
      i += 2;
      continue;
    }
    if (v >= kMarkers) continue;
    std::uint8_t cls = 0, flags = 0;
    std::int16_t duration = 0;
    NLPE_phonemeDefaults(c, low(v), &cls, &flags, &duration);
    const std::int16_t stress = v >= 4096 ? static_cast<std::int16_t>(v / 4096 - 1) : 0;
    if (!add(v, stress, duration, flags, cls, tone)) return 0;
    // A tone holds for the next phoneme alone. Markers skipped in between do not use it up.
    tone = 0;
  }
  return 1;
}

// Gives the words their phonemes, looking up a transcription first where none came with the word.
// Returns 1, or 0 as soon as a lookup fails or a phoneme cannot be added, in which case the
// phonemes made so far stay in the list.
int Creat_PhonemesEx(X_FIFO* arena, NLPE_Context* c, DLSTTS* s) {
  if (!c || !s) return 0;
  NLPE_Phoneme* after = s->phonemeHeader;
  while (after->next) after = after->next;
  for (NLPE_Word* w = s->wordHeader->next; w; w = w->next) {
    if (!w->transcription) {
      std::uint16_t* codes = nullptr;
      std::uint8_t nature = 0;
      // Only the words of dictionary word-ins may come from the phrase dictionaries.
      DICTM_DICO* ldi = c->ldi;
      // The dictionaries are hidden through the context for the one lookup and put back before its
      // result is tested, so a failure cannot leave them switched off. A word without a word-in
      // keeps them.
      if (w->wordIn && w->wordIn->type != 0) c->ldi = nullptr;
      const int r = getCodedTransFromDicoOrRules(arena, c, w->text, &nature, &codes, nullptr);
      c->ldi = ldi;
      if (r < 0) return 0;
      w->transcription = codes;
      // A dictionary's transcription is trusted; the rules' only for a word that looks pronounceable.
      if (r == 0) w->flags |= NLPE_WORD_BY_RULE;
      if (r == 0 && (CheckOrthoSpelling(c, w) != 1 || CheckPhonetSpelling(c, codes) != 1)) {
        // The spelled transcription replaces the one from the rules. The word then carries both
        // flags, by rule and spelled.
        w->transcription = spellWord(arena, c, w);
        w->flags |= NLPE_WORD_SPELLED;
        if (w->wordIn && (c->languageId == kPolish || c->languageId == kRussian)) w->wordIn->type = WORDIN_SPELLED;
      }
    }
    w->phonemeText = phocodeVectToPhoStrDbg(arena, c->workArena, w->transcription, phonemeNames(c));
    if (!Creat_Pho_Layer(arena, c, s, after, w, w->transcription)) return 0;
    if (w->phonemeCount == 0) {
      // Markers alone: the word still takes time.
      if (!Creat_Pho_Layer(arena, c, s, after, w, nullptr)) return 0;
    }
    while (after->next) after = after->next;
  }
  return 1;
}

}  // namespace speech
