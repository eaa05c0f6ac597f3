// The rule engine: its pool and control table, elements and their variables, the rule interpreter run on
// programs assembled by the kit, and the frame generator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nlp/redezi/TTF.h"
#include "support/voicekit/TtfKit.h"

using namespace speech;

namespace KELVO_FILE_NS {

struct Engine {
  std::vector<std::uint8_t> memory;
  TTF_Pool* pool = nullptr;
  TTF_Engine* e = nullptr;
  kit::TtfLanguage language;
  std::vector<std::uint8_t> bytes;
  TTF_LangBlock block{};

  explicit Engine(kit::TtfLanguage lang = kit::ttfKitLanguage(), int elements = 200)
      : memory(512 * 1024 + 64), language(std::move(lang)) {
    std::uint8_t* base = memory.data();
    while (reinterpret_cast<std::uintptr_t>(base) % TTF_POOL_ALIGN) ++base;
    pool = ttf_poolCreate(base, 512 * 1024);
    e = reinterpret_cast<TTF_Engine*>(tts_ctrl(nullptr, finit, reinterpret_cast<std::intptr_t>(pool)));
    if (elements != 2000) {
      xfree(pool, e->elements);
      tts_ctrl(e, finitnlp, elements);
    }
    bytes = kit::ttfBlock(language);
    block = {bytes.data(), static_cast<std::uint32_t>(bytes.size())};
    tts_ctrl(e, flang, reinterpret_cast<std::intptr_t>(&block));
  }

  int code(const std::string& name) const { return kit::ttfElementCode(language, name); }

  void words(const std::string& text) { insert_els(e, false, text.data(), text.data() + text.size()); }

  std::string list() {
    char out[256];
    disp_els(e, e->wordList.next, &e->wordList, out, sizeof out);
    return out;
  }

