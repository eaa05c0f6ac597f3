// The layers of a chunk over the kit voice: headers, records and their links, tags and word-ins, the
// word and phoneme builders, and the phoneme stream written from them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "NlpeVoice.h"
#include "core/phostrm/PHOSTRM.h"
#include "nlp/bnx/AO.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/Pitch.h"
#include "nlp/nlpe/Syllables.h"
#include "nlp/nlpe/Tones.h"
#include "nlp/nlpe/WordClass.h"
#include "nlp/nlpe/phocode.h"

using namespace speech;
using namespace speech::nlpetest;

namespace KELVO_FILE_NS {

// Kit phoneme codes: "#" 0, a 1, i 2, m 3, s 4, "_" 5 (the pause).
constexpr std::uint16_t kA = 1, kI = 2, kM = 3, kS = 4;
constexpr std::uint16_t kPausePlaceholder = 5 + 0x800;

struct Chunk {
  Voice voice;
  DLSTTS* s = nullptr;

  explicit Chunk(const char* name, kit::TextDictSpec* ldi = nullptr, kit::BnxSpec* bnx = nullptr, bool pitch = false) {
    if (ldi) voice.replace("LDI", bytesOf(kit::textDictionary(*ldi)));
    if (bnx) voice.replace("BNX", kit::bnxResource(*bnx));
    if (pitch) voice.replace("F0_", kit::f0Resource());
    EXPECT_EQ(voice.init(name), 0);
    if (voice.ctx) s = NLPE_creatDLSTTS(voice.ctx, "BBNLP");
  }
  NLPE_Context* c() const { return voice.ctx; }
  std::vector<std::string> wordIns() const {
    std::vector<std::string> out;
    for (NLPE_WordIn* w = s->wordInHeader->next; w; w = w->next) out.push_back(std::to_string(w->type) + ":" + w->text);
    return out;
  }
  std::vector<int> codes() const {
    std::vector<int> out;
    for (NLPE_Phoneme* p = s->phonemeHeader->next; p; p = p->next) out.push_back(p->code);
    return out;
  }
  NLPE_Word* word(const char* text, std::uint16_t* trans = nullptr) {
    NLPE_WordIn* wi = s->wordInCurrent;
    if (wi == s->wordInHeader) {
      wi = Creat_NewWordinEx(c()->layerArena, nullptr, s->wordInHeader, nullptr, 0, 0, 1, text);
      s->wordInCurrent = wi;
      ++s->wordInCount;
    }
    NLPE_Word* after = s->wordHeader;
    while (after->next) after = after->next;
    return Insert_NewWordEx(c(), c()->layerArena, after, nullptr, nullptr, wi, 0, 0, 3, 0, trans, text);
  }
};

// Layers over " " + text, marked by the voice's rules, turned into word-ins.
int wordInsOf(Chunk& k, const std::string& text) {
  const std::string chunk = " " + text;
  k.s->chunkLength = static_cast<std::int32_t>(chunk.size());
  std::vector<char> copy(chunk.begin(), chunk.end());
  copy.push_back(0);
  copy.push_back(0);
  std::uint8_t** layers = initBNXLayers(k.c()->workArena, copy.data(), k.c(), k.s);
  if (!layers) return -100;
  locDicBNXMark(k.c()->ldi, k.c(), layers);
  int r = workBNXLayers(k.c()->workArena, k.c()->bnx, layers, k.s->chunkLength);
  if (r == 0) r = mkWordinLayer(k.s, layers, k.c(), k.s->chunkLength);
  destroyPreproLayers(k.c()->workArena, layers);
  return r;
}

std::string streamText(const std::vector<std::uint8_t>& buffer, int n) {
  return std::string(buffer.begin(), buffer.begin() + std::max(n, 0));
}

TEST(Layers, AnEmptyDlsttsHoldsFiveHeadersWithCountsOfOne) {
  Chunk k("empty");
  ASSERT_NE(k.s, nullptr);
  DLSTTS* s = k.s;
  EXPECT_EQ(s->magic, NLPE_MAGIC);
  EXPECT_STREQ(s->name, "BBNLP");
  EXPECT_EQ(s->phonemeCount, 1);
  EXPECT_EQ(s->pitchCount, 1);
  EXPECT_EQ(s->wordInCount, 1);
  EXPECT_STREQ(s->phonemeHeader->name, "HEA");
  EXPECT_EQ(s->phonemeHeader->code, NLPE_CODE_HEADER);
  EXPECT_EQ(s->phonemeHeader->word, s->wordHeader);
  EXPECT_EQ(s->phonemeHeader->syllable, s->syllableHeader);
  EXPECT_STREQ(s->syllableHeader->string, "HEADER");
  EXPECT_EQ(s->syllableHeader->firstPitchTarget, s->pitchHeader);
  EXPECT_EQ(s->pitchHeader->link, s->syllableHeader);
  EXPECT_EQ(s->wordHeader->type, 7);
  EXPECT_EQ(s->wordHeader->wordIn, s->wordInHeader);
  EXPECT_EQ(s->wordInHeader->type, WORDIN_HEADER);
  EXPECT_EQ(s->wordInHeader->firstWord, s->wordHeader);
  for (void* next : {static_cast<void*>(s->phonemeHeader->next), static_cast<void*>(s->wordHeader->next),
                     static_cast<void*>(s->wordInHeader->next), static_cast<void*>(s->syllableHeader->next),
                     static_cast<void*>(s->pitchHeader->next)})
    EXPECT_EQ(next, nullptr);
  // Filled and emptied again, the layer arena is back where it started.
  NLPE_Word* w = k.word("ma");
  ASSERT_EQ(Insert_NewPhoDefault(k.c(), k.c()->layerArena, s, s->phonemeHeader, w, kM), 1);
  EXPECT_GT(k.c()->layerArena->used, 0u);
  NLPE_destroyDLSTTS(k.c(), s, 1);
  EXPECT_EQ(k.c()->layerArena->used, 0u);
  EXPECT_EQ(s->phonemeCount, 1);
  EXPECT_EQ(s->wordInCount, 1);
  EXPECT_EQ(s->wordHeader->next, nullptr);
  EXPECT_EQ(s->phonemeCursor, nullptr);
}

TEST(Layers, PhonemesKeepTheirWordsFirstPointerAndCounts) {
  Chunk k("phonemes");
  DLSTTS* s = k.s;
  X_FIFO* a = k.c()->layerArena;
  NLPE_Word* w = k.word("ma");
  ASSERT_EQ(Insert_NewPhoDefault(k.c(), a, s, s->phonemeHeader, w, kM), 1);
  NLPE_Phoneme* m = s->phonemeHeader->next;
  ASSERT_EQ(Insert_NewPhoDefault(k.c(), a, s, m, w, kA + 2 * 4096), 1);
  NLPE_Phoneme* first = m;
  EXPECT_EQ(w->firstPhoneme, first);
  EXPECT_EQ(w->phonemeCount, 2);
  EXPECT_EQ(s->phonemeCount, 3);
  EXPECT_STREQ(m->name, "m");
  EXPECT_EQ(m->duration, 80);  // the phoneme table's default
  EXPECT_EQ(m->next->stress, 1);
  // Inserted right before the first, a phoneme becomes the first.
  ASSERT_EQ(Insert_NewPhoDefault(k.c(), a, s, s->phonemeHeader, w, kS), 1);
  EXPECT_EQ(w->firstPhoneme->code, kS);
  EXPECT_EQ(Delete_PhoEx(s, w->firstPhoneme), s->phonemeHeader);
  EXPECT_EQ(w->firstPhoneme, m);
  EXPECT_EQ(Delete_PhoEx(s, w->firstPhoneme), s->phonemeHeader);
  EXPECT_EQ(w->firstPhoneme->code, kA + 2 * 4096);
  EXPECT_EQ(w->phonemeCount, 1);
  EXPECT_EQ(s->phonemeCount, 2);
  Replace_PhoEx(k.c(), w->firstPhoneme, kM | 0x300);
  EXPECT_EQ(w->firstPhoneme->duration, 80);
  Activate_PhoEx(w->firstPhoneme);
  EXPECT_EQ(w->firstPhoneme->code, kM);
  // A deleted word leaves its phoneme without a word.
  EXPECT_EQ(Delete_WordEx(s, w), s->wordHeader);
  EXPECT_EQ(s->phonemeHeader->next->word, nullptr);
  EXPECT_EQ(s->wordInCurrent->wordCount, 0);
  // Syllable labels hold at most four characters.
  EXPECT_NE(Creat_NewSyllable(a, nullptr, s->syllableHeader, nullptr, nullptr, nullptr, 0, 0, 0, 3, 0, "H*L%", "x"),
            nullptr);
  EXPECT_EQ(Creat_NewSyllable(a, nullptr, s->syllableHeader, nullptr, nullptr, nullptr, 0, 0, 0, 3, 0, "H*L%x", "x"),
            nullptr);
}

TEST(Layers, TranscriptionsBecomePhonemesWithTonesAndPauses) {
  Chunk k("transcriptions");
  DLSTTS* s = k.s;
  // The dictionary's bytes 254, 2, 7 are a tone mark for the next phoneme.
  const std::uint8_t bytes[] = {kM, 254, 2, 7, kA, 0};
  std::uint16_t decoded[16];
  ASSERT_EQ(DecodPhoStr(bytes, 255, 5, nullptr, 0, nullptr, decoded, 15), 5);
  NLPE_Word* tone = k.word("ma", decoded);
  std::uint16_t markers[] = {0xFF2D, 0xFF2E, 0};
  NLPE_Word* onlyMarkers = k.word("-.", markers);
  std::uint16_t broken[] = {kM, 0xFFFE, 0xFF01, 0xFF03, kA, 0};
  ASSERT_EQ(Creat_PhonemesEx(k.c()->layerArena, k.c(), s), 1);
  EXPECT_EQ(k.codes(), (std::vector<int>{kM, kA, kPausePlaceholder}));
  EXPECT_EQ(tone->firstPhoneme->tone, 0);
  EXPECT_EQ(tone->firstPhoneme->next->tone, 7);
  EXPECT_EQ(tone->phonemeCount, 2);
  NLPE_Phoneme* pause = onlyMarkers->firstPhoneme;
  ASSERT_NE(pause, nullptr);
  EXPECT_EQ(pause->code, kPausePlaceholder);
  EXPECT_EQ(pause->stress, 2);
  EXPECT_EQ(pause->duration, 200);
  EXPECT_EQ(pause->cls, 5);
  EXPECT_EQ(pause->flags, 1);
  EXPECT_STREQ(tone->phonemeText, "m a ");
  // A word separator inside one word's transcription fails the word.
  NLPE_Word* w = k.word("x");
  EXPECT_EQ(Creat_Pho_Layer(k.c()->layerArena, k.c(), s, s->phonemeHeader, w, broken), 0);
}

TEST(Layers, WordsComeFromTheDictionariesOrTheRules) {
  Chunk k("words");
  DLSTTS* s = k.s;
  NLPE_Word* ma = k.word("ma");
  NLPE_Word* unknown = k.word("zzz");
  ASSERT_EQ(Creat_PhonemesEx(k.c()->layerArena, k.c(), s), 1);
  EXPECT_EQ(ma->flags & NLPE_WORD_BY_RULE, 0);
  EXPECT_EQ(ma->phonemeCount, 2);
  // The rules give nothing yet: the word still gets a pause.
  EXPECT_EQ(unknown->flags & NLPE_WORD_BY_RULE, NLPE_WORD_BY_RULE);
  EXPECT_EQ(unknown->firstPhoneme->code, kPausePlaceholder);
  EXPECT_EQ(k.codes(), (std::vector<int>{kM, kA, kPausePlaceholder}));
}

TEST(Layers, TagsMakeWordInsOrAreAttached) {
  kit::TextDictSpec ldi;
  ldi.entries = {{"vv", 1, "#spoken"}};
  Chunk k("tags", &ldi);
  DLSTTS* s = k.s;
  X_FIFO* a = k.c()->layerArena;
  ASSERT_EQ(stag(k.c(), s, a, k.c()->workArena, "pau", "300", 1, 9, 5, 5), 0);
  NLPE_WordIn* pau = s->wordInCurrent;
  EXPECT_EQ(pau->type, WORDIN_TAG);
  EXPECT_STREQ(pau->text, "");
  EXPECT_EQ(pau->first, 5);
  ASSERT_NE(pau->tags, nullptr);
  EXPECT_STREQ(pau->tags->text, "pau=300");
  EXPECT_EQ(pau->tags->number, 6);
  // A "#" name is neither attached nor a word-in.
  ASSERT_EQ(stag(k.c(), s, a, k.c()->workArena, "#Pax", "1", 1, 12, 10, 3), 0);
  EXPECT_EQ(s->wordInCurrent, pau);
  EXPECT_EQ(pau->tags->next, nullptr);
  // Attached to the current word-in.
  ASSERT_EQ(stag(k.c(), s, a, k.c()->workArena, "mbr", "x", 1, 12, 10, 3), 0);
  ASSERT_NE(pau->tags->next, nullptr);
  EXPECT_STREQ(pau->tags->next->text, "mbr=x");
  // Verbatim text from the phrase dictionary; no name at all is a backslash.
  ASSERT_EQ(stag(k.c(), s, a, k.c()->workArena, "Ver", "vv", 1, 20, 15, 6), 0);
  ASSERT_EQ(stag(k.c(), s, a, k.c()->workArena, "", "", 1, 21, 21, 1), 0);
  EXPECT_EQ(k.wordIns(), (std::vector<std::string>{"2:", "6:spoken", "11:\\"}));
  EXPECT_EQ(s->wordInCount, 4);

  // Mode tags.
  NLPE_WordIn* modes = Creat_NewWordinEx(a, nullptr, nullptr, nullptr, 0, 1, 1, "x");
  AddTag(a, modes, "ls=7", 1);
  int emphasis = 0;
  EXPECT_EQ(Change_SayMode(k.c(), modes, &emphasis), -1);
  EXPECT_EQ(k.c()->repeatedLetters, 7);
  EXPECT_EQ(k.c()->repeatedSymbols, 7);
  AddTag(a, modes, "Rms=1", 2);
  EXPECT_EQ(Change_SayMode(k.c(), modes, &emphasis), 2);
  EXPECT_EQ(k.c()->sayMode, 2);
  EXPECT_EQ(k.c()->chunkLimit, 4);
  AddTag(a, modes, "EMPH=0", 3);
  EXPECT_EQ(Change_SayMode(k.c(), modes, &emphasis), 4);
  EXPECT_EQ(emphasis, -1);
}

TEST(Layers, TheRulesCutAChunkIntoWordIns) {
  kit::BnxSpec bnx = kit::kitBnxSpec();
  // A tag rule: a backslash, letters, an optional value, a backslash.
  kit::addKitTagRule(&bnx);
  Chunk k("wordins", nullptr, &bnx);
  ASSERT_EQ(wordInsOf(k, "well-known 12, \\Pau=30\\ Xy! a-1"), 0);
  EXPECT_EQ(k.wordIns(),
            (std::vector<std::string>{"1:well-known", "10:12", "12:,", "2:", "1:Xy", "12:!", "1:a", "10:1"}));
  NLPE_WordIn* number = k.s->wordInHeader->next->next;
  EXPECT_EQ(number->first, 12);
  EXPECT_EQ(number->last, 13);
  EXPECT_EQ(number->length, 2);
  ASSERT_NE(number->next->next->tags, nullptr);
  EXPECT_STREQ(number->next->next->tags->text, "Pau=30");

  // The application's tag callback replaces or drops tags.
  NLPE_destroyDLSTTS(k.c(), k.s, 1);
  ASSERT_EQ(NLPE_setSetting(k.c(), 45, reinterpret_cast<std::intptr_t>(+[](std::uintptr_t, NLPE_TagRequest* r) {
                              if (std::string(r->name) != "Pau") return 0;
                              std::snprintf(r->replacement, static_cast<std::size_t>(r->replacementSize),
                                            " \\Prn = 1\\ \\mbr=x\\ ");
                              return 2;
                            })),
            0);
  ASSERT_EQ(wordInsOf(k, "\\Pau=30\\ \\Rms=1\\ ab"), 0);
  EXPECT_EQ(k.wordIns(), (std::vector<std::string>{"2:", "1:ab"}));
  NLPE_Tag* tags = k.s->wordInHeader->next->tags;
  ASSERT_NE(tags, nullptr);
  EXPECT_STREQ(tags->text, "Prn=1");
  ASSERT_NE(tags->next, nullptr);
  EXPECT_STREQ(tags->next->text, "mbr=x");
}

// Mode tags go through settings that clear the error word or are refused: the chunk keeps its own warning
// and is spoken.
TEST(Layers, ModeTagsLeaveTheErrorWordAlone) {
  kit::BnxSpec bnx = kit::kitBnxSpec();
  kit::addKitTagRule(&bnx);
  Chunk k("mode-tags", nullptr, &bnx);
  X_FIFO* a = k.c()->layerArena;
  for (const char* tag : {"paumode=2", "Rms=0", "RmW=1", "ls1=4"}) {
    NLPE_WordIn* wi = Creat_NewWordinEx(a, nullptr, nullptr, nullptr, 0, 1, 1, "x");
    ASSERT_EQ(AddTag(a, wi, tag, 1), 0);
    k.c()->error = NLPE_WARN_TAG_SKIPPED;
    Change_SayMode(k.c(), wi, nullptr);
    EXPECT_EQ(k.c()->error, NLPE_WARN_TAG_SKIPPED) << tag;
  }
  NLPE_resetError(k.c(), 0);
  NLPE_setSetting(k.c(), 41, 0);
  const char* text = "ma \\paumode=1\\ ma";
  EXPECT_EQ(NLPE_dlstts(k.c(), k.s, text), static_cast<int>(std::strlen(text)));
  EXPECT_EQ(NLPE_getError(k.c()), 0);
  EXPECT_EQ(k.codes(), (std::vector<int>{kM, kA, kM, kA}));
}

// A mode tag that opens the chunk is kept by the header, and holds for the chunk's words too.
TEST(Layers, AModeTagThatOpensTheChunkHoldsForIt) {
  kit::BnxSpec bnx = kit::kitBnxSpec();
  kit::addKitTagRule(&bnx);
  Chunk k("opening-mode-tag", nullptr, &bnx);
  const char* text = "\\Rms=1\\ ma";
  ASSERT_EQ(NLPE_dlstts(k.c(), k.s, text), static_cast<int>(std::strlen(text)));
  EXPECT_EQ(k.c()->sayMode, 2);
  // Letters, one word each.
  std::vector<std::string> words;
  for (NLPE_Word* w = k.s->wordHeader->next; w; w = w->next) words.push_back(w->text);
  EXPECT_EQ(words, (std::vector<std::string>{"m", "a"}));
}

TEST(Layers, PhrasesOfThePhraseDictionaryAreMarkedBeforeTheRules) {
  kit::TextDictSpec ldi;
  ldi.entries = {{"new york", 1, "#ny"}};
  Chunk k("phrases", &ldi);
  const std::string chunk = " in new york";
  k.s->chunkLength = static_cast<std::int32_t>(chunk.size());
  std::vector<char> copy(chunk.begin(), chunk.end());
  copy.resize(copy.size() + 2, 0);
  std::uint8_t** layers = initBNXLayers(k.c()->workArena, copy.data(), k.c(), k.s);
  ASSERT_NE(layers, nullptr);
  EXPECT_EQ(layers[14], nullptr);
  EXPECT_EQ(layers[PREPRO_MARKERS][5], 254);
  locDicBNXMark(k.c()->ldi, k.c(), layers);
  std::string marked;
  for (std::size_t i = 1; i < chunk.size(); ++i) marked += (layers[PREPRO_SPECIAL][i] & 0xC0) == 0x40 ? 'x' : '.';
  EXPECT_EQ(marked, "...xxxxxxxx");
  destroyPreproLayers(k.c()->workArena, layers);
}

TEST(Layers, RepeatedSymbolsBecomeOneLineWordIn) {
  Chunk k("symbols");
  DLSTTS* s = k.s;
  X_FIFO* a = k.c()->layerArena;
  NLPE_WordIn* after = s->wordInHeader;
  auto add = [&](std::uint8_t type, std::int16_t at, const char* text) {
    after = Creat_NewWordinEx(a, nullptr, after, nullptr, 0, type, at, text);
    ++s->wordInCount;
    s->wordInCurrent = after;
  };
  add(12, 1, "-----------");  // eleven dashes
  add(12, 13, "---------");   // nine: below the threshold of 10
  for (std::int16_t i = 0; i < 5; ++i) add(12, static_cast<std::int16_t>(30 + i), "*");
  add(12, 40, "*");
  // Says functions are called by type; the line of symbols has its own slot.
  static std::vector<std::string> said;
  said.clear();
  LngSaysTable says{};
  says.slots[SAYS_SYMBOL_LINE] = +[](DLSTTS*, NLPE_Context*, NLPE_WordIn* wi) {
    said.push_back(wi->text);
    return 0;
  };
  says.slots[SAYS_PUNCTUATION] = +[](DLSTTS*, NLPE_Context*, NLPE_WordIn* wi) {
    said.push_back(std::string("p") + wi->text);
    return 0;
  };
  k.c()->says = &says;
  Creat_Words(k.c(), s, nullptr);
  k.c()->says = nullptr;
  EXPECT_EQ(k.wordIns(), (std::vector<std::string>{"14:-----------", "12:---------", "14:*****", "12:*"}));
  EXPECT_EQ(said, (std::vector<std::string>{"-----------", "p---------", "*****", "p*"}));
  EXPECT_EQ(s->wordInCount, 5);
  EXPECT_EQ(s->wordInHeader->next->next->next->last, 34);
}

TEST(Layers, WordInsBecomeWords) {
  kit::TextDictSpec ldi;
  ldi.entries = {{"mama", 1, "m a m a"}};
  Chunk k("makewords", &ldi);
  DLSTTS* s = k.s;
  X_FIFO* a = k.c()->layerArena;
  NLPE_WordIn* w1 = Creat_NewWordinEx(a, nullptr, s->wordInHeader, nullptr, 0, 1, 1, "ma mas");
  NLPE_WordIn* w0 = Creat_NewWordinEx(a, nullptr, w1, nullptr, 0, 0, 8, "mama");
  s->wordInCount = 3;
  EXPECT_EQ(Creat_Words(k.c(), s, nullptr), 12);
  std::vector<std::string> words;
  for (NLPE_Word* w = s->wordHeader->next; w; w = w->next) words.push_back(w->text);
  EXPECT_EQ(words, (std::vector<std::string>{"ma", "mas", "mama"}));
  EXPECT_EQ(w1->wordCount, 2);
  EXPECT_EQ(w1->firstWord->text, std::string("ma"));
  EXPECT_EQ(w0->firstWord->wordIn, w0);

  // A multi-word entry: one word per segment with the type of its separator; markers become pauses.
  const std::uint16_t multi[] = {0xFFFE, 0xFF01, 0xFF67, kM, kA, 0xFFFE, 0xFF01, 0xFF05, kA, 0xFF2D, 0};
  NLPE_destroyDLSTTS(k.c(), s, 1);
  NLPE_WordIn* wi = Creat_NewWordinEx(a, nullptr, s->wordInHeader, nullptr, 0, 0, 1, "ma a");
  ASSERT_EQ(Words_Extended_Multi(k.c(), s, wi, multi, 70), 0);
  NLPE_Word* first = s->wordHeader->next;
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->next, nullptr);
  EXPECT_EQ(first->type, 0);
  EXPECT_EQ(first->percentage, 70);
  EXPECT_EQ(first->transcription[0], kM);
  EXPECT_EQ(first->transcription[2], 0);
  EXPECT_EQ(first->next->type, 5);
  EXPECT_EQ(first->next->transcription[1], kPausePlaceholder);
  EXPECT_EQ(wi->wordCount, 2);
}

