// The RED EZI text-processing object over a kit rule database and phoneme table: phonemes, durations,
// marks, the phoneme map, resumed reads and the settings.
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/phostrm/PHOSTRM.h"
#include "nlp/redezi/ZIV_TTF.h"
#include "support/voicekit/TtfKit.h"

using namespace speech;

namespace KELVO_FILE_NS {

kit::TtfLanguage language() {
  kit::TtfLanguage l;
  auto el = [&](const std::string& n, int dur, int pitch) {
    kit::TtfElement e;
    e.name = n;
    e.cls = n == "_" || n == "." ? 4u : 1u;
    e.feat = 0xFFFFFFFF;
    e.defaults = {{0, {static_cast<std::uint16_t>(dur)}}, {6, {static_cast<std::uint16_t>(pitch)}}};
    l.elements.push_back(e);
  };
  el("_", 2, 100);
  el(".", 3, 100);
  el("A", 6, 150);
  el("B", 4, 140);
  el("NG", 8, 120);
  el("NK", 8, 80);
  l.elements.back().defaults[1].second = {80, 0x07C8};  // rises from 80 to 200 at its last frame
  l.tracks = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {128, 1, 0}};
  l.lexicon = {{"BANG", "BANG"}, {"BANK", "BANK"}};
  // The blank between words is not said.
  l.sentence = "REPEAT d FSEARCH @_ DELINS 1 16 d: END";
  return l;
}

struct Front {
  std::vector<std::uint8_t> database, phtb;
  BB_DbIdTag dbs[2]{};
  BB_DbLsTag list[3]{};
  std::vector<std::uint8_t> block;
  BB_MemRec mem[4]{};
  ZIV_TTF* o = nullptr;
  ZIV_TTF_Text* t = nullptr;
  int error = 0;

  explicit Front(const std::vector<kit::PhtbRule>& rules, ZIV_TTF_Options options = {0, {0, 0}},
                 std::uint16_t languageId = 1)
      : database(kit::ttfDatabase(language(), languageId)), phtb(kit::phtbTable(rules)) {
    dbs[0] = {database.data(), {}, 12, 0, static_cast<std::uint32_t>(database.size())};
    dbs[1] = {phtb.data(), {}, 12, 0, static_cast<std::uint32_t>(phtb.size())};
    list[0] = {"TTF", &dbs[0]};
    list[1] = {"PHT", &dbs[1]};
    EXPECT_EQ(ZIV_TTF_alloc(&options, mem, 4), 4);
    block.resize(mem[0].size + 16);
    std::uint8_t* base = block.data();
    while (reinterpret_cast<std::uintptr_t>(base) % 16) ++base;
    mem[0].base = base;
    o = ZIV_TTF_init(&mem[0], &options, list, &error, nullptr);
    if (o) t = ZIV_TTF_initTextProcessingObj(o, nullptr, &error);
  }

  // Every phoneme as "name/ms", marks as "M<value>"; read until a read gives nothing more.
  std::string read(int size = 4096) {
    std::string all;
    for (int guard = 0;; ++guard) {
      std::vector<std::uint8_t> out(size + 1);
      const int n = ZIV_TTF_readTextProcessingObj(o, t, 0, out.data(), size);
      if (n < 0) return "error " + std::to_string(n);
      if (n == 0) return all;
      // A full buffer holds whole records; what did not fit comes with the next read.
      const std::string chunk(reinterpret_cast<char*>(out.data()), static_cast<std::size_t>(n));
      for (std::size_t at = 0; at < chunk.size();) {
        const std::size_t end = chunk.find('\n', at);
        const std::string line = chunk.substr(at, end - at);
        if (line[0] == ';')
          all += line.substr(1) + " ";
        else
          all += line.substr(0, line.find(' ', line.find(' ') + 1)) + " ";
        at = end + 1;
      }
      ++reads;
      if (guard > 50) return "stuck";
    }
  }
  int reads = 0;  // reads that wrote something
};

TEST(RedEziTest, SpeaksWordsWithDurationsMarksAndTheMap) {
  Front f({{{}, {"NG"}, {}, {"N", "G"}, {25, 75}}});
  ASSERT_NE(f.o, nullptr) << f.error;
  ASSERT_NE(f.t, nullptr) << f.error;
  std::int32_t count = 0;
  const std::string text = "ab bang.";
  EXPECT_EQ(ZIV_TTF_textProcessing(f.o, f.t, text.c_str(), &count), static_cast<int>(text.size()));
  // a b | b a NG(8 frames: 2 + 6) | . and the two pauses; blanks dropped by the sentence program.
  EXPECT_EQ(f.read(), "A 60 B 40 B 40 A 60 N 20 G 60 . 30 _ 10 _ 10 ");
  EXPECT_EQ(count, 9);
}