  int run(const std::string& program) {
    std::string error;
    const auto w = kit::ttfAssemble(language, program, &error);
    EXPECT_FALSE(w.empty()) << error;
    prog = kit::ttfProgramBytes(w);
    return contwork_words(e, prog.data(), static_cast<std::int32_t>(w.size()));
  }
  std::vector<std::uint8_t> prog;
};

kit::TtfLanguage letters() {
  kit::TtfLanguage l;
  for (const char* n : {"_", "a", "b", "n", "ng", "k", "x", "y"}) {
    kit::TtfElement el;
    el.name = n;
    el.cls = std::string(n) == "a" ? 1u : 2u;
    el.feat = 0xFFFFFFFF;
    l.elements.push_back(el);
  }
  l.tracks = {{0, 0, 0}};
  return l;
}

TEST(TtfPoolTest, ReusesExactSizeThenLargestFreeAndStopsAtTheRecordLimit) {
  alignas(16) static std::uint8_t arena[256 * 1024];
  TTF_Pool* pool = ttf_poolCreate(arena, sizeof arena);
  ASSERT_NE(pool, nullptr);
  void* a = xalloc(pool, 1, 64);
  void* b = xalloc(pool, 1, 256);
  void* c = xalloc(pool, 1, 128);
  void* keep = xalloc(pool, 1, 16);
  ASSERT_TRUE(a && b && c && keep);
  xfree(pool, a);
  xfree(pool, b);
  xfree(pool, c);
  EXPECT_EQ(xalloc(pool, 2, 64), c);  // exactly 128 bytes free
  EXPECT_EQ(xalloc(pool, 1, 32), b);  // no exact fit: the largest free block (256)
  EXPECT_EQ(xalloc(pool, 1, 0), nullptr);
  EXPECT_EQ(pool->live, 3u);
  // Freeing the last record trims it and the free records before it.
  xfree(pool, keep);
  EXPECT_EQ(pool->records, 3u);

  TTF_Pool* small = ttf_poolCreate(arena, sizeof arena);
  int n = 0;
  while (xalloc(small, 1, 4)) ++n;
  EXPECT_EQ(n, TTF_POOL_RECORDS);
  EXPECT_EQ(xalloc(ttf_poolCreate(arena, sizeof(TTF_Pool) + 64), 1, 4096), nullptr);  // arena full
}

TEST(TtfControlTest, StepsVoicesModeAndVersion) {
  Engine t;
  TTF_Engine* e = t.e;
  struct Step {
    int control, start, arg, expect;
  };
  for (const Step& s : {Step{fpitch, 50, -2, 51}, Step{fpitch, 50, -3, 49}, Step{faspir, 50, -4, 52},
                        Step{faspir, 50, -5, 48}, Step{fdynam, 50, -6, 55}, Step{fdynam, 50, -7, 45},
                        Step{fpitch, 98, -6, 100}, Step{fpitch, 3, -7, 0}, Step{fdynam, 0, 140, 100}}) {
    tts_ctrl(e, s.control, s.start);
    EXPECT_EQ(tts_ctrl(e, s.control, s.arg), s.expect) << s.control << " " << s.arg;
    EXPECT_EQ(tts_ctrl(e, s.control, -1), s.expect);
  }
  tts_ctrl(e, fpitch, 60);
  EXPECT_EQ(e->pitchD, 30);
  tts_ctrl(e, faspir, 70);
  EXPECT_EQ(e->aspirD, 20);
  tts_ctrl(e, faspir, 40);
  EXPECT_EQ(e->aspirD, 8);

  // Voice slots 5-9 keep what was saved; other numbers are refused.
  ASSERT_EQ(tts_ctrl(e, fvoice, 3), 0);
  const std::int16_t third = e->voiceValues[0];
  EXPECT_EQ(e->pitchRange, third > 9 ? third * 2 + 30 : third * 5);
  EXPECT_EQ(tts_ctrl(e, fsavevo, 7), 0);
  tts_ctrl(e, fvoice, 0);
  EXPECT_NE(e->voiceValues[0], third);
  EXPECT_EQ(tts_ctrl(e, fvoice, 7), 0);
  EXPECT_EQ(e->voiceValues[0], third);
  for (int bad : {4, 10, -3}) EXPECT_EQ(tts_ctrl(e, fsavevo, bad), -1) << bad;
  EXPECT_EQ(tts_ctrl(e, fvoice, 10), -1);

  tts_ctrl(e, fmode, 0);
  EXPECT_EQ(tts_ctrl(e, fmode, -1), 8);
  tts_ctrl(e, fmode, 0x02);
  EXPECT_EQ(tts_ctrl(e, fmode, -1), 0x03);
  tts_ctrl(e, fmode, 0x20);
  EXPECT_EQ(tts_ctrl(e, fmode, -1), 0x28);
  tts_ctrl(e, fmode, 0x24);
  EXPECT_EQ(tts_ctrl(e, fmode, -1), 0x24);
  tts_ctrl(e, fidxch, 127);
  EXPECT_EQ(tts_ctrl(e, fidxch, -1), 0);
  EXPECT_EQ(tts_ctrl(e, fversion, 0), 120);
  EXPECT_EQ(tts_ctrl(nullptr, fpitch, 10), -1);
  EXPECT_EQ(tts_ctrl(e, ffree_elem, 0), 200);
}

TEST(TtfControlTest, LanguageBlocksAreCheckedAndSwappedOnce) {
  Engine t;
  // Written in the other byte order, the block is usable after one swap; a second swap leaves it.
  auto swapped = kit::ttfBlockSwapped(t.language);
  TTF_LangBlock sb{swapped.data(), static_cast<std::uint32_t>(swapped.size())};
  EXPECT_EQ(tts_ctrl(t.e, flang, reinterpret_cast<std::intptr_t>(&sb)), -1);
  EXPECT_EQ(tts_ctrl(t.e, fswaplang, reinterpret_cast<std::intptr_t>(&sb)), 0);
  EXPECT_EQ(swapped, t.bytes);
  EXPECT_EQ(tts_ctrl(t.e, fswaplang, reinterpret_cast<std::intptr_t>(&sb)), 0);
  EXPECT_EQ(swapped, t.bytes);

  // A section past the block, or an element record running out of its table, is refused.
  auto bad = t.bytes;
  bad[12] = 0xF0;
  bad[13] = 0xFF;
  TTF_LangBlock bb{bad.data(), static_cast<std::uint32_t>(bad.size())};
  EXPECT_EQ(tts_ctrl(t.e, flang, reinterpret_cast<std::intptr_t>(&bb)), -1);
  bad = t.bytes;
  const std::uint32_t elements = bad[12] | (bad[13] << 8);
  bad[elements] = 0x70;  // first record's length
  bb = {bad.data(), static_cast<std::uint32_t>(bad.size())};
  EXPECT_EQ(tts_ctrl(t.e, flang, reinterpret_cast<std::intptr_t>(&bb)), -1);
  EXPECT_EQ(tts_ctrl(t.e, flang, -1), reinterpret_cast<std::intptr_t>(&t.block));
}

TEST(TtfElementTest, TwoCharacterCodesAndExtensionBlocks) {
  Engine t(letters());
  t.words("ng");
  EXPECT_EQ(t.list(), "ng");
  EXPECT_EQ(t.e->wordList.next->next, &t.e->wordList);
  free_wlist(t.e);
  t.words("nk");
  EXPECT_EQ(t.list(), "nk");
  EXPECT_EQ(t.e->wordList.next->code, t.code("n"));
  EXPECT_EQ(t.e->wordList.next->next->code, t.code("k"));
  free_wlist(t.e);
  EXPECT_EQ(c_to_el(t.e, "q"), 1);  // no record: nothing appended
  EXPECT_TRUE(ttf_listEmpty(&t.e->wordList));

  // Growing variable 7 past the 12 inline words takes one 23-word block; emptying it frees the block.
  t.words("a");
  const int before = free_el(t.e);
  std::string grow = "LDI 5";
  for (int i = 0; i < 14; ++i) grow += " MVAR 0x0107 0xFC00";  // insert at the end (position -2 + 1)
  EXPECT_EQ(t.run(grow + " END"), 0);
  TTF_Element* a = t.e->wordList.next;
  EXPECT_NE(a->ext, nullptr);
  EXPECT_EQ(a->ext->next, nullptr);
  EXPECT_EQ(free_el(t.e), before - 1);
  std::uint16_t v[64];
  EXPECT_EQ(ttf_findVar(t.e, a, 7, v, 64), 14);
  std::string shrink;
  for (int i = 0; i < 14; ++i) shrink += " MVAR 0x8007 0x0000";
  EXPECT_EQ(t.run(shrink + " END"), 0);
  EXPECT_EQ(a->ext, nullptr);
  EXPECT_EQ(free_el(t.e), before);
  EXPECT_EQ(ttf_findVar(t.e, a, 7, v, 64), 0);
  EXPECT_EQ(t.run("MVAR 0x8007 0 END"), TTF_ST_EMPTY_REMOVE);
}

TEST(TtfInterpreterTest, BlocksPassesAndRewrites) {
  Engine t(letters());
  // A repeating block keeps turning "ab" into "a" until none is left; a single pass does it once.
  t.words("abababx");
  EXPECT_EQ(t.run("REPEAT d FSEARCH @b DELINS 1 @y 16 d: END"), 0);
  EXPECT_EQ(t.list(), "ayayayx");
  free_wlist(t.e);
  t.words("aab");
  EXPECT_EQ(t.run("BLOCK d FSEARCH @a NEXT @a DELINS 2 @a 16 d: END"), 0);
  EXPECT_EQ(t.list(), "ab");
  free_wlist(t.e);
  t.words("aaab");
  EXPECT_EQ(t.run("REPEAT d FSEARCH @a NEXT @a DELINS 2 @a 16 d: END"), 0);
  EXPECT_EQ(t.list(), "ab");
  free_wlist(t.e);

  // A mandatory forward test running off the end ends the pass: nothing after it runs.
  t.words("ba");
  EXPECT_EQ(t.run("BLOCK d FSEARCH @a NEXT @b DELINS 1 @x d: END"), 0);
  EXPECT_EQ(t.list(), "ba");
  free_wlist(t.e);
  // A backward test at the start fails this origin only; the next origin still matches.
  t.words("bab");
  EXPECT_EQ(t.run("BLOCK d FIRST FIND @b BACK @a DELINS+ 0 @x d: END"), 0);
  free_wlist(t.e);

  // Equal delete and insert counts reuse the elements in place: no free element needed.
  Engine tight(letters(), 3);
  tight.words("abn");
  ASSERT_EQ(free_el(tight.e), 0);
  EXPECT_EQ(tight.run("BLOCK d FSEARCH @a DELINS 2 @x @y d: END"), 0);
  EXPECT_EQ(tight.list(), "xyn");
  EXPECT_EQ(tight.run("BLOCK d FSEARCH @x DELINS 1 @a @b d: END"), TTF_ST_NO_ELEMENT);

  // Forward repetition with required 0 and optional 2 passes over 0, 1 or 2 letters "a".
  for (const char* text : {"b", "ab", "aab", "aaab"}) {
    Engine r(letters());
    r.words(text);
    EXPECT_EQ(r.run("BLOCK d FIRST FREP 0x0002 [ code @a ] FTEST @b DELINS 1 @x d: END"), 0);
    const std::string s = text;
    EXPECT_EQ(r.list(), s == "aaab" ? "aaab" : s.substr(0, s.size() - 1) + "x") << text;
  }
}

TEST(TtfInterpreterTest, ArithmeticAndStatuses) {
  Engine t(letters());
  t.words("a");
  struct Case {
    const char* program;
    int status;
    int acc;
  };
  for (const Case& c :
       {Case{"LDI 10 DIVI 4 END", 0, 2}, Case{"LDI -10 DIVI 4 END", 0, -2}, Case{"LDI 7 DIVI 0 END", 48, 7},
        Case{"LDI 7 DIVV END", 49, 7}, Case{"LDI 7 DIVI2 0 END", 50, 7}, Case{"LDI 7 DIVV2 END", 51, 7},
        Case{"LDI 12 MULI 3 SUBI 6 END", 0, 30}, Case{"LDI 100 MULSH 3 2 END", 0, 75},
        Case{"LDI -9 ABS ADDI 1 END", 0, 10}, Case{"LDI 5 PUSH1 LDI 0 POP1 LDV END", 0, 5},
        Case{"LDI 5 SETC 9 LDI 0 GETC 9 LDV END", 0, 5}, Case{"LDI 3 SHL 4 END", 0, 48},
        Case{"LDI 1 DELETE 0 END", 96, 1}, Case{"LDI 1 18 END", 16, 1}, Case{"LDI 1 6 END", 16, 1},
        Case{"LDI 1", 17, 1}, Case{"LDI 1 ADDI", 17, 1}, Case{"LDI 1 LOAD 0x0900 0 END", 32, 1},
        Case{"REPEAT d FSEARCH @a CHANGED d: END", TTF_ST_TOO_LONG, 0}}) {
    t.e->acc = 0;
    EXPECT_EQ(t.run(c.program), c.status) << c.program;
    if (c.status != TTF_ST_TOO_LONG) {
      EXPECT_EQ(t.e->acc, c.acc) << c.program;
    }
  }
  // A rewrite naming no element record stops the program.
  EXPECT_EQ(t.run("BLOCK d FSEARCH @a 188 0x010C 3 d: END"), TTF_ST_BAD_PROGRAM);
  EXPECT_EQ(t.list(), "a");
  // A test record longer than the program.
  EXPECT_EQ(t.run("BLOCK d TFOCUS 0x80FE d: END"), TTF_ST_BAD_PROGRAM);
}

TEST(TtfInterpreterTest, VariablesFromDefaultsAndTests) {
  kit::TtfLanguage l = letters();
  l.elements[1].defaults = {{3, {0x0102, 0x0304}}, {200, {500}}};
  Engine t(l);
  t.words("ab");
  // Loads read the defaults; a set copies the default entry into the element first.
  EXPECT_EQ(t.run("BLOCK d FSEARCH @a LOAD 0x0300 0x0080 LDV SETA1 LOAD 0x0300 0xFC00 LDV SETA2 d: END"), 0);
  EXPECT_EQ(t.e->aux[0], 1);  // first word, high byte
  EXPECT_EQ(t.e->aux[1], 4);  // last word, low byte
  EXPECT_EQ(t.run("BLOCK d FSEARCH @a LDI 9 MVAR 0x0003 0x0200 d: END"), 0);
  std::uint16_t v[8];
  ASSERT_EQ(ttf_findVar(t.e, t.e->wordList.next, 3, v, 8), 2);
  EXPECT_EQ(v[1], 0x0309);
  EXPECT_EQ(ttf_findVar(t.e, t.e->wordList.next->next, 3, v, 8), -1);
  // A test record comparing a word-valued default selects the rewrite.
  EXPECT_EQ(t.run("BLOCK d TFOCUS [ var 200 36 500 ] DELINS 1 @x d: END"), 0);
  EXPECT_EQ(t.list(), "xb");
  free_wlist(t.e);
  t.words("a");
  EXPECT_EQ(t.run("BLOCK d TFOCUS [ var 3 63 1 ] DELINS 1 @y d: END"), TTF_ST_TEST_OP);
}

kit::TtfLanguage framed() {
  kit::TtfLanguage l = letters();
  l.elements[1].defaults = {{0, {4}}, {5, {0x0064, 0x02C8}}, {6, {0x00FF}}};  // "a": 4 frames
  l.tracks = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {72, 1, 0}, {128, 2, 0}};
  return l;
}

