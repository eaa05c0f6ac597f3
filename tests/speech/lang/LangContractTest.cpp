// The language module contract, from the module's side: what set-up, the hooks and free do to the
// context's two tables, and how the pipeline treats a hook's answer. Two test modules stand in for real
// ones; the bench sets them up as the registry would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "lang/nlpe_gen/nlpe_gen.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/nlpe_later.h"
#include "nlp/nlpe/phocode.h"
#include "support/voicekit/LangBench.h"

using namespace speech;
using speech::kit::LangBench;

namespace KELVO_FILE_NS {

// ---- Module "one": a says routine in every slot, hooks at 11, 12, 22 and 29 ----
int sayOne(DLSTTS*, NLPE_Context*, NLPE_WordIn*) { return 0; }
int hookOne(NLPE_Context*, DLSTTS*, std::intptr_t) { return 0; }
int freeOne(NLPE_Context* c) { return LngFree_gen(c); }
// The code table is indexed by position in this list: code 0 is "a", code 1 is "m", code 2 is
// "qq". The bench voice has no "qq", so the tests read index 2 for an absent symbol, and index 3
// for one past the end.
int initPostPhoOne(NLPE_Context* c) {
  static const char* const symbols[] = {"a", "m", "qq"};
  return InitPostPhonetize_gen(c, symbols, 3);
}
int one_says_init(NLPE_Context* c) {
  LngSaysTable t{};
  for (LngSay& s : t.slots) s = sayOne;
  return LngSaysSetUp_gen(c, t);
}
int one_init(NLPE_Context* c) {
  // Slots that are not named stay null, and set-up gets the whole array of 32. That is what lets a
  // later module clear the hooks of an earlier one.
  LngHook hooks[32] = {};
  for (int slot : {11, 12, 22, 29}) hooks[slot] = hookOne;
  return LngSetUp_gen(c, initPostPhoOne, hooks, freeOne);
}

// ---- Module "two": other routines, hooks at 13 and 18 only ----
int sayTwo(DLSTTS*, NLPE_Context*, NLPE_WordIn*) { return 0; }
int hookTwo(NLPE_Context*, DLSTTS*, std::intptr_t) { return 1; }
int freeTwo(NLPE_Context* c) { return LngFree_gen(c); }
int initPostPhoTwo(NLPE_Context* c) {
  static const char* const symbols[] = {"s", "i"};
  return InitPostPhonetize_gen(c, symbols, 2);
}
int two_says_init(NLPE_Context* c) {
  LngSaysTable t{};
  for (LngSay& s : t.slots) s = sayTwo;
  return LngSaysSetUp_gen(c, t);
}
int two_init(NLPE_Context* c) {
  LngHook hooks[32] = {};
  hooks[13] = hookTwo;
  hooks[18] = hookTwo;
  return LngSetUp_gen(c, initPostPhoTwo, hooks, freeTwo);
}

// ---- A recording module whose one configured hook answers a chosen value ----
struct Probe {
  int slot = -1;
  int answer = 0;
  std::vector<int> calls;
};
Probe gProbe;
// The slot number is compiled into each instantiation, so the log shows which table entry the
// pipeline called, in call order.
template <int Slot>
int probeHook(NLPE_Context*, DLSTTS*, std::intptr_t) {
  gProbe.calls.push_back(Slot);
  return Slot == gProbe.slot ? gProbe.answer : 0;
}
int probe_says_init(NLPE_Context*) { return 0; }
template <int... Slots>
void fillProbes(LngHook (&hooks)[32], std::integer_sequence<int, Slots...>) {
  ((hooks[Slots] = probeHook<Slots>), ...);
}
// A module may pass null for the code table initialiser: set-up still returns 0.
int probe_init(NLPE_Context* c) {
  LngHook hooks[32] = {};
  fillProbes(hooks, std::make_integer_sequence<int, 32>{});
  return LngSetUp_gen(c, nullptr, hooks, LngFree_gen);
}

bool allHooksEmpty(const NLPE_Context* c) {
  for (LngHook h : c->hooks->hooks) {
    if (h) return false;
  }
  return !c->hooks->free && c->hooks->flags == 0;
}

TEST(LangContract, AnUnclaimedIdLeavesBothTablesEmptyAndTheChunkRunsOnCoreSteps) {
  LangBench b;
  b.word("mama", 13, "m a m a");
  ASSERT_TRUE(b.open()) << b.why();
  ASSERT_NE(b.ctx->says, nullptr);
  ASSERT_NE(b.ctx->hooks, nullptr);
  for (LngSay say : b.ctx->says->slots) EXPECT_EQ(say, nullptr);
  EXPECT_TRUE(allHooksEmpty(b.ctx));
  EXPECT_GT(NLPE_dlstts(b.ctx, b.s, "mama"), 0);
  EXPECT_EQ(b.phonemeString(), "m a m a");
}

TEST(LangContract, SetUpFillsTheTablesAndASecondModuleRewritesEverySlot) {
  LangBench b;
  ASSERT_TRUE(b.open()) << b.why();
  ASSERT_EQ(b.setUp(one_says_init, one_init), 0);
  for (LngSay say : b.ctx->says->slots) EXPECT_EQ(say, sayOne);
  EXPECT_EQ(b.ctx->hooks->hooks[12], hookOne);
  EXPECT_EQ(b.ctx->hooks->free, freeOne);
  // The code table: a symbol the voice lacks is 0xFFFF, and putting it anywhere does nothing.
  ASSERT_NE(b.ctx->postPhoCodes, nullptr);
  EXPECT_EQ(postPhoCode_gen(b.ctx, 0), b.code("a"));
  EXPECT_EQ(postPhoCode_gen(b.ctx, 1), b.code("m"));
  EXPECT_EQ(postPhoCode_gen(b.ctx, 2), PHOCODE_ABSENT);
  EXPECT_EQ(postPhoCode_gen(b.ctx, 3), PHOCODE_ABSENT);
  b.layers({{"ma", 13, "m a1"}});
  // The list starts with a header node, so the first next is "m" and the second is "a1".
  NLPE_Phoneme* vowel = b.s->phonemeHeader->next->next;
  EXPECT_EQ(putPhoCode_gen(b.ctx, vowel, postPhoCode_gen(b.ctx, 2), 0x2000), 0);
  // The 7 is a marker: it must still be there after the absent code is put.
  std::uint16_t trans[2] = {7, 0};
  EXPECT_EQ(putTransCode_gen(trans, postPhoCode_gen(b.ctx, 2)), 0);
  EXPECT_EQ(insertPhoCode_gen(b.ctx, b.s, vowel, vowel->word, postPhoCode_gen(b.ctx, 2)), 0);
  EXPECT_EQ(b.phonemeString(), "m a1");
  EXPECT_EQ(trans[0], 7);
  // Replacing the phoneme keeps its mark: "a1" becomes "m1". The insertion below then goes after
  // it and bears no mark, which gives "m m1 a".
  EXPECT_EQ(putPhoCode_gen(b.ctx, vowel, postPhoCode_gen(b.ctx, 1), 0x2000), 1);
  EXPECT_EQ(insertPhoCode_gen(b.ctx, b.s, vowel, vowel->word, postPhoCode_gen(b.ctx, 0)), 1);
  EXPECT_EQ(b.phonemeString(), "m m1 a");

  ASSERT_EQ(b.setUp(two_says_init, two_init), 0);
  for (LngSay say : b.ctx->says->slots) EXPECT_EQ(say, sayTwo);
  // All 32 slots are checked, so the hooks of module one at 11, 12, 22 and 29 must have become
  // null, though its free was never called.
  for (int slot = 0; slot < 32; ++slot) {
    EXPECT_EQ(b.ctx->hooks->hooks[slot], slot == 13 || slot == 18 ? hookTwo : nullptr) << slot;
  }
  EXPECT_EQ(b.ctx->hooks->free, freeTwo);
  EXPECT_EQ(postPhoCode_gen(b.ctx, 0), b.code("s"));
  // Module two has two symbols, so index 2 is now past the end; the three-entry table of module
  // one must not show through.
  EXPECT_EQ(postPhoCode_gen(b.ctx, 2), PHOCODE_ABSENT);

  // Any non-null pointer will do here; free has to reset the field to null.
  b.ctx->moduleWorkspace = b.ctx;
  EXPECT_EQ(b.ctx->hooks->free(b.ctx), 0);
  EXPECT_TRUE(allHooksEmpty(b.ctx));
  EXPECT_EQ(b.ctx->postPhoCodes, nullptr);
  EXPECT_EQ(b.ctx->moduleWorkspace, nullptr);
}

TEST(LangContract, FreeGivesTheCodeTableBackOnlyWhenNothingWasTakenAfterIt) {
  LangBench b;
  ASSERT_TRUE(b.open()) << b.why();
  X_FIFO* main = b.ctx->mainArena;
  const std::uint32_t before = main->head;
  ASSERT_EQ(b.setUp(one_says_init, one_init), 0);
  EXPECT_NE(main->head, before);
  EXPECT_EQ(b.ctx->hooks->free(b.ctx), 0);
  EXPECT_EQ(main->head, before);
  // A text object made after set-up outlives the module's free.
  ASSERT_EQ(b.setUp(one_says_init, one_init), 0);
  // This object is taken from the main arena after the code table. Moving the head back to before
  // the table would give up the object's memory too, so free only drops the table pointer and
  // leaves the head where it is.
  DLSTTS* later = NLPE_creatDLSTTS(b.ctx, "later");
  ASSERT_NE(later, nullptr);
  const std::uint32_t after = main->head;
  EXPECT_EQ(b.ctx->hooks->free(b.ctx), 0);
  EXPECT_EQ(main->head, after);
  EXPECT_EQ(b.ctx->postPhoCodes, nullptr);
  EXPECT_STREQ(later->name, "later");
}

TEST(LangContract, ACodeTableThatCannotBeAllocatedStaysNullAndSetUpSucceeds) {
  LangBench b;
  ASSERT_TRUE(b.open()) << b.why();
  X_FIFO* main = b.ctx->mainArena;
  void* hog = nullptr;
  // Asks for all the free space, then 16 bytes less each time until a request succeeds, leaving
  // too little for the code table. The step to 0 at 16 or below ends the loop and keeps the
  // unsigned size from wrapping.
  for (std::uint32_t n = X_LIFO_getFree(main); n > 0 && !hog; n = n > 16 ? n - 16 : 0) hog = X_FIFO_malloc(main, n);
  ASSERT_NE(hog, nullptr);
  EXPECT_EQ(b.setUp(one_says_init, one_init), 0);
  EXPECT_EQ(b.ctx->postPhoCodes, nullptr);
  EXPECT_EQ(postPhoCode_gen(b.ctx, 0), PHOCODE_ABSENT);
  // The hooks are installed even though the code table is missing.
  EXPECT_EQ(b.ctx->hooks->hooks[29], hookOne);
  X_FIFO_free(main, hog);
}

TEST(LangContract, APreHookAnsweringTenSkipsOnlyItsStagesCoreStepAndPostHook) {
  LangBench b;
  b.word("mama", 13, "m a m a");
  ASSERT_TRUE(b.open()) << b.why();
  ASSERT_EQ(b.setUp(probe_says_init, probe_init), 0);
  // Stage n has its pre hook at slot 2(n-1) and its post hook at the next one, so stage 8 has 14
  // and 15. The answer 10 must suppress 15, while 16 and the last slot, 31, are still called.
  gProbe = Probe{14, 10, {}};  // stage 8: the phonemes
  EXPECT_GT(mininlpEx(b.ctx, b.s, "mama"), 0);
  const std::vector<int>& calls = gProbe.calls;
  EXPECT_NE(std::find(calls.begin(), calls.end(), 14), calls.end());
  EXPECT_EQ(std::find(calls.begin(), calls.end(), 15), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), 16), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), 31), calls.end());
  EXPECT_EQ(b.s->phonemeCount, 1);  // no phoneme was made
  // The word and its key come from earlier stages, so they survive the skipped one.
  EXPECT_EQ(b.keys(), "mama/13");
}

