// The chunk driver over the kit voice (a language id no module claims): the stages' order and the
// hooks' answers, the chunk cutter, the registry and the modules' workspace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "NlpeVoice.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/Pipeline.h"

using namespace speech;
using namespace speech::nlpetest;

namespace KELVO_FILE_NS {

// These tests drive the chunk pipeline over a voice whose language has no module, checking what it
// consumes and what it leaves in the word and phoneme layers. Driver owns the voice and its
// layers; run() empties the layers and processes one chunk, returning the characters consumed or a
// negative code. Recording hooks can fill each slot of the hook table, and they report through
// gCalls to the Driver alive at the time. Later tests cover chunk cutting, recovery from failures,
// the module registry and the sizing of the modules' workspace.
constexpr std::uint16_t kA = 1, kM = 3, kPause = 5;

struct Calls {
  std::vector<int> slots;
  std::vector<std::intptr_t> extras;
  // No slot is numbered -1, so by default every recording hook answers 0.
  int answerSlot = -1;
  int answer = 0;
};
// Hooks are plain functions without a user pointer, so they find their record here. Only one
// Driver may be alive at a time, since each construction redirects it.
Calls* gCalls = nullptr;

// The slot is a template parameter because a hook is not told which slot called it; each instance
// knows its own number.
template <int Slot>
int record(NLPE_Context*, DLSTTS*, std::intptr_t extra) {
  gCalls->slots.push_back(Slot);
  gCalls->extras.push_back(extra);
  return gCalls->answerSlot == Slot ? gCalls->answer : 0;
}

template <int... S>
void installAll(LngHookTable* t, std::integer_sequence<int, S...>) {
  ((t->hooks[S] = &record<S>), ...);
}

// The voice is declared first and so destroyed last, after the members that depend on it.
struct Driver {
  Voice voice;
  DLSTTS* s = nullptr;
  Calls calls;