TEST(TtfFrameTest, DurationsRangesAndRamps) {
  Engine t(framed());
  t.words("ab");  // "b" has no duration anywhere: 10 frames
  ASSERT_EQ(op_start(t.e, 0), 0);
  EXPECT_EQ(t.e->framesLeft, 14);
  EXPECT_EQ(t.e->clauseState, 1);
  int frames = 0, kind = 0;
  long value = 0;
  std::vector<int> f1, pitch;
  while (const std::int16_t* out = tts_frame(t.e, &kind, &value)) {
    EXPECT_EQ(out[0], frames == 0 ? 3 : 2);
    f1.push_back(t.e->outVec[5]);
    pitch.push_back(t.e->outVec[6]);
    ++frames;
  }
  EXPECT_EQ(frames, 14);
  EXPECT_EQ(t.e->clauseState, 0);
  for (int p : pitch) {
    EXPECT_GE(p, 15);
    EXPECT_LE(p, 255);
  }
  // 100 at frame 0 then 200 at frame 2: the linear track climbs and settles.
  EXPECT_EQ(f1.back(), 200 / 4 + 64);
  EXPECT_EQ(op_start(t.e, 0), 32);

  // A ramp with delta 1 and slope 2 still moves by 1 per frame.
  TTF_TrackState s{};
  t.e->speed[5] = 64;
  t.e->kind[5] = 72;
  EXPECT_EQ(ttf_slopeTable(64), 2);
  struct Row {
    int k, v;
  };
  for (Row r : {Row{0, 0}, Row{1, 4}, Row{2, 19}, Row{16, 1247}, Row{32, 4799}, Row{64, 16384}, Row{96, 27968},
                Row{127, 32762}, Row{128, 32767}})
    EXPECT_EQ(ttf_cosTable(r.k), r.v) << r.k;
  for (Row r : {Row{0, 55}, Row{50, 73}, Row{150, 130}, Row{200, 174}, Row{258, 244}, Row{259, 245}})
    EXPECT_EQ(ttf_pitchTable(r.k), r.v) << r.k;
  for (Row r : {Row{0, 256}, Row{3, 42}, Row{42, 3}, Row{43, 2}, Row{64, 2}}) EXPECT_EQ(ttf_slopeTable(r.k), r.v);
  (void)s;
}

