// The diphone synthesizer, measured on the sound it makes from the kit's diphone voice.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "DiphoneTestSupport.h"
#include "core/diphone/MBRE_priv.h"
#include "core/streams/BB_db.h"

namespace speech {
namespace KELVO_FILE_NS {

using kit::Phoneme;
using kit::Samples;
using test::commandBytes;
using test::DiphoneSynth;
using test::phonemeStream;

Samples slice(const Samples& s, std::size_t from, std::size_t to) {
  to = std::min(to, s.size());
  from = std::min(from, to);
  return Samples(s.begin() + static_cast<std::ptrdiff_t>(from), s.begin() + static_cast<std::ptrdiff_t>(to));
}

TEST(DiphoneSynth, LengthAndPitchFollowTheStream) {
  DiphoneSynth synth(kit::kitDiphoneSpec());
  ASSERT_TRUE(synth.ok()) << MBRE_lastError(synth.o);
  const Samples out = synth.render(phonemeStream({{"_", 100, {}}, {"a", 300, {{0, 150}, {100, 150}}}, {"_", 100, {}}}));
  // Every phoneme but the last is spoken: the last one only ends the final diphone.
  EXPECT_NEAR(static_cast<double>(out.size()), 400 * 16.0, 2 * 107);
  const Samples vowel = slice(out, 1600 + 800, 1600 + 4000);
  EXPECT_NEAR(kit::estimateF0(vowel, 16000), 150, 4);
}

double rms(const Samples& s) {
  double sum = 0;
  for (auto v : s) sum += static_cast<double>(v) * v;
  return s.empty() ? 0 : std::sqrt(sum / static_cast<double>(s.size()));
}

Samples part(const Samples& s, double fromMs, double toMs) {
  const auto from = std::min(s.size(), static_cast<std::size_t>(fromMs * 16));
  const auto to = std::min(s.size(), static_cast<std::size_t>(toMs * 16));
  return Samples(s.begin() + static_cast<std::ptrdiff_t>(from), s.begin() + static_cast<std::ptrdiff_t>(to));
}

std::vector<std::uint8_t> cat(std::vector<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

const std::vector<Phoneme> kSpoken = {
    {"_", 100, {}}, {"a", 250, {{0, 140}, {100, 140}}}, {"m", 120, {}}, {"i", 250, {{50, 180}}},
    {"s", 150, {}}, {"a", 250, {{100, 160}}},           {"_", 200, {}}, {"_", 50, {}}};

std::size_t spokenLength(const std::vector<Phoneme>& ps, int ratio = 100) {
  std::size_t ms = 0;
  for (std::size_t i = 0; i + 1 < ps.size(); ++i) ms += ps[i].duration * ratio / 100;
  return ms * 16;
}

TEST(DiphoneSynth, LengthFollowsDurationsAndTheTimeRatio) {
  DiphoneSynth synth(kit::kitDiphoneSpec());
  ASSERT_TRUE(synth.ok());
  const Samples normal = synth.render(phonemeStream(kSpoken));
  const double slack = static_cast<double>(kSpoken.size()) * 200;  // a period per phoneme at the lowest pitch
  EXPECT_NEAR(static_cast<double>(normal.size()), static_cast<double>(spokenLength(kSpoken)), slack);

  MBRE_reset(synth.o);
  const Samples fast = synth.render(cat({commandBytes(";T 50"), phonemeStream(kSpoken)}));
  EXPECT_NEAR(static_cast<double>(fast.size()), static_cast<double>(spokenLength(kSpoken, 50)), slack);

  // A zero or negative value would divide by zero later: the command is ignored.
  MBRE_reset(synth.o);
  ASSERT_EQ(MBRE_setTimeRatio(synth.o, 100), 100);
  const Samples ignored =
      synth.render(cat({commandBytes(";T 0"), commandBytes(";F 0"), commandBytes(";A -5"), phonemeStream(kSpoken)}));
  EXPECT_EQ(ignored.size(), normal.size());
  EXPECT_EQ(MBRE_getPitchRatio(synth.o), 100);
}

TEST(DiphoneSynth, PitchFollowsThePointsAndTheCommands) {
  DiphoneSynth synth(kit::kitDiphoneSpec());
  const std::vector<Phoneme> ps = {{"_", 100, {}}, {"a", 400, {{0, 120}, {100, 120}}},
                                   {"a", 400, {}}, {"a", 400, {{0, 200}, {100, 200}}},
                                   {"_", 100, {}}, {"_", 50, {}}};
  const Samples out = synth.render(phonemeStream(ps));
  // 120 Hz, then a phoneme without points slides to the next point ahead (200 Hz), then 200 Hz.
  EXPECT_NEAR(kit::estimateF0(part(out, 150, 450), 16000), 120, 4);
  EXPECT_NEAR(kit::estimateF0(part(out, 960, 1240), 16000), 200, 6);
  const double middle = kit::estimateF0(part(out, 600, 700), 16000);
  EXPECT_GT(middle, 125);
  EXPECT_LT(middle, 195);

  MBRE_reset(synth.o);
  const Samples low = synth.render(cat({commandBytes(";F 50"), phonemeStream(ps)}));
  EXPECT_NEAR(kit::estimateF0(part(low, 150, 450), 16000), 60, 3);
  EXPECT_NEAR(static_cast<double>(low.size()), static_cast<double>(out.size()), 6 * 270);

  MBRE_reset(synth.o);
  const Samples restored = synth.render(cat({commandBytes(";F 50"), commandBytes(";R 0"), phonemeStream(ps)}));
  EXPECT_EQ(restored, out);
  EXPECT_EQ(MBRE_getSmoothing(synth.o), 1);
}

// A long stretch without pitch points (an unpunctuated run) is read ahead once for all its phonemes;
// each of them still takes the pitch its own look-ahead would give. After every phoneme one stream
// holds a time command that changes nothing heard but makes the next phoneme look ahead afresh, the
// other a word record in its place: the two sound the same, over more phonemes than one look-ahead
// keeps, a long silence served in steps and a time ratio that changes half-way.
TEST(DiphoneSynth, AStretchWithoutPitchSoundsTheSameReadOnceOrAfresh) {
  std::vector<std::uint8_t> once, afresh;
  auto add = [&](const std::vector<std::uint8_t>& bytes, bool both = true) {
    const std::vector<std::uint8_t> word = kit::infoBytes(PHOSTRM_INFO_WORD, {13});
    const std::vector<std::uint8_t>& other = both ? bytes : word;
    once.insert(once.end(), other.begin(), other.end());
    afresh.insert(afresh.end(), bytes.begin(), bytes.end());
  };
  add(kit::phonemeBytes({"_", 60, {{100, 110}}}));
  const char* names[] = {"m", "a", "s", "i"};
  for (int i = 0; i < 150; ++i) {
    if (i % 3 == 0) add(kit::infoBytes(PHOSTRM_INFO_WORD, {13}));
    if (i == 40) add(kit::phonemeBytes({"_", 260, {}}));
    if (i == 100) add(commandBytes(";T 70"));
    add(kit::phonemeBytes({names[i % 4], static_cast<std::uint16_t>(40 + i % 7 * 10), {}}));
    add(commandBytes(";T 100"), false);
    if (i >= 100) add(commandBytes(";T 70"), false);
  }
  add(kit::phonemeBytes({"a", 200, {{50, 210}}}));
  add(phonemeStream({{"_", 50, {}}}));
  // Each from a new synthesizer: a reset keeps the time ratio the last stream left.
  const Samples reference = DiphoneSynth(kit::kitDiphoneSpec()).render(afresh);
  const Samples out = DiphoneSynth(kit::kitDiphoneSpec()).render(once);
  EXPECT_GT(out.size(), 16u * 9000);
  EXPECT_EQ(out, reference);
  // The pitch slides from 110 Hz towards 210 Hz over the stretch.
  EXPECT_LT(kit::estimateF0(part(out, 300, 900), 16000), 125);
  EXPECT_GT(kit::estimateF0(part(out, 8000, 8600), 16000), 170);
}

TEST(DiphoneSynth, FormantsComeInStreamOrderAndAbsentPairsAreSilence) {
  DiphoneSynth synth(kit::kitDiphoneSpec());
  const std::vector<Phoneme> ps = {{"_", 100, {}},          {"a", 300, {{50, 150}}}, {"i", 300, {{50, 150}}},
                                   {"a", 300, {{50, 150}}}, {"_", 100, {}},          {"_", 50, {}}};
  const Samples out = synth.render(phonemeStream(ps));
  // 'a' has its first formant near 730 Hz, 'i' near 270 Hz: the harmonics of 150 Hz there tell them apart.
  const auto openness = [&](double from) {
    const Samples s = part(out, from, from + 200);
    return kit::goertzelEnergy(s, 16000, 750) / kit::goertzelEnergy(s, 16000, 300);
  };
  const double a1 = openness(150), i = openness(450), a2 = openness(750);
  EXPECT_GT(a1, 3 * i);
  EXPECT_GT(a2, 3 * i);

  // "i" then "s" has no diphone: the stretch from the middle of i to the middle of s is silence.
  MBRE_reset(synth.o);
  const Samples gap = synth.render(phonemeStream({{"_", 100, {}},
                                                  {"i", 200, {{50, 150}}},
                                                  {"s", 200, {}},
                                                  {"a", 200, {{50, 150}}},
                                                  {"_", 100, {}},
                                                  {"_", 50, {}}}));
  EXPECT_LT(rms(part(gap, 245, 345)), 30);
  EXPECT_GT(rms(part(gap, 120, 180)), 1000);
  MBRE_reset(synth.o);
  const Samples hiss = synth.render(phonemeStream({{"_", 100, {}},
                                                   {"a", 200, {{50, 150}}},
                                                   {"s", 200, {}},
                                                   {"a", 200, {{50, 150}}},
                                                   {"_", 100, {}},
                                                   {"_", 50, {}}}));
  EXPECT_GT(rms(part(hiss, 320, 380)), 1000);
}

TEST(DiphoneSynth, LongSilencesKeepTheirLength) {
  DiphoneSynth synth(kit::kitDiphoneSpec());
  for (int ms : {100, 101, 400}) {
    MBRE_reset(synth.o);
    const std::vector<Phoneme> ps = {
        {"_", 60, {}},           {"a", 200, {{50, 150}}}, {"_", static_cast<std::uint16_t>(ms), {}},
        {"a", 200, {{50, 150}}}, {"_", 100, {}},          {"_", 50, {}}};
    const Samples out = synth.render(phonemeStream(ps));
    EXPECT_NEAR(static_cast<double>(out.size()), static_cast<double>(spokenLength(ps)), 6 * 107) << ms;
    // The middle of the pause is silent.
    EXPECT_LT(rms(part(out, 260 + ms / 2.0 - 20, 260 + ms / 2.0 + 20)), 30) << ms;
  }
}

TEST(DiphoneSynth, ShortPeriodsLowerTheFrameAmplitude) {
  DiphoneSynth synth(kit::kitDiphoneSpec());
  const auto level = [&](std::uint16_t hz) {
    MBRE_reset(synth.o);
    const Samples out =
        synth.render(phonemeStream({{"_", 100, {}}, {"a", 400, {{0, hz}, {100, hz}}}, {"_", 100, {}}, {"_", 50, {}}}));
    return rms(part(out, 200, 400));
  };
  // At 400 Hz frames overlap four times as much as at 100 Hz; scaled by period / N the level stays near.
  const double high = level(400), mid = level(200);
  EXPECT_GT(high, 0.5 * mid);
  EXPECT_LT(high, 1.5 * mid);
}

TEST(DiphoneSynth, EmptyOrUnfinishedStreamsWaitForMoreText) {
  DiphoneSynth synth(kit::kitDiphoneSpec());
  std::int32_t last = -1;
  EXPECT_TRUE(synth.render({}, 0, 1024, &last).empty());
  EXPECT_EQ(last, 0);
  // Without an end of text the last phoneme waits for the pitch ahead: the stream stops before it.
  const auto first = kit::phonemeBytes({"_", 100, {{100, 120}}});
  const auto stream = phonemeStream({{"_", 100, {{100, 120}}}, {"a", 200, {}}}, false);
  synth.render(stream, 0, 1024, &last);
  EXPECT_EQ(last, static_cast<std::int32_t>(first.size()));
}

// A record that is neither a phoneme nor an info record can never be read: the stream stops there with
// an error, after the sound before it, instead of being asked for ever.
TEST(DiphoneSynth, ARecordThatCannotBeReadEndsTheStreamWithAnError) {
  const auto before = phonemeStream({{"_", 50, {}}, {"a", 200, {{50, 150}}}, {"_", 50, {}}});
  const std::vector<std::vector<std::uint8_t>> damaged = {
      {';', 'x', 'y', 0x01},   // an info record without its second ';'
      {'a', 0x02, 0x10, 0x00}  // a phoneme name ended by none of the forms
  };
  for (std::size_t i = 0; i < damaged.size(); ++i) {
    for (int flush : {0, 1}) {
      DiphoneSynth synth(kit::kitDiphoneSpec());
      std::int32_t last = 0;
      auto stream = cat({before, damaged[i], phonemeStream({{"a", 100, {}}}, flush)});
      const Samples out = synth.render(stream, 0, 1024, &last);
      EXPECT_EQ(last, MBRE_ERR_QUEUE) << i << " " << flush;
      EXPECT_EQ(MBRE_lastError(synth.o), MBRE_ERR_QUEUE) << i;
      EXPECT_GT(out.size(), 3000u) << i;
    }
  }
}

TEST(DiphoneSynth, ReadArgumentsAndSettings) {
  DiphoneSynth synth(kit::kitDiphoneSpec());
  std::int16_t buf[160];
  std::int32_t n = 0;
  std::vector<std::uint8_t> bytes = phonemeStream({{"_", 100, {}}, {"a", 100, {{50, 150}}}, {"_", 50, {}}});
  bytes.push_back(0);
  BB_MmIdTag mm{bytes.data(), {}, static_cast<std::int32_t>(bytes.size()), BB_MM_MEMORY | BB_MM_READ};
  BB_MmHndlTag* h = BB_mmOpen(&mm, 1);
  EXPECT_EQ(MBRE_readEx(synth.o, h, buf, 159, &n, 0), MBRE_ERR_ARG);
  EXPECT_EQ(MBRE_lastError(synth.o), MBRE_ERR_ARG);
  MBRE_resetError(synth.o);
  EXPECT_GE(MBRE_readEx(synth.o, h, buf, 160, &n, 0), 0);
  EXPECT_LE(n, 160);
  EXPECT_EQ(MBRE_readEx(synth.o, h, nullptr, 160, &n, 0), MBRE_ERR_ARG);
  BB_mmClose(h);

  EXPECT_EQ(MBRE_getFreq(synth.o), 16000);
  EXPECT_EQ(MBRE_setFreq(synth.o, 16000), 100);
  EXPECT_EQ(MBRE_getTimeRatio(synth.o), 100);
  EXPECT_EQ(MBRE_setFreq(synth.o, 8000), 200);
  EXPECT_EQ(MBRE_getTimeRatio(synth.o), 50);
  EXPECT_EQ(MBRE_getPitchRatio(synth.o), 50);
  EXPECT_EQ(MBRE_setFreq(synth.o, 3000), MBRE_ERR_RANGE);
  EXPECT_EQ(MBRE_setPitchRatio(synth.o, 100), 100);
  EXPECT_EQ(MBRE_setPitchRatio(synth.o, 19), MBRE_ERR_RANGE);
  EXPECT_EQ(MBRE_setPitchRatio(synth.o, 501), MBRE_ERR_RANGE);
  EXPECT_EQ(MBRE_getPitchRatio(synth.o), 100);
  EXPECT_EQ(MBRE_setTimeRatio(synth.o, 1001), MBRE_ERR_RANGE);
  EXPECT_EQ(MBRE_setVolumeRatio(synth.o, 9), MBRE_ERR_RANGE);
  EXPECT_EQ(MBRE_setSmoothing(synth.o, 2), MBRE_ERR_RANGE);
  EXPECT_EQ(MBRE_getDefaultPitch(synth.o), 200);
  EXPECT_EQ(MBRE_getDefaultSpeed(synth.o), 100);

  void* bases[MBRE_NUM_BLOCKS];
  for (int i = 0; i < MBRE_NUM_BLOCKS; ++i) bases[i] = synth.table[i].base;
  EXPECT_EQ(MBRE_close(synth.o), 0);
  EXPECT_EQ(MBRE_setPitchRatio(synth.o, 100), MBRE_ERR_ARG);
  BB_MemRec back[MBRE_NUM_BLOCKS]{};
  EXPECT_EQ(MBRE_free(synth.o, back), MBRE_NUM_BLOCKS);
  for (int i = 0; i < MBRE_NUM_BLOCKS; ++i) EXPECT_EQ(back[i].base, bases[i]);
  synth.o = nullptr;
}

TEST(DiphoneSynth, DefaultsFromTheHeader) {
  kit::DiphoneDbSpec spec = kit::kitDiphoneSpec();
  spec.defaultFlag = false;
  spec.defaultPitch = 110;
  spec.defaultSpeed = 90;
  DiphoneSynth synth(spec);
  EXPECT_EQ(MBRE_getDefaultPitch(synth.o), 110);
  EXPECT_EQ(MBRE_getDefaultSpeed(synth.o), 90);
}

TEST(DiphoneSynth, CodingsAndContainersRenderTheLinearVoice) {
  const auto stream = phonemeStream(kSpoken);
  DiphoneSynth linear(kit::kitDiphoneSpec(1));
  const Samples reference = linear.render(stream);
  ASSERT_GT(reference.size(), 10000u);

  kit::DiphoneDbSpec paged = kit::kitDiphoneSpec(1);
  paged.page = true;
  DiphoneSynth page(paged);
  ASSERT_TRUE(page.ok());
  EXPECT_EQ(page.render(stream), reference);
  paged.pageSwapped = true;
  DiphoneSynth swapped(paged);
  ASSERT_TRUE(swapped.ok());
  EXPECT_EQ(swapped.render(stream), reference);

  for (std::uint16_t flags : {std::uint16_t{0}, std::uint16_t{0x00D8}, std::uint16_t{0x45DF}}) {
    DiphoneSynth coded(kit::kitDiphoneSpec(2), flags);
    ASSERT_TRUE(coded.ok()) << flags;
    EXPECT_EQ(coded.render(stream), reference) << flags;
  }

  DiphoneSynth alaw(kit::kitDiphoneSpec(4));
  ASSERT_TRUE(alaw.ok());
  const Samples a = alaw.render(stream);
  ASSERT_EQ(a.size(), reference.size());
  double noise = 0;
  for (std::size_t i = 0; i < a.size(); ++i) noise += std::pow(a[i] - reference[i], 2);
  // A-law keeps about 38 dB of signal to quantisation noise on these levels.
  EXPECT_GT(10 * std::log10(rms(reference) * rms(reference) / (noise / a.size())), 30);
}

TEST(DiphoneSynth, RejectsWhatIsNotItsDatabase) {
  std::vector<std::uint8_t> db = kit::diphoneDatabase(kit::kitDiphoneSpec());
  const struct {
    std::size_t at;
    std::uint8_t value;
    int error;
  } cases[] = {{48, 'X', MBRE_ERR_MAGIC}, {64, 0x01, MBRE_ERR_CODING}, {64, 0x83, MBRE_ERR_CODING}};
  for (const auto& c : cases) {
    auto bad = db;
    bad[c.at] = c.value;
    DiphoneSynth synth(bad);
    EXPECT_EQ(synth.o, nullptr);
    EXPECT_EQ(synth.request.error, c.error);
  }
  MBRE_InitRec request{16, 0x0001, nullptr, nullptr, 0};
  BB_MemRec table[MBRE_NUM_BLOCKS];
  EXPECT_EQ(MBRE_alloc(&request, table), 0);
  EXPECT_EQ(request.error, MBRE_ERR_FLAGS);
  request = MBRE_InitRec{16, 0, nullptr, nullptr, 0};
  EXPECT_EQ(MBRE_alloc(&request, table), 0);
  EXPECT_EQ(request.error, MBRE_ERR_ARG);
  BB_DbLsTag none[1]{};
  request.tags = none;
  EXPECT_EQ(MBRE_alloc(&request, table), 0);
  EXPECT_EQ(request.error, MBRE_ERR_NO_MBR);
  EXPECT_EQ(MBRE_readEx(nullptr, nullptr, nullptr, 0, nullptr, 0), MBRE_ERR_ARG);
}

TEST(DiphoneSynth, MemoryRequestsOnSeveralThreadsAtOnce) {
  // Each thread asks for the blocks of its own voice; no request may see the other voice's header.
  struct Voice {
    std::vector<std::uint8_t> bytes;
    BB_DbIdTag desc{};
    BB_DbLsTag tags[2]{};
    BB_MemRec expected[MBRE_NUM_BLOCKS]{};
    int mismatches = 0;
  };
  Voice voices[2];
  voices[0].bytes = kit::diphoneDatabase(kit::kitDiphoneSpec(1));
  voices[1].bytes = kit::diphoneDatabase(kit::kitDiphoneSpec(2));
  for (Voice& v : voices) {
    v.desc =
        BB_DbIdTag{v.bytes.data(), {}, BB_DB_MEMORY | BB_DB_BOUNDED, 0, static_cast<std::uint32_t>(v.bytes.size())};
    std::memcpy(v.tags[0].tag, "MBR", 4);
    v.tags[0].db = &v.desc;
    MBRE_InitRec request{16, 0, v.tags, nullptr, 0};
    ASSERT_EQ(MBRE_alloc(&request, v.expected), MBRE_NUM_BLOCKS);
  }
  ASSERT_NE(voices[0].expected[2].size, voices[1].expected[2].size);
  auto run = [](Voice* v) {
    for (int i = 0; i < 300; ++i) {
      MBRE_InitRec request{16, 0, v->tags, nullptr, 0};
      BB_MemRec table[MBRE_NUM_BLOCKS]{};
      // Each thread opens its own descriptor, so only the request itself is shared state.
      if (MBRE_alloc(&request, table) != MBRE_NUM_BLOCKS) {
        ++v->mismatches;
        continue;
      }
      for (int b = 0; b < MBRE_NUM_BLOCKS; ++b) v->mismatches += table[b].size != v->expected[b].size;
    }
  };
  std::thread a(run, &voices[0]);
  std::thread b(run, &voices[1]);
  a.join();
  b.join();
  EXPECT_EQ(voices[0].mismatches, 0);
  EXPECT_EQ(voices[1].mismatches, 0);
}

// A voice whose only sound is an unvoiced phoneme made of clicks: every frame holds one click 20 samples
// in. An unvoiced frame is played over two periods, so a click lands 100 samples after the frame's
// instant played forwards (at the window's strong part) and 59 samples after it played backwards.
kit::DiphoneDbSpec clickSpec() {
  kit::DiphoneDbSpec spec;
  spec.phonemes = {"_", "s"};
  Samples click(80, 0);
  click[20] = 10000;
  for (const std::string l : {"_", "s"}) {
    for (const std::string r : {"_", "s"}) {
      kit::DiphoneEntry d;
      d.left = l;
      d.right = r;
      for (const std::string& p : {l, r}) {
        for (int i = 0; i < 3; ++i) {
          d.frames.push_back(p == "s" ? click : Samples(80, 0));
          d.marks.push_back(0);
        }
      }
      d.boundary = 3 * 80;
      d.pad = r == "s" ? click : Samples(80, 0);
      spec.diphones.push_back(d);
    }
  }
  return spec;
}

TEST(DiphoneSynth, RepeatedUnvoicedFramesAlternateDirection) {
  DiphoneSynth synth(clickSpec());
  ASSERT_TRUE(synth.ok());
  ASSERT_EQ(MBRE_setTimeRatio(synth.o, 300), 300);
  const Samples out = synth.render(phonemeStream({{"_", 20, {}}, {"s", 200, {}}, {"_", 20, {}}, {"_", 20, {}}}));
  // Strong clicks, by their place in the 80-sample grid of unvoiced instants: 20 forward, 59 backward.
  std::string order;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] < 5000) continue;
    const std::size_t at = i % 80;
    ASSERT_TRUE(at == 20 || at == 59) << i;
    order += at == 20 ? 'F' : 'R';
  }
  // Each frame is played three times: forwards, backwards, forwards.
  ASSERT_GE(order.size(), 9u);
  EXPECT_EQ(order.find("RR"), std::string::npos) << order;
  EXPECT_NE(order.find("FRF"), std::string::npos) << order;
  EXPECT_EQ(order.front(), 'F') << order;
  EXPECT_GE(std::count(order.begin(), order.end(), 'R') * 3, static_cast<long>(order.size()) - 3) << order;
}