  explicit Driver(const char* name) {
    EXPECT_EQ(voice.init(name), 0);
    if (voice.ctx) s = NLPE_creatDLSTTS(voice.ctx, "BBNLP");
    gCalls = &calls;
  }
  ~Driver() { gCalls = nullptr; }
  NLPE_Context* c() const { return voice.ctx; }
  void hookEverything() { installAll(c()->hooks, std::make_integer_sequence<int, LNG_HOOK_SLOTS>{}); }
  int run(const char* text) {
    // Without this the words and phonemes of the previous run would still be in the layers; s
    // itself stays usable.
    NLPE_destroyDLSTTS(c(), s, 1);
    return mininlpEx(c(), s, text);
  }
  std::vector<int> codes() const {
    std::vector<int> out;
    // The list starts with a header node that is no phoneme, so walking begins at its successor.
    for (NLPE_Phoneme* p = s->phonemeHeader->next; p; p = p->next) out.push_back(p->code);
    return out;
  }
  int words() const {
    int n = 0;
    for (NLPE_Word* w = s->wordHeader->next; w; w = w->next) ++n;
    return n;
  }
};

TEST(Pipeline, AnUnlistedLanguageLeavesBothTablesEmptyAndStillSpeaks) {
  Driver d("unlisted");
  ASSERT_NE(d.s, nullptr);
  EXPECT_EQ(findLngModule(static_cast<std::uint16_t>(d.c()->languageId)), nullptr);
  ASSERT_NE(d.c()->hooks, nullptr);
  ASSERT_NE(d.c()->says, nullptr);
  const LngHookTable noHooks{};
  const LngSaysTable noSays{};
  // The tables exist even without a module, but hold only zeros, which is why the pipeline can
  // test a slot without testing the table first.
  EXPECT_EQ(std::memcmp(d.c()->hooks, &noHooks, sizeof noHooks), 0);
  EXPECT_EQ(std::memcmp(d.c()->says, &noSays, sizeof noSays), 0);
  EXPECT_EQ(d.run("ma ma"), 5);
  EXPECT_EQ(d.codes(), (std::vector<int>{kM, kA, kM, kA}));
  EXPECT_EQ(d.c()->error, 0);
}

TEST(Pipeline, EveryHookIsCalledInStageOrderWithItsArgument) {
  Driver d("order");
  d.hookEverything();
  const char* text = "ma mama";
  EXPECT_EQ(d.run(text), 7);
  std::vector<int> expected(LNG_HOOK_SLOTS);
  for (int i = 0; i < LNG_HOOK_SLOTS; ++i) expected[static_cast<std::size_t>(i)] = i;
  ASSERT_EQ(d.calls.slots, expected);
  // The first two slots get the caller's own text pointer, not the chunk's copy.
  EXPECT_EQ(d.calls.extras[0], reinterpret_cast<std::intptr_t>(text));
  EXPECT_EQ(d.calls.extras[1], reinterpret_cast<std::intptr_t>(text));
  EXPECT_GE(d.calls.extras[5], 1);  // the parser's count plus 1
  EXPECT_EQ(d.calls.extras[9], 8);  // Creat_Words: the last character it covered plus 1
}

// Slots 8 and 9 are the hooks before and after the word stage. Skipping drops the stage together
// with its post hook, while slot 10 of the next stage is still called and the run does not fail.
TEST(Pipeline, AWordStagePreHookAnswering10SkipsTheWordsYetReleasesTheLayers) {
  Driver d("skip5");
  d.hookEverything();
  d.calls.answerSlot = 8;
  d.calls.answer = LNG_HOOK_SKIP;
  // Taken before the run, so that a chunk copy left in the work arena would show as a difference.
  const std::uint32_t workBefore = d.c()->workArena->used;
  EXPECT_GE(d.run("ma ma"), 0);
  EXPECT_EQ(d.words(), 0);
  EXPECT_EQ(std::count(d.calls.slots.begin(), d.calls.slots.end(), 9), 0);   // no post hook
  EXPECT_EQ(std::count(d.calls.slots.begin(), d.calls.slots.end(), 10), 1);  // the next stage runs
  EXPECT_EQ(d.c()->workArena->used, workBefore);
  EXPECT_EQ(d.c()->chunk, nullptr);
}

TEST(Pipeline, HookAnswersDecideTheChunksResult) {
  struct Case {
    int slot;
    int answer;
    int result;
  };
  // A post hook's 10 is success; -1 is the arena's failure (-20); other negative answers name the stage.
  const Case cases[] = {{31, LNG_HOOK_SKIP, 5}, {27, 3, 5},   {16, -1, PIPELINE_NO_MEMORY},
                        {16, -7, -9},           {1, -2, -1},  {29, -4, -15},
                        {30, LNG_HOOK_SKIP, 5}, {13, -30, -7}};
  // A new Driver per case keeps an earlier failure from influencing the next one.
  for (const Case& k : cases) {
    Driver d("answers");
    d.hookEverything();
    d.calls.answerSlot = k.slot;
    d.calls.answer = k.answer;
    const std::uint32_t workBefore = d.c()->workArena->used;
    EXPECT_EQ(d.run("ma ma"), k.result) << k.slot << " " << k.answer;
    EXPECT_EQ(d.c()->workArena->used, workBefore) << k.slot;
    // On failure the answering hook is the last one recorded: no later stage has run.
    if (k.result < 0) {
      EXPECT_EQ(d.calls.slots.back(), k.slot);
    }
  }
}

TEST(Pipeline, ATagTooLongForAChunkIsSkippedWhole) {
  Driver d("longtag");
  ASSERT_EQ(NLPE_setSetting(d.c(), 20, 32), 0);  // chunks of at most 32 characters
  const std::string tag = "\\" + std::string(50, 'a') + "\\";
  // The tag is 52 characters, well over the limit of 32, and "ma" follows it: 54 characters are
  // consumed in one call, with the tag's 52 counted as skipped.
  EXPECT_EQ(d.run((tag + "ma").c_str()), static_cast<int>(tag.size()) + 2);
  // The skip is only a warning: it sits in the error field although the run succeeded.
  EXPECT_EQ(d.c()->error, NLPE_WARN_TAG_SKIPPED);
  EXPECT_EQ(d.s->skipCount, static_cast<std::int32_t>(tag.size()));
  EXPECT_EQ(d.codes(), (std::vector<int>{kM, kA}));
  // Never closed: the rest of the text goes with it.
  const std::string open = "\\" + std::string(60, 'm');
  EXPECT_EQ(d.run(open.c_str()), static_cast<int>(open.size()));
  EXPECT_TRUE(d.codes().empty());
}

TEST(Pipeline, TheChunkCutterNeverCutsInsideATag) {
  // The length stays two below the limit: 6 allows 4. With limit 8 the cut at 6 would fall inside
  // the tag, so it moves back to 3. A negative length means that the text opens with a tag that
  // does not fit, and gives how much to skip: -5 for the closed tag, -7 when it never closes.
  struct Case {
    const char* text;
    int limit;
    int length;
  };
  const Case cases[] = {
      {"ma ma", 512, 5},     {"mamamamama", 6, 4}, {"ma \\tag\\ ma", 8, 3}, {"ma \\tag\\ ma", 12, 10},
      {"\\tag\\ ma", 5, -5}, {"\\tag ma", 5, -7},  {"ma\\\\ma", 6, 4},      {"", 512, 0},
  };
  for (const Case& k : cases) EXPECT_EQ(getValidLenExceptTags(k.text, k.limit), k.length) << k.text << " " << k.limit;
}

TEST(Pipeline, ALongTextIsCutIntoChunksThatAddUp) {
  Driver d("chunks");
  ASSERT_EQ(NLPE_setSetting(d.c(), 20, 32), 0);
  std::string text;
  for (int i = 0; i < 40; ++i) text += i % 3 ? "ma " : "mama ";
  std::size_t at = 0;
  int chunks = 0, phonemes = 0;
  while (at < text.size()) {
    const int r = d.run(text.c_str() + at);
    // A result of 0 would keep the loop running forever, so it ends the test.
    ASSERT_GT(r, 0);
    ASSERT_LE(static_cast<std::size_t>(r), 32u);
    at += static_cast<std::size_t>(r);
    phonemes += static_cast<int>(d.codes().size());
    ++chunks;
  }
  EXPECT_EQ(at, text.size());
  EXPECT_GT(chunks, 3);
  // Every third word is "mama", which makes 14 of them with 4 phonemes and 26 "ma" with 2: none
  // may be lost or doubled at a cut.
  EXPECT_EQ(phonemes, 14 * 4 + 26 * 2);
}

// A chunk cut inside a word would read its halves as two words: the chunk ends at the blank before it.
TEST(Pipeline, AChunkEndsAtTheBlankBeforeAWordItWouldCut) {
  Driver d("word-cut");
  ASSERT_EQ(NLPE_setSetting(d.c(), 20, 32), 0);  // chunks of at most 32 characters
  std::string text;
  for (int i = 0; i < 10; ++i) text += "ma ";
  text += "mama ma";  // the 33rd character is inside "mama"
  // The ten "ma " fill 30 characters, so the limit of 32 falls inside "mama" and the chunk has to
  // end at or before 30.
  const int first = d.run(text.c_str());
  ASSERT_GT(first, 0);
  EXPECT_EQ(d.words(), 10);
  ASSERT_LE(first, 30);
  EXPECT_EQ(d.run(text.c_str() + first), static_cast<int>(text.size()) - first);
  EXPECT_EQ(d.codes(), (std::vector<int>{kM, kA, kM, kA, kM, kA}));
  // A word longer than the chunk is cut where the chunk ends.
  const std::string word(40, 'm');
  EXPECT_EQ(d.run(word.c_str()), 32);
}

// Dense text fills the layer arena before the chunk reaches its limit (a number makes several words with
// their phonemes): the chunk is taken again, shorter, and the text gives the words it gives when the arena
// holds it whole, a tag's say mode where the tag stands.
TEST(Pipeline, AChunkTooBigForTheLayerArenaIsTakenAgainShorter) {
  std::string text;
  for (int i = 0; i < 120; ++i) text += "ma ";
  text += "mi \\Rms=1\\ ma";     // letters from the word the tag follows on
  ASSERT_LT(text.size(), 510u);  // one chunk by its limit
  struct Read {
    std::vector<std::string> words;
    int chunks = 0;
    std::int16_t chunkLimit = 0;
  };
  // Reads the whole text chunk by chunk and collects the words; layerBytes of 0 keeps the arena at
  // the size NLPE_alloc asked for.
  auto read = [&text](const char* name, std::uint32_t layerBytes) {
    Read out;
    Voice voice;
    voice.layerBytes = layerBytes;
    kit::BnxSpec bnx = kit::kitBnxSpec();
    // Adds the kit's tag rule to the pre-processing image before the voice is built from it.
    kit::addKitTagRule(&bnx);
    voice.replace("BNX", kit::bnxResource(bnx));
    EXPECT_EQ(voice.init(name), 0);
    NLPE_Context* c = voice.ctx;
    DLSTTS* s = c ? NLPE_creatDLSTTS(c, "BBNLP") : nullptr;
    if (!s) return out;
    std::size_t at = 0;
    // The cap of 50 chunks ends the loop should the text be consumed too slowly.
    while (at < text.size() && out.chunks < 50) {
      NLPE_destroyDLSTTS(c, s, 1);
      const int r = NLPE_dlstts(c, s, text.c_str() + at);
      EXPECT_GT(r, 0) << name << " at " << at << ", error " << c->error;
      if (r <= 0) break;
      for (NLPE_Word* w = s->wordHeader->next; w; w = w->next) out.words.push_back(w->text);
      at += static_cast<std::size_t>(r);
      ++out.chunks;
    }
    EXPECT_EQ(at, text.size()) << name;
    out.chunkLimit = c->chunkLimit;
    return out;
  };
  const Read whole = read("dense-whole", 0);
  // The layer arena shrinks from 204800 bytes to 49152, too little for the 373 characters at once.
  const Read cut = read("dense-cut", 48 * 1024);
  EXPECT_EQ(whole.chunks, 1);
  EXPECT_GT(cut.chunks, 1);
  ASSERT_GT(whole.words.size(), 120u);
  EXPECT_EQ(whole.words[whole.words.size() - 2], "m");  // "ma" after the tag, spelled
  EXPECT_EQ(cut.words, whole.words);
  // Shortening a chunk must not last: the context's limit is the same afterwards as in the run
  // that never needed it.
  EXPECT_EQ(cut.chunkLimit, whole.chunkLimit);
}

TEST(Pipeline, ParserAndMemoryFailuresGiveTheirCodes) {
  Driver d("failures");
  // The pre-processing image cannot be read: the parser's -2.
  BB_DbHndlTag* bnx = d.c()->bnx;
  d.c()->bnx = nullptr;
  EXPECT_EQ(d.run("ma"), -3);
  EXPECT_EQ(d.c()->error, -60);
  // The saved pointer goes back before anything else uses the context.
  d.c()->bnx = bnx;
  // No room for the chunk's copy.
  X_FIFO* work = d.c()->workArena;
  // Takes all the free space of the work arena, so that the next allocation fails; once it is
  // released the same text works again.
  void* filler = X_FIFO_malloc(work, X_LIFO_getFree(work));
  ASSERT_NE(filler, nullptr);
  EXPECT_EQ(d.run("ma"), PIPELINE_NO_MEMORY);
  EXPECT_EQ(d.c()->error, NLPE_ERR_NO_MEMORY);
  X_FIFO_free(work, filler);
  EXPECT_EQ(d.run("ma"), 2);
}

TEST(Pipeline, TheCleanUpStageTurnsMarkedCodesIntoPausesAndDropsHeaderCodes) {
  Driver d("cleanup");
  // Slot 28 runs once the phonemes exist and before the clean-up, so codes planted here are what
  // that stage sees. 0xFF07 becomes 0 with its node still in the list, and 0x0803 becomes the
  // pause index without its flag.
  d.c()->hooks->hooks[28] = [](NLPE_Context*, DLSTTS* s, std::intptr_t) {
    NLPE_Phoneme* p = s->phonemeHeader->next;
    p->code = 0xFF07;
    p->next->code = 0x0803;
    return 0;
  };
  EXPECT_EQ(d.run("ma ma"), 5);
  EXPECT_EQ(d.codes(), (std::vector<int>{0, kPause, kM, kA}));
}

TEST(Pipeline, TheModulesFreeFunctionAnswersForTheTables) {
  Driver d("free");
  // The module's answer is passed through, and both tables are gone afterwards; a second call then
  // finds nothing to free and gives 0.
  d.c()->hooks->free = [](NLPE_Context*) { return 42; };
  EXPECT_EQ(freeLngSpecific(d.c()), 42);
  EXPECT_EQ(d.c()->hooks, nullptr);
  EXPECT_EQ(d.c()->says, nullptr);
  EXPECT_EQ(freeLngSpecific(d.c()), 0);
  EXPECT_EQ(initLngSpecific(nullptr, nullptr), NLPE_ERR_ARGUMENT);
}

TEST(Pipeline, TheRegistryNamesTwentyFiveModules) {
  int n = 0;
  const LngModule* m = lngModules(&n);
  ASSERT_EQ(n, 25);
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(m[i].id & 0xFF, 0x56) << m[i].code;
    // Getting the same entry back for its id also proves that no two modules share an id.
    EXPECT_EQ(findLngModule(m[i].id), &m[i]);
  }
  EXPECT_STREQ(findLngModule(0x3856)->code, "enu");
  EXPECT_STREQ(findLngModule(0x3356)->code, "arm");
  EXPECT_STREQ(findLngModule(0x4E56)->code, "cas");
  EXPECT_EQ(findLngModule(0x4256), nullptr);
  std::uint32_t need[5] = {};
  EXPECT_EQ(allocLngSpecific(nullptr, 0, need), 0);
}

