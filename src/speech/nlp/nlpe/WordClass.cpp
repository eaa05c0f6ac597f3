/*
 * Gives every word of a chunk one class number, in passes over the same word list.
 * MorphologicalAnalysis writes a first class into each word's type, and the other two passes read
 * and overwrite that field, so it has to run before them. TreeDisambiguation turns words into
 * fixed-size records, slides a window of records along the list and lets one of two decision trees
 * choose the class of the word in the middle. DisambiguationSingleLetter handles a chunk that is a
 * single one-byte token and returns 10 when it has done so.
 */
#include "nlp/nlpe/WordClass.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/RuleTree.h"
#include "nlp/nlpe/phocode_dico.h"

namespace speech {

namespace {

constexpr std::uint8_t kHeaderClass = 29;
constexpr std::uint8_t kLetterClass = 53;
// Slots 0 to 4 hold candidate classes, 5 to 10 hold spelling flags. The feature digits and letters
// in TreeDisambiguation index these slots directly.
constexpr std::size_t kRecord = 11;

// The class of a token kind the word stage made; -1 for the kinds that take a dictionary nature.
int fixedClass(std::uint8_t type) {
  switch (type) {
    case 1: return 46;
    case 2: return 47;
    case 4: return 45;
    case 5: return 44;
    case 6: return 28;
    case 7: return 29;
    case 0:
    case 3:
    case 8:
    case 9: return -1;
    default: return type;
  }
}

// The answer is cut to its low byte because a class is stored in one byte. A missing callback and
// a negative answer both give -1, so the caller moves on to its next source.
int askNature(NLPE_Context* c, const char* text) {
  if (!c->dictCallback) return -1;
  std::uint8_t buffer[1024] = {};
  const int r = c->dictCallback(c->callbackData, text, buffer, sizeof buffer - 1);
  return r < 0 ? -1 : r & 0xFF;
}

// callbackOrder 0 asks the application before the dictionaries and 1 asks it after them; with
// other values it is not asked here. When no source knows the word the result is 0, which
// wordRecord later reads as having no candidates.
int dictionaryNature(NLPE_Context* c, const char* text) {
  if (c->callbackOrder == 0) {
    const int r = askNature(c, text);
    if (r >= 0) return r;
  }
  DICTM_DICO* d = nullptr;
  const std::int32_t i = getWordFromDico(c, text, &d);
  if (i >= 0) {
    std::uint8_t trans[1024], pairs[64] = {};
    std::int32_t np = 31, na = 0;
    // Room for 31 pairs is offered, which fits the 64-byte buffer. An entry without pairs counts
    // as nature 1, and a failed read falls through to the later sources.
    if (getAltTransFromDicoEx(d, i, 0, &np, &na, sizeof trans, trans, pairs) >= 0) return np > 0 ? pairs[0] : 1;
  }
  if (c->callbackOrder == 1) {
    const int r = askNature(c, text);
    if (r >= 0) return r;
  }
  return 0;
}

using Record = std::vector<std::uint8_t>;

// Stands for a place before the first word or after the last. Class 1 in slot 0 tells the trees
// apart from a word without a usable class, which has 2 there.
Record emptyRecord() {
  Record r(kRecord, 0);
  r[0] = 1;
  return r;
}

// Slots 7 and 10 stay 0 for every word.
Record wordRecord(const NLPE_Word* w) {
  if (!w) return emptyRecord();
  Record r(kRecord, 0);
  // Five candidates: the class with its percentage, then the four pairs after it; a class 0 ends them.
  std::uint8_t candidates[5][2] = {{w->type, w->percentage}};
  for (int k = 0; k < 4; ++k) {
    candidates[k + 1][0] = w->alternatives[2 * k];
    candidates[k + 1][1] = w->alternatives[2 * k + 1];
  }
  bool ended = false;
  for (int k = 0; k < 5; ++k) {
    ended = ended || candidates[k][0] == 0;
    // A candidate under 2 percent reads as 2 but does not end the list, while a class 0 does. For
    // example 7 at 60, 9 at 1, 12 at 39, then class 0 gives 7, 2, 12, 2, 2.
    r[static_cast<std::size_t>(k)] = !ended && candidates[k][1] >= 2 ? candidates[k][0] : 2;
  }
  const char* t = w->text ? w->text : "";
  // Text starting with "P#" keeps all its spelling flags at 0, so its letters and digits are not
  // taken for those of an ordinary word.
  if (std::strncmp(t, "P#", 2) != 0) {
    r[5] = t[0] >= 'A' && t[0] <= 'Z';
    for (const char* p = t; *p; ++p) {
      if (*p >= 'A' && *p <= 'Z') r[6] = 1;
      if (*p >= '0' && *p <= '9') r[8] = 1;
      if (*p == '-') r[9] = 1;
    }
  }
  return r;
}

// One tree with the buffers its run needs. The vector and the work bytes come from the context's
// work arena and last only for one TreeDisambiguation call.
struct GrammarTree {
  RRomTree* tree;
  BB_DbHndlTag* stream;
  PhonetVector* vector;
  std::uint8_t* work;
};

}  // namespace

int MorphologicalAnalysis(DLSTTS* s, NLPE_Context* c) {
  if (!s || !c) return 0;
  s->wordHeader->type = kHeaderClass;
  for (NLPE_Word* w = s->wordHeader->next; w; w = w->next) {
    const int fixed = fixedClass(w->type);
    if (fixed >= 0) {
      w->type = static_cast<std::uint8_t>(fixed);
      continue;
    }
    w->type = 0;
    w->type = static_cast<std::uint8_t>(dictionaryNature(c, w->text ? w->text : ""));
  }
  return 0;
}

int DisambiguationSingleLetter(DLSTTS* s, NLPE_Context* c) {
  // The count includes the list header, so 2 means exactly one token. The length test below counts
  // bytes, so a character encoded in several bytes does not pass.
  if (!s || !c || s->wordInCount != 2) return 0;
  NLPE_WordIn* wi = s->wordInHeader->next;
  if (!wi || !wi->text || std::strlen(wi->text) != 1) return 0;
  NLPE_Word* w = wi->firstWord;
  if (!w) {
    // A reader makes no word for a key the voice lacks: then there is nothing to name. A token that
    // counts words it does not hold has lost them.
    if (wi->wordCount > 0) std::fprintf(stderr, "PANIC: NbWordin==2 NbWord<2\n");
    return 10;
  }
  // These classes are kept because they already say more than "a letter"; four of them come from
  // fixedClass. Anything else, including a dictionary nature, becomes the letter class.
  switch (w->type) {
    case 28:
    case 29:
    case 44:
    case 45:
    case 54: break;
    default: w->type = kLetterClass;
  }
  return 10;
}

int TreeDisambiguation(DLSTTS* s, NLPE_Context* c) {
  if (!s || !c || !c->griTree || !c->groTree || !c->gri || !c->gro) return 0;
  // Everything taken from this arena is given back through mark, the first block allocated, on the
  // failure path as well as at the end.
  X_FIFO* work = c->workArena;
  GrammarTree trees[2] = {{c->griTree, c->gri, nullptr, nullptr}, {c->groTree, c->gro, nullptr, nullptr}};
  void* mark = nullptr;
  for (GrammarTree& g : trees) {
    g.vector = InitPhonetVectorEx(work, g.tree, 1);
    if (!mark) mark = g.vector;
    g.work = g.vector ? static_cast<std::uint8_t*>(
                            X_FIFO_malloc(work, g.tree->leftSize + g.tree->rightSize + g.tree->historySize + 2u))
                      : nullptr;
    if (!g.vector || !g.work) {
      if (mark) X_FIFO_free(work, mark);
      return -1;
    }
    std::memset(g.work, 0, g.tree->leftSize + g.tree->rightSize + g.tree->historySize + 2u);
  }
  // The window: one record per "l", "t" and "r" of the input tree's features, "1" to "5" passed over.
  const RRomTree* gri = c->griTree;
  // The layout is read from the first tree alone and then serves both trees, so their positional
  // features are matched against the same window.
  std::vector<char> slots;
  for (int f = 1; f <= gri->featureCount; ++f) {
    const char k = static_cast<char>(gri->features[f][0]);
    if (k >= '1' && k <= '5') continue;
    if (k != 'l' && k != 't' && k != 'r') break;
    slots.push_back(k);
  }
  std::size_t target = 0;
  // With several "t" slots the last one is the target.
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (slots[i] == 't') target = i;
  }
  // From here on, next is the first word not yet in the window, so it runs ahead of the word being
  // classified.
  NLPE_Word* next = s->wordHeader->next;
  std::vector<Record> window;
  // With slots l, l, t, r the window starts as empty, empty, word 1, word 2, and next is word 3.
  // After one slide it is empty, word 1, word 2, word 3, so the target slot holds word 2 just as w
  // reaches it.
  for (char k : slots) {
    if (k == 'l') {
      window.push_back(emptyRecord());
    } else {
      window.push_back(wordRecord(next));
      if (next) next = next->next;
    }
  }
  // Without a target slot no word is classified, which also keeps window[target] from being read
  // in an empty window.
  const bool hasTarget = std::find(slots.begin(), slots.end(), 't') != slots.end();
  for (NLPE_Word* w = s->wordHeader->next; w && hasTarget; w = w->next) {
    Record& t = window[target];
    // A first slot of 2 means the word has no usable first candidate, or has class 2 itself; such
    // words go to the second tree.
    GrammarTree& g = trees[t[0] == 2 ? 1 : 0];
    const RRomTree* tree = g.tree;
    g.work[0] = 0;
    std::size_t wi = 0, ei = 0, ri = 0, letter = 0, right = 0, ii = target;
    const Record* last = nullptr;
    // External features that come before the first "I" describe the left neighbour of the target.
    // The first "I" then moves on to the target, and later ones to the records on its right.
    const Record* lastI = target > 0 ? &window[target - 1] : nullptr;
    const std::size_t textLength = w->text ? std::strlen(w->text) : 0;
    const std::size_t workSize = tree->leftSize + tree->rightSize + tree->historySize + 2u;
    for (int f = 1; f <= tree->featureCount; ++f) {
      const char k = static_cast<char>(tree->features[f][0]);
      auto put = [&](std::uint8_t v) {
        if (wi < workSize) g.work[wi++] = v;
      };
      auto putExternal = [&](std::uint8_t v) {
        // External values are a flag plus 1, so a tree sees 1 for no and 2 for yes.
        if (ei < tree->externalSize) g.vector->external[ei++] = v;
      };
      switch (k) {
        case 'l':
        case 't':
        case 'r':
          if (ri < window.size()) {
            last = &window[ri++];
            put((*last)[0]);
          }
          break;
        case '1':
        case '2':
        case '3':
        case '4':
        // The digit picks a slot of the record last read by "l", "t" or "r". Digits 1 to 4 give
        // the other candidates and 5 gives the initial capital flag.
        case '5': put(last ? (*last)[static_cast<std::size_t>(k - '0')] : 0); break;
        case 'L':
          put(letter < textLength ? static_cast<std::uint8_t>(w->text[letter]) : tree->filler);
          ++letter;
          break;
        case 'R': {
          // Takes the last rightSize letters in reading order, padding in front. For "cat" and a
          // rightSize of 5 the positions are -2, -1, 0, 1, 2: two fillers, then c, a, t.
          const std::ptrdiff_t at =
              static_cast<std::ptrdiff_t>(textLength) - tree->rightSize + static_cast<std::ptrdiff_t>(right++);
          put(at >= 0 ? static_cast<std::uint8_t>(w->text[at]) : tree->filler);
          break;
        }
        case 'I':
          if (ii < window.size()) {
            lastI = &window[ii++];
            putExternal(static_cast<std::uint8_t>(1 + (*lastI)[5]));
          }
          break;
        case '0': putExternal(static_cast<std::uint8_t>(1 + (lastI ? (*lastI)[8] : 0))); break;
        case 'A': putExternal(static_cast<std::uint8_t>(1 + (lastI ? (*lastI)[10] : 0))); break;
        case 'C': putExternal(static_cast<std::uint8_t>(1 + (lastI ? (*lastI)[6] : 0))); break;
        case 'c': putExternal(static_cast<std::uint8_t>(1 + (lastI ? (*lastI)[7] : 0))); break;
        case 'd': putExternal(static_cast<std::uint8_t>(1 + (lastI ? (*lastI)[9] : 0))); break;
        default: break;
      }
    }
    const int r = RunTree(g.stream, tree, g.vector->external, g.work, g.work + tree->historySize, nullptr);
    // The choice is also written into the window, so the words that follow see the decided class
    // on their left. A result of 0 or below leaves the word's class as it was.
    if (r > 0) {
      t[0] = static_cast<std::uint8_t>(r);
      w->type = static_cast<std::uint8_t>(r);
    }
    // Slide the window by one word.
    window.erase(window.begin());
    window.push_back(wordRecord(next));
    if (next) next = next->next;
  }
  X_FIFO_free(work, mark);
  return 0;
}

}  // namespace speech