TEST(DiphoneSynth, LoopingHashChainsEndInTheFallback) {
  std::vector<std::uint8_t> db = kit::diphoneDatabase(kit::kitDiphoneSpec());
  auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(db[at] | db[at + 1] << 8 | db[at + 2] << 16 | db[at + 3] << 24);
  };
  const std::uint32_t records = u32(91), size = u32(95), marks = u32(99);
  // Every record claims to continue its chain with itself.
  for (std::uint32_t at = records, i = 0; at + size <= marks; at += size, ++i) {
    db[at + 10] = static_cast<std::uint8_t>(i);
    db[at + 11] = static_cast<std::uint8_t>(i >> 8);
    db[at + 17] = 0;
  }
  DiphoneSynth synth(db);
  ASSERT_TRUE(synth.ok());
  const Samples out = synth.render(phonemeStream(kSpoken));
  EXPECT_GT(out.size(), 0u);
}

TEST(DiphoneSynth, TextStreamsAndEveryDatabaseKind) {
  const auto binary = phonemeStream(kSpoken);
  std::string text = ";T 100\n";
  for (const auto& p : kSpoken) {
    text += p.name + " " + std::to_string(p.duration) + " ";
    for (const auto& [at, hz] : p.pitch) text += std::to_string(at) + " " + std::to_string(hz) + " ";
    text += "\n";
  }
  text += ";# 1\n";
  DiphoneSynth ram(kit::kitDiphoneSpec());
  const Samples reference = ram.render(binary);
  MBRE_reset(ram.o);
  EXPECT_EQ(ram.render(std::vector<std::uint8_t>(text.begin(), text.end()), PHOSTRM_TEXT), reference);

  // The same voice from a voice folder, its database as a file, a mapped file and a memory copy.
  char dir[] = "/tmp/kelvo-diphone-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  for (const char* mode : {"FILE", "FILEMAP", "RAM"}) {
    kit::VoiceFolder voice;
    voice.databases.push_back({"MBR", "kit.dip", mode, kit::diphoneDatabase(kit::kitDiphoneSpec())});
    ASSERT_TRUE(voice.write(dir));
    BB_DbLsTag* list = nullptr;
    const std::string ini = std::string(dir) + "/kit.ini";
    ASSERT_EQ(BB_dbLsRead(ini.c_str(), nullptr, BB_DBLS_RAM, nullptr, nullptr, &list), 0) << mode;
    MBRE_InitRec request{16, 0x00D8, list, nullptr, 0};
    BB_MemRec table[MBRE_NUM_BLOCKS];
    ASSERT_EQ(MBRE_alloc(&request, table), MBRE_NUM_BLOCKS) << mode;
    std::vector<std::vector<std::uint64_t>> blocks;
    for (BB_MemRec& r : table) {
      blocks.emplace_back((r.size + 7) / 8 + 1);
      r.base = r.size ? blocks.back().data() : nullptr;
    }
    MBRE_Obj* o = MBRE_init(table, list, &request);
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(MBRE_lastError(o), 0) << mode;
    std::vector<std::uint8_t> stream = binary;
    stream.push_back(0);
    BB_MmIdTag mm{stream.data(), {}, static_cast<std::int32_t>(stream.size()), BB_MM_MEMORY | BB_MM_READ};
    BB_MmHndlTag* h = BB_mmOpen(&mm, 1);
    Samples out;
    std::int16_t buf[700];
    for (std::int32_t n = 1; n > 0;) {
      MBRE_readEx(o, h, buf, 700, &n, 0);
      out.insert(out.end(), buf, buf + n);
    }
    EXPECT_EQ(out, reference) << mode;
    BB_mmClose(h);
    EXPECT_EQ(MBRE_free(o, table), MBRE_NUM_BLOCKS);
    BB_dbLsFree(list);
  }
  std::filesystem::remove_all(dir);
}