TEST(Layers, ThePhonemeStreamTakesWholePhonemesAndResumes) {
  Chunk k("stream");
  DLSTTS* s = k.s;
  X_FIFO* a = k.c()->layerArena;
  NLPE_Word* w = k.word("ma");
  NLPE_Phoneme* after = s->phonemeHeader;
  for (std::uint16_t code : {kM, kA, kS}) {
    ASSERT_EQ(Insert_NewPhoDefault(k.c(), a, s, after, w, code), 1);
    after = after->next;
  }
  // Two targets in "m", thirty in "a", none in "s".
  Insert_NewPitchTarget(a, s, nullptr, 0, 100);
  Insert_NewPitchTarget(a, s, nullptr, 40, 110);
  for (int i = 0; i < 30; ++i) Insert_NewPitchTarget(a, s, nullptr, 80 + 2 * i, 200 + i);
  NLPE_DLSTTS_reset(s);
  std::vector<std::uint8_t> out(4096, 0xEE);
  int n = NLPE_read(2, s, k.c(), out.data(), static_cast<std::int32_t>(out.size()));
  ASSERT_GT(n, 0);
  const std::string text = streamText(out, n);
  EXPECT_EQ(text.substr(0, text.find('\n') + 1), "m 80 0 100 50 110 \n");
  // The thirty targets of "a" are thinned to at most twelve.
  const std::string second = text.substr(text.find('\n') + 1);
  const std::string aLine = second.substr(0, second.find('\n'));
  int numbers = 0;
  for (char ch : aLine) numbers += ch == ' ';
  EXPECT_EQ(numbers, 2 + 2 * 10);
  EXPECT_EQ(aLine.substr(0, 10), "a 80 0 200");
  EXPECT_EQ(second.substr(second.find('\n') + 1), "s 80 \n");
  EXPECT_EQ(NLPE_read(2, s, k.c(), out.data(), static_cast<std::int32_t>(out.size())), 0);

  // One point per phoneme, 180 Hz where there is none.
  NLPE_DLSTTS_reset(s);
  n = NLPE_read(0x10 | 2, s, k.c(), out.data(), static_cast<std::int32_t>(out.size()));
  EXPECT_EQ(streamText(out, n), "m 80 0 100 \na 80 0 200 \ns 80 50 180 \n");

  // A stream with room for one phoneme and a half: whole phonemes only, then the rest.
  NLPE_DLSTTS_reset(s);
  n = NLPE_read(1, s, k.c(), out.data(), 3);
  EXPECT_EQ(streamText(out, n), "m\n");
  n = NLPE_read(1, s, k.c(), out.data(), 1);
  EXPECT_EQ(n, NLPE_ERR_STREAM_FULL);
  EXPECT_EQ(NLPE_getError(k.c()), NLPE_ERR_STREAM_FULL);
  n = NLPE_read(1, s, k.c(), out.data(), 64);
  EXPECT_EQ(streamText(out, n), "a\ns\n");
  EXPECT_EQ(NLPE_read(7, s, k.c(), out.data(), 64), NLPE_ERR_SETTING);

  // Word-level records and binary phonemes.
  NLPE_DLSTTS_reset(s);
  n = NLPE_read(3, s, k.c(), out.data(), static_cast<std::int32_t>(out.size()));
  EXPECT_EQ(streamText(out, n).substr(0, 9), ";M 1\n;W 3");
  NLPE_DLSTTS_reset(s);
  n = NLPE_read(9, s, k.c(), out.data(), static_cast<std::int32_t>(out.size()));
  EXPECT_EQ(streamText(out, n), std::string("m\x01"
                                            "a\x01"
                                            "s\x01",
                                            6));
  NLPE_destroyDLSTTS(k.c(), s, 1);
  EXPECT_EQ(NLPE_read(2, s, k.c(), out.data(), 64), 0);
}

