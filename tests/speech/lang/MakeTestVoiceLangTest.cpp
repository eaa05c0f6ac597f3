// tools/make-test-voice builds a language's own test voice from a language id, a phoneme list and a
// fixture dictionary; the engine loads it and reads a word of that dictionary with those phonemes. A
// language the modules cover, named alone, gets the kit's voice of that language.
#include <gtest/gtest.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TestPaths.h"
#include "core/front/BB_dbLs.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "support/voicekit/LanguageKit.h"
#include "support/voicekit/VoiceKit.h"

using namespace speech;

namespace KELVO_FILE_NS {

// Every language's kit voice: its dictionary gives each key the module asked for a transcription of its own,
// so no two keys sound alike, and holds the hour of "14:05". Every hour of the clock is read, whole, with
// minutes and with seconds, each hour in words of its own.
// A language a test, so that each stays short on a slow machine.
class KitLanguageVoice : public ::testing::TestWithParam<kit::KitLanguage> {};

TEST_P(KitLanguageVoice, EveryKeySoundsDifferentAndEveryHourIsRead) {
  {
    const kit::KitLanguage& language = GetParam();
    kit::VoiceFolder voice;
    std::string why;
    ASSERT_TRUE(kit::addKitLanguage(language, &voice, &why)) << language.code << ": " << why;
    const auto dic = std::find_if(voice.databases.begin(), voice.databases.end(),
                                  [](const kit::Database& d) { return d.tag == "DIC"; });
    ASSERT_NE(dic, voice.databases.end());
    std::istringstream lines(std::string(dic->bytes.begin(), dic->bytes.end()));
    std::map<std::string, std::string> sayers;  // transcription -> key
    std::set<std::string> keys;
    std::string line;
    while (std::getline(lines, line)) {
      std::istringstream fields(line);
      std::string key, number, transcription;
      if (!std::getline(fields, key, '\t') || !std::getline(fields, number, '\t') ||
          !std::getline(fields, transcription, '\t') || transcription.empty() || transcription[0] == '#')
        continue;
      keys.insert(key);
      const auto [at, fresh] = sayers.emplace(transcription, key);
      EXPECT_TRUE(fresh) << language.code << ": " << key << " sounds as " << at->second;
    }
    EXPECT_TRUE(keys.count("P#TI#HOUR14")) << language.code;
    EXPECT_GT(keys.size(), 40u) << language.code;

    const std::string dir = kit::kitScratchFolder("kit-hours");
    ASSERT_TRUE(voice.write(dir));
    {
      kit::KitAnalysis analysis;
      ASSERT_TRUE(analysis.open(dir + "/" + voice.base + ".ini", &why)) << why;
      for (const char* form : {":00", ":05", ":00:00"}) {
        std::map<std::string, int> hours;  // words -> hour
        for (int hour = 0; hour <= 24; ++hour) {
          const std::string words = analysis.words(std::to_string(hour) + form);
          EXPECT_NE(words, "") << language.code << " " << hour << form;
          const auto [at, fresh] = hours.emplace(words, hour);
          EXPECT_TRUE(fresh || words.empty())
              << language.code << " " << hour << form << " reads as " << at->second << form << ": " << words;
        }
      }
    }
    std::filesystem::remove_all(dir);
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, KitLanguageVoice, ::testing::ValuesIn(kit::kitLanguages()),
                         [](const ::testing::TestParamInfo<kit::KitLanguage>& info) {
                           return std::string(info.param.code);
                         });

// A kit language is found by its name, its module's letters or its id, among the 25.
TEST(KitLanguage, IsFoundByNameCodeOrId) {
  ASSERT_EQ(kit::kitLanguages().size(), 25u);
  EXPECT_EQ(kit::findKitLanguage("0x4056"), kit::findKitLanguage("german"));
  EXPECT_EQ(kit::findKitLanguage("GED"), kit::findKitLanguage("16470"));
  EXPECT_EQ(kit::findKitLanguage("us english")->id, 0x3856);
  EXPECT_EQ(kit::findKitLanguage("0x7E56"), nullptr);
  EXPECT_EQ(kit::findKitLanguage("Klingon"), nullptr);
}

// The language's letter rules and no word, written to `dir` and opened: what its letters say alone.
bool openLetterRules(const kit::KitLanguage& language, const std::string& dir, kit::KitAnalysis* analysis,
                     std::string* why) {
  return kit::writeKitLanguage(language, kit::kitLanguageRules(language), kit::kitDictionary({}, language.codePage),
                               dir, why) &&
         analysis->open(dir + "/kit.ini", why);
}

// A letter between two syllables says its sound there, whatever byte of the code page it is and in either
// case (the bytes 0xFD to 0xFF among them); a letter that sounds as a vowel is a word alone. A letter without
// a sound is silent.
TEST(KitLanguage, EveryLetterOfTheCodePageSounds) {
  for (const kit::KitLanguage& language : kit::kitLanguages()) {
    SCOPED_TRACE(language.code);
    const std::string dir = kit::kitScratchFolder("kit-letters");
    std::string why;
    {
      kit::KitAnalysis analysis;
      ASSERT_TRUE(openLetterRules(language, dir, &analysis, &why)) << why;
      const kit::CodePageTables tables = kit::codePageTables(language.codePage);
      std::string wrong;
      for (int b = 1; b < 256; ++b) {
        if (!tables.wordLetters[static_cast<std::size_t>(b)]) continue;
        const std::string& sound = tables.sounds[static_cast<std::size_t>(b)];
        const std::string letter(1, static_cast<char>(b));
        char byte[8];
        std::snprintf(byte, sizeof byte, "0x%02X", b);
        const std::string inside = analysis.phonemes("sa" + letter + "sa");
        if (inside != "s a " + (sound.empty() ? "" : sound + " ") + "s a")
          wrong += std::string(" ") + byte + " [" + inside + "]";
        if (sound.size() == 1 && std::strchr("aeiou", sound[0])) {
          const std::string alone = analysis.phonemes(letter);
          if (alone != sound) wrong += std::string(" ") + byte + " alone [" + alone + "]";
        }
      }
      EXPECT_EQ(wrong, "");
    }
    std::filesystem::remove_all(dir);
  }
}

// Every letter that is a vowel of its script sounds as a vowel alone and inside a word, in every code page
// of a kit language: the vowels are listed here by their letters (their marks dropped), apart from the kit's
// tables.
TEST(KitLanguage, EveryVowelOfItsScriptSounds) {
  static const std::set<UChar32> vowels = {// Latin
                                           U'a', U'e', U'i', U'o', U'u', U'y', 0xE6, 0xF8, 0x153, 0x131,
                                           // Greek
                                           0x3B1, 0x3B5, 0x3B7, 0x3B9, 0x3BF, 0x3C5, 0x3C9,
                                           // Cyrillic
                                           0x430, 0x435, 0x454, 0x44D, 0x438, 0x439, 0x44B, 0x456, 0x43E, 0x443, 0x44E,
                                           0x44F,
                                           // Arabic: alef, waw, yeh, alef maksura, yeh barree
                                           0x627, 0x648, 0x64A, 0x649, 0x6D2};
  std::set<int> pages;
  for (const kit::KitLanguage& language : kit::kitLanguages()) {
    if (!pages.insert(language.codePage).second) continue;
    SCOPED_TRACE(language.code);
    const std::string dir = kit::kitScratchFolder("kit-vowels");
    std::string why;
    {
      kit::KitAnalysis analysis;
      ASSERT_TRUE(openLetterRules(language, dir, &analysis, &why)) << why;
      UErrorCode status = U_ZERO_ERROR;
      UConverter* cv = ucnv_open(("windows-" + std::to_string(language.codePage)).c_str(), &status);
      ASSERT_TRUE(U_SUCCESS(status));
      const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
      ASSERT_TRUE(U_SUCCESS(status));
      std::string silent;
      int seen = 0;
      for (int b = 0x41; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        UChar u[4] = {};
        status = U_ZERO_ERROR;
        if (ucnv_toUChars(cv, u, 4, &byte, 1, &status) != 1 || U_FAILURE(status)) continue;
        icu::UnicodeString base;
        nfd->normalize(icu::UnicodeString(static_cast<UChar32>(u_tolower(u[0]))), base, status);
        if (U_FAILURE(status) || base.length() == 0 || !vowels.count(base.char32At(0))) continue;
        ++seen;
        const std::string letter(1, byte);
        const std::string alone = analysis.phonemes(letter);
        const std::string inside = analysis.phonemes("m" + letter + "m");
        const bool vowel = alone.size() == 1 && std::strchr("aeiou", alone[0]);
        if (!vowel || inside != "m " + alone + " m") {
          char hex[8];
          std::snprintf(hex, sizeof hex, "0x%02X", b);
          silent += std::string(" ") + hex + " [" + alone + "|" + inside + "]";
        }
      }
      ucnv_close(cv);
      EXPECT_GT(seen, 9);
      EXPECT_EQ(silent, "");
    }
    std::filesystem::remove_all(dir);
  }
}

#ifdef MAKE_TEST_VOICE
// The language by its name, its module's letters or its id makes the same voice, every time.
TEST(MakeTestVoice, ALanguageByNameCodeOrIdMakesOneVoice) {
  const std::string dir = ::testing::TempDir() + "mtv-kit-language-" + std::to_string(::getpid());
  std::filesystem::remove_all(dir);
  const std::string tool = std::string("'") + MAKE_TEST_VOICE + "' --name v --diphone 1 ";
  auto contents = [](const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
      std::ifstream in(e.path(), std::ios::binary);
      files[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
  };
  const char* spellings[] = {"'Castilian Spanish'", "sps", "0x4656", "18006"};
  for (int i = 0; i < 4; ++i) {
    const std::string command =
        tool + "--out '" + dir + "/" + std::to_string(i) + "' --language-id " + spellings[i] + " > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  const auto first = contents(dir + "/0");
  EXPECT_EQ(first.size(), 7u);  // list, description, diphones, phonemes, rules, dictionary, letter rules
  for (int i = 1; i < 4; ++i) EXPECT_TRUE(contents(dir + "/" + std::to_string(i)) == first) << spellings[i];
  EXPECT_NE(std::system((tool + "--out '" + dir + "/x' --language-id Klingon 2> /dev/null").c_str()), 0);
  std::filesystem::remove_all(dir);
}

// A waveform file that cannot be read is said to be so with the system's reason; one that is no Ogg file is
// said to be that.
TEST(MakeTestVoice, AWaveformItCannotTakeIsSaidWithWhy) {
  const std::string dir = ::testing::TempDir() + "mtv-unitsel-" + std::to_string(::getpid());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/text.ogg") << "not a waveform";
  const std::pair<std::string, std::string> cases[] = {
      {dir + "/nosuch.ogg", "make-test-voice: cannot read " + dir + "/nosuch.ogg: No such file or directory\n"},
      {dir + "/text.ogg", "make-test-voice: " + dir + "/text.ogg is not an Ogg file\n"},
  };
  for (const auto& [file, says] : cases) {
    const std::string command = std::string("'") + MAKE_TEST_VOICE + "' --out '" + dir + "/voice' --unitsel '" + file +
                                "' > /dev/null 2> '" + dir + "/said.txt'";
    EXPECT_NE(std::system(command.c_str()), 0) << file;
    std::ifstream said(dir + "/said.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(said), {}), says);
  }
  EXPECT_FALSE(std::filesystem::exists(dir + "/voice"));
  std::filesystem::remove_all(dir);
}

TEST(MakeTestVoice, ALanguageIdAPhonemeListAndADictionaryMakeTheVoice) {
  const std::string dir = ::testing::TempDir() + "mtv-lang-" + std::to_string(::getpid());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  kit::TextDictSpec dict;
  dict.entries = {{"tema", 41, "t e m a"}};
  dict.entries[0].pairs = {{41, 100}};
  std::ofstream(dir + "/words.txt") << kit::textDictionary(dict);
  const std::string tool = std::string("'") + MAKE_TEST_VOICE + "' --out '" + dir + "/voice' --name lang ";
  ASSERT_EQ(std::system(
                (tool + "--language-id 0x7D56 --phonemes 'a e:2 m t' --dictionary '" + dir + "/words.txt' > /dev/null")
                    .c_str()),
            0);
  EXPECT_NE(std::system((tool + "--phonemes 'a:x' 2> /dev/null").c_str()), 0);
  EXPECT_NE(std::system((tool + "--language-id 0x10000 2> /dev/null").c_str()), 0);
  EXPECT_NE(std::system((tool + "--dictionary '" + dir + "/none' 2> /dev/null").c_str()), 0);

  BB_DbLsTag* list = nullptr;
  ASSERT_EQ(BB_dbLsRead((dir + "/voice/lang.ini").c_str(), nullptr, BB_DBLS_RAM, nullptr, nullptr, &list), 0);
  EXPECT_EQ(BB_dbLsFind(list, "PHO"), nullptr);  // the set lacks the kit's letter-to-sound phonemes
  BB_MemRec rec[3] = {};
  ASSERT_EQ(NLPE_alloc(list, rec), 0);
  std::vector<std::vector<std::uint8_t>> blocks;
  for (BB_MemRec& r : rec) {
    blocks.emplace_back(r.size + 64);
    r.base = blocks.back().data();
  }
  int error = 0;
  NLPE_Context* c = NLPE_initEx(rec, list, &error, nullptr, nullptr, nullptr);
  ASSERT_NE(c, nullptr) << error;
  EXPECT_EQ(c->languageId, 0x7D56);
  ASSERT_EQ(c->phonemes->count, 6);
  EXPECT_STREQ(c->phonemes->names[2], "e");
  EXPECT_STREQ(c->phonemes->names[5], "_");
  DLSTTS* s = NLPE_creatDLSTTS(c, "BBNLP");
  ASSERT_NE(s, nullptr);
  EXPECT_GT(NLPE_dlstts(c, s, "tema"), 0);
  std::string phonemes;
  for (NLPE_Phoneme* p = s->phonemeHeader->next; p; p = p->next) {
    phonemes += std::string(phonemes.empty() ? "" : " ") + c->phonemes->names[p->code & 0xFF];
  }
  EXPECT_EQ(phonemes, "t e m a");
  NLPE_destroyNLP_Struct(c);
  BB_dbLsFree(list);
  std::filesystem::remove_all(dir);
}

// The pieces of a word-in by entry: "entry=first[,second]" for the entries that matched.
std::string piecesOf(const NLPE_WordIn* wi) {
  if (!wi->match) return "none";
  std::string out;
  const std::string text = wi->text;
  auto cut = [&](std::int16_t start, std::int16_t length) {
    return text.substr(static_cast<std::size_t>(start - wi->first), static_cast<std::size_t>(length));
  };
  for (int e = 0; e < NLPE_SUBMATCH_ENTRIES; ++e) {
    if (wi->match->start[e] < 0) continue;
    out += (out.empty() ? "" : " ") + std::to_string(e) + "=" + cut(wi->match->start[e], wi->match->length[e]);
    if (wi->match->secondStart[e] >= 0) out += "," + cut(wi->match->secondStart[e], wi->match->secondLength[e]);
  }
  return out;
}

TEST(MakeTestVoice, PreProcessingRulesFromAFileGiveTokensTheirPieces) {
  const std::string dir = ::testing::TempDir() + "mtv-prepro-" + std::to_string(::getpid());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // The date rule's first alternative takes "19" as a day before it fails on "9": the day must not stay.
  std::ofstream(dir + "/rules.txt") << "# pieces\n"
                                       "rule word = lower+\n"
                                       "rule time = @hh ':' @mm '-' @hh ':' @mm | @hh ':' @mm\n"
                                       "list time hh mm\n"
                                       "rule date = @dd '/' @mm '/' @yy | @yy 's'\n"
                                       "list date dd - mm - yy\n"
                                       "rule number = @cur? @int '.' @dec | @cur? @int\n"
                                       "list number int - dec - cur\n"
                                       "rule punct = ',' | '.'\n"
                                       "sub cur = '$'\n"
                                       "sub int = digit+\n"
                                       "sub dec = digit+\n"
                                       "sub hh = digit digit?\n"
                                       "sub mm = digit digit\n"
                                       "sub dd = digit digit?\n"
                                       "sub yy = digit digit digit digit\n";
  std::ofstream(dir + "/bad.txt") << "rule number = @nothing\n";
  const std::string tool = std::string("'") + MAKE_TEST_VOICE + "' --out '" + dir + "/voice' --name pieces ";
  EXPECT_NE(std::system((tool + "--prepro '" + dir + "/bad.txt' 2> /dev/null").c_str()), 0);
  EXPECT_NE(std::system((tool + "--code-page 1255 2> /dev/null").c_str()), 0);
  ASSERT_EQ(std::system((tool + "--code-page 1252 --prepro '" + dir + "/rules.txt' > /dev/null").c_str()), 0);

  BB_DbLsTag* list = nullptr;
  ASSERT_EQ(BB_dbLsRead((dir + "/voice/pieces.ini").c_str(), nullptr, BB_DBLS_RAM, nullptr, nullptr, &list), 0);
  BB_MemRec rec[3] = {};
  ASSERT_EQ(NLPE_alloc(list, rec), 0);
  std::vector<std::vector<std::uint8_t>> blocks;
  for (BB_MemRec& r : rec) {
    blocks.emplace_back(r.size + 64);
    r.base = blocks.back().data();
  }
  int error = 0;
  NLPE_Context* c = NLPE_initEx(rec, list, &error, nullptr, nullptr, nullptr);
  ASSERT_NE(c, nullptr) << error;
  DLSTTS* s = NLPE_creatDLSTTS(c, "BBNLP");
  ASSERT_NE(s, nullptr);
  EXPECT_GT(NLPE_dlstts(c, s, "Pay $12.50 at 7:05-9:30 on 3/14/2015, 1990s and 42."), 0);
  std::vector<std::string> tokens;
  for (const NLPE_WordIn* wi = s->wordInHeader->next; wi; wi = wi->next) {
    tokens.push_back(std::to_string(wi->type) + ":" + wi->text + " " + piecesOf(wi));
  }
  EXPECT_EQ(tokens, (std::vector<std::string>{"1:pay none", "10:$12.50 0=12 2=50 4=$", "1:at none",
                                              "3:7:05-9:30 0=7,9 1=05,30", "1:on none", "4:3/14/2015 0=3 2=14 4=2015",
                                              "12:, none", "4:1990s 4=1990", "1:and none", "10:42 0=42", "12:. none"}));

  // A long text: chunks are cut short enough that the log of the pieces fits the work arena too.
  std::string text;
  while (text.size() < 20000) text += "pay $12.50 at 7:05-9:30 on 3/14/2015, ";
  for (std::size_t at = 0; at < text.size();) {
    NLPE_destroyDLSTTS(c, s, 1);
    const int n = NLPE_dlstts(c, s, text.c_str() + at);
    ASSERT_GT(n, 0) << at;
    at += static_cast<std::size_t>(n);
  }
  NLPE_destroyNLP_Struct(c);
  BB_dbLsFree(list);
  std::filesystem::remove_all(dir);
}
#endif

}  // namespace KELVO_FILE_NS
