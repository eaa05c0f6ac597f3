// The NLPE object built from a kit voice folder: its ".ini" list is read as the engine reads it, and
// every resource comes through the data streams.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "NlpeVoice.h"
#include "TestPaths.h"
#include "core/front/BB_dbLs.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/phocode_dico.h"
#include "support/voicekit/VoiceKit.h"

using namespace speech;

using namespace speech::nlpetest;

// Each test prepares a kit voice folder on disk, has the NLPE object built from it and then checks
// the object's tables, error codes, settings or pronunciations. Apart from the test of the
// external tool, they go through Voice: resources are swapped with replace() first, because init()
// writes the folder, reads its list, sizes three memory records and only then builds the context.
// The context's settings and error code persist between calls, so the order of statements inside a
// test matters. Voice's destructor tears down the object, the list and the folder, in that order.
TEST(Nlpe, BuildsTheObjectFromAKitVoiceFolder) {
  Voice v;
  ASSERT_EQ(v.init("ok"), 0);
  NLPE_Context* c = v.ctx;
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->magic, NLPE_MAGIC);
  EXPECT_EQ(NLPE_getLanguage(c), static_cast<std::int16_t>(kit::kKitLanguageId));
  // Voice::init passes its own address as the user pointer, which has to come back unchanged.
  EXPECT_EQ(NLPE_getUserAddin(c), &v);
  ASSERT_NE(c->phonemes, nullptr);
  EXPECT_EQ(c->phonemes->count, 6);
  EXPECT_STREQ(c->phonemes->names[3], "m");
  // The name table ends with a null pointer right after the six counted names, so it can be walked
  // without the count.
  EXPECT_EQ(c->phonemes->names[6], nullptr);
  EXPECT_EQ(c->phonemes->pauseIndex, 5);
  EXPECT_EQ(c->prosody->phonemeCount, 6);
  // The kit folder has no F0_ resource, which leaves the pitch model null; the object still
  // builds.
  EXPECT_EQ(c->prosody->f0, nullptr);
  ASSERT_NE(c->dic, nullptr);
  // The two P#DIC# lists are ordinary dictionary entries, so they count along with "ma".
  EXPECT_EQ(c->dic->entryCount, 3u);
  ASSERT_NE(c->ignoreList, nullptr);
  // The entry was written as "#-_": its leading '#' arrives as the byte 0xFF and the rest is plain
  // text.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(c->ignoreList)), "\xFF-_");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(c->punctList)), "\xFF.,");
  EXPECT_EQ(c->chunkLimit, 512);
  EXPECT_EQ(c->repeatedLetters, 5);
  EXPECT_EQ(c->repeatedSymbols, 10);
  BB_MemRec back[3];
  // The call gives back the number of records and fills them in; record 1 describes the layer
  // arena.
  EXPECT_EQ(NLPE_free(c, back), 3);
  EXPECT_EQ(back[1].base, c->layerArena);
  EXPECT_EQ(NLPE_free(nullptr, back), NLPE_ERR_ARGUMENT);
  EXPECT_EQ(NLPE_alloc(v.list, nullptr), NLPE_ERR_ARGUMENT);
  // Every voice's arenas hold the largest module workspace, the Arabic one's 44 and 50000 bytes.
  EXPECT_EQ(v.rec[0].size, 12288u + 44u);
  EXPECT_EQ(v.rec[1].size, 204800u);
  EXPECT_EQ(v.rec[2].size, 8704u + 50000u);
  EXPECT_EQ(v.rec[0].attr[2], 1);
}