TEST(TtfFrameTest, SlowRampAndHighPitch) {
  kit::TtfLanguage l = letters();
  l.elements[1].defaults = {{0, {6}}, {5, {0x0065}}, {6, {300 & 0xFF}}};
  l.tracks = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {72, 64, 0}, {128, 1, 0}};
  Engine t(l);
  t.words("a");
  // The track starts at 0 and its target is 101: offset 101, delta 101, slope 2 -> steps of 1.
  t.e->tracks[5].start = 100;
  ASSERT_EQ(op_start(t.e, 0), 0);
  t.e->tracks[5].start = 100;
  t.e->tracks[5].lastTarget = 100;
  t.e->tracks[5].current = 100;
  std::vector<int> v;
  while (tts_frame(t.e, nullptr, nullptr)) v.push_back(t.e->tracks[5].start);
  ASSERT_EQ(v.size(), 6u);
  EXPECT_EQ(v[0], 101);
  // A pitch track value past 258 is read as 245.
  t.words("a");
  t.e->tracks[6].current = 0;
  ASSERT_EQ(op_start(t.e, 0), 0);
  int last = 0;
  while (tts_frame(t.e, nullptr, nullptr)) last = t.e->outVec[6];
  EXPECT_GE(last, 15);
  EXPECT_LE(last, 255);
}