TEST(LangContract, ANegativeHookEndsTheChunk) {
  struct Case {
    int slot, answer, result, lastCall;
  };
  // The result is minus the stage number, whatever negative value the hook gave: -3 from stage 4
  // returns -4. An answer of -1 is the exception and returns -20. In each row the last call is the
  // failing slot itself, as no later hook may run.
  const Case cases[] = {
      {0, -1, -20, 0},    // stage 1 pre, -1: no memory
      {6, -3, -4, 6},     // stage 4 pre
      {19, -2, -10, 19},  // stage 10 post
      {31, -7, -16, 31},  // stage 16 post
  };
  for (const Case& k : cases) {
    LangBench b;
    b.word("mama", 13, "m a m a");
    ASSERT_TRUE(b.open()) << b.why();
    ASSERT_EQ(b.setUp(probe_says_init, probe_init), 0);
    gProbe = Probe{k.slot, k.answer, {}};
    EXPECT_EQ(mininlpEx(b.ctx, b.s, "mama"), k.result) << k.slot;
    // Must stop the test here, since back() on an empty vector is undefined.
    ASSERT_FALSE(gProbe.calls.empty());
    EXPECT_EQ(gProbe.calls.back(), k.lastCall) << k.slot;
  }
}

}  // namespace KELVO_FILE_NS