TEST(Layers, AChunkIsProcessedAndItsCursorsSet) {
  Chunk k("dlstts");
  EXPECT_EQ(NLPE_dlstts(k.c(), k.s, ""), 0);
  EXPECT_EQ(NLPE_dlstts(k.c(), k.s, nullptr), 0);
  EXPECT_EQ(k.s->phonemeCursor, nullptr);
  EXPECT_EQ(NLPE_dlstts(k.c(), k.s, "ma ma"), 5);
  // A warning left in the error word does not stand in for the count.
  k.c()->error = NLPE_WARN_TAG_SKIPPED;
  EXPECT_EQ(NLPE_dlstts(k.c(), k.s, "ma"), 2);
}

TEST(Layers, AMarkedChunkBecomesWordsPhonemesAndAPhonemeStream) {
  Chunk k("chunk");
  ASSERT_EQ(wordInsOf(k, "ma ma, sims!"), 0);
  EXPECT_EQ(k.wordIns(), (std::vector<std::string>{"1:ma", "1:ma", "12:,", "1:sims", "12:!"}));
  // Punctuation has no says function without a language module: it makes no word.
  EXPECT_EQ(Creat_Words(k.c(), k.s, nullptr), 12);
  ASSERT_EQ(Creat_PhonemesEx(k.c()->layerArena, k.c(), k.s), 1);
  // "sims" is not in the dictionary: the kit's letter-to-sound rules read it.
  EXPECT_EQ(k.codes(), (std::vector<int>{kM, kA, kM, kA, kS, kI, kM, kS}));
  NLPE_DLSTTS_reset(k.s);
  std::vector<std::uint8_t> out(256);
  int n = NLPE_read(10, k.s, k.c(), out.data(), static_cast<std::int32_t>(out.size()));
  // Binary: name, 0, duration, no pitch points.
  EXPECT_EQ(streamText(out, n).substr(0, 25),
            std::string("m\0\x50\0\0a\0\x50\0\0m\0\x50\0\0a\0\x50\0\0s\0\x50\0\0", 25));
  // With word records: the mark of the word's first character (258), then its class (263).
  NLPE_DLSTTS_reset(k.s);
  n = NLPE_read(11, k.s, k.c(), out.data(), static_cast<std::int32_t>(out.size()));
  EXPECT_EQ(streamText(out, n).substr(0, 15), std::string(";;\x02\x01\x02\0\x01\0;;\x07\x01\x01\0\x03", 15));
}

