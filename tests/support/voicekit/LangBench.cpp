/*
 * Runs the text engine on a small made-up language, so that a language's readers and hooks can be
 * tried one at a time. The phonemes, lexicon, code page and extra resources are set first; open
 * writes them to a temporary folder and starts the engine from there. After that a test loads a
 * chunk of text, hangs tokens on it, marks their pieces and calls a reader, or builds the word,
 * syllable and phoneme lists directly. The results are read back as short strings. Tokens, readers
 * and lists all work on the same text object, so the order of calls matters, and reset comes
 * between texts.
 */
#include "support/voicekit/LangBench.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "nlp/nlpe/LngTables.h"
#include "support/voicekit/KitBytes.h"

namespace speech::kit {

namespace {

// A symbol with a trailing stress digit: the name and the digit (-1 without one).
std::pair<std::string, int> splitStress(const std::string& symbol) {
  // A lone digit is a name of its own, not a stress mark, hence the size check.
  if (symbol.size() > 1 && std::isdigit(static_cast<unsigned char>(symbol.back()))) {
    return {symbol.substr(0, symbol.size() - 1), symbol.back() - '0'};
  }
  return {symbol, -1};
}

std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while ((at = text.find_first_not_of(' ', at)) != std::string::npos) {
    // Without another blank, find gives npos, and min turns that into the end of the text.
    const std::size_t end = std::min(text.find(' ', at), text.size());
    out.push_back(text.substr(at, end - at));
    at = end;
  }
  return out;
}

// The kit sound of a letter (lower case, marks dropped), or "".
std::string letterSound(UChar32 letter) {
  // Decomposition puts the base letter first, so é is looked up as e. Letters that do not
  // decompose, such as ł, need their own entry in the table. If ICU fails, the letter is looked up
  // as it came.
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  if (U_SUCCESS(status)) {
    icu::UnicodeString d;
    status = U_ZERO_ERROR;
    nfd->normalize(icu::UnicodeString(letter), d, status);
    if (U_SUCCESS(status) && d.length() > 0) letter = d.char32At(0);
  }
  static const std::map<UChar32, const char*> sounds = {
      // Latin
      {U'a', "a"},
      {U'e', "e"},
      {U'i', "i"},
      {U'y', "i"},
      {U'o', "o"},
      {U'u', "u"},
      {0xE6, "e"},
      {0xF8, "o"},
      {0x153, "o"},
      {0x131, "i"},
      {U'm', "m"},
      {U'n', "n"},
      {U'l', "l"},
      {0x142, "l"},
      {U's', "s"},
      {0xDF, "s"},
      {U'f', "f"},
      // Greek
      {0x3B1, "a"},
      {0x3B5, "e"},
      {0x3B7, "i"},
      {0x3B9, "i"},
      {0x3BF, "o"},
      {0x3C5, "i"},
      {0x3C9, "o"},
      {0x3BC, "m"},
      {0x3BD, "n"},
      {0x3BB, "l"},
      {0x3C3, "s"},
      {0x3C2, "s"},
      {0x3C6, "f"},
      // Cyrillic
      {0x430, "a"},
      {0x435, "e"},
      {0x454, "e"},
      {0x44D, "e"},
      {0x438, "i"},
      {0x439, "i"},
      {0x44B, "i"},
      {0x456, "i"},
      {0x43E, "o"},
      {0x443, "u"},
      {0x44E, "u"},
      {0x44F, "a"},
      {0x43C, "m"},
      {0x43D, "n"},
      {0x43B, "l"},
      {0x441, "s"},
      {0x444, "f"},
      // Arabic: alef, waw, yeh, alef maksura, yeh barree, meem, noon, lam, seen, feh
      {0x627, "a"},
      {0x648, "u"},
      {0x64A, "i"},
      {0x649, "a"},
      {0x6D2, "e"},
      {0x645, "m"},
      {0x646, "n"},
      {0x644, "l"},
      {0x633, "s"},
      {0x641, "f"},
  };
  const auto it = sounds.find(letter);
  return it == sounds.end() ? std::string() : it->second;
}

}  // namespace