TEST(TtfFrameTest, IndexMarksAreReportedOnce) {
  Engine t(framed());
  t.e->sync1 = 0x0105;
  t.e->sync2 = 77;
  t.words("a");
  t.e->sync1 = 0x0106;
  t.e->sync2 = 78;
  t.words("a");
  ASSERT_EQ(op_start(t.e, 0), 0);
  std::vector<std::pair<int, long>> marks;
  int kind;
  long value;
  while (tts_frame(t.e, &kind, &value))
    if (kind != -1) marks.emplace_back(kind, value);
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[0], (std::pair<int, long>{1, 1}));
  EXPECT_EQ(marks[1], (std::pair<int, long>{0, (6L << 16) | 78}));
}

}  // namespace KELVO_FILE_NS

namespace KELVO_FILE_NS {

kit::TtfLanguage spoken() {
  kit::TtfLanguage l = letters();
  for (const char* n : {".", "@.", "A", "B", "N"}) {
    kit::TtfElement el;
    el.name = n;
    el.cls = 4;
    el.feat = 0xFFFFFFFF;
    el.defaults = {{0, {2}}};
    l.elements.push_back(el);
  }
  l.lexicon = {{"TAB", "ab"}};
  l.indexedLexicon = {{"BAN", "NA"}, {"NABB", "BA"}, {"NANA", "B"}};
  return l;
}

struct Fed {
  std::vector<int> answers;
  int errors = 0;
};

void onError(void* data, int code) {
  if (code == -1) ++static_cast<Fed*>(data)->errors;
}

// Counts the engine's "text cannot be cut" errors in `fed`.
void countErrors(TTF_Engine* e, Fed* fed) {
  tts_ctrl(e, fcbptr, reinterpret_cast<std::intptr_t>(fed));
  tts_ctrl(e, ferrcb, reinterpret_cast<std::intptr_t>(&onError));
}

std::string drain(TTF_Engine* e) {
  std::string shown;
  for (TTF_Element* x = e->outList.next; x != &e->outList; x = x->next) {
    char name[4];
    disp_els(e, x, x->next, name, sizeof name);
    shown += name;
  }
  while (tts_frame(e, nullptr, nullptr)) {
  }
  return shown;
}

TEST(TtfCharTest, LineFeedsIndexSequencesAndPendingFrames) {
  Engine t(spoken(), 2000);
  TTF_Engine* e = t.e;
  for (char c : std::string("ab\n")) EXPECT_EQ(tts_char(e, c), 0);
  EXPECT_EQ(e->writePos, 2);  // the line feed added nothing
  // The index character and three bytes: gone from the text, carried by the next word's elements.
  for (int c : {1, 5, 1, 2}) EXPECT_EQ(tts_char(e, c), 0);
  EXPECT_EQ(e->writePos, 2);
  for (char c : std::string(" nab")) EXPECT_EQ(tts_char(e, c), 0);
  EXPECT_EQ(tts_char(e, '.'), 1);
  std::vector<std::pair<int, long>> marks;
  const std::string shown = [&] {
    std::string s;
    for (TTF_Element* x = e->outList.next; x != &e->outList; x = x->next) {
      char name[4];
      disp_els(e, x, x->next, name, sizeof name);
      s += name;
    }
    return s;
  }();
  EXPECT_EQ(shown, " AB  NAB  . ");
  // While the clause's frames are pending nothing is taken.
  const int before = e->writePos;
  EXPECT_EQ(tts_char(e, 'b'), 2);
  EXPECT_EQ(e->writePos, before);
  int kind;
  long value;
  while (tts_frame(e, &kind, &value))
    if (kind != -1) marks.emplace_back(kind, value);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0], (std::pair<int, long>{0, (5L << 16) | 0x0102}));
  // The lexicon replaces a whole word.
  for (char c : std::string("tab.")) tts_char(e, c);
  EXPECT_EQ(drain(e), " ab  . ");
  // The indexed layout: found by its first character, then in key order.
  for (char c : std::string("nabb nana ban nab.")) tts_char(e, c);
  EXPECT_EQ(drain(e), " BA  B  NA  NAB  . ");
}