TEST(Layers, RuleTranscriptionsMustLookPronounceable) {
  Voice v;
  kit::ProSpec pro;
  pro.classes = {0, 1, 1, 6, 6, 5};  // a and i vowels, m and s consonants, the pause
  v.replace("PRO", kit::proResource(pro));
  kit::RuleTreeSpec stressed = kit::kitPhoTree();
  stressed.features = "LTRa";
  stressed.names = {"#", "a", "i", "m", "s", "_", "-", "a1", "m+a2"};
  v.replace("PHO", kit::ruleTree(stressed));
  ASSERT_EQ(v.init("pronounce"), 0);
  NLPE_Context* c = v.ctx;
  // Stresses the rules' results bring: vowels "0", stressed vowels their digit, sequences their highest.
  ASSERT_NE(c->phoTree->stressVector, nullptr);
  const std::uint8_t* sv = c->phoTree->stressVector;
  EXPECT_EQ(std::vector<int>(sv, sv + 9), (std::vector<int>{0, '0', '0', 0, 0, 0, 0, '1', '2'}));

  NLPE_Word word{};
  auto ortho = [&](const char* text) {
    word.text = const_cast<char*>(text);
    return CheckOrthoSpelling(c, &word);
  };
  auto phonet = [&](std::vector<std::uint16_t> codes) {
    codes.push_back(0);
    return CheckPhonetSpelling(c, codes.data());
  };
  // Kit thresholds: letters need a vowel and runs below 5, phonemes a vowel and runs below 4.
  std::uint8_t zero[8] = {};
  for (std::uint8_t* lid : {c->lid, zero}) {
    std::uint8_t* kept = c->lid;
    c->lid = lid;
    EXPECT_EQ(ortho("msxz"), 0);
    EXPECT_EQ(phonet({kM, kS, kM}), 0);
    c->lid = kept;
  }
  EXPECT_EQ(ortho("sims"), 1);
  EXPECT_EQ(ortho("strsssa"), 0);  // five before the first vowel
  EXPECT_EQ(ortho("ssssa"), 1);
  EXPECT_EQ(ortho("asssss"), 0);                   // five after the last
  EXPECT_EQ(ortho("a12-ssss"), 1);                 // digits and signs neither count nor break a run
  EXPECT_EQ(phonet({kA, kM, kS, kM, kS, kA}), 0);  // four between vowels
  EXPECT_EQ(phonet({kA, 0xFFFE, 0xFF02, 0xFF03, kM, kS, kM, kA}), 1);
  EXPECT_EQ(phonet({kS, kS, kS, kA, kM, kM, kM}), 1);
  EXPECT_EQ(phonet({kA, kM, kM, kM, kM}), 0);

  // A word the rules cannot make pronounceable is spelled.
  DLSTTS* s = NLPE_creatDLSTTS(c, "BBNLP");
  NLPE_WordIn* wi = Creat_NewWordinEx(c->layerArena, nullptr, s->wordInHeader, nullptr, 0, 1, 1, "zzz sims");
  Insert_NewWordEx(c, c->layerArena, s->wordHeader, nullptr, nullptr, wi, 0, 0, 3, 0, nullptr, "sims");
  Insert_NewWordEx(c, c->layerArena, s->wordHeader, nullptr, nullptr, wi, 0, 0, 3, 0, nullptr, "zzz");
  ASSERT_EQ(Creat_PhonemesEx(c->layerArena, c, s), 1);
  NLPE_Word* zzz = s->wordHeader->next;
  EXPECT_EQ(zzz->flags, NLPE_WORD_BY_RULE | NLPE_WORD_SPELLED);
  EXPECT_EQ(zzz->next->flags, NLPE_WORD_BY_RULE);
  EXPECT_EQ(zzz->next->phonemeCount, 4);
}

