/*
 * Adds vowel marks to the Arabic words of a unit. The words are flattened into one row of
 * consonants with a '*' after each word, and each consonant carries a code for its marks. Windows
 * of four positions are looked up in the dictionary and vote for codes, then a decision tree
 * settles the last consonant of each word, and the words are rebuilt from consonants and chosen
 * codes. Dictionary, tree and stream come from the ArmDiacritizer record in the module workspace;
 * a step whose resource is absent leaves the codes as they stand.
 */
#include "lang/nlpe_arm/arm_diacritizer.h"

#include <cstring>
#include <string>

#include "lang/nlpe_arm/arm_vowels.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/RuleTree.h"

namespace speech {

namespace {

const DICTM_DICO_FEATURES kArq[kArqFeatureCount] = {
    {0xE100, 1, "key", -1, 0, 0, -1},
    {0x2001, 1, "nbprob", -1, 0, 0, 0},
    {0x2001, 1, "prob", 1, 0, 0, 1},
    {0x2002, 1, "diacs", 1, 0, 0, 2},
};

constexpr std::uint8_t kAlef = 0xC7;
constexpr int kMaxMarks = 15;
constexpr std::int32_t kFinalThreshold = 154;
// Codes enter the tree's features and come back from it shifted up by this, so code 5 travels as
// 45.
constexpr int kTreeBase = 40;
// Stands for "no earlier result" at the start of a unit; it lies outside the 0 to 15 that a tree
// answer is held to.
constexpr int kTreeStart = 16;
constexpr std::uint8_t kStrangeClass = 102;

bool isVowelMark(std::uint8_t b) {
  return b == ARM_FATHATAN || b == ARM_DAMMATAN || b == ARM_KASRATAN || b == ARM_FATHA || b == ARM_DAMMA ||
         b == ARM_KASRA || b == ARM_SUKUN;
}
bool isMark(std::uint8_t b) { return b == ARM_SHADDA || isVowelMark(b); }

const std::uint8_t* textOf(const NLPE_Word* w) {
  return reinterpret_cast<const std::uint8_t*>(w && w->text ? w->text : "");
}

// These letters become part of the dictionary keys and the tree features, so they must agree with
// the data. No word counts as 'N'.
char classLetter(const NLPE_Word* w) {
  if (!w) return 'N';
  switch (w->type) {
    case 11: return 'V';
    case 24: return 'P';
    case 43: return 'C';
    case 66: return 'D';
    default: return 'N';
  }
}

// The entry of the key when the dictionary holds exactly that key, else -1.
std::int32_t lookUp(DICTM_DICO* dict, const char* key) {
  if (!dict) return -1;
  const char* cursor = key;
  const std::int32_t e = FindInDictionaryBuff(dict, &cursor, nullptr, nullptr);
  if (e < 0 || *cursor != 0) return -1;
  return e;
}

}  // namespace

const DICTM_DICO_FEATURES* const kArqFeatures = kArq;

// Reads one consonant with its marks and moves the position behind them. At the end of a word it
// gives '*' with code 1, steps to the next word and returns 0, so each word yields exactly one
// '*', on which the rebuilding relies.
int get_next_consonant(NLPE_Word** word, int* position, std::uint8_t* consonant, int* code) {
  NLPE_Word* w = *word;
  const std::uint8_t* t = textOf(w);
  const int length = static_cast<int>(std::strlen(reinterpret_cast<const char*>(t)));
  int p = *position < length ? *position : length;
  while (p < length && isVowelMark(t[p])) ++p;
  if (p >= length) {
    *consonant = '*';
    *code = 1;
    *word = w ? w->next : nullptr;
    *position = 0;
    return 0;
  }
  const std::uint8_t c = t[p++];
  // Two bytes longer than the marks it can take and zeroed, so the string is always terminated for
  // vowel2code.
  char marks[kMaxMarks + 2] = {};
  int n = 0;
  bool overflow = false;
  auto collect = [&](std::uint8_t m) {
    if (n < kMaxMarks) {
      marks[n++] = static_cast<char>(m);
    } else {
      overflow = true;
    }
  };
  // An alef takes no marks of its own and keeps code 1; vowel marks behind it are skipped by the
  // next call.
  if (c != kAlef) {
    while (p < length && isMark(t[p])) collect(t[p++]);
    // A mark written on a following alef belongs to this consonant.
    if (p + 1 < length && t[p] == kAlef && isMark(t[p + 1])) collect(t[p + 1]);
  }
  // Code 1 means that no mark was written, which later steps take as leave to choose one.
  int k = 1;
  if (n > 0 || overflow) {
    k = overflow ? ARM_STRANGE_VOWELS : vowel2code(marks);
    if (k == ARM_STRANGE_VOWELS) {
      k = 2;
      // The changed type also makes classLetter give 'N' for this word from here on.
      if (w) w->type = kStrangeClass;
    }
  }
  *position = p;
  *consonant = c == '*' ? ARM_STAR : c;
  *code = k;
  return 1;
}

// Returns -1 only when the work block cannot be had, before any word is touched; otherwise 0, also
// when there is nothing to do.
int ArmDiacritizer_run(NLPE_Context* context, DLSTTS* unit) {
  if (!context || !unit || !unit->wordHeader) return 0;
  auto* record = static_cast<ArmDiacritizer*>(context->moduleWorkspace);
  NLPE_Word* first = unit->wordHeader->next;
  if (!first) return 0;
  // One place per byte of text and one per word for its '*', with five to spare: words of 3 and 4
  // bytes give 14.
  std::uint32_t length = 5;
  for (NLPE_Word* w = first; w; w = w->next)
    length += static_cast<std::uint32_t>(std::strlen(reinterpret_cast<const char*>(textOf(w)))) + 1;
  // Score rows come first, with 320 bytes for five extra rows, then the word pointers, then three
  // byte arrays. The bytes stand last so that the pointers stay aligned.
  const std::uint32_t bytes = length * 3 + length * sizeof(NLPE_Word*) + length * 16 * 4 + 320;
  auto* block = static_cast<std::uint8_t*>(X_FIFO_malloc(context->workArena, bytes));
  if (!block) return -1;
  std::memset(block, 0, bytes);
  auto* scores = reinterpret_cast<std::int32_t(*)[16]>(block);
  auto* words = reinterpret_cast<NLPE_Word**>(block + length * 16 * 4 + 320);
  std::uint8_t* cons = block + length * 16 * 4 + 320 + length * sizeof(NLPE_Word*);
  std::uint8_t* known = cons + length;
  std::uint8_t* chosen = known + length;

  NLPE_Word* cursor = first;
  int position = 0;
  std::uint32_t filled = 0;
  // Position 0 is a word end without a word, so the first consonant also has a boundary on its
  // left.
  cons[filled] = '*';
  known[filled] = 1;
  words[filled++] = nullptr;
  // False once the reader has passed the end of the unit's last word.
  auto readOne = [&]() {
    if (!cursor || filled >= length) return false;
    NLPE_Word* from = cursor;
    int k = 1;
    get_next_consonant(&cursor, &position, &cons[filled], &k);
    known[filled] = static_cast<std::uint8_t>(k);
    words[filled++] = from;
    return true;
  };
  for (int j = 0; j < 3; ++j) readOne();

  DICTM_DICO* arq = record ? record->arq : nullptr;
  std::uint32_t scored = 0;  // positions 0 .. scored-1 were chosen by score
  // The window at i covers positions i to i + 3, and each turn first reads one position further.
  for (std::uint32_t i = 0; filled >= i + 4 && readOne(); ++i) {
    char key[8] = {};
    std::memcpy(key, cons + i, 4);
    std::int32_t entry = -1;
    // A window that closes a word is first looked up with the class letters of the previous word
    // and its own, six characters in all.
    if (cons[i + 3] == '*') {
      NLPE_Word* w = words[i + 3];
      key[4] = classLetter(w ? w->previous != unit->wordHeader ? w->previous : nullptr : nullptr);
      key[5] = classLetter(w);
      entry = lookUp(arq, key);
      if (record) ++record->lookups;
      // Cuts the key back to its four consonants for the general lookup.
      key[4] = 0;
    }
    if (entry < 0) {
      entry = lookUp(arq, key);
      if (record) ++record->lookups;
    }
    if (entry >= 0) QuadEntry_filter(scores + i, arq, entry, known + i);
    scored = i + 1;
  }

  // Positions that get no score keep the code read from the text.
  std::memcpy(chosen, known, filled);
  for (std::uint32_t i = 0; i < scored; ++i) {
    // Shadda with sukun has no code the votes could give.
    if (cons[i] == '*' || known[i] > 15) continue;
    const std::int32_t* row = scores[i];
    int best = 1;
    bool any = false;
    for (int k = 1; k <= 15; ++k) {
      if (row[k] != 0) any = true;
      // The strict comparison lets the lower code win a tie.
      if (row[k] > row[best]) best = k;
    }
    // Marks written in the text are kept where no window spoke for the position.
    if (!any) continue;
    if (known[i] == 8) {
      // A shadda written alone is completed with the best-voted vowel that goes with a shadda.
      int v = 0;
      for (int k = 9; k <= 14; ++k)
        if (row[k] > 0 && (v == 0 || row[k] > row[v])) v = k;
      best = v ? v : 8;
    }
    // An unmarked last consonant needs a score above the threshold; at 154 or below it gets code
    // 0, unless the tree decides otherwise.
    if (cons[i + 1] == '*' && row[best] <= kFinalThreshold && known[i] == 1) best = 0;
    chosen[i] = static_cast<std::uint8_t>(best);
  }

  // The case endings: each word's last consonant, from the tree.
  if (record && record->tree && record->artStream) {
    std::uint8_t pairs[3][2] = {{ARM_STAR, ARM_STAR}, {ARM_STAR, ARM_STAR}, {ARM_STAR, ARM_STAR}};
    char classes[3] = {'F', 'F', 'F'};
    int results[2] = {kTreeStart, kTreeStart};
    for (std::uint32_t e = 1; e < filled; ++e) {
      // A '*' right after another belongs to a word without consonants, which has no ending to
      // choose.
      if (cons[e] != '*' || cons[e - 1] == '*') continue;
      const std::uint32_t last = e - 1;
      // The last two consonants, the class and the result of earlier words move back one place, so
      // index 0 is the current word for pairs and classes but the previous word for results.
      pairs[2][0] = pairs[1][0];
      pairs[2][1] = pairs[1][1];
      pairs[1][0] = pairs[0][0];
      pairs[1][1] = pairs[0][1];
      // A word of one consonant has no letter before it, and ARM_STAR fills the gap.
      pairs[0][0] = cons[last - 1] == '*' ? ARM_STAR : cons[last - 1];
      pairs[0][1] = cons[last];
      classes[2] = classes[1];
      classes[1] = classes[0];
      classes[0] = classLetter(words[e]);
      const std::uint8_t features[5] = {static_cast<std::uint8_t>(classes[0]), static_cast<std::uint8_t>(classes[1]),
                                        static_cast<std::uint8_t>(classes[2]),
                                        static_cast<std::uint8_t>(results[0] + kTreeBase),
                                        static_cast<std::uint8_t>(results[1] + kTreeBase)};
      const std::uint8_t context6[6] = {pairs[0][0], pairs[0][1], pairs[1][0], pairs[1][1], pairs[2][0], pairs[2][1]};
      const int answer = RunTree(record->artStream, record->tree, features, nullptr, context6, nullptr);
      // A walk that fails leaves the quad-gram choice; a mark written in the text stays.
      if (answer < 0) continue;
      int code = answer - kTreeBase;
      // An answer of 47 gives code 7; one outside the range counts as no mark.
      if (code < 0 || code > 15) code = 1;
      // A written mark overrules the tree, and it is also what the following words see as this
      // word's result.
      if (known[last] != 1) code = chosen[last];
      results[1] = results[0];
      results[0] = code;
      chosen[last] = static_cast<std::uint8_t>(code);
    }
  }

  // Rebuilding the words.
  std::uint32_t pos = 1;
  for (NLPE_Word* w = first; w; w = w->next) {
    std::string out;
    // Starts behind the opening '*' and must consume the positions of every word, including those
    // left unchanged below, or later words would get the wrong letters.
    for (; pos < filled && cons[pos] != '*'; ++pos) {
      out.push_back(static_cast<char>(cons[pos] == ARM_STAR ? '*' : cons[pos]));
      char marks[4] = {};
      // Code 22, shadda with sukun, is spelled out here instead of going through code2vowel.
      if (chosen[pos] == 22) {
        marks[0] = static_cast<char>(ARM_SHADDA);
        marks[1] = static_cast<char>(ARM_SUKUN);
      } else {
        code2vowel(chosen[pos], marks, 0);
      }
      out += marks;
    }
    ++pos;  // the word's "*"
    const bool plain = w->wordIn && w->wordIn->type == 1 && w->flags != 0;
    if (!plain || !w->text) continue;
    if (out.size() > std::strlen(w->text)) {
      // The longer text comes from the layer arena, not the work arena the scratch block is in. If
      // that fails, the word keeps its old text.
      auto* grown = static_cast<char*>(X_FIFO_malloc(context->layerArena, static_cast<std::uint32_t>(out.size() + 1)));
      if (!grown) continue;
      w->text = grown;
    }
    std::memcpy(w->text, out.c_str(), out.size() + 1);
  }
  X_FIFO_free(context->workArena, block);
  return 0;
}

// Closes the stream and clears both pointers, so a second call finds nothing left to close; the
// record itself is not freed here.
void ArabicDiacritizer_destroy(ArmDiacritizer* record) {
  if (!record) return;
  if (record->artStream) BB_dbClose(record->artStream);
  record->artStream = nullptr;
  record->tree = nullptr;
}

}  // namespace speech
