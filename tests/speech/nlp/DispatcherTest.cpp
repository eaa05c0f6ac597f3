// The dispatcher over the kit voice as the engine core drives it: blocks, text chunk by chunk, the
// phoneme stream in every mode (one of them against a checked-in expectation), settings, errors and the
// application's dictionary callback.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DispatchVoice.h"
#include "TestPaths.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/redezi/ZIV_TTF.h"
#include "support/voicekit/TtfKit.h"

using namespace speech;
using namespace speech::nlpetest;

namespace KELVO_FILE_NS {

// Drives the dispatcher's calls from start to free and checks streams, return codes and memory
// use. DispatchVoice starts an engine and its text object, and speak feeds the text in chunks,
// reading each one out before the next. phonemeNames reduces text and binary streams to bare
// names, so different modes can be compared. FakeTtf stands in where only the engine's kind
// matters; the last test builds a working rule front end from kit tables. The callback test shares
// gAnswer with the application function, so it must be set before the engine can ask for a word.
const char kGoldenText[] =
    "Ma mama sims. Mi ma, sa masi!\n"
    "Sim, sima sa mi ma: mama sims mia.";

// A file that cannot be opened gives an empty string, so a lost expectation fails the comparison.
// Binary mode keeps line endings as they are.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The phoneme names of a stream, text or binary.
std::vector<std::string> phonemeNames(const std::string& stream, bool binary) {
  std::vector<std::string> names;
  if (!binary) {
    std::istringstream in(stream);
    std::string line;
    while (std::getline(in, line)) {
      // The name is the text before the first space. A line without one is taken whole, since
      // substr accepts npos as its length.
      if (!line.empty() && line[0] != ';') names.push_back(line.substr(0, line.find(' ')));
    }
    return names;
  }
  std::size_t at = 0;
  // Reads two bytes, low one first: 0x34, 0x12 gives 0x1234. The casts matter where char is
  // signed, because a byte of 0x80 or more would otherwise turn negative and spoil the sum.
  const auto u16 = [&](std::size_t p) {
    return static_cast<std::size_t>(static_cast<std::uint8_t>(stream[p]) | static_cast<std::uint8_t>(stream[p + 1])
                                                                               << 8);
  };
  while (at < stream.size()) {
    if (stream.compare(at, 2, ";;") == 0) {
      // A ";;" record has a six-byte head whose last two bytes give the length of what follows; a
      // length of 10 moves on by 16.
      at += 6 + u16(at + 4);
      continue;
    }
    // The explicit length 2 is needed: built from the literal alone, the string would stop at its
    // leading zero and search for nothing.
    const std::size_t end = stream.find_first_of(std::string("\0\1", 2), at);
    if (end == std::string::npos) break;
    names.push_back(stream.substr(at, end - at));
    // After a 1 the next name follows at once. After a 0 come two more bytes and a count of
    // three-byte items, so a count of 2 puts the next name at end + 10.
    at = stream[end] == 1 ? end + 1 : end + 4 + 3 * static_cast<std::uint8_t>(stream[end + 3]);
  }
  return names;
}

// A rule front end object without its engine: every call into it fails.
struct FakeTtf : ZIV_TTF {
  // Everything but the magic is zero. That is enough for the dispatcher to take the object for a
  // rule front end, so checks made before the engine is used can be tested alone.
  FakeTtf() : ZIV_TTF{} { magic = ZIV_TTF_MAGIC; }
};

// The defaults describe an answer the adapter accepts; a test changes one field at a time to have
// it refused. The nature, 9, is what the adapter returns on success.
struct Answer {
  int tag = 84, status = 0, result = 0, nature = 9;
  std::vector<std::string> asked;
  std::intptr_t userData = 0;
};
// The callback is registered as a plain function address and can capture nothing, so it reaches
// the test's Answer through this pointer.
Answer* gAnswer = nullptr;

int application(BBNLP_DictRequest* r) {
  gAnswer->asked.push_back(r->word);
  gAnswer->userData = r->userData;
  EXPECT_EQ(r->request, 100);
  r->tag = gAnswer->tag;
  r->status = gAnswer->status;
  r->nature = gAnswer->nature;
  r->entry = 1;
  // Static because the request carries only a pointer to the bytes, which must outlast this call.
  // There is no closing zero; answerSize gives the length.
  static const std::uint8_t bytes[] = {'m', 'a'};
  r->answer = bytes;
  r->answerSize = 2;
  return gAnswer->result;
}

TEST(Dispatcher, TheKitTextInMode4MatchesItsGoldenFile) {
  DispatchVoice v;
  ASSERT_EQ(v.start("golden"), 0);
  std::string out;
  ASSERT_EQ(v.speak(kGoldenText, 4, &out), 0);
  const std::string path = std::string(KELVO_TEST_FIXTURES) + "/speech/nlp-mode4.txt";
  // KELVO_UPDATE_GOLDEN=1 rewrites the file; its diff is then read before it is committed.
  if (std::getenv("KELVO_UPDATE_GOLDEN")) std::ofstream(path, std::ios::binary) << out;
  // With the variable set, the temporary stream has closed the file before it is read back, so
  // that run compares the output with itself and passes.
  EXPECT_EQ(out, readFile(path));
}

TEST(Dispatcher, EveryModeCarriesTheSamePhonemes) {
  DispatchVoice v;
  ASSERT_EQ(v.start("modes"), 0);
  std::string golden;
  ASSERT_EQ(v.speak(kGoldenText, 4, &golden), 0);
  const std::vector<std::string> expected = phonemeNames(golden, false);
  // Without a lower bound, two empty lists would compare equal and the loop below would prove
  // nothing.
  ASSERT_GT(expected.size(), 40u);
  for (int mode : {0, 1, 2, 3, 5, 8, 9}) {
    std::string out;
    ASSERT_EQ(v.speak(kGoldenText, mode, &out), 0) << mode;
    // Modes 2, 3, 5 and 9 give the binary layout, the others lines of text.
    EXPECT_EQ(phonemeNames(out, mode == 2 || mode == 3 || mode == 5 || mode == 9), expected) << mode;
  }
  // A stream instead of a buffer.
  ASSERT_GE(BBNLP_textProcessing(v.engine, v.object, "mama sims", nullptr), 0);
  std::vector<std::uint8_t> buffer(4096);
  BB_MmIdTag id{};
  id.source = buffer.data();
  id.size = static_cast<std::int32_t>(buffer.size());
  id.flags = BB_MM_MEMORY | BB_MM_WRITE | BB_MM_BOUNDED;
  BB_MmHndlTag* stream = BB_mmOpen(&id, 2);
  ASSERT_NE(stream, nullptr);
  // With a stream as the target the size is -1, as the stream knows its own bound. The result is
  // the number of bytes written, and it limits what is read from the buffer below.
  const int n = BBNLP_readTextProcessingObj(v.engine, v.object, 1, stream, -1);
  BB_mmClose(stream);
  ASSERT_GT(n, 0);
  EXPECT_EQ(phonemeNames(std::string(buffer.begin(), buffer.begin() + n), false),
            (std::vector<std::string>{"m", "a", "m", "a", "s", "i", "m", "s"}));
}

TEST(Dispatcher, BlocksComeFromTheCallerOrTheDispatcher) {
  EXPECT_EQ(BBNLP_numalloc(), 5);
  {
    DispatchVoice v;
    ASSERT_EQ(v.start("supplied"), 0);
    EXPECT_EQ(v.blocks[0].size, BBNLP_RECORD_SIZE);
    EXPECT_EQ(static_cast<BBNLP_Record*>(v.blocks[0].base)->magic, BBNLP_MAGIC_SUPPLIED);
    // The add-in lies inside the record in block 0, so it shares that block's lifetime.
    EXPECT_EQ(static_cast<BBNLP_Addin*>(NLPE_getUserAddin(v.nlpe())),
              &static_cast<BBNLP_Record*>(v.blocks[0].base)->addin);
    BB_MemRec back[BBNLP_BLOCKS] = {};
    // Freeing with an array reports each block's address and size, so a caller that supplied the
    // memory knows what to release.
    EXPECT_EQ(BBNLP_free(v.engine, back), 0);
    // Cleared so that the destructor of DispatchVoice does not free the engine a second time.
    v.engine = nullptr;
    for (int i = 0; i < BBNLP_BLOCKS; ++i) {
      EXPECT_EQ(back[i].base, v.blocks[i].base) << i;
      EXPECT_EQ(back[i].size, v.blocks[i].size) << i;
    }
  }
  {
    DispatchVoice v;
    ASSERT_EQ(v.start("allocated", false), 0);
    // Here v.blocks stays empty, so the dispatcher's own blocks can only be reached through the
    // add-in.
    auto* a = static_cast<BBNLP_Addin*>(NLPE_getUserAddin(v.nlpe()));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(static_cast<BBNLP_Record*>(a->blocks[0].base)->magic, BBNLP_MAGIC_ALLOCATED);
    std::string out;
    EXPECT_EQ(v.speak("mama", 0, &out), 0);
    EXPECT_EQ(BBNLP_free(v.engine, nullptr), 3);  // the engine's three blocks
    v.engine = nullptr;
  }
  EXPECT_EQ(BBNLP_free(nullptr, nullptr), BBNLP_ERR_ENGINE_KIND);
}

TEST(Dispatcher, RecordsOptionsModesAndErrorsAreChecked) {
  BB_MemRec blocks[BBNLP_BLOCKS] = {};
  BBNLP_InitRecord init{32, 2, nullptr, nullptr};
  EXPECT_EQ(BBNLP_alloc(&init, blocks), BBNLP_ERR_ENGINE_KIND);
  // The type is made valid first, so that the version is the only thing left to refuse.
  init.type = 0;
  init.version = 31;
  EXPECT_EQ(BBNLP_alloc(&init, blocks), BBNLP_ERR_VERSION);
  EXPECT_EQ(BBNLP_alloc(nullptr, blocks), BBNLP_ERR_ARGUMENT);
  int error = 0;
  EXPECT_EQ(BBNLP_init(&init, nullptr, &error), nullptr);
  EXPECT_EQ(error, BBNLP_ERR_VERSION);
  // The rule front end without its resources: its failure comes back.
  init = BBNLP_InitRecord{32, 1, nullptr, nullptr};
  EXPECT_EQ(BBNLP_init(&init, nullptr, &error), nullptr);
  EXPECT_LT(error, 0);

  DispatchVoice v;
  ASSERT_EQ(v.start("checks"), 0);
  // The first field is checked as a version: 7 is refused, while the records further down carry 8.
  const std::int32_t bad[3] = {7, 0, 0};
  EXPECT_EQ(BBNLP_initTextProcessingObj(v.engine, bad, &error), nullptr);
  EXPECT_EQ(error, BBNLP_ERR_VERSION);
  EXPECT_EQ(BBNLP_initTextProcessingObj(nullptr, nullptr, &error), nullptr);
  EXPECT_EQ(error, BBNLP_ERR_ARGUMENT);

  FakeTtf ttf;
  std::uint8_t buffer[64];
  // Both kinds of engine give the same code. As the fake one cannot do any work, this also shows
  // that the mode is judged before the engine is called.
  for (int mode : {6, 7, 10, -1}) {
    EXPECT_EQ(BBNLP_readTextProcessingObj(v.engine, v.object, mode, buffer, 64), BBNLP_ERR_UNLISTED) << mode;
    EXPECT_EQ(BBNLP_readTextProcessingObj(&ttf, &ttf, mode, buffer, 64), BBNLP_ERR_UNLISTED) << mode;
  }
  EXPECT_EQ(BBNLP_textProcessing(v.engine, &ttf, "ma", nullptr), BBNLP_ERR_OTHER_ENGINE);
  void* object = &ttf;
  EXPECT_EQ(BBNLP_reInitTextProcessingObj(v.engine, &object, nullptr, nullptr), BBNLP_ERR_ENGINE_KIND);

  std::int32_t errors[3] = {77, 77, 77};
  // With no room for a pair nothing is written, and the 77 stays.
  EXPECT_EQ(BBNLP_getError(v.engine, errors, 0), BBNLP_ERR_ARGUMENT);
  EXPECT_EQ(errors[0], 77);
  v.nlpe()->error = -60;
  EXPECT_EQ(BBNLP_getError(v.engine, errors, 3), 2);
  // Errors come as pairs of engine kind and code: kind 0 with -60. The odd third slot is set to
  // zero, and the result 2 counts the values that form the pair.
  EXPECT_EQ(std::vector<std::int32_t>(errors, errors + 3), (std::vector<std::int32_t>{0, -60, 0}));
  const std::int32_t otherKind[2] = {1, -60};
  // Kind 1 is not this engine's, so the call succeeds but leaves the error standing; only the pair
  // with kind 0 clears it.
  EXPECT_EQ(BBNLP_resetError(v.engine, otherKind, 2), 0);
  EXPECT_EQ(NLPE_getError(v.nlpe()), -60);
  const std::int32_t listed[2] = {0, -60};
  EXPECT_EQ(BBNLP_resetError(v.engine, listed, 2), 0);
  EXPECT_EQ(NLPE_getError(v.nlpe()), 0);
  EXPECT_EQ(BBNLP_getError(&ttf, errors, 2), 2);
  EXPECT_EQ(errors[0], 1);

  // Emptying, rewinding and destroying the text-processing object.
  std::string out;
  ASSERT_EQ(v.speak("mama", 1, &out), 0);
  // The third field selects the action. speak has read the object to its end, and 2 rewinds it so
  // the same text can be read again. No record at all empties it, and 1 destroys it and clears the
  // caller's pointer, which is why the pointer is passed by address.
  std::int32_t rewind[3] = {8, 0, 2};
  EXPECT_EQ(BBNLP_reInitTextProcessingObj(v.engine, &v.object, rewind, nullptr), 0);
  EXPECT_GT(BBNLP_readTextProcessingObj(v.engine, v.object, 1, buffer, 64), 0);
  EXPECT_EQ(BBNLP_reInitTextProcessingObj(v.engine, &v.object, nullptr, nullptr), 0);
  EXPECT_EQ(BBNLP_readTextProcessingObj(v.engine, v.object, 1, buffer, 64), 0);
  std::int32_t destroy[3] = {8, 0, 1};
  EXPECT_EQ(BBNLP_reInitTextProcessingObj(v.engine, &v.object, destroy, nullptr), 0);
  EXPECT_EQ(v.object, nullptr);
}

TEST(Dispatcher, SettingsGoToTheEngineThatHasThem) {
  DispatchVoice v;
  ASSERT_EQ(v.start("settings"), 0);
  struct Case {
    int number;
    std::intptr_t value;
    int set;
  };
  // Three refusals are told apart: a value the engine rejects (41 with 7), a number that belongs
  // to the other kind of engine (4, 5, 36), and a number that cannot be set at all (40, 99).
  const Case cases[] = {{3, 200, 0},
                        {20, 64, 0},
                        {41, 1, 0},
                        {41, 7, BBNLP_ERR_ENGINE},
                        {4, 1, BBNLP_ERR_ENGINE_KIND},
                        {5, 1, BBNLP_ERR_ENGINE_KIND},
                        {36, 1, BBNLP_ERR_ENGINE_KIND},
                        {40, 1, BBNLP_ERR_UNLISTED},
                        {99, 1, BBNLP_ERR_UNLISTED},
                        {26, 3, 0}};
  for (const Case& k : cases) EXPECT_EQ(BBNLP_setSetting(v.engine, k.number, k.value), k.set) << k.number;
  std::intptr_t value = 0;
  EXPECT_EQ(BBNLP_getSetting(v.engine, 20, &value), 0);
  EXPECT_EQ(value, 64);
  EXPECT_EQ(BBNLP_getSetting(v.engine, 41, &value), 0);
  // The refused 7 has left the earlier 1 in place.
  EXPECT_EQ(value, 1);
  EXPECT_EQ(BBNLP_getSetting(v.engine, 40, &value), 0);
  // Setting 40 can be read though it cannot be set; it reports the voice's language.
  EXPECT_EQ(value, kit::kKitLanguageId);
  EXPECT_EQ(BBNLP_getSetting(v.engine, 36, &value), 0);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(BBNLP_getSetting(v.engine, 4, &value), BBNLP_ERR_ENGINE_KIND);
  EXPECT_EQ(BBNLP_getSetting(v.engine, 98, &value), BBNLP_ERR_UNLISTED);
  EXPECT_EQ(BBNLP_getSetting(nullptr, 2, &value), BBNLP_ERR_ARGUMENT);

  // The rule front end's settings: the NLPE-only numbers are refused before the engine is asked, and
  // the pitch-range values outside their ranges change nothing.
  FakeTtf ttf;
  EXPECT_EQ(BBNLP_setSetting(&ttf, 13, 1), BBNLP_ERR_ENGINE_KIND);
  EXPECT_EQ(BBNLP_getSetting(&ttf, 42, &value), BBNLP_ERR_ENGINE_KIND);
  EXPECT_EQ(BBNLP_setSetting(&ttf, 9, 100), 0);
  EXPECT_EQ(BBNLP_setSetting(&ttf, 10, 100), 0);
  EXPECT_EQ(BBNLP_setSetting(&ttf, 77, 1), BBNLP_ERR_UNLISTED);
  // Only four bytes stand behind this pointer, so the dispatcher has to refuse the object on its
  // first word.
  std::uint32_t unknown = 0x12345678;
  EXPECT_EQ(BBNLP_setSetting(&unknown, 2, 100), BBNLP_ERR_ENGINE_KIND);
}

TEST(Dispatcher, TheApplicationsDictionaryAnswersThroughTheAdapter) {
  DispatchVoice v;
  ASSERT_EQ(v.start("callback"), 0);
  Answer answer;
  gAnswer = &answer;
  std::uint8_t out[16] = {};
  // Nothing stored yet.
  EXPECT_EQ(BBNLP_NLPE_dctCallBack(reinterpret_cast<std::uintptr_t>(v.engine), "ma", out, 16), -1);
  // Settings 37 and 38 are the application's user data and function. The dispatcher keeps both and
  // gives the engine its own address and the adapter instead, so reading the settings returns the
  // application's values while the engine's fields differ.
  ASSERT_EQ(BBNLP_setSetting(v.engine, 37, 4711), 0);
  ASSERT_EQ(BBNLP_setSetting(v.engine, 38, reinterpret_cast<std::intptr_t>(&application)), 0);
  std::intptr_t value = 0;
  EXPECT_EQ(BBNLP_getSetting(v.engine, 37, &value), 0);
  EXPECT_EQ(value, 4711);
  EXPECT_EQ(BBNLP_getSetting(v.engine, 38, &value), 0);
  EXPECT_EQ(value, reinterpret_cast<std::intptr_t>(&application));
  // The engine itself holds its own object and the adapter.
  EXPECT_EQ(v.nlpe()->callbackData, reinterpret_cast<std::uintptr_t>(v.engine));
  EXPECT_EQ(v.nlpe()->dictCallback, &BBNLP_NLPE_dctCallBack);

  struct Case {
    int tag, status, result, expected;
  };
  // A wrong tag or a non-zero status makes a bad answer. A negative result is passed on as it is,
  // while a positive one such as 3 still counts as success and gives the nature, 9.
  const Case cases[] = {{84, 0, 0, 9},
                        {83, 0, 0, BBNLP_ERR_BAD_ANSWER},
                        {84, 1, 0, BBNLP_ERR_BAD_ANSWER},
                        {84, 0, -1, -1},
                        {84, 0, 3, 9}};
  for (const Case& k : cases) {
    answer.tag = k.tag;
    answer.status = k.status;
    answer.result = k.result;
    // Cleared so that "ma" from an earlier case cannot satisfy the check for this one.
    std::memset(out, 0, sizeof out);
    EXPECT_EQ(BBNLP_NLPE_dctCallBack(reinterpret_cast<std::uintptr_t>(v.engine), "sims", out, 16), k.expected)
        << k.tag << " " << k.status << " " << k.result;
    if (k.expected >= 0) {
      EXPECT_EQ(std::string(reinterpret_cast<char*>(out)), "ma");
    }
  }
  EXPECT_EQ(answer.userData, 4711);
  FakeTtf ttf;
  EXPECT_EQ(BBNLP_NLPE_dctCallBack(reinterpret_cast<std::uintptr_t>(&ttf), "ma", out, 16), BBNLP_ERR_ENGINE);

  // Asked before the dictionaries (setting 42 = 0) or only for what they do not have (1).
  answer = Answer{};
  std::string stream;
  // The kit dictionary has "mama" but not "sims". With 0 the application is asked for both words,
  // with 1 only for "sims".
  ASSERT_EQ(BBNLP_setSetting(v.engine, 42, 0), 0);
  ASSERT_EQ(v.speak("mama sims", 4, &stream), 0);
  EXPECT_NE(std::find(answer.asked.begin(), answer.asked.end(), "mama"), answer.asked.end());
  EXPECT_NE(std::find(answer.asked.begin(), answer.asked.end(), "sims"), answer.asked.end());
  // The words from the first pass must go, or "mama" would still be found below.
  answer.asked.clear();
  ASSERT_EQ(BBNLP_setSetting(v.engine, 42, 1), 0);
  ASSERT_EQ(v.speak("mama sims", 4, &stream), 0);
  EXPECT_EQ(std::find(answer.asked.begin(), answer.asked.end(), "mama"), answer.asked.end());
  EXPECT_NE(std::find(answer.asked.begin(), answer.asked.end(), "sims"), answer.asked.end());
  // The Answer is local to this test, so the pointer would dangle after it.
  gAnswer = nullptr;
}

TEST(Dispatcher, HostileTextGivesPhonemesOrAnErrorAndTheArenasComeBack) {
  DispatchVoice v;
  ASSERT_EQ(v.start("hostile"), 0);
  NLPE_Context* c = v.nlpe();
  std::string bytes;
  // Zero is left out because the text is passed as a C string and would end there. The int counter
  // can reach 256 and stop, which an unsigned char could not.
  for (int b = 1; b < 256; ++b) bytes += static_cast<char>(b);
  std::string noSpace;
  while (noSpace.size() < 100000) noSpace += "simamasi";
  struct Case {
    std::string text;
    bool speaks;  // runs of one character are symbol lines, which no module says here
  };
  const Case cases[] = {{std::string(5000, 'm'), false},
                        {"ma \\" + std::string(2000, 'x') + " ma", true},
                        {bytes + bytes, true},
                        {std::string(100000, 'a'), false},
                        {noSpace, true},
                        {std::string(3000, '\\'), false},
                        {std::string(600, '!') + "mama", true}};
  for (const Case& k : cases) {
    // Taken afresh for each text, so a growing arena is blamed on the text that caused it.
    const std::uint32_t main = c->mainArena->used, layer = c->layerArena->used, work = c->workArena->used;
    std::string out;
    int chunks = 0;
    EXPECT_EQ(v.speak(k.text, 5, &out, &chunks), 0) << k.text.substr(0, 20);
    EXPECT_EQ(!out.empty(), k.speaks) << k.text.substr(0, 20);
    // A chunk may not take much more than 512 characters: 5000 of them need at least 5000 / 512 =
    // 9 chunks, and 100000 need 195.
    EXPECT_GE(chunks, static_cast<int>(k.text.size() / 512)) << k.text.substr(0, 20);
    // Emptying the object gives back what the last chunk still holds, so it has to come before the
    // arenas are compared.
    BBNLP_reInitTextProcessingObj(v.engine, &v.object, nullptr, nullptr);
    EXPECT_EQ(c->mainArena->used, main);
    EXPECT_EQ(c->layerArena->used, layer);
    EXPECT_EQ(c->workArena->used, work);
  }
  // The voice still speaks afterwards.
  std::string out;
  ASSERT_EQ(v.speak("mama", 1, &out), 0);
  EXPECT_EQ(out, "m\na\nm\na\n");
}

TEST(Dispatcher, TheRuleFrontEndIsDrivenThroughTheSameCalls) {
  kit::TtfLanguage l;
  for (const char* name : {"_", ".", "A", "B"}) {
    kit::TtfElement e;
    e.name = name;
    e.cls = name[0] == '_' || name[0] == '.' ? 4u : 1u;
    e.feat = 0xFFFFFFFF;
    e.defaults = {{0, {5}}, {6, {120}}};
    l.elements.push_back(e);
  }
  // Seven tracks, of which only number 6 differs; the elements' defaults set values for tracks 0
  // and 6.
  l.tracks = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {128, 1, 0}};
  l.sentence = "REPEAT d FSEARCH @_ DELINS 1 16 d: END";
  std::vector<std::uint8_t> database = kit::ttfDatabase(l, 1), phtb = kit::phtbTable({});
  BB_DbIdTag dbs[2] = {{database.data(), {}, 12, 0, static_cast<std::uint32_t>(database.size())},
                       {phtb.data(), {}, 12, 0, static_cast<std::uint32_t>(phtb.size())}};
  // The empty third entry ends the list.
  BB_DbLsTag list[3] = {{"TTF", &dbs[0]}, {"PHT", &dbs[1]}, {}};
  ZIV_TTF_Options options{0, {0, 0}};
  // Type 1 selects the rule front end, and its options travel in the record's last field.
  const BBNLP_InitRecord init{32, 1, list, &options};
  int error = 0;
  void* engine = BBNLP_init(&init, nullptr, &error);
  ASSERT_NE(engine, nullptr) << error;
  void* object = BBNLP_initTextProcessingObj(engine, nullptr, &error);
  ASSERT_NE(object, nullptr) << error;
  std::int32_t consumed = 0;
  EXPECT_EQ(BBNLP_textProcessing(engine, object, "ab.", &consumed), 3);
  EXPECT_EQ(consumed, 3);
  std::vector<std::uint8_t> out(4096);
  const int n = BBNLP_readTextProcessingObj(engine, object, 0, out.data(), static_cast<std::int32_t>(out.size()));
  ASSERT_GT(n, 0);
  // The string is built up to the first zero byte, not from n; the buffer starts zero-filled, so
  // there is one after the text. Lower-case "ab." comes out under the element names "A" and "B".
  EXPECT_EQ(phonemeNames(std::string(reinterpret_cast<char*>(out.data())), false),
            (std::vector<std::string>{"A", "B", ".", "_", "_"}));
  EXPECT_EQ(BBNLP_readTextProcessingObj(engine, object, 6, out.data(), 64), BBNLP_ERR_UNLISTED);
  // Setting 9 at 100 changes nothing; the NLPE-only numbers are refused.
  std::intptr_t before = 0, after = 0;
  ASSERT_EQ(BBNLP_getSetting(engine, 9, &before), 0);
  EXPECT_EQ(BBNLP_setSetting(engine, 9, 100), 0);
  ASSERT_EQ(BBNLP_getSetting(engine, 9, &after), 0);
  EXPECT_EQ(after, before);
  EXPECT_EQ(BBNLP_setSetting(engine, 20, 64), BBNLP_ERR_ENGINE_KIND);
  std::int32_t errors[2] = {};
  EXPECT_EQ(BBNLP_getError(engine, errors, 2), 2);
  EXPECT_EQ(errors[0], 1);
  // Returns 0, where the other engine reported three blocks. The tables above are locals, so the
  // engine is freed while they still exist.
  EXPECT_EQ(BBNLP_free(engine, nullptr), 0);
}
}  // namespace KELVO_FILE_NS