// The largest level step from one pitch period to the next over a stretch.
double largestStep(const Samples& s, std::size_t from, std::size_t to, std::size_t period) {
  const std::vector<double> r = kit::rmsPerStretch(Samples(s.begin() + from, s.begin() + to), period);
  double step = 0;
  for (std::size_t i = 0; i + 2 < r.size(); ++i) step = std::max(step, std::fabs(std::log(r[i + 1] / r[i])));
  return step;
}

TEST(DiphoneSynth, SmoothingBlendsTheJoinOfTwoDiphones) {
  // The first half of every diphone starting in "a" is recorded at half the level of "a" elsewhere, so
  // the middle of each spoken "a" joins two levels.
  kit::DiphoneDbSpec spec = kit::kitDiphoneSpec();
  for (auto& d : spec.diphones) {
    if (d.left != "a") continue;
    for (std::size_t i = 0; i < d.boundary / 80u; ++i) {
      for (auto& v : d.frames[i]) v = static_cast<std::int16_t>(v / 2);
    }
  }
  DiphoneSynth synth(spec);
  const auto stream =
      phonemeStream({{"_", 100, {}}, {"a", 400, {{0, 150}, {100, 150}}}, {"_", 100, {}}, {"_", 50, {}}});
  const Samples smooth = synth.render(stream);
  MBRE_reset(synth.o);
  const Samples hard = synth.render(cat({commandBytes(";S 0"), stream}));
  ASSERT_EQ(smooth.size(), hard.size());
  const double withSmoothing = largestStep(smooth, 1600 + 1600, 1600 + 4800, 107);
  const double without = largestStep(hard, 1600 + 1600, 1600 + 4800, 107);
  EXPECT_GT(without, 0.5);  // a drop to half, about log 2
  EXPECT_LT(withSmoothing, 0.6 * without);
}