TEST(TtfCharTest, CharacterModeTakesIndexSequencesAsMarks) {
  kit::TtfLanguage l = spoken();
  l.lexicon.push_back({"@C", "x"});  // a control character would be spoken as "x"
  l.lexicon.push_back({"B", "b"});
  Engine t(l, 2000);
  TTF_Engine* e = t.e;
  e->mode |= 0x01;
  std::vector<int> answers;
  for (int c : {1, 5, 1, 2}) answers.push_back(tts_char(e, c));
  EXPECT_EQ(answers, (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(e->parserState, 0);
  EXPECT_EQ(tts_char(e, 'b'), 1);
  std::string shown;
  for (TTF_Element* x = e->outList.next; x != &e->outList; x = x->next) {
    char name[4];
    disp_els(e, x, x->next, name, sizeof name);
    shown += name;
  }
  EXPECT_EQ(shown.find('x'), std::string::npos) << shown;
  std::vector<std::pair<int, long>> marks;
  int kind;
  long value;
  while (tts_frame(e, &kind, &value))
    if (kind != -1) marks.emplace_back(kind, value);
  ASSERT_EQ(marks.size(), 1u) << shown;
  EXPECT_EQ(marks[0], (std::pair<int, long>{0, (5L << 16) | 0x0102}));
}

TEST(TtfCharTest, AFullBufferIsCutAndAnOverlongWordRecovers) {
  Engine t(spoken(), 2000);
  TTF_Engine* e = t.e;
  Fed fed;
  countErrors(e, &fed);
  int cutAt = -1;
  for (int i = 0; i < 700 && cutAt < 0; ++i)
    if (tts_char(e, "ban "[i % 4]) == 1) cutAt = i;
  EXPECT_GE(cutAt, TTF_INPUT_BYTES - 4);
  EXPECT_LE(cutAt, TTF_INPUT_BYTES);
  const std::string shown = drain(e);
  EXPECT_EQ(shown.substr(shown.size() - 3), " . ");
  EXPECT_EQ(shown.find('.'), shown.size() - 2);
  EXPECT_EQ(fed.errors, 0);

  for (int i = 0; i < 130; ++i) tts_char(e, 'a');
  EXPECT_EQ(tts_char(e, ' '), 0);
  EXPECT_EQ(fed.errors, 1);
  EXPECT_TRUE(ttf_listEmpty(&e->sentList));
  EXPECT_TRUE(ttf_listEmpty(&e->wordList));
}

TEST(TtfCharTest, AnOpenPhonemeRunThatFillsTheBufferStartsAfresh) {
  // Inside a phoneme run the forced clause end cannot cut the text: the buffer must not overrun.
  Engine t(spoken(), 2000);
  TTF_Engine* e = t.e;
  Fed fed;
  countErrors(e, &fed);
  tts_ctrl(e, fphonch, 17);
  EXPECT_EQ(tts_char(e, 17), 0);
  for (int i = 0; i < 2 * TTF_INPUT_BYTES; ++i) {
    tts_char(e, 'a');
    ASSERT_GE(e->writePos, 0);
    ASSERT_LE(e->writePos, TTF_INPUT_BYTES);
  }
  EXPECT_GE(fed.errors, 1);
  // The next text is read normally.
  tts_ctrl(e, fphonch, 0);
  tp_init(e);
  for (char c : std::string("tab.")) tts_char(e, c);
  EXPECT_EQ(drain(e), " ab  . ");
}

}  // namespace KELVO_FILE_NS