TEST(RedEziTest, MarksFullOutputAndEmptyMapping) {
  ZIV_TTF_Options options{0, {0, 1}};
  Front f({}, options);
  ASSERT_NE(f.t, nullptr);
  std::int32_t count = 0;
  ZIV_TTF_textProcessing(f.o, f.t, "a \\mrk=7\\b.", &count);
  EXPECT_EQ(f.read(), "A 60 M 7 B 40 . 30 _ 10 _ 10 ");
  // A buffer that takes about one record at a time: the held record comes first on the next read.
  ZIV_TTF_textProcessing(f.o, f.t, "ab.", &count);
  f.reads = 0;
  EXPECT_EQ(f.read(48), "A 60 B 40 . 30 _ 10 _ 10 ");
  EXPECT_GT(f.reads, 2);
  // A full output answers with the size of the whole records it holds (an error code would leave the
  // caller nothing to keep them by); an output too small for any record takes nothing.
  ZIV_TTF_textProcessing(f.o, f.t, "ab.", &count);
  std::vector<std::uint8_t> out(49, 0xEE);
  const int first = ZIV_TTF_readTextProcessingObj(f.o, f.t, 0, out.data(), 48);
  ASSERT_GT(first, 0);
  ASSERT_LE(first, 48);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data()), 5), "A 60 ");
  EXPECT_EQ(out[static_cast<std::size_t>(first) - 1], '\n');
  EXPECT_EQ(ZIV_TTF_readTextProcessingObj(f.o, f.t, 0, out.data(), 4), ZIV_TOO_SMALL);
  EXPECT_EQ(f.read(48), "B 40 . 30 _ 10 _ 10 ");

  Front gone({{{}, {"A"}, {}, {}, {}}, {{}, {"."}, {}, {}, {}}, {{}, {"_"}, {}, {}, {}}});
  ASSERT_NE(gone.t, nullptr);
  EXPECT_EQ(ZIV_TTF_textProcessing(gone.o, gone.t, "a.", &count), ZIV_NO_PHONEME);
}

// Feeds a text the way the engine core does, chunk after chunk from where the last one stopped; the
// chunks' readings joined, and the length of each chunk.
std::string speakInChunks(Front& f, const std::string& text, std::vector<int>* chunks) {
  std::string all;
  std::int32_t count = 0;
  for (std::size_t at = 0; at < text.size();) {
    const int n = ZIV_TTF_textProcessing(f.o, f.t, text.c_str() + at, &count);
    if (n <= 0) return all + "stopped " + std::to_string(n);
    if (chunks) chunks->push_back(n);
    all += f.read();
    at += static_cast<std::size_t>(n);
  }
  return all;
}

std::size_t occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

TEST(RedEziTest, AControlSequenceIsNeverCutBetweenTwoChunks) {
  // Few elements, so a long text takes several chunks.
  const ZIV_TTF_Options options{1200, {0, 1}};
  std::string words;
  while (words.size() < 1500) words += "ab ";
  std::vector<int> plainChunks;
  {
    Front f({}, options);
    ASSERT_NE(f.t, nullptr) << f.error;
    speakInChunks(f, words, &plainChunks);
  }
  ASSERT_GT(plainChunks.size(), 1u);
  const auto cut = static_cast<std::size_t>(plainChunks[0]);
  // The mark placed across the first chunk's end, and just before and after it: one mark, every word spoken
  // (a cut mark read its closing backslash as an opening one, which swallowed the rest of the text).
  for (std::size_t at = cut - 9; at <= cut + 1; ++at) {
    Front f({}, options);
    ASSERT_NE(f.t, nullptr) << f.error;
    const std::string spoken = speakInChunks(f, words.substr(0, at) + "\\mrk=7\\" + words.substr(at), nullptr);
    EXPECT_EQ(occurrences(spoken, "M 7 "), 1u) << "mark at " << at;
    EXPECT_EQ(occurrences(spoken, "A 60 "), 500u) << "mark at " << at;
    EXPECT_EQ(occurrences(spoken, "B 40 "), 500u) << "mark at " << at;
  }
  // A sequence longer than a whole chunk is passed over, and the text after it still spoken.
  Front f({}, options);
  ASSERT_NE(f.t, nullptr);
  const std::string spoken = speakInChunks(f, "\\" + std::string(1000, 'x') + "\\ab.", nullptr);
  EXPECT_NE(spoken.find("A 60 B 40 . 30"), std::string::npos) << spoken;
}

TEST(RedEziTest, PitchPointsOfMappedPhonemesStayWithinThem) {
  Front f({{{}, {"NK"}, {}, {"N", "K"}, {50, 50}}});
  ASSERT_NE(f.t, nullptr) << f.error;
  std::int32_t count = 0;
  ZIV_TTF_textProcessing(f.o, f.t, "bank.", &count);
  std::vector<std::uint8_t> out(4097);
  const int n = ZIV_TTF_readTextProcessingObj(f.o, f.t, 0, out.data(), 4096);
  ASSERT_GT(n, 0);
  // Each record: name, duration, then (position %, value) pairs, rising positions within 0..100. The two
  // halves of the rising phoneme keep its rise: low at the start, high at the end.
  std::istringstream records(std::string(reinterpret_cast<char*>(out.data()), static_cast<std::size_t>(n)));
  std::map<std::string, std::string> points;
  for (std::string line; std::getline(records, line);) {
    std::istringstream fields(line);
    std::string name;
    int ms = 0;
    fields >> name >> ms;
    int last = 0;
    std::string shape;
    for (int at = 0, value = 0; fields >> at >> value;) {
      EXPECT_GE(at, last) << line;
      EXPECT_LE(at, 100) << line;
      last = at;
      shape += std::to_string(at) + "/" + std::to_string(value) + " ";
    }
    points[name] = shape;
  }
  EXPECT_EQ(points["N"], "0/86 0/86 100/174 100/174 ");
  EXPECT_EQ(points["K"], points["N"]);
}