// The n entries of a smoothed run on either side of a join take n - 1 weights, (i x 32768) / n for
// i = 1 .. n - 1, rising towards the join: the entry farthest from it takes none of the correction and
// the nearest (n - 1) / n of it, never the whole.
TEST(DiphoneSynth, SmoothingWeightsRiseTowardsTheJoinBelowTheWhole) {
  std::map<int, std::vector<std::uint16_t>> left, right;
  for (std::uint16_t ms = 5; ms <= 150; ms += 5) {
    DiphoneSynth synth(kit::kitDiphoneSpec());
    ASSERT_TRUE(synth.ok());
    MBRE_setSmoothing(synth.o, 1);
    synth.render(phonemeStream(
        {{"_", 50, {}}, {"a", ms, {{0, 150}, {100, 150}}}, {"i", 300, {{0, 150}, {100, 150}}}, {"_", 50, {}}}));
    // The queue still holds what it played; runs are read in queue order.
    const MBRE_Obj* o = synth.o;
    std::vector<std::uint16_t> run;
    for (int i = 1; i < o->writeIdx; ++i) {
      const MBRE_Entry& e = o->ring[i];
      if (e.kind & MBRE_K_CHANGE) continue;
      if (e.kind & MBRE_K_LEFT) {
        run.push_back(e.weight);
        if (e.kind & MBRE_K_LEFT_LAST) {
          left[static_cast<int>(run.size())] = run;
          run.clear();
        }
      } else if (e.kind & MBRE_K_RIGHT) {
        if (e.kind & MBRE_K_RIGHT_FIRST) run.clear();
        run.push_back(e.weight);
        const MBRE_Entry& after = o->ring[i + 1];
        if (!(after.kind & MBRE_K_RIGHT) || (after.kind & MBRE_K_RIGHT_FIRST)) {
          std::reverse(run.begin(), run.end());  // from the far end towards the join
          right[static_cast<int>(run.size())] = run;
          run.clear();
        }
      }
    }
  }
  for (int n = 1; n <= 6; ++n) {
    std::vector<std::uint16_t> expected;
    for (int i = 0; i < n; ++i) expected.push_back(static_cast<std::uint16_t>(i * 32768 / n));
    ASSERT_TRUE(left.count(n)) << n;
    EXPECT_EQ(left[n], expected) << n;
    ASSERT_TRUE(right.count(n)) << n;
    EXPECT_EQ(right[n], expected) << n;
  }
}