// Fills the tables for each byte of a Windows code page. If the converter cannot be opened, lower
// maps each byte to itself and the other tables stay empty.
CodePageTables codePageTables(int codePage) {
  CodePageTables t{std::vector<std::uint8_t>(256), std::vector<std::uint8_t>(256), std::vector<std::string>(256),
                   std::vector<bool>(256)};
  for (int b = 0; b < 256; ++b) t.lower[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(b);
  UErrorCode status = U_ZERO_ERROR;
  UConverter* cv = ucnv_open(("windows-" + std::to_string(codePage)).c_str(), &status);
  if (U_FAILURE(status)) return t;
  // With the stop callbacks a byte without a character is an error, not a substitute character
  // that would get into the tables.
  ucnv_setToUCallBack(cv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  ucnv_setFromUCallBack(cv, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  for (int b = 1; b < 256; ++b) {
    const char in = static_cast<char>(b);
    UChar u[4] = {};
    status = U_ZERO_ERROR;
    // Bytes that do not make one character by themselves are skipped and keep the defaults.
    if (ucnv_toUChars(cv, u, 4, &in, 1, &status) != 1 || U_FAILURE(status)) continue;
    const UChar32 ch = u[0];
    std::uint8_t attribute = 0;
    if (u_isdigit(ch)) attribute |= 8;
    if (u_isalpha(ch)) attribute |= 32;
    t.attributes[static_cast<std::size_t>(b)] = attribute;
    // The signs ª, º and µ count as alphabetic and keep the letter attribute, but they are not
    // letters that words are made of.
    if (u_isalpha(ch) && ch != 0xAA && ch != 0xBA && ch != 0xB5) {
      t.wordLetters[static_cast<std::size_t>(b)] = true;
      t.sounds[static_cast<std::size_t>(b)] = letterSound(u_tolower(ch));
    }
    const UChar32 lower = u_tolower(ch);
    if (lower == ch || lower > 0xFFFF) continue;
    const UChar lu[1] = {static_cast<UChar>(lower)};
    char out[4] = {};
    status = U_ZERO_ERROR;
    // A lower case form that the code page cannot hold in one byte is dropped, and the byte then
    // maps to itself. In windows-1252 É, 0xC9, becomes 0xE9.
    if (ucnv_fromUChars(cv, out, 4, lu, 1, &status) == 1 && U_SUCCESS(status)) {
      t.lower[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(out[0]);
    }
  }
  ucnv_close(cv);
  return t;
}

// Writes two rule sets as parallel columns behind a header of 12 bytes and 21 offset words. Keys
// and context codes take one byte in set 1 and two in set 2. Row i of each column belongs to rule
// i, so the columns must all run through the set in the same order.
std::vector<std::uint8_t> pstRules(const std::vector<PstRule>& set1, const std::vector<PstRule>& set2) {
  std::vector<std::uint8_t> b;
  u32(&b, 0x5F545350);
  for (std::uint16_t v : {static_cast<std::uint16_t>(set1.size()), static_cast<std::uint16_t>(set2.size()),
                          std::uint16_t{0}, std::uint16_t{0}})
    u16(&b, v);
  const std::size_t fields = b.size();
  for (int i = 0; i < 21; ++i) u32(&b, 0);
  // Fields 0 and 20 are not set and stay 0.
  auto field = [&](int i, std::uint32_t v) { set32(&b, fields + 4 * static_cast<std::size_t>(i), v); };
  field(1, 1);
  field(2, 2);
  field(3, 4);
  const std::vector<PstRule>* sets[2] = {&set1, &set2};
  auto here = [&] { return static_cast<std::uint32_t>(b.size()); };
  for (int k = 0; k < 2; ++k) {
    field(4 + k, here());
    for (const PstRule& r : *sets[k]) k == 0 ? b.push_back(static_cast<std::uint8_t>(r.key)) : u16(&b, r.key);
  }
  for (int k = 0; k < 2; ++k) {
    field(14 + k, here());
    for (const PstRule& r : *sets[k]) b.push_back(r.syllable);
    field(16 + k, here());
    for (const PstRule& r : *sets[k]) b.push_back(r.word);
    field(18 + k, here());
    for (const PstRule& r : *sets[k]) u16(&b, r.replacement);
  }
  // The list areas first, so each offset table can point into its area.
  std::vector<std::uint8_t> areas[4];
  std::vector<std::uint32_t> offsets[4];
  for (int k = 0; k < 2; ++k) {
    for (const PstRule& r : *sets[k]) {
      for (int side = 0; side < 2; ++side) {
        std::vector<std::uint8_t>& area = areas[2 * k + side];
        // Offsets count bytes from the start of the area, also in set 2: lists of two codes and
        // then one start at 0 and 6, as each list carries a two-byte end mark.
        offsets[2 * k + side].push_back(static_cast<std::uint32_t>(area.size()));
        for (std::uint16_t code : side == 0 ? r.left : r.right) {
          k == 0 ? area.push_back(static_cast<std::uint8_t>(code)) : u16(&area, code);
        }
        // A zero closes the list, so a code of 0 inside one could not be told from its end.
        k == 0 ? area.push_back(0) : u16(&area, 0);
      }
    }
  }
  for (int i = 0; i < 4; ++i) {
    field(6 + i, here());
    for (std::uint32_t o : offsets[i]) u32(&b, o);
  }
  for (int i = 0; i < 4; ++i) {
    field(10 + i, here());
    b.insert(b.end(), areas[i].begin(), areas[i].end());
  }
  return b;
}

// A phoneme's place in this list is its code, so inserting one in the middle renumbers those after
// it. Class 5 marks the pause.
LangBench::LangBench() {
  phonemes = {{"#", 0, 0}, {"a", 1, 2}, {"i", 1, 2}, {"m", 6, 2}, {"s", 6, 0}, {"_", 5, 0},
              {"e", 1, 2}, {"o", 1, 2}, {"n", 6, 2}, {"t", 6, 0}, {"l", 6, 2}, {"r", 6, 2}};
  lexicon.entries = {{"P#DIC#IGNORE", 1, "#-_"}, {"P#DIC#PUNCT", 1, "#.,"}};
}

// The engine goes before the database list it was started from. Its memory blocks are members and
// are released only after this body has run.
LangBench::~LangBench() {
  if (ctx) NLPE_destroyNLP_Struct(ctx);
  if (list_) BB_dbLsFree(list_);
  if (!dir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
}

void LangBench::word(const std::string& key, int nature, const std::string& symbols) {
  // The engine reads an entry's nature from its flag byte and filters by its pairs: both say the same.
  TextDictEntry e{key, nature, symbols};
  e.pairs = {{nature, 100}};
  lexicon.entries.push_back(e);
}

void LangBench::drop(const std::string& key) {
  auto& e = lexicon.entries;
  e.erase(std::remove_if(e.begin(), e.end(), [&](const TextDictEntry& x) { return x.key == key; }), e.end());
}

// Adds lexicon entries for the keys a reader looks up, given as "key/nature". All get the same
// transcription, because here only the chosen key matters.
void LangBench::readerKeys(const std::string& vowels, const std::vector<std::string>& items,
                           const std::vector<std::string>& dropped) {
  lexicon.entries.push_back({"P#NATVOY#STRUCT", 1, vowels});
  lexicon.entries.push_back({"P#NATPONCT#STRUCT", 1, "#.,;:!?"});
  for (const std::string& item : items) {
    // The last slash splits the item, so a key may contain slashes: "1/2/53" is key "1/2" with
    // nature 53. The part after it must be a number, or stoi throws.
    const std::size_t slash = item.rfind('/');
    const std::string key = item.substr(0, slash);
    const int nature = std::stoi(item.substr(slash + 1));
    if (key == "~" || std::find(dropped.begin(), dropped.end(), key) != dropped.end()) continue;
    // A key of one byte gets nature 53 whatever the item says.
    word(key, key.size() == 1 ? 53 : nature, "a m a s");
  }
}

std::vector<std::string> blankWords(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Settings are read here once, so changes to the lexicon, code page or resources after this call
// do not reach the engine. On failure why_ holds the reason, and the destructor clears up whatever
// was already made.
bool LangBench::open() {
  // Process id and counter together keep benches apart, both within a run and between runs side by
  // side.
  static std::atomic<int> counter{0};
  dir_ = (std::filesystem::temp_directory_path() /
          ("langbench-" + std::to_string(::getpid()) + "-" + std::to_string(counter++)))
             .string();
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
  VoiceFolder v;
  v.base = "bench";
  v.description.codepage = codePage;
  ProSpec pro;
  pro.names.clear();
  for (const BenchPhoneme& p : phonemes) {
    pro.names.push_back(p.symbol);
    pro.classes.push_back(p.cls);
    pro.attributes.push_back(p.attribute);
  }
  BnxSpec bnx = kitBnxSpec();
  bnx.languageId = languageId;
  const CodePageTables tables = codePageTables(codePage);
  bnx.vectors[0] = tables.lower;
  bnx.vectors[1] = tables.lower;
  bnx.vectors[2] = tables.attributes;
  const std::string dict = textDictionary(lexicon);
  v.databases = {{"PRO", "bench.pro", "RAM", proResource(pro)},
                 {"BNX", "bench.bnx", "RAM", bnxResource(bnx)},
                 {"DIC", "bench.dic", "RAM", std::vector<std::uint8_t>(dict.begin(), dict.end())}};
  // The kit's letter-to-sound rules name the kit's phonemes; without them words come from the lexicon only.
  bool kitNames = true;
  for (const char* n : {"a", "i", "m", "s", "_"}) {
    kitNames =
        kitNames && std::any_of(phonemes.begin(), phonemes.end(), [&](const BenchPhoneme& p) { return p.symbol == n; });
  }
  if (kitNames) v.databases.push_back({"PHO", "bench.pho", "RAM", ruleTree(kitPhoTree())});
  for (const Database& d : resources) v.databases.push_back(d);
  if (!v.write(dir_)) {
    why_ = "cannot write " + dir_;
    return false;
  }
  if (BB_dbLsRead((dir_ + "/bench.ini").c_str(), nullptr, BB_DBLS_RAM, nullptr, nullptr, &list_) != 0) {
    why_ = "cannot read the database list";
    return false;
  }
  if (NLPE_alloc(list_, rec_) != 0) {
    why_ = "NLPE_alloc failed";
    return false;
  }
  for (BB_MemRec& r : rec_) {
    // NLPE_alloc only states the sizes; the memory comes from the bench and has to stay in place
    // as long as ctx lives.
    blocks_.emplace_back(r.size + 64);
    r.base = blocks_.back().data();
  }
  int error = 0;
  ctx = NLPE_initEx(rec_, list_, &error, this, nullptr, nullptr);
  if (!ctx) {
    why_ = "NLPE_initEx: " + std::to_string(error);
    return false;
  }
  s = NLPE_creatDLSTTS(ctx, "BBNLP");
  if (!s) {
    why_ = "no text object";
    return false;
  }
  return true;
}

// The readers' table is filled before the language's own init runs. Returns the result of init, or
// 0 without one.
int LangBench::setUp(LngSaysInit saysInit, int (*init)(NLPE_Context*)) {
  if (!ctx) return NLPE_ERR_ARGUMENT;
  if (saysInit) saysInit(ctx);
  return init ? init(ctx) : 0;
}

// Makes the bench ready for another text without starting the engine again; s stays in use. With
// lastToken_ cleared, the next token hangs from the header and is searched for from the chunk's
// start.
void LangBench::reset() {
  if (!ctx || !s) return;
  NLPE_destroyDLSTTS(ctx, s, 1);
  if (chunk_) X_FIFO_free(ctx->workArena, chunk_);
  chunk_ = nullptr;
  ctx->chunk = nullptr;
  ctx->layers = nullptr;
  lastToken_ = nullptr;
}

// Text sits at positions 1 to n between zeros: "ab" is stored as 0 a b 0 0, hence n + 3 bytes.
// lastToken_ is left alone, so without a reset the next token is searched for behind the previous
// one's end.
void LangBench::chunk(const std::string& text) {
  if (!ctx || !s) return;
  if (chunk_) X_FIFO_free(ctx->workArena, chunk_);
  ctx->chunk = nullptr;
  ctx->layers = nullptr;
  const auto n = static_cast<std::uint32_t>(text.size());
  chunk_ = static_cast<char*>(X_FIFO_malloc(ctx->workArena, n + 3));
  if (!chunk_) return;
  chunk_[0] = 0;
  // As the chunk's copy is made: through the character table, a character it maps to 0 a blank.
  for (std::uint32_t i = 0; i < n; ++i) {
    const auto ch = static_cast<std::uint8_t>(text[i]);
    const std::uint8_t mapped = ctx->charVectors ? ctx->charVectors[ch] : ch;
    chunk_[i + 1] = static_cast<char>(mapped ? mapped : ' ');
  }
  chunk_[n + 1] = 0;
  chunk_[n + 2] = 0;
  const std::int32_t saved = s->chunkLength;
  // initBNXLayers runs with the length of this chunk, 3 for "ab", and the text object gets its old
  // value back afterwards.
  s->chunkLength = static_cast<std::int32_t>(n + 1);
  ctx->layers = initBNXLayers(ctx->workArena, chunk_, ctx, s);
  s->chunkLength = saved;
  ctx->chunk = chunk_;
}

// Appends a token and works out where it lies in the chunk. In "12 mi" the token "12" gets 1 to 2;
// "mi" is then searched for from position 3 and gets 4 to 5. Searching behind the previous token
// keeps repeated words apart. Text not found gets first 0.
NLPE_WordIn* LangBench::token(std::uint8_t kind, const std::string& text) {
  if (!ctx || !s) return nullptr;
  std::string mapped = text;
  for (char& ch : mapped) {
    const std::uint8_t m = ctx->charVectors ? ctx->charVectors[static_cast<std::uint8_t>(ch)] : 0;
    // A character mapped to 0 stays as it is here, while the chunk holds a blank in its place.
    if (m) ch = static_cast<char>(m);
  }
  std::int16_t first = 0;
  if (chunk_ && !mapped.empty()) {
    const std::size_t from = lastToken_ ? static_cast<std::size_t>(std::max<std::int16_t>(lastToken_->last + 1, 1)) : 1;
    const std::string source(chunk_ + 1);
    const std::size_t at = from - 1 <= source.size() ? source.find(mapped, from - 1) : std::string::npos;
    if (at != std::string::npos) first = static_cast<std::int16_t>(at + 1);
  }
  NLPE_WordIn* previous = lastToken_ ? lastToken_ : s->wordInHeader;
  NLPE_WordIn* w = Creat_NewWordinEx(ctx->layerArena, nullptr, previous, nullptr, 0, kind, first, mapped.c_str());
  if (!w) return nullptr;
  w->first = first;
  w->length = static_cast<std::int16_t>(mapped.size());
  // An empty token counts as one character long here, so last never falls before first.
  w->last = static_cast<std::int16_t>(first + std::max<std::int16_t>(w->length, 1) - 1);
  ++s->wordInCount;
  s->wordInCurrent = w;
  lastToken_ = w;
  return w;
}

namespace {

// Makes the token's table of pieces on first use, with start -1 and length 0 for each entry not
// found. Both kinds of piece share one table, so later calls must not clear it.
NLPE_SubMatch* piecesOf(NLPE_Context* ctx, NLPE_WordIn* t) {
  auto* m = const_cast<NLPE_SubMatch*>(t->match);
  if (!m) {
    m = static_cast<NLPE_SubMatch*>(X_FIFO_malloc(ctx->layerArena, sizeof(NLPE_SubMatch)));
    if (!m) return nullptr;
    for (int i = 0; i < NLPE_SUBMATCH_ENTRIES; ++i) {
      m->start[i] = m->secondStart[i] = -1;
      m->length[i] = m->secondLength[i] = 0;
    }
    t->match = m;
  }
  return m;
}

}  // namespace

void LangBench::secondPiece(NLPE_WordIn* t, int entry, const std::string& text, std::size_t from) {
  if (!t || !ctx || entry < 0 || entry >= NLPE_SUBMATCH_ENTRIES) return;
  NLPE_SubMatch* m = piecesOf(ctx, t);
  const std::size_t at = std::string(t->text).find(text, from);
  if (!m || at == std::string::npos) return;
  // Positions are in the chunk, not the token: in "12:30" starting at 4, the piece "30" is at 3
  // and gets 7.
  m->secondStart[entry] = static_cast<std::int16_t>(t->first + static_cast<std::int16_t>(at));
  m->secondLength[entry] = static_cast<std::int16_t>(text.size());
}

// Sets the first range of an entry; secondPiece fills the other. The text is compared as given,
// not passed through the character table, so it has to be written as the token holds it. A start
// in from picks a later occurrence.
void LangBench::piece(NLPE_WordIn* t, int entry, const std::string& text, std::size_t from) {
  if (!t || !ctx || entry < 0 || entry >= NLPE_SUBMATCH_ENTRIES) return;
  NLPE_SubMatch* m = piecesOf(ctx, t);
  const std::size_t at = std::string(t->text).find(text, from);
  if (!m || at == std::string::npos) return;
  m->start[entry] = static_cast<std::int16_t>(t->first + static_cast<std::int16_t>(at));
  m->length[entry] = static_cast<std::int16_t>(text.size());
}

void LangBench::tag(NLPE_WordIn* t, const std::string& text) {
  if (ctx && t) AddTag(ctx->layerArena, t, text.c_str(), 0);
}

// Makes t the current token before calling the reader. An empty or unknown slot gives 0, which a
// caller cannot tell from a reader that returns 0.
int LangBench::say(int slot, NLPE_WordIn* t) {
  if (!ctx || !s || !ctx->says || slot < 0 || slot >= SAYS_SLOTS || !ctx->says->slots[slot]) return 0;
  s->wordInCurrent = t;
  return ctx->says->slots[slot](s, ctx, t);
}

int LangBench::hook(int slot, std::intptr_t extra) {
  if (!ctx || !s || !ctx->hooks || slot < 0 || slot >= LNG_HOOK_SLOTS || !ctx->hooks->hooks[slot]) return 0;
  return ctx->hooks->hooks[slot](ctx, s, extra);
}

// Packs the phoneme's index with its stress digit plus one from bit 12 up, so that no digit and
// stress 0 differ. With "a" at index 1, "a1" gives 0x2001 and plain "a" gives 1. An unknown name
// gives 0xFFFF.
std::uint16_t LangBench::code(const std::string& symbol) const {
  const auto [name, stress] = splitStress(symbol);
  for (std::size_t k = 0; k < phonemes.size(); ++k) {
    if (phonemes[k].symbol != name) continue;
    auto c = static_cast<std::uint16_t>(k);
    if (phonemes[k].cls == 5) c |= NLPE_CODE_PAUSE_FLAG;
    if (stress >= 0) c = static_cast<std::uint16_t>(c | (stress + 1) << 12);
    return c;
  }
  return 0xFFFF;
}

// Builds the three linked lists without the engine's own analysis. New items go behind those
// already there, and the words are tied to the latest token, so call token first. A failed
// insertion stops the work and leaves what was built so far.
void LangBench::layers(const std::vector<BenchWord>& words) {
  if (!ctx || !s) return;
  X_FIFO* arena = ctx->layerArena;
  NLPE_Phoneme* lastPhoneme = s->phonemeHeader;
  while (lastPhoneme->next) lastPhoneme = lastPhoneme->next;
  NLPE_Syllable* lastSyllable = s->syllableHeader;
  while (lastSyllable->next) lastSyllable = lastSyllable->next;
  for (const BenchWord& bw : words) {
    NLPE_Word* after = s->wordCurrent ? s->wordCurrent : s->wordHeader;
    NLPE_Word* w = Insert_NewWordEx(ctx, arena, after, nullptr, nullptr, lastToken_, 0, 0,
                                    static_cast<std::uint8_t>(bw.nature), 0, nullptr, bw.text.c_str());
    if (!w) return;
    s->wordCurrent = w;
    std::vector<std::string> symbols = split(bw.phonemes);
    // The added "." closes the last syllable. One too many does no harm, since a syllable without
    // phonemes is skipped.
    symbols.push_back(".");
    NLPE_Phoneme* first = nullptr;
    std::uint8_t count = 0;
    std::int16_t stress = 0;
    for (const std::string& sym : symbols) {
      if (sym == ".") {
        if (!first) continue;
        // A syllable that starts with a pause gets break 5, any other gets 1.
        const std::uint8_t brk = first->code & NLPE_CODE_PAUSE_FLAG ? 5 : 1;
        NLPE_Syllable* y =
            Creat_NewSyllable(arena, nullptr, lastSyllable, w, nullptr, first, count, brk, 0, 0, 0, nullptr, "");
        if (!y) return;
        y->stress = stress;
        // The syllable is made after its phonemes, so they get their link back now. Running to the
        // list's end is right because its phonemes are the last ones there.
        for (NLPE_Phoneme* p = first; p; p = p->next) p->syllable = y;
        if (!w->firstSyllable) w->firstSyllable = y;
        ++w->syllableCount;
        lastSyllable = y;
        s->syllableCurrent = y;
        first = nullptr;
        count = 0;
        stress = 0;
        continue;
      }
      const auto [name, digit] = splitStress(sym);
      const std::uint16_t c = code(sym);
      // An unknown symbol keeps the code 0xFFFF but borrows class and attribute from phoneme 0.
      const std::size_t index = c == 0xFFFF ? 0 : (c & 0xFF);
      const BenchPhoneme& bp = phonemes[std::min(index, phonemes.size() - 1)];
      if (!Insert_NewPhoEx(ctx, arena, s, lastPhoneme, w, c, static_cast<std::int16_t>(std::max(digit, 0)), 80,
                           bp.attribute, static_cast<std::int8_t>(digit >= 0 ? 2 : 1), 0, bp.cls))
        return;
      lastPhoneme = lastPhoneme->next;
      if (!first) first = lastPhoneme;
      // If several phonemes of a syllable carry digits, the last one sets its stress.
      if (digit >= 0) stress = static_cast<std::int16_t>(digit);
      ++count;
    }
  }
}

// Counts from 0 behind the list's header node; null when the list is shorter.
NLPE_Word* LangBench::wordAt(int index) const {
  NLPE_Word* w = s ? s->wordHeader->next : nullptr;
  for (int i = 0; w && i < index; ++i) w = w->next;
  return w;
}

NLPE_Syllable* LangBench::syllableAt(int index) const {
  NLPE_Syllable* y = s ? s->syllableHeader->next : nullptr;
  for (int i = 0; y && i < index; ++i) y = y->next;
  return y;
}

// Turns a code back into the notation that code takes, 0x2001 into "a1". Any code with the pause
// flag reads "_", whatever its index.
std::string LangBench::name(std::uint16_t c) const {
  std::string n;
  const std::size_t index = c & 0xFF;
  if (c & NLPE_CODE_PAUSE_FLAG) {
    n = "_";
  } else if (index < phonemes.size()) {
    n = phonemes[index].symbol;
  } else {
    n = "?" + std::to_string(index);
  }
  if (c >> 12) n += std::to_string((c >> 12) - 1);
  return n;
}

std::string LangBench::keys() const {
  std::string out;
  for (NLPE_Word* w = wordAt(0); w; w = w->next) {
    if (!out.empty()) out += ' ';
    out += std::string(w->text ? w->text : "") + "/" + std::to_string(w->type);
  }
  return out;
}

std::string LangBench::phonemeString() const {
  std::string out;
  const NLPE_Word* word = nullptr;
  for (NLPE_Phoneme* p = s ? s->phonemeHeader->next : nullptr; p; p = p->next) {
    // Phonemes are parted by a blank, and by a bar where the word changes: "m a | s i".
    if (!out.empty()) out += p->word != word ? " | " : " ";
    word = p->word;
    out += name(p->code);
  }
  return out;
}

std::string LangBench::tones() const {
  std::string out;
  for (NLPE_Syllable* y = syllableAt(0); y; y = y->next) {
    if (!out.empty()) out += ' ';
    out += std::to_string(y->tone);
  }
  return out;
}

// The list ends at the first 0, so phoneme 0 without stress cannot appear in it. Null gives an
// empty string.
std::string LangBench::symbols(const std::uint16_t* transcription) const {
  std::string out;
  for (const std::uint16_t* c = transcription; c && *c; ++c) {
    if (!out.empty()) out += ' ';
    out += name(*c);
  }
  return out;
}

}  // namespace speech::kit
