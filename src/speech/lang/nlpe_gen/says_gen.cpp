// The generic says routines: tags, arithmetic signs, punctuation, acronyms, spelt letters, e-mail
// addresses and lines of one repeated symbol.
#include <cstring>
#include <string>
#include <vector>

#include "core/support/BBANSI.h"
#include "lang/nlpe_gen/nlpe_gen.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/Says.h"
#include "nlp/nlpe/phocode_dico.h"

namespace speech {

namespace {

constexpr std::uint8_t kNatureAcronym = 3;
constexpr std::uint8_t kNatureBracket = 45;
constexpr std::uint16_t kMultiWordMark = 0xFE;

// An explicit token wins. Without one the current token serves, unless the cursor still rests on
// the list header, which counts as no token, so callers test for null.
NLPE_WordIn* tokenOf(DLSTTS* s, NLPE_WordIn* wi) {
  if (wi) return wi;
  return s && s->wordInCurrent != s->wordInHeader ? s->wordInCurrent : nullptr;
}

// A word after the word cursor, on the token; the cursor moves onto it.
NLPE_Word* appendAfterCursor(NLPE_Context* c, DLSTTS* s, NLPE_WordIn* wi, std::uint8_t nature,
                             const std::uint16_t* transcription, const char* text) {
  NLPE_Word* after = s->wordCurrent ? s->wordCurrent : s->wordHeader;
  NLPE_Word* w = Insert_NewWordEx(c, c->layerArena, after, nullptr, nullptr, wi, 0, 0, nature, 0, transcription, text);
  if (w) s->wordCurrent = w;
  return w;
}

bool startsNoCase(const char* text, const char* prefix) {
  return BBANSI_strlen(text) >= BBANSI_strlen(prefix) &&
         BBANSI_strnicmp(text, prefix, static_cast<std::int32_t>(BBANSI_strlen(prefix))) == 0;
}

// The source character at a chunk position, 0 outside the chunk copy.
char sourceAt(const NLPE_Context* c, std::int32_t position) {
  // Positions count from 1, so 0 is refused, and length is one past the last character: for "ab"
  // it is 3, position 2 gives 'b' and position 3 gives 0.
  if (!c->layers || !c->layers[1] || position < 1) return 0;
  const auto* chunk = reinterpret_cast<const char*>(c->layers[1]);
  const auto length = static_cast<std::int32_t>(1 + std::strlen(chunk + 1));
  return position < length ? chunk[position] : 0;
}

bool lineBreak(char ch) { return ch == '\r' || ch == '\n'; }

// The piece of the token at an entry of its kind's list: start and length in the chunk, false when the
// entry is unset or did not match. A token without recorded pieces offers its whole text as entry 0.
bool pieceOf(const NLPE_WordIn* wi, int entry, std::int32_t* start, std::int32_t* length) {
  if (!wi->match) {
    if (entry != 0) return false;
    *start = wi->first;
    *length = wi->length;
    return wi->length > 0;
  }
  // A negative start marks an unset entry. The outputs are written even for a zero length, so they
  // count only when the result is true.
  if (entry < 0 || entry >= NLPE_SUBMATCH_ENTRIES || wi->match->start[entry] < 0) return false;
  *start = wi->match->start[entry];
  *length = wi->match->length[entry];
  return *length > 0;
}

}  // namespace

// Takes the tags in list order and skips unknown ones. Returns 1 when there is no tag to say, -1
// when a pause word cannot be inserted, which leaves the later tags unsaid, and 0 otherwise.
int sayTagEx_gen(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* token) {
  NLPE_WordIn* wi = tokenOf(s, token);
  if (!c || !wi || !wi->tags) return 1;
  std::uint16_t pause[2];
  pauseTranscription_gen(c, pause);
  for (const NLPE_Tag* t = wi->tags; t; t = t->next) {
    const char* text = t->text ? t->text : "";
    if (startsNoCase(text, "Pau")) {
      NLPE_Word* w = appendAfterCursor(c, s, wi, 1, pause, "");
      if (!w) return -1;
      continue;
    }
    if (!startsNoCase(text, "Prn") && !startsNoCase(text, "Prx")) continue;
    if (!c->phonemes || !c->phonemes->names) continue;
    // Skips the three letters and the character after them: "Prn=ab" gives "ab", while "Prn="
    // gives an empty string.
    const char* symbols = BBANSI_strlen(text) > 4 ? text + 4 : "";
    const auto length = static_cast<std::int32_t>(BBANSI_strlen(symbols));
    // Room for the three header words in front of the codes and the converter's terminating 0.
    std::vector<std::uint16_t> record(static_cast<std::size_t>(length + 4) + 4, 0);
    const char* const* sets[1] = {c->phonemes->names};
    const bool second = text[2] == 'x' || text[2] == 'X';
    const std::int32_t n = strToCodedPhoStrPrx(sets, 1, symbols, record.data() + 3, length + 4, second);
    // A symbol the voice lacks makes no word rather than a wrong one.
    if (n <= 0) continue;
    const std::uint16_t* codes = record.data() + 3;
    // The codes start at offset 3 so that a header can be filled in before them without moving
    // them. Codes that already open with a header go on as they are, or they would carry two.
    if (!((codes[0] & 0xFF) == kMultiWordMark && codes[1] == 1)) {
      record[0] = 0xFFFE;
      record[1] = 1;
      record[2] = 13;
      codes = record.data();
    }
    Words_Extended_Multi16(c, s, codes, 100, "prx!");
  }
  return 0;
}

int sayMath_gen(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* token) {
  NLPE_WordIn* wi = tokenOf(s, token);
  if (!s || !c || !wi || !wi->text || !wi->text[0]) return 0;
  const std::string text = wi->text;
  const char first = text[0];
  const char second = text.size() > 1 ? text[1] : 0;
  const char third = text.size() > 2 ? text[2] : 0;
  std::string key = "P#MATH#";
  // The two characters after the sign are both looked at, so a separator may stand between two
  // signs: "+/-" has its '-' in third place and gives "P#MATH#+-", while "+5" gives "P#MATH#+".
  if (first == '+') {
    if (second == '-' || third == '-') {
      key += "+-";
    } else if (second == '+' || third == '+') {
      key += "-+";
    } else {
      key += "+";
    }
  } else if (first == '-') {
    key += second == '+' || third == '+' ? "-+" : "-";
  } else if (std::strchr("*/:=x", first) || first == '\x96' || first == '\xB7' || first == '\xD7' || first == '\xF7') {
    // The byte itself ends the key. strchr would also match a terminating 0, but the empty-text
    // test above has ruled that out.
    key += first;
  } else {
    return 0;
  }
  creatNumItem(c->layerArena, c, s, key.c_str(), 0);
  return 0;
}

int sayPunct_gen(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* token) {
  NLPE_WordIn* wi = tokenOf(s, token);
  if (!s || !c || !wi || !c->layers || !c->layers[1]) return 0;
  const NLPE_WordIn* firstToken = s->wordInHeader->next;
  // A chunk of one character names it when the voice spells it; a mark it does not spell is the pause
  // it stands for anywhere else.
  if (s->wordInCount == 2 && firstToken && firstToken->length == 1 && SpellWordFIFO(s, c, firstToken->text) != 0)
    return 0;
  std::uint16_t pause[2];
  pauseTranscription_gen(c, pause);
  // The first of entries 0 to 3 that yields text is used and the rest are ignored. Its place sets
  // the nature, from 7 for entry 0 down to 4 for entry 3.
  for (int entry = 0; entry < 4; ++entry) {
    std::int32_t start = 0, length = 0;
    if (!pieceOf(wi, entry, &start, &length)) continue;
    char* piece = mkWordinExtractSubOnStack(c, c->workArena, c->layers, start, length);
    if (!piece) continue;
    if (!piece[0]) {
      X_FIFO_free(c->workArena, piece);
      continue;
    }
    NLPE_Word* w = appendAfterCursor(c, s, wi, static_cast<std::uint8_t>(7 - entry), pause, piece);
    // The mark's offset inside the token: a token starting at 10 with its mark at 12 stores 2.
    if (w) w->value = static_cast<std::int16_t>(start - wi->first);
    X_FIFO_free(c->workArena, piece);
    return 0;
  }
  return 0;
}

// Tries the lexicon with the text as written, then without full stops and spaces ("U.S.A." as
// "USA"), and last hands that shortened form to SpellOrPhonetize. Returns -1 when the work arena
// has no room for the copy.
int sayAcro_gen(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* token) {
  NLPE_WordIn* wi = tokenOf(s, token);
  if (!s || !c || !wi || !wi->text) return 0;
  DICTM_DICO* d = nullptr;
  if (getWordFromDico(c, wi->text, &d) >= 0) {
    appendAfterCursor(c, s, wi, kNatureAcronym, nullptr, wi->text);
    return 0;
  }
  const std::size_t n = std::strlen(wi->text);
  auto* copy = static_cast<char*>(X_FIFO_malloc(c->workArena, static_cast<std::uint32_t>(n + 1)));
  if (!copy) return -1;
  std::size_t k = 0;
  for (const char* p = wi->text; *p; ++p) {
    if (*p != '.' && *p != ' ') copy[k++] = *p;
  }
  copy[k] = 0;
  if (getWordFromDico(c, copy, &d) >= 0) {
    appendAfterCursor(c, s, wi, kNatureAcronym, nullptr, copy);
  } else {
    // SpellOrPhonetize reads its token's text: it gets the copy for the length of the call.
    char* original = wi->text;
    wi->text = copy;
    SpellOrPhonetize(s, c, wi);
    // Put back before the copy is freed, or the token would be left pointing at released memory.
    wi->text = original;
  }
  X_FIFO_free(c->workArena, copy);
  return 0;
}

int saySayLetters_gen(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* token) {
  NLPE_WordIn* wi = tokenOf(s, token);
  if (s && c && wi) SpellWordFIFO(s, c, wi->text);
  return 0;
}

int sayMail_gen(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* token) {
  NLPE_WordIn* wi = tokenOf(s, token);
  if (s && c && wi) SpellOrPhonetize(s, c, wi);
  return 0;
}

// Names the symbol between two bracket words and returns 1 once the closing one has been
// attempted.
int sayLineOfSymbol_gen(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* token) {
  NLPE_WordIn* wi = tokenOf(s, token);
  if (!s || !c || !wi || !wi->text || !wi->text[0]) return 0;
  if (!appendAfterCursor(c, s, wi, kNatureBracket, nullptr, "(")) return 0;
  const char symbol = wi->text[0];
  // sourceAt gives 0 outside the chunk, which is no line break, so a side counts as in line only
  // if a neighbouring token exists too. One such side is enough.
  const bool inLine = (wi->next && !lineBreak(sourceAt(c, wi->last + 1))) ||
                      (wi->previous && wi->previous->previous && !lineBreak(sourceAt(c, wi->first - 1)));
  X_FIFO* arena = c->layerArena;
  auto multi = [&](const std::string& key) { return creatNumMultiWordItem(arena, c, s, key.c_str(), 0) > 0; };
  // The most specific phrase comes first: a row of "=" within text tries "P#LOS+=", one on a line
  // of its own "P#LOS*=".
  bool made = multi(std::string("P#LOS") + (inLine ? '+' : '*') + symbol);
  if (!made) {
    std::string symbolKey = std::string("P#LOS#") + symbol;
    DICTM_DICO* d = nullptr;
    // A symbol without a name of its own takes the whole default phrase, and if that fails, the
    // prefix and the default name. A named symbol skips the default phrase and is said as prefix,
    // then name.
    if (getWordFromDico(c, symbolKey.c_str(), &d) < 0) {
      made = multi(inLine ? "P#LOS+DEFAULT" : "P#LOS*DEFAULT");
      symbolKey = "P#LOS#DEFAULT";
    }
    if (!made) {
      if (!multi(inLine ? "P#LOS#PREFIX#GROUP" : "P#LOS#PREFIX#LINE") || !multi(symbolKey)) return 0;
    }
  }
  appendAfterCursor(c, s, wi, kNatureBracket, nullptr, ")");
  return 1;
}

// Slots not assigned here keep the empty value from t{}. The routines share one signature, so one
// put in the wrong slot would still compile.
LngSaysTable genSaysTable() {
  LngSaysTable t{};
  t.slots[SAYS_MATH] = sayMath_gen;
  t.slots[SAYS_TAG] = sayTagEx_gen;
  t.slots[SAYS_ACRONYM] = sayAcro_gen;
  t.slots[SAYS_MAIL] = sayMail_gen;
  t.slots[SAYS_LETTERS] = saySayLetters_gen;
  t.slots[SAYS_PUNCTUATION] = sayPunct_gen;
  t.slots[SAYS_SYMBOL_LINE] = sayLineOfSymbol_gen;
  return t;
}

}  // namespace speech