TEST(DiphoneSynth, MarkersReachTheCallback) {
  DiphoneSynth synth(kit::kitDiphoneSpec());
  std::vector<int> marks;
  MBRE_setCallBack(
      synth.o,
      [](int event, int value, int, void* user) {
        if (event == 2) static_cast<std::vector<int>*>(user)->push_back(value);
      },
      &marks);
  synth.render(cat({kit::infoBytes(PHOSTRM_INFO_MARK, {0x34, 0x12}), kit::phonemeBytes({"_", 50, {}}),
                    commandBytes(";M 7"), phonemeStream({{"a", 100, {{50, 150}}}, {"_", 50, {}}})}));
  // The word mark waits for the sound of "a"; the mark command is told where it stands.
  EXPECT_EQ(marks, (std::vector<int>{7, 0x1234}));
}

// A word mark of the text analysis is told when the word's first sounded phoneme comes: one whose word
// has none (a pause for a comma) is replaced by the next, and one at the end of the text is dropped. The
// marks of four bytes and the mark commands are the text's own mark tags, told where they stand.
TEST(DiphoneSynth, WordMarksWaitForTheirWordsSound) {
  DiphoneSynth synth(kit::kitDiphoneSpec());
  std::vector<int> marks;
  MBRE_setCallBack(
      synth.o,
      [](int event, int value, int, void* user) {
        if (event == 2) static_cast<std::vector<int>*>(user)->push_back(value);
      },
      &marks);
  synth.render(cat({kit::infoBytes(PHOSTRM_INFO_MARK, {1, 0}), kit::phonemeBytes({"_", 50, {}}),
                    kit::phonemeBytes({"a", 100, {{50, 150}}}), kit::infoBytes(PHOSTRM_INFO_MARK, {2, 0}),
                    kit::phonemeBytes({"_", 80, {}}), kit::infoBytes(PHOSTRM_INFO_MARK, {3, 0}),
                    kit::infoBytes(PHOSTRM_INFO_MARK, {9, 0, 0, 0}), kit::phonemeBytes({"i", 100, {{50, 150}}}),
                    kit::infoBytes(PHOSTRM_INFO_MARK, {4, 0}), phonemeStream({{"_", 50, {}}})}));
  EXPECT_EQ(marks, (std::vector<int>{1, 9, 3}));
}