TEST(Layers, TheKitVoiceTakesAChunkThroughEveryStageItHas) {
  Chunk k("stages", nullptr, nullptr, true);
  NLPE_Context* c = k.c();
  DLSTTS* s = k.s;
  NLPE_setDefaultParams(c);
  ASSERT_EQ(NLPE_setSetting(c, 30, 100), 0);
  ASSERT_EQ(NLPE_setSetting(c, 31, 100), 0);
  ASSERT_EQ(wordInsOf(k, "ma sims"), 0);
  EXPECT_EQ(Creat_Words(c, s, nullptr), 8);
  ASSERT_EQ(MorphologicalAnalysis(s, c), 0);
  ASSERT_EQ(DisambiguationSingleLetter(s, c), 0);
  ASSERT_EQ(TreeDisambiguation(s, c), 0);
  // "ma" is in the dictionary (nature 1), "sims" is not (0) and is read by the rules.
  NLPE_Word* ma = s->wordHeader->next;
  NLPE_Word* sims = ma->next;
  EXPECT_EQ(ma->type, 1);
  EXPECT_EQ(sims->type, 0);
  ASSERT_EQ(Creat_PhonemesEx(c->layerArena, c, s), 1);
  EXPECT_EQ(sims->flags, NLPE_WORD_BY_RULE);
  ASSERT_EQ(SyllaberEx(c->layerArena, c, s, 0), 1);
  ASSERT_EQ(ToneDico(c, s), 1);
  ASSERT_EQ(RetrieveStressLevel(c, s), 1);
  ASSERT_EQ(DurationEx(c, s), 1);
  ASSERT_EQ(GenereF0Ex(c, s), 1);
  // One syllable each: no vowel follows the i of "sims", so its m and s stay with it.
  EXPECT_EQ(ma->syllableCount, 1);
  EXPECT_EQ(sims->syllableCount, 1);
  // Durations from the kit tree: vowels 120 ms, consonants 70 ms. Pitch: the two syllables are the
  // chunk's last group of two, so the rise-fall (50, 100 | 0, -100 on 120 Hz between 90 and 180) lies on
  // the vowels at 0 and 50 percent.
  NLPE_DLSTTS_reset(s);
  std::vector<std::uint8_t> out(512);
  const int n = NLPE_read(2, s, c, out.data(), static_cast<std::int32_t>(out.size()));
  EXPECT_EQ(streamText(out, n), "m 70 \na 120 0 150 50 180 \ns 70 \ni 120 0 120 50 90 \nm 70 \ns 70 \n");
}