TEST(Nlpe, EachBrokenResourceIsRefusedWithItsCode) {
  kit::ProSpec noHeader;
  noHeader.header = false;
  kit::ProSpec tooMany;
  // These names are added to whatever the spec holds by default, so the list has at least 260 of
  // them.
  for (int i = 0; i < 260; ++i) tooMany.names.push_back("p" + std::to_string(i));
  kit::ProSpec fewerNames;
  // Nine entries are declared while the default spec supplies six phoneme names.
  fewerNames.entries = 9;
  kit::BnxSpec badId = kit::kitBnxSpec();
  badId.idLength = 8;
  std::vector<std::uint8_t> notBnx = kit::bnxResource(kit::kitBnxSpec());
  // One changed byte at the start is enough to have the resource refused, with the same code as
  // the bad id.
  notBnx[0] = 'Y';
  kit::TextDictSpec foreign;
  foreign.entries = {{"ox", 1, "o k s"}};  // symbols the voice lacks
  struct Case {
    const char* name;
    const char* tag;
    std::vector<std::uint8_t> bytes;
    const char* mode;
    int code;
  } cases[] = {
      {"no-pro", "PRO", {}, "RAM", NLPE_ERR_PRO},
      {"pro-no-header", "PRO", kit::proResource(noHeader), "RAM", NLPE_ERR_HEADER},
      {"pro-256-names", "PRO", kit::proResource(tooMany), "RAM", NLPE_ERR_PHONEMES},
      {"pro-fewer-names", "PRO", kit::proResource(fewerNames), "RAM", NLPE_ERR_PHONEMES},
      {"bnx-missing", "BNX", bytesOf("x"), "FILE", NLPE_ERR_BNX_OPEN},
      {"bnx-magic", "BNX", notBnx, "RAM", NLPE_ERR_BNX},
      {"bnx-id", "BNX", kit::bnxResource(badId), "RAM", NLPE_ERR_BNX},
      {"dic-foreign", "DIC", bytesOf(kit::textDictionary(foreign)), "RAM", NLPE_ERR_DICT},
      {"gri-alone", "GRI", kitGrammarTree(), "RAM", NLPE_ERR_GRAMMAR_PAIR},
      {"gri-broken", "GRI", bytesOf("tree"), "RAM", NLPE_ERR_GRI},
      {"ton-broken", "TON", bytesOf("tree"), "RAM", NLPE_ERR_TON},
      {"pho-broken", "PHO", bytesOf("tree"), "RAM", NLPE_ERR_PHO_TREE},
      {"pho-missing", "PHO", bytesOf("x"), "FILE", NLPE_ERR_PHO_OPEN},
      {"f0-magic", "F0_", bytesOf("F0__nope"), "RAM", NLPE_ERR_F0},
      {"f0-missing", "F0_", bytesOf("x"), "FILE", NLPE_ERR_F0_OPEN},
  };
  // A fresh voice for each case keeps the other resources intact, so the code can only come from
  // the one that was replaced.
  for (Case& c : cases) {
    Voice v;
    // Empty bytes in RAM mode remove the entry and add none, which is how "no-pro" gets a voice
    // without that resource.
    v.replace(c.tag, c.bytes, c.mode);
    // FILE cases are written out like the others and then deleted before the list is read, under
    // the "kit." plus tag name that replace() gives them.
    const bool missing = std::string(c.mode) == "FILE";
    EXPECT_EQ(v.init(c.name, missing ? (std::string("kit.") + c.tag).c_str() : nullptr), c.code) << c.name;
    // A refused voice leaves no half-built object behind: the context is null.
    EXPECT_EQ(v.ctx, nullptr) << c.name;
  }
  // Both grammar trees together load.
  Voice both;
  // One grammar tree without the other is refused with NLPE_ERR_GRAMMAR_PAIR, as "gri-alone"
  // shows, so both are set before init.
  both.replace("GRI", kitGrammarTree());
  both.replace("GRO", kitGrammarTree());
  EXPECT_EQ(both.init("grammar"), 0);
  Voice broken;
  broken.replace("GRI", kitGrammarTree());
  broken.replace("GRO", bytesOf("tree"));
  EXPECT_EQ(broken.init("grammar-broken"), NLPE_ERR_GRO);
  BB_MemRec none[3] = {};
  int err = 0;
  // With no list and empty records the result is null, and the reason is written through the error
  // pointer.
  EXPECT_EQ(NLPE_initEx(none, nullptr, &err, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(err, NLPE_ERR_ARGUMENT);
}

TEST(Nlpe, SettingsTheirRangesAndDefaults) {
  Voice v;
  ASSERT_EQ(v.init("settings"), 0);
  NLPE_Context* c = v.ctx;
  ASSERT_EQ(NLPE_setDefaultParams(c), 0);
  EXPECT_EQ(v.get(33), 80);
  // The setting reads two below the stored limit: chunkLimit is 512, the value 510.
  EXPECT_EQ(v.get(20), 510);
  EXPECT_EQ(v.get(21), 1000);
  EXPECT_EQ(v.get(3), 100);
  // Here 7 is a selector, not a length: it gives a limit of 384, read back as 382. A real length
  // such as 100 is stored plus two, as 102.
  EXPECT_EQ(NLPE_setSetting(c, 20, 7), 0);
  EXPECT_EQ(c->chunkLimit, 384);
  EXPECT_EQ(v.get(20), 382);
  EXPECT_EQ(NLPE_setSetting(c, 20, 100), 0);
  EXPECT_EQ(c->chunkLimit, 102);
  // Setting 41 overrides the limit, with 4 for value 2 and 64 for value 1. Value 0 brings back the
  // 102 that setting 20 left, so that number must survive the override.
  EXPECT_EQ(NLPE_setSetting(c, 41, 2), 0);
  EXPECT_EQ(c->chunkLimit, 4);
  EXPECT_EQ(NLPE_setSetting(c, 41, 1), 0);
  EXPECT_EQ(c->chunkLimit, 64);
  EXPECT_EQ(NLPE_setSetting(c, 41, 0), 0);
  EXPECT_EQ(c->chunkLimit, 102);
  EXPECT_EQ(NLPE_setSetting(c, 3, 200), 0);
  // Speed is stored inverted: 200 becomes 100 * 100 / 200 = 50, yet reading the setting gives 200
  // again.
  EXPECT_EQ(c->prosody->speed, 50);
  EXPECT_EQ(v.get(3), 200);
  // Without a pitch model every pitch setting is refused.
  for (int n : {2, 9, 10, 30, 31}) {
    EXPECT_EQ(NLPE_setSetting(c, n, 100), NLPE_ERR_SETTING) << n;
    EXPECT_EQ(NLPE_getError(c), NLPE_ERR_SETTING);
  }
  // Values just outside a range, numbers that cannot be set and an unknown number all get the same
  // refusal. Setting 34 is among them although it can be read.
  struct Bad {
    int number;
    std::intptr_t value;
  } bad[] = {{3, 9},    {3, 1001}, {13, 4001}, {20, 4}, {20, 10}, {20, 513},
             {32, 101}, {41, 4},   {42, 2},    {34, 0}, {1, 0},   {99, 0}};
  for (const Bad& b : bad)
    EXPECT_EQ(NLPE_setSetting(c, b.number, b.value), NLPE_ERR_SETTING) << b.number << "=" << b.value;
  std::intptr_t out = 0;
  EXPECT_EQ(NLPE_getSetting(c, 99, &out), NLPE_ERR_SETTING);
  // The error is cleared only when the caller names the code that is stored, so -5 leaves it in
  // place.
  NLPE_resetError(c, -5);
  EXPECT_EQ(NLPE_getError(c), NLPE_ERR_SETTING);
  NLPE_resetError(c, NLPE_ERR_SETTING);
  EXPECT_EQ(NLPE_getError(c), 0);
  // Settings 34 and 35 hand out the context's own pointers as integers, so they are of no use once
  // the object is destroyed.
  EXPECT_EQ(v.get(34), reinterpret_cast<std::intptr_t>(c->phonemes->names));
  EXPECT_EQ(v.get(35), reinterpret_cast<std::intptr_t>(c->dic));
  // Turkish gets its own default.
  c->languageId = 0x4856;
  NLPE_setDefaultParams(c);
  EXPECT_EQ(v.get(33), 99);
}

TEST(Nlpe, PitchSettingsFollowThePitchModel) {
  Voice v;
  // The three numbers are the base, high and low pitch. High and low are reported as percentages
  // of the base: 180 / 120 gives 150 and 90 / 120 gives 75.
  v.replace("F0_", kit::f0Resource(120, 180, 90));
  ASSERT_EQ(v.init("pitch"), 0);
  NLPE_Context* c = v.ctx;
  ASSERT_EQ(NLPE_setDefaultParams(c), 0);
  EXPECT_EQ(NLPE_getError(c), 0);
  EXPECT_EQ(v.get(2), 120);
  EXPECT_EQ(v.get(9), 150);
  EXPECT_EQ(v.get(10), 75);
  EXPECT_EQ(v.get(31), 4);
  EXPECT_EQ(v.get(30), 9);
  EXPECT_EQ(NLPE_setSetting(c, 2, 59), NLPE_ERR_SETTING);
  EXPECT_EQ(NLPE_setSetting(c, 2, 601), NLPE_ERR_SETTING);
  // A new base keeps the percentages and moves the absolute values: 200 * 150% = 300 and 200 * 75%
  // = 150.
  EXPECT_EQ(NLPE_setSetting(c, 2, 200), 0);
  EXPECT_EQ(c->prosody->highPitch, 300);
  EXPECT_EQ(c->prosody->lowPitch, 150);
  // Only the high percentage changes, and it applies to the current base: 200 * 110% = 220.
  EXPECT_EQ(NLPE_setSetting(c, 9, 110), 0);
  EXPECT_EQ(c->prosody->highPitch, 220);
}

TEST(Nlpe, PronunciationsComeFromTheCallbackTheDictionariesOrTheRules) {
  Voice v;
  kit::TextDictSpec dict;
  kit::TextDictEntry noun{"sims", 2, "s i m s"};
  // The extra pair makes "sims" match nature 3 besides its own nature 2; asking for nature 1 finds
  // nothing.
  noun.pairs = {{3, 90}};
  dict.entries = {{"ma", 1, "m a"}, {"mas", 1, "m a _ s"}, {"ruled", 1, "#x"}, noun};
  v.replace("DIC", bytesOf(kit::textDictionary(dict)));
  ASSERT_EQ(v.init("words"), 0);
  NLPE_Context* c = v.ctx;
  std::uint16_t* codes = nullptr;
  std::uint8_t* raw = nullptr;
  std::uint8_t nature = 0;
  // Code lists end with a zero; a null pointer gives an empty vector.
  auto list = [](const std::uint16_t* p) {
    std::vector<int> out;
    while (p && *p) out.push_back(*p++);
    return out;
  };
  EXPECT_EQ(getCodedTransFromDicoOrRules(c->workArena, c, "mas", &nature, &codes, nullptr), 1);
  EXPECT_EQ(list(codes), (std::vector<int>{3, 1, 5 + 0x800, 4}));  // the pause gets 0x800
  EXPECT_EQ(nature, 1);
  // A transcription starting with '#' is text, not phonemes. A caller passing no raw pointer gets
  // 0, as for an unknown word; one that passes it gets 1 and the text.
  EXPECT_EQ(getCodedTransFromDicoOrRules(c->workArena, c, "ruled", &nature, &codes, nullptr), 0);
  EXPECT_EQ(getCodedTransFromDicoOrRules(c->workArena, c, "unknown", &nature, &codes, nullptr), 0);
  EXPECT_EQ(getCodedTransFromDicoOrRules(c->workArena, c, "ruled", &nature, &codes, &raw), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(raw)), "\xFFx");
  DICTM_DICO* d = nullptr;
  EXPECT_GE(getWordFromDicoWithNature(c, "sims", &d, 3), 0);
  EXPECT_EQ(getWordFromDicoWithNature(c, "sims", &d, 1), -1);
  EXPECT_GE(getWordFromDicoWithNature(c, "ma", &d, 1), 0);
  EXPECT_EQ(getWordFromDico(c, "ma x", &d), -1);  // the whole text must be a key
  // The application's callback: asked first with order 0, only for unknown words with order 1.
  ASSERT_EQ(NLPE_setSetting(
                c, 38,
                reinterpret_cast<std::intptr_t>(+[](std::uintptr_t, const char* text, std::uint8_t* out, std::int32_t) {
                  if (std::string(text) == "ma" || std::string(text) == "zz") {
                    // The callback answers in bytes, one phoneme index each, ended by a zero.
                    out[0] = 2;
                    out[1] = 0;
                    return 1;
                  }
                  return -1;
                })),
            0);
  // The dictionary has "ma" as 3, 1; getting 2 shows that the callback was asked before it.
  EXPECT_EQ(getCodedTransFromDicoOrRules(c->workArena, c, "ma", &nature, &codes, nullptr), 1);
  EXPECT_EQ(list(codes), (std::vector<int>{2}));
  ASSERT_EQ(NLPE_setSetting(c, 42, 1), 0);
  EXPECT_EQ(getCodedTransFromDicoOrRules(c->workArena, c, "ma", &nature, &codes, nullptr), 1);
  EXPECT_EQ(list(codes), (std::vector<int>{3, 1}));
  // "zz" is in no dictionary, so even with order 1 the callback gets its turn.
  EXPECT_EQ(getCodedTransFromDicoOrRules(c->workArena, c, "zz", &nature, &codes, nullptr), 1);
  EXPECT_EQ(list(codes), (std::vector<int>{2}));
}

TEST(Nlpe, TheToolsKitVoiceLoads) {
  const std::string dir = ::testing::TempDir() + "nlpe-tool-" + std::to_string(::getpid());
  std::filesystem::remove_all(dir);
  ASSERT_EQ(std::system((std::string(MAKE_TEST_VOICE) + " --nlpe --out " + dir + " > /dev/null").c_str()), 0);
  BB_DbLsTag* list = nullptr;
  ASSERT_EQ(BB_dbLsRead((dir + "/kit.ini").c_str(), nullptr, BB_DBLS_RAM, nullptr, nullptr, &list), 0);
  BB_MemRec rec[3];
  ASSERT_EQ(NLPE_alloc(list, rec), 0);
  // Growing the outer vector moves the inner ones without moving their storage, so base pointers
  // already handed out stay valid.
  std::vector<std::vector<std::uint8_t>> blocks;
  for (BB_MemRec& r : rec) {
    blocks.emplace_back(r.size);
    r.base = blocks.back().data();
  }
  // Starting at 1 proves that the 0 was written by the call.
  int error = 1;
  NLPE_Context* c = NLPE_initEx(rec, list, &error, nullptr, nullptr, nullptr);
  EXPECT_EQ(error, 0);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->dic->entryCount, 6u);
  EXPECT_STREQ(c->dic->name, "#0#: kit words");
  ASSERT_NE(c->phoTree, nullptr);
  std::uint16_t* codes = nullptr;
  std::uint8_t nature = 0;
  // The 0 means that the dictionary had no answer, not that there are no codes: the letter rules
  // still fill the list.
  EXPECT_EQ(getCodedTransFromDicoOrRules(c->workArena, c, "Sims", &nature, &codes, nullptr), 0);
  EXPECT_EQ(std::vector<int>(codes, codes + 5), (std::vector<int>{4, 2, 3, 4, 0}));
  // The object goes before the list it was built from, and the blocks outlive both.
  NLPE_destroyNLP_Struct(c);
  BB_dbLsFree(list);
  std::filesystem::remove_all(dir);
}

TEST(Nlpe, UsEnglishReadsItsAddressListUpToTheFirstMissingKey) {
  kit::TextDictSpec dict;
  // LIST2 is absent on purpose: reading stops there, so "rd," never appears although LIST3 exists.
  // The parts are joined without their leading '#'.
  dict.entries = {{"P#ADDRESS#LIST0", 1, "#st,ave,"}, {"P#ADDRESS#LIST1", 1, "#blvd,"}, {"P#ADDRESS#LIST3", 1, "#rd,"}};
  kit::BnxSpec english = kit::kitBnxSpec();
  english.languageId = 0x3856;
  for (const bool us : {true, false}) {
    Voice v;
    v.replace("DIC", bytesOf(kit::textDictionary(dict)));
    if (us) v.replace("BNX", kit::bnxResource(english));
    ASSERT_EQ(v.init(us ? "address-us" : "address-kit"), 0);
    if (us) {
      ASSERT_NE(v.ctx->addressList, nullptr);
      EXPECT_STREQ(v.ctx->addressList, "st,ave,blvd,");
    } else {
      EXPECT_EQ(v.ctx->addressList, nullptr);
    }
  }
}