std::vector<int> gAsked;
// Stands in for a module's size request: N identifies it in gAsked, R is its answer, and words 2
// and 3 are left untouched.
template <int N, std::uint32_t W0, std::uint32_t W1, std::uint32_t W4, int R = 0>
int fakeAlloc(const BB_DbLsTag*, std::uint32_t, std::uint32_t r[5]) {
  gAsked.push_back(N);
  r[0] = W0;
  r[1] = W1;
  r[4] = W4;
  return R;
}

TEST(Pipeline, TheWorkspaceIsTheLargestAskedForWordByWord) {
  const LngAlloc allocs[] = {fakeAlloc<1, 44, 50000, 0>, fakeAlloc<2, 100, 0, 0>, fakeAlloc<3, 0, 7, 9>};
  std::uint32_t need[5] = {};
  gAsked.clear();
  EXPECT_EQ(allocLngFrom(allocs, 3, nullptr, 0, need), 0);
  EXPECT_EQ(gAsked, (std::vector<int>{1, 2, 3}));
  // Each word takes the maximum, not the sum: 100 from the second module, 50000 from the first, 9
  // from the third.
  EXPECT_EQ(std::vector<std::uint32_t>(need, need + 5), (std::vector<std::uint32_t>{100, 50000, 0, 0, 9}));
  const LngAlloc failing[] = {fakeAlloc<1, 1, 1, 1>, fakeAlloc<2, 5, 5, 5, -4>, fakeAlloc<3, 9, 9, 9>};
  std::uint32_t need2[5] = {};
  gAsked.clear();
  // The first failure ends the search: the third module is not asked, and the failing one's 5 does
  // not replace the 1 already found.
  EXPECT_EQ(allocLngFrom(failing, 3, nullptr, 0, need2), -4);
  EXPECT_EQ(gAsked, (std::vector<int>{1, 2}));
  EXPECT_EQ(need2[0], 1u);
}
}  // namespace KELVO_FILE_NS