TEST(Layers, AWordInsTagsGoToThePhonemeStream) {
  Chunk k("stream-tags");
  DLSTTS* s = k.s;
  X_FIFO* a = k.c()->layerArena;
  NLPE_Word* w = k.word("ma");
  NLPE_WordIn* wi = w->wordIn;
  AddTag(a, wi, "ssy=fast", 1);
  AddTag(a, wi, "mbr=x1", 1);
  AddTag(a, wi, "sel=u", 1);
  ASSERT_EQ(Insert_NewPhoDefault(k.c(), a, s, s->phonemeHeader, w, kM), 1);
  ASSERT_EQ(Insert_NewPhoDefault(k.c(), a, s, s->phonemeHeader->next, w, kA), 1);
  std::vector<std::uint8_t> out(256);
  // Synthesizer tags after the word's first phoneme; in one-point mode the selection tags before it.
  NLPE_DLSTTS_reset(s);
  int n = NLPE_read(1, s, k.c(), out.data(), 256);
  EXPECT_EQ(streamText(out, n), "m\n;x1\na\n");
  NLPE_DLSTTS_reset(s);
  n = NLPE_read(0x11, s, k.c(), out.data(), 256);
  EXPECT_EQ(streamText(out, n), ";fast\n;u\nm\na\n");
}