TEST(RedEziTest, DanishVoicesPassWordsThroughTheNormaliser) {
  Front f({}, {0, {0, 0}}, 14934);
  ASSERT_NE(f.t, nullptr);
  EXPECT_EQ(f.o->normaliser, 1);
  EXPECT_NE(f.t->normWorkspace, nullptr);
  std::int32_t count = 0;
  ZIV_TTF_textProcessing(f.o, f.t, "ab bang.", &count);
  // The shipped tables are empty, so each word comes back as it was, upper-cased.
  EXPECT_EQ(f.read(), "A 60 B 40 B 40 A 60 NG 80 . 30 _ 10 _ 10 ");
}

TEST(RedEziTest, OutlandishSettingValuesAreClampedNotOverflowed) {
  Front f({});
  ASSERT_NE(f.o, nullptr);
  constexpr std::intptr_t huge = std::numeric_limits<std::intptr_t>::max();
  constexpr std::intptr_t tiny = std::numeric_limits<std::intptr_t>::min();
  struct Case {
    int id;
    std::intptr_t value;
    int timeFactor;  // -1: not looked at
    long dynamics;   // -1: not looked at
  };
  // The fastest rate is the table's last entry, the slowest its first.
  for (const Case& k : {Case{4, huge, 10000 / 931, -1}, Case{4, tiny, 10000 / 10, -1}, Case{3, huge, 10000 / 931, -1},
                        Case{3, tiny, 10000 / 10, -1}, Case{6, huge, -1, 100}, Case{6, tiny, -1, 0}}) {
    EXPECT_EQ(ZIV_TTF_setSetting(f.o, k.id, k.value), 0) << k.id;
    if (k.timeFactor >= 0) {
      EXPECT_EQ(f.o->timeFactor, k.timeFactor) << k.id << " " << k.value;
    }
    if (k.dynamics >= 0) {
      EXPECT_EQ(tts_ctrl(f.o->engine, fdynam, -1), k.dynamics) << k.value;
    }
  }
}

TEST(RedEziTest, SettingsAndRateTable) {
  Front f({});
  ASSERT_NE(f.o, nullptr);
  for (auto [i, v] :
       std::vector<std::pair<int, int>>{{0, 10}, {1, 11}, {2, 11}, {5, 13}, {11, 17}, {96, 779}, {99, 890}, {100, 931}})
    EXPECT_EQ(ZIV_TTF_rate(i), v) << i;
  std::int32_t v = 0;
  EXPECT_EQ(ZIV_TTF_getSetting(f.o, 4, &v), 0);
  EXPECT_EQ(v, 150);
  EXPECT_EQ(ZIV_TTF_setSetting(f.o, 4, 300), 0);
  EXPECT_LT(f.o->timeFactor, 100);
  ZIV_TTF_getSetting(f.o, 4, &v);
  EXPECT_NEAR(v, 300, 12);
  EXPECT_EQ(ZIV_TTF_setSetting(f.o, 2, 400), 0);
  ZIV_TTF_getSetting(f.o, 2, &v);
  EXPECT_EQ(v, 250);
  EXPECT_EQ(tts_ctrl(f.o->engine, fpitch, -1), (250 * 74 - 2220) / 220 + 26);
  EXPECT_EQ(ZIV_TTF_setSetting(f.o, 41, 1), 0);
  ZIV_TTF_getSetting(f.o, 41, &v);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(ZIV_TTF_setSetting(f.o, 40, 5), ZIV_UNKNOWN);
  EXPECT_EQ(ZIV_TTF_getSetting(f.o, 99, &v), ZIV_UNKNOWN);
  EXPECT_EQ(ZIV_TTF_setDefaultSettings(f.o), 0);
  ZIV_TTF_getSetting(f.o, 5, &v);
  EXPECT_EQ(v, 50);
  EXPECT_EQ(ZIV_TTF_initTextProcessingObj(f.o, nullptr, &f.error), f.t);
  EXPECT_EQ(f.error, ZIV_TEXT_EXISTS);
  BB_MemRec none[1];
  EXPECT_EQ(ZIV_TTF_alloc(nullptr, none, 1), 1);
  ZIV_TTF_Options few{1000, {0, 0}};
  EXPECT_EQ(ZIV_TTF_alloc(&few, none, 1), ZIV_TOO_FEW_ELEMENTS);
  EXPECT_EQ(ZIV_TTF_alloc(nullptr, nullptr, 1), ZIV_BAD_ARGS);
}

}  // namespace KELVO_FILE_NS