TEST(DiphoneSynth, QueueOverflowAndGapsAreReported) {
  DiphoneSynth synth(kit::kitDiphoneSpec());
  // Far more synthesis frames than the 512-entry queue holds in one phoneme.
  std::int32_t last = 0;
  synth.render(phonemeStream({{"_", 50, {}}, {"a", 8000, {{50, 450}}}, {"_", 50, {}}}), 0, 1024, &last);
  EXPECT_EQ(last, MBRE_ERR_QUEUE);
  EXPECT_EQ(MBRE_lastError(synth.o), MBRE_ERR_QUEUE);

  // A period longer than the buffer cannot be followed by its silence.
  MBRE_reset(synth.o);
  MBRE_resetError(synth.o);
  synth.render(phonemeStream({{"_", 50, {}}, {"a", 300, {{0, 55}, {100, 55}}}, {"_", 50, {}}}), 0, 160);
  EXPECT_EQ(MBRE_lastError(synth.o), MBRE_ERR_GAP);
}

TEST(DiphoneSynth, KitAlawEncoderInvertsTheExpansion) {
  for (int code = 0; code < 256; ++code) {
    EXPECT_EQ(kit::linearToAlaw(alaw2linear(static_cast<std::uint8_t>(code))), code);
  }
}

}  // namespace KELVO_FILE_NS
}  // namespace speech