TEST(Layers, ASyllablesSpeedMarksGoToThePhonemeStreamInOnePointMode) {
  Chunk k("stream-speed");
  DLSTTS* s = k.s;
  X_FIFO* a = k.c()->layerArena;
  NLPE_Word* w = k.word("mama");
  NLPE_Phoneme* after = s->phonemeHeader;
  for (std::uint16_t code : {kM, kA, kM, kA}) {
    ASSERT_EQ(Insert_NewPhoDefault(k.c(), a, s, after, w, code), 1);
    after = after->next;
  }
  ASSERT_EQ(SyllaberEx(a, k.c(), s, 0), 1);
  NLPE_Syllable* first = s->syllableHeader->next;
  ASSERT_NE(first->next, nullptr);
  ASSERT_EQ(setSpeedSyl(k.c(), first, 80), 0);
  std::vector<std::uint8_t> out(256);
  // The slower first syllable, then the following one back at normal speed.
  NLPE_DLSTTS_reset(s);
  int n = NLPE_read(0x11, s, k.c(), out.data(), 256);
  EXPECT_EQ(streamText(out, n), ";rspd 80\nm\na\n;rspd 100\nm\na\n");
  // Without one-point mode the selection tags stay out of the stream.
  NLPE_DLSTTS_reset(s);
  n = NLPE_read(1, s, k.c(), out.data(), 256);
  EXPECT_EQ(streamText(out, n), "m\na\nm\na\n");
}
}  // namespace KELVO_FILE_NS
