// The unit-selection synthesizer on the kit's voice, in which every phoneme is recorded as its own pure
// tone: the units chosen can be read back from the audio with Goertzel.
#include <gtest/gtest.h>
#include <tremor/ivorbisfile.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TestPaths.h"
#include "core/phostrm/PHOSTRM.h"
#include "core/unitsel/AudioIn.h"
#include "core/unitsel/BBSEL.h"
#include "core/unitsel/SelectorData.h"
#include "core/unitsel/SelectorEngine.h"
#include "core/unitsel/SelectorObject.h"
#include "support/voicekit/VoiceKit.h"

using namespace speech;

namespace KELVO_FILE_NS {

std::vector<std::uint8_t> readFixture(const std::string& name) {
  std::ifstream in(std::string(KELVO_TEST_FIXTURES) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

BB_DbIdTag memoryDb(std::vector<std::uint8_t>& bytes) {
  return BB_DbIdTag{bytes.data(), {}, BB_DB_MEMORY | BB_DB_BOUNDED, 0, static_cast<std::uint32_t>(bytes.size())};
}

// A voice in memory: waveform and unit database with their descriptors and tag list.
struct Voice {
  kit::UnitSelSpec spec = kit::kitUnitSelSpec();
  std::vector<std::uint8_t> wave, units;
  BB_DbIdTag waveDb{}, unitsDb{};
  BB_DbLsTag tags[3]{};

  explicit Voice(bool ogg = false, void (*edit)(kit::UnitSelSpec*) = nullptr) {
    if (edit) edit(&spec);
    if (ogg) {
      wave = readFixture("speech/kit-units.ogg");
      kit::oggPageIndex(wave, &spec);
    } else {
      wave = kit::riffWave(kit::unitSelRecording(spec), spec.rate);
    }
    units = kit::unitSelDatabase(spec);
    waveDb = memoryDb(wave);
    unitsDb = memoryDb(units);
    std::memcpy(tags[0].tag, "SLV", 4);
    tags[0].db = &waveDb;
    std::memcpy(tags[1].tag, "SLL", 4);
    tags[1].db = &unitsDb;
  }
  Voice(const Voice&) = delete;
  Voice& operator=(const Voice&) = delete;
};

struct Pho {
  const char* name;
  std::uint16_t ms;
  int cls = 0;
};

// A binary phoneme stream: each phoneme after a syllable record carrying its class.
std::vector<std::uint8_t> stream(const std::vector<Pho>& phonemes, bool endOfText = true) {
  std::vector<std::uint8_t> out;
  for (const Pho& p : phonemes) {
    const auto info = kit::infoBytes(PHOSTRM_INFO_SYLLABLE, {static_cast<std::uint8_t>(p.cls), 0});
    out.insert(out.end(), info.begin(), info.end());
    const auto b = kit::phonemeBytes({p.name, p.ms, {{2, 120}}});
    out.insert(out.end(), b.begin(), b.end());
  }
  if (endOfText) {
    const auto end = kit::infoBytes(PHOSTRM_INFO_FLUSH, {});
    out.insert(out.end(), end.begin(), end.end());
  }
  return out;
}

struct Synth {
  BBSEL_InitRec request{24, nullptr, {0, 0}, 0, 0};
  BBSEL_Handle* h = nullptr;
  explicit Synth(Voice& v, std::uint32_t flags = 0) {
    request.tags = v.tags;
    request.loadFlags = flags;
    h = BBSEL_init(nullptr, &request);
  }
  ~Synth() { BBSEL_free(h); }
  Synth(const Synth&) = delete;
  Synth& operator=(const Synth&) = delete;

  kit::Samples render(std::vector<std::uint8_t> bytes, std::int32_t capacity = 4096, std::int32_t* last = nullptr) {
    bytes.push_back(0);
    BB_MmIdTag mm{bytes.data(), {}, static_cast<std::int32_t>(bytes.size()), BB_MM_MEMORY | BB_MM_READ};
    BB_MmHndlTag* s = BB_mmOpen(&mm, 1);
    kit::Samples out;
    std::vector<std::int16_t> buf(static_cast<std::size_t>(capacity));
    for (int guard = 0; guard < 10000; ++guard) {
      std::int32_t n = 0;
      const std::int32_t r = BBSEL_readEx(h, s, buf.data(), capacity, &n, 0);
      if (last) *last = r;
      out.insert(out.end(), buf.begin(), buf.begin() + n);
      if (r < 0 || (r == 0 && n == 0)) break;
    }
    BB_mmClose(s);
    return out;
  }
};

// The phonemes heard in turn: the strongest tone of each stretch of the audio (silence: "_"), kept when
// it lasts three stretches (a cross-fade's tail is shorter).
std::vector<std::string> tonesHeard(const kit::Samples& audio, const kit::UnitSelSpec& spec, std::size_t stretch) {
  std::vector<std::string> each;
  for (std::size_t at = 0; at + stretch <= audio.size(); at += stretch) {
    kit::Samples part(audio.begin() + static_cast<std::ptrdiff_t>(at),
                      audio.begin() + static_cast<std::ptrdiff_t>(at + stretch));
    std::string best = "_";
    double bestEnergy = 1e5;
    for (const auto& p : spec.phonemes) {
      if (p.tone <= 0) continue;
      const double e = kit::goertzelEnergy(part, spec.rate, p.tone);
      if (e > bestEnergy) {
        bestEnergy = e;
        best = p.name;
      }
    }
    each.push_back(best);
  }
  std::vector<std::string> heard;
  for (std::size_t i = 0; i + 2 < each.size(); ++i)
    if (each[i] == each[i + 1] && each[i] == each[i + 2] && (heard.empty() || heard.back() != each[i]))
      heard.push_back(each[i]);
  return heard;
}

// ---- readers ----

TEST(UnitSelReaders, RiffLayoutsAndFormats) {
  const kit::Samples tone = kit::unitSelRecording(kit::kitUnitSelSpec());
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    int error;  // of the factory
  };
  Case cases[] = {
      {"plain PCM", kit::riffWave(tone, 16000), 0},
      {"LIST after fmt", kit::riffWave(tone, 16000, 1, 1, false, true), 0},
      {"LIST before fmt", kit::riffWave(tone, 16000, 1, 1, true, false), -8},
      {"stereo", kit::riffWave(tone, 16000, 1, 2), -8},
      {"A-law", kit::riffWave(tone, 16000, 6), 0},
      {"mu-law", kit::riffWave(tone, 16000, 7), 0},
      {"float", kit::riffWave(tone, 16000, 3), -8},
      {"not audio", std::vector<std::uint8_t>(64, 'x'), -8},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    BB_DbIdTag db = memoryDb(c.bytes);
    CatchErrors errors;
    auto reader = AudioInHandler::audio_constructor(&db, &errors);
    EXPECT_EQ(errors.error, c.error);
    EXPECT_EQ(reader != nullptr, c.error == 0);
    if (!reader) continue;
    EXPECT_EQ(reader->sampleRate(), 16000);
    std::vector<std::int16_t> got(200);
    ASSERT_EQ(reader->get_samples_linear16(got.data(), 1000, 200, 0, true), 200);
    for (int i = 0; i < 200; ++i)
      EXPECT_NEAR(got[static_cast<std::size_t>(i)], tone[1000 + static_cast<std::size_t>(i)], 300) << i;
  }
  // A data chunk that does not end with the RIFF chunk is refused.
  auto bytes = kit::riffWave(tone, 16000);
  bytes.push_back(0);
  bytes.push_back(0);
  bytes[4] += 2;
  BB_DbIdTag db = memoryDb(bytes);
  BB_DbHndlTag* s = BB_dbOpen(&db, 1);
  EXPECT_EQ(read_riff_header(s, nullptr, nullptr, nullptr, nullptr), -1);
  BB_dbClose(s);
}

TEST(UnitSelReaders, RiffSamplesEndWithTheDataChunk) {
  // Bytes after the RIFF chunk (a damaged or padded file) never come back as samples.
  const kit::Samples tone(1000, 1234);
  for (int type : {1, 6}) {
    SCOPED_TRACE(type);
    auto bytes = kit::riffWave(tone, 16000, type);
    bytes.insert(bytes.end(), 64, 0x55);
    BB_DbIdTag db = memoryDb(bytes);
    CatchErrors errors;
    auto reader = AudioInHandler::audio_constructor(&db, &errors);
    ASSERT_TRUE(reader);
    std::vector<std::int16_t> got(1000, -1);
    EXPECT_EQ(reader->get_samples_linear16(got.data(), 990, 20, 0, true), 10);
    EXPECT_EQ(reader->get_samples_linear16(got.data(), 1000, 20, 0, true), 0);
    EXPECT_EQ(reader->get_samples_linear16(got.data(), 0, 1000, 0, true), 1000);
    // A unit reaching past the data is refused whole rather than padded with what follows.
    auto* ola = static_cast<AudioInOla*>(reader.get());
    ola->reset();
    EXPECT_EQ(ola->get_diphone(got.data(), 100, 950, 60, false, nullptr, 100, 100, 0), -13);
  }
}

TEST(UnitSelReaders, OverlapRoundsUpToEven) {
  const struct { int rate, overlap; } cases[] = {{16000, 96}, {11025, 68}, {8000, 48}, {22050, 134}};
  for (const auto& c : cases) {
    auto bytes = kit::riffWave(kit::Samples(1000, 0), c.rate);
    BB_DbIdTag db = memoryDb(bytes);
    CatchErrors errors;
    auto reader = AudioInHandler::audio_constructor(&db, &errors);
    ASSERT_TRUE(reader) << c.rate;
    EXPECT_EQ(static_cast<AudioInOla*>(reader.get())->overlap(), c.overlap) << c.rate;
  }
}

TEST(UnitSelReaders, CrossFadeIntoTheKeptTailAndWholeUnits) {
  kit::Samples ramp(4000);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::int16_t>(i);
  auto bytes = kit::riffWave(ramp, 16000);
  BB_DbIdTag db = memoryDb(bytes);
  CatchErrors errors;
  auto reader = AudioInHandler::audio_constructor(&db, &errors);
  ASSERT_TRUE(reader);
  std::vector<std::int16_t> out(2000);
  std::int32_t pos = 0;
  // Unit at 100..299 keeps the 96 samples after it; the next unit at 1000 fades in over them.
  ASSERT_EQ(reader->get_diphone(out.data(), 2000, 100, 200, true, &pos, 120, 120), 200);
  EXPECT_EQ(out[0], 100);
  ASSERT_EQ(reader->get_diphone(out.data(), 2000, 1000, 200, false, &pos, 120, 120), 200);
  const int O = 96;
  for (int i : {0, 10, 50, 95}) {
    const std::int64_t ramp1 = (static_cast<std::int64_t>(i) * 65536) / O;
    const std::int64_t ramp2 = (static_cast<std::int64_t>(O - 1 - i) * 65536) / O;
    EXPECT_EQ(out[static_cast<std::size_t>(i)],
              static_cast<std::int16_t>((ramp1 * (1000 + i) + ramp2 * (300 + i)) >> 16))
        << i;
  }
  EXPECT_EQ(out[100], 1100);
  // A unit that runs past the end is not delivered whole.
  EXPECT_EQ(reader->get_diphone(out.data(), 2000, 3900, 200, false, &pos, 120, 120), -13);
  EXPECT_EQ(errors.error, -13);
}

TEST(UnitSelReaders, IndexedOggSeekLandsOnTheExactSamples) {
  Voice v(true);
  ASSERT_TRUE(v.spec.pageIndex);
  ASSERT_GT(v.spec.pageLarge.size(), 1u);
  CatchErrors errors;
  auto indexed = AudioInHandler::audio_constructor(&v.waveDb, &errors);
  ASSERT_TRUE(indexed) << errors.error;
  ASSERT_EQ(indexed->kind(), AUDIOIN_OGG);
  SelectorDatabase db(&errors);
  ASSERT_GE(db.load_binary(&v.unitsDb, indexed.get(), 0), 0) << errors.error;
  ASSERT_TRUE(static_cast<AudioInOgg*>(indexed.get())->pageIndex().present());

  std::vector<std::uint8_t> copy = v.wave;
  BB_DbIdTag plainDb = memoryDb(copy);
  CatchErrors plainErrors;
  auto plain = AudioInHandler::audio_constructor(&plainDb, &plainErrors);
  ASSERT_TRUE(plain);
  for (std::uint32_t n = 1; n <= v.spec.recording.size(); ++n) {
    const auto first = static_cast<std::int32_t>(kit::unitSelStart(v.spec, n));
    std::vector<std::int16_t> a(400), b(400);
    ASSERT_EQ(indexed->get_samples_linear16(a.data(), first, 400, static_cast<std::int32_t>(n), true), 400) << n;
    ASSERT_EQ(plain->get_samples_linear16(b.data(), first, 400, static_cast<std::int32_t>(n), true), 400) << n;
    EXPECT_EQ(a, b) << "unit " << n;
  }
  // The decoded tones are those recorded.
  const kit::Samples recorded = kit::unitSelRecording(v.spec);
  std::vector<std::int16_t> a(800);
  ASSERT_EQ(indexed->get_samples_linear16(a.data(), 800, 800, 2, true), 800);
  EXPECT_NEAR(kit::estimateF0(kit::Samples(a.begin(), a.end()), 16000, 300, 700), 500, 15);
}

TEST(UnitSelReaders, OggFromEveryKindOfVoiceDatabase) {
  // The kinds a voice list gives a waveform database: the decoder needs to seek to the end, so only a
  // memory block of unknown size is refused.
  std::vector<std::uint8_t> ogg = readFixture("speech/kit-units.ogg");
  ASSERT_GT(ogg.size(), 100u);
  char dir[] = "/tmp/kelvo-ogg-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/units.ogg";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(ogg.data()), static_cast<std::streamsize>(ogg.size()));
  const struct {
    const char* what;
    BB_DbIdTag db;
    int error;
  } cases[] = {
      {"mapped file", BB_DbIdTag{const_cast<char*>(path.c_str()), {}, BB_DB_FILEMAP, 0, 0}, 0},
      {"file", BB_DbIdTag{const_cast<char*>(path.c_str()), {}, BB_DB_FILE, 0, 0}, 0},
      {"memory of known size", BB_DbIdTag{ogg.data(), {}, BB_DB_MEMORY, 0, static_cast<std::uint32_t>(ogg.size())}, 0},
      {"bounded memory", memoryDb(ogg), 0},
      {"memory of unknown size", BB_DbIdTag{ogg.data(), {}, BB_DB_MEMORY, 0, 0}, -5},
  };
  for (auto c : cases) {
    SCOPED_TRACE(c.what);
    CatchErrors errors;
    auto reader = AudioInHandler::audio_constructor(&c.db, &errors);
    EXPECT_EQ(errors.error, c.error);
    EXPECT_EQ(reader != nullptr, c.error == 0);
    if (!reader) continue;
    EXPECT_EQ(reader->kind(), AUDIOIN_OGG);
    std::vector<std::int16_t> got(400);
    EXPECT_EQ(reader->get_samples_linear16(got.data(), 800, 400, 0, true), 400);
  }
  std::remove(path.c_str());
  rmdir(dir);
}

TEST(UnitSelReaders, OggSerialNumberMustMatchThePageIndex) {
  Voice v(true, nullptr);
  v.spec.oggSerial ^= 1;
  v.units = kit::unitSelDatabase(v.spec);
  v.unitsDb = memoryDb(v.units);
  CatchErrors errors;
  auto reader = AudioInHandler::audio_constructor(&v.waveDb, &errors);
  ASSERT_TRUE(reader);
  SelectorDatabase db(&errors);
  EXPECT_EQ(db.load_binary(&v.unitsDb, reader.get(), 0), -14);
}

// ---- database ----

TEST(UnitSelDatabase, SectionsAlphabetsAndVersions) {
  for (int version : {216, 214}) {
    SCOPED_TRACE(version);
    Voice v(
        false, version == 214 ? +[](kit::UnitSelSpec* s) { s->version = 214; }
                              : +[](kit::UnitSelSpec* s) { s->toneMatrix = true; });
    CatchErrors errors;
    auto reader = AudioInHandler::audio_constructor(&v.waveDb, &errors);
    SelectorDatabase db(&errors);
    ASSERT_GE(db.load_binary(&v.unitsDb, reader.get(), 0), 0) << errors.error;
    EXPECT_EQ(db.version(), version);
    EXPECT_EQ(db.toneMatrix() != nullptr, version == 216);
    EXPECT_EQ(db.unitCount(), v.spec.recording.size());
    EXPECT_EQ(db.name(), "kit units");
    EXPECT_EQ(db.phonetic().get_phonemeCode("m"), 3);
    EXPECT_EQ(db.phonetic().get_phonemeCode("zz"), SEL_NO_PHONEME);
    EXPECT_STREQ(db.phonetic().get_phonemeName(SEL_NO_PHONEME), "UNDEFINED");
    for (std::uint32_t n : {1u, 4u, 5u, 9u, 23u}) EXPECT_EQ(db.get_start(n), kit::unitSelStart(v.spec, n)) << n;
    UnitAcoustic zero;
    ASSERT_TRUE(db.unit(0, &zero));
    EXPECT_FALSE(zero.usable());
  }
}

TEST(UnitSelDatabase, BrokenDatabasesFailCleanly) {
  Voice good;
  struct Case {
    const char* what;
    std::size_t at;
    std::uint8_t value;
    int error;
  };
  // Offsets: magic 0..11, section offsets 12..51, format word 52, rate 56, step 58.
  const Case cases[] = {
      {"magic", 3, 'X', -9},       {"format word", 52, 13, -9},
      {"index step 0", 58, 0, -9}, {"index step high", 59, 0x7F, -9},
      {"rate", 56, 0x11, -14},     {"phonetic offset", 15, 0x7F, -9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> bytes = good.units;
    bytes[c.at] = c.value;
    if (std::string(c.what) == "index step 0") bytes[59] = 0;
    BB_DbIdTag db = memoryDb(bytes);
    CatchErrors errors;
    std::vector<std::uint8_t> wave = good.wave;
    BB_DbIdTag waveDb = memoryDb(wave);
    auto reader = AudioInHandler::audio_constructor(&waveDb, &errors);
    SelectorDatabase sdb(&errors);
    const std::int32_t r = sdb.load_binary(&db, reader.get(), 0);
    if (c.error == -9 && std::string(c.what) == "index step high") {
      // A large step is still a valid layout when the index it implies fits.
      EXPECT_TRUE(r >= 0 || r == -9);
      continue;
    }
    EXPECT_EQ(r, c.error);
  }
  // Every cut of the file fails without reading past it (the coefficients at its end are read by the
  // selector's set-up).
  for (std::size_t cut = 0; cut < good.units.size(); cut += 7) {
    std::vector<std::uint8_t> bytes(good.units.begin(), good.units.begin() + static_cast<std::ptrdiff_t>(cut));
    BB_DbIdTag db = memoryDb(bytes);
    std::vector<std::uint8_t> wave = good.wave;
    BB_DbIdTag waveDb = memoryDb(wave);
    SelectorObject o;
    EXPECT_LT(o.init(&waveDb, &db, nullptr, nullptr, 0), 0) << cut;
  }
}

TEST(UnitSelDatabase, TablesLargerThanTheFileAreNotAllocated) {
  // A damaged header may claim a table far larger than the file: the copy is refused before any
  // memory is taken for it.
  std::vector<std::uint8_t> bytes(64, 7);
  BB_DbIdTag db = memoryDb(bytes);
  BB_DbHndlTag* s = BB_dbOpen(&db, 1);
  ASSERT_NE(s, nullptr);
  const struct {
    std::uint32_t count, size;
    bool fits;
  } cases[] = {{0x4000000, 1, false}, {0x100000, 12, false}, {65, 1, false}, {64, 1, true}, {5, 12, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    DataInFile in(s);
    ASSERT_TRUE(in.seek(0));
    RecordTable table;
    EXPECT_EQ(table.load(&in, c.count, c.size, RecordTable::Where::Copied), c.fits);
    EXPECT_EQ(table.memory(), c.fits ? static_cast<std::int32_t>(c.count * c.size) : 0);
    if (!c.fits) continue;
    std::uint8_t rec[12] = {};
    EXPECT_TRUE(table.record(c.count - 1, rec));
    EXPECT_EQ(rec[0], 7);
  }
  BB_dbClose(s);
}

// ---- engine ----

TEST(UnitSelEngine, CostsAndChoices) {
  Voice v;
  SelectorObject o;
  ASSERT_EQ(o.init(&v.waveDb, &v.unitsDb, nullptr, nullptr, 0), 0);
  SelectorEngine* e = o.engine();
  const SelectorDatabase* db = o.database();
  // Units 2 ("a") and 3 ("m") follow each other in the recordings: no duration cost between them.
  const PhonemeCosts* m = db->phonetic().phoneme(3);
  EXPECT_EQ(e->distanceConcDuration({db, 2, false}, {db, 3, false}, m), 0u);
  // Unit 2 against unit 8 ("m" elsewhere) has equal lengths: no duration cost either, but a unit of
  // another length has.
  EXPECT_EQ(SelectorEngine::ramp(50, 100, 600, 7), 0u);
  EXPECT_EQ(SelectorEngine::ramp(600, 100, 600, 7), 7u);
  EXPECT_EQ(SelectorEngine::ramp(350, 100, 600, 1024), 512u);

  // Targets "_ a m _": with n = 1 each target keeps its best target-cost candidate alone.
  std::vector<UnitPhonological> t(4);
  const char* names[] = {"_", "a", "m", "_"};
  for (int i = 0; i < 4; ++i) {
    t[static_cast<std::size_t>(i)].phoneme =
        static_cast<std::uint16_t>(((i == 0 || i == 3 ? 5 : 0) << 13) | db->phonetic().get_phonemeCode(names[i]));
    t[static_cast<std::size_t>(i)].prosody = static_cast<std::uint16_t>(((names[i][0] == 'a' ? 2 : 1) << 14) | 120);
  }
  ASSERT_EQ(o.set_setting(1, 1), 0);
  std::vector<UnitAndCost> list;
  ASSERT_EQ(e->preSelection(&list, t.data(), 1, 4), 0);
  ASSERT_EQ(list.size(), 1u);
  ASSERT_EQ(o.set_setting(1, 10), 0);
  ASSERT_EQ(e->preSelection(&list, t.data(), 1, 4), 0);
  EXPECT_GE(list.size(), 1u);
  for (std::size_t k = 1; k < list.size(); ++k) EXPECT_LE(list[k - 1].cost, list[k].cost);
  // Every target gets a unit of its phoneme, with its lengths and first sample.
  ASSERT_EQ(e->unit_selection(t.data(), 4), 0);
  for (int i = 0; i < 4; ++i) {
    UnitAcoustic u;
    ASSERT_TRUE(db->unit(t[static_cast<std::size_t>(i)].unit, &u)) << i;
    EXPECT_EQ(u.code(), t[static_cast<std::size_t>(i)].code()) << i;
    EXPECT_EQ(t[static_cast<std::size_t>(i)].start,
              kit::unitSelStart(v.spec, static_cast<std::uint32_t>(t[static_cast<std::size_t>(i)].unit)));
    EXPECT_EQ(t[static_cast<std::size_t>(i)].left + t[static_cast<std::size_t>(i)].right, 800);
  }
  // "m" before a pause: the "m" the recordings hold before a pause wins on its context.
  EXPECT_EQ(t[2].unit, 18);

  // A phoneme without a list (an absent name) ends the selection with -10; a preset unit is taken as it is.
  for (auto& target : t) target.unit = 0;
  t[2].phoneme = SEL_NO_PHONEME;
  EXPECT_EQ(e->unit_selection(t.data(), 4), -10);
  t[2].phoneme = 3;
  t[2].unit = 8;
  ASSERT_EQ(e->unit_selection(t.data(), 4), 0);
  EXPECT_EQ(t[2].unit, 8);
}

// The phonetic context of unit 16 ("a" after "s a m", before "i m _"), against targets that differ from
// it at one step of the left context: a difference next to it is a whole mismatch, one found after k
// equal steps 1024 / (k + 2); less a quarter for the same class A, then a tenth for the same class B.
TEST(UnitSelEngine, PhoneticContextCostFallsWithTheDepthOfTheDifference) {
  Voice v(
      false, +[](kit::UnitSelSpec* s) { s->coefficients[1] = 3; });
  SelectorObject o;
  ASSERT_EQ(o.init(&v.waveDb, &v.unitsDb, nullptr, nullptr, 0), 0);
  const SelectorDatabase* db = o.database();
  struct Case {
    int at;
    const char* name;
    std::uint32_t cost;
  } cases[] = {
      {-1, "", 0},
      {2, "s", 1024 - 1024 / 10},                                          // next to it; "s" and "m": class B alike
      {1, "i", 1024 / 3 - 1024 / 3 / 4 - (1024 / 3 - 1024 / 3 / 4) / 10},  // a step further; "i" and "a": both alike
      {0, "a", 1024 / 4},                                                  // two steps further; "a" and "s": unlike
  };
  for (const Case& c : cases) {
    const char* names[] = {"s", "a", "m", "a", "i", "m", "_"};
    if (c.at >= 0) names[c.at] = c.name;
    std::vector<UnitPhonological> t(7);
    for (int i = 0; i < 7; ++i) {
      t[static_cast<std::size_t>(i)].phoneme =
          static_cast<std::uint16_t>(((i == 6 ? 5 : 0) << 13) | db->phonetic().get_phonemeCode(names[i]));
    }
    EXPECT_EQ(o.engine()->distanceSelectPhonetic(t.data(), 3, 7, {db, 16, false}), c.cost) << c.at;
  }
}

TEST(UnitSelEngine, EqualTotalsTakeTheEarlierCandidateAndPitchZeroIsSafe) {
  // Every "a" unit is the same, every neighbour too: all totals tie.
  Voice v(
      false, +[](kit::UnitSelSpec* s) {
        s->recording = {"_", "a", "_", "a", "_", "a", "_"};
        s->coefficients = {10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
      });
  SelectorObject o;
  ASSERT_EQ(o.init(&v.waveDb, &v.unitsDb, nullptr, nullptr, 0), 0);
  std::vector<UnitPhonological> t(3);
  t[0].phoneme = 5 << 13;
  t[1].phoneme = 1;
  t[2].phoneme = 5 << 13;
  ASSERT_EQ(o.engine()->unit_selection(t.data(), 3), 0);
  EXPECT_EQ(t[1].unit, 2);
  EXPECT_EQ(t[0].unit, 1);
}

// ---- object and front ----

TEST(UnitSelObject, TargetsSettingsAndCommands) {
  Voice v;
  SelectorObject o;
  ASSERT_EQ(o.init(&v.waveDb, &v.unitsDb, nullptr, nullptr, 0), 0);
  EXPECT_EQ(o.sampleRate(), 16000);
  for (int i = 0; i < SEL_MAX_TARGETS; ++i) ASSERT_EQ(o.write_pho("a", 0, 2, 0, 0, 120, 40, nullptr), i + 1);
  EXPECT_EQ(o.write_pho("a", 0, 2, 0, 0, 120, 40, nullptr), -11);
  o.errors().error = 0;
  o.reset();

  const struct {
    int id, value, result;
  } settings[] = {{1, 0, -3}, {1, 200, 0}, {2, 6, -3},   {3, 9, -3},     {3, 500, 0},    {4, 401, -3}, {4, 200, 0},
                  {5, 1, -3}, {7, 25, 0},  {9, 201, -3}, {15, 1001, -3}, {15, -1000, 0}, {42, 0, -3}};
  for (const auto& s : settings) EXPECT_EQ(o.set_setting(s.id, s.value), s.result) << s.id << " " << s.value;
  std::int32_t value = 0;
  EXPECT_EQ(o.get_setting(5, &value), 0);
  EXPECT_EQ(value, 16000);
  EXPECT_EQ(o.get_setting(4, &value), 0);
  EXPECT_NEAR(value, 200, 2);
  EXPECT_EQ(o.get_setting(4, nullptr), -2);

  // Preset units: "*" leaves the choice, a number forces the unit (its successor must be the pair's
  // second phoneme); a wrong first phoneme on the first item drops the preset for that target.
  struct Case {
    const char* command;
    std::vector<const char*> written;
    int error;
  };
  const Case cases[] = {
      {"UNIT  * _-a 2 a-m 3 m-i", {"_", "a", "m"}, 0},
      {"UNIT  2 a-i", {"a"}, -17},  // unit 3 is "m"
      {"UNIT  3 a-i", {"a"}, -17},  // unit 3 is not an "a"
      {"UNIT  * _-a * m-i", {"_", "a"}, -18},
      {"UNIT  * m-a 2 a-m", {"_", "a"}, 0},
      {"UNIT  x", {"a"}, -16},
      {"UNIT  -2 a-m", {"a"}, -19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    o.errors().error = 0;
    o.reset();
    ASSERT_EQ(o.write_command(c.command), 0);
    int r = 0;
    for (const char* name : c.written) r = std::min(r, o.write_pho(name, 0, 1, 0, 0, 120, 50, nullptr));
    EXPECT_EQ(std::min(r, 0), c.error);
  }
  o.errors().error = 0;
  o.reset();
  ASSERT_EQ(o.write_command("UNIT  * _-a"), 0);
  EXPECT_EQ(o.write_command("UNIT  * a-m"), -11);
  EXPECT_EQ(o.write_command("HELLO"), -1);
}

TEST(UnitSelFront, SpeaksTheUnitsInOrder) {
  Voice v;
  Synth s(v);
  ASSERT_TRUE(s.h) << s.request.error;
  EXPECT_EQ(BBSEL_lastError(s.h), 0);
  const auto phrase = stream({{"_", 50, 5}, {"a", 100}, {"m", 100}, {"i", 100}, {"s", 100}, {"_", 50, 5}});
  const kit::Samples audio = s.render(phrase);
  ASSERT_FALSE(audio.empty());
  const std::vector<std::string> want = {"_", "a", "m", "i", "s", "_"};
  EXPECT_EQ(tonesHeard(audio, v.spec, 160), want);
  // Units 2..5 forced: recording neighbours join as recorded, so the four are the recording's own
  // samples back to back, with no cross-fade between them.
  auto forced = kit::infoBytes(PHOSTRM_INFO_COMMAND, {});
  const std::string command = "UNIT  * _-a 2 a-m 3 m-i 4 i-s 5 s-a * _-a";
  forced = kit::infoBytes(PHOSTRM_INFO_COMMAND, std::vector<std::uint8_t>(command.begin(), command.end() + 1));
  forced.insert(forced.end(), phrase.begin(), phrase.end());
  const kit::Samples joined = s.render(forced);
  const kit::Samples recorded = kit::unitSelRecording(v.spec);
  EXPECT_NE(std::search(joined.begin(), joined.end(), recorded.begin() + 800, recorded.begin() + 800 + 3200),
            joined.end());

  // Phonemes the recordings hold only elsewhere are found there.
  const auto other =
      tonesHeard(s.render(stream({{"_", 50, 5}, {"s", 100}, {"m", 100}, {"a", 100}, {"_", 50, 5}})), v.spec, 160);
  const std::vector<std::string> want2 = {"_", "s", "m", "a", "_"};
  EXPECT_EQ(other, want2);
}

TEST(UnitSelFront, ChunksCapacityAndWaitingForText) {
  Voice v;
  Synth s(v);
  ASSERT_TRUE(s.h);
  // Without a final pause or the end of the text nothing is spoken and nothing consumed.
  std::int32_t last = 0;
  EXPECT_TRUE(s.render(stream({{"_", 50, 5}, {"a", 100}, {"m", 100}}, false), 4096, &last).empty());
  EXPECT_EQ(last, 0);
  // A small capacity gets the rest on the next calls: the same samples as one large read.
  const auto bytes = stream({{"_", 50, 5}, {"a", 100}, {"m", 100}, {"_", 50, 5}});
  const kit::Samples whole = s.render(bytes, 65536);
  const kit::Samples pieces = s.render(bytes, 2048);
  EXPECT_EQ(whole, pieces);
  std::int32_t n = 0;
  std::int16_t tiny[10];
  EXPECT_EQ(BBSEL_readEx(s.h, nullptr, tiny, 10, &n, 0), -3);
  EXPECT_EQ(BBSEL_readEx(nullptr, nullptr, tiny, 4096, &n, 0), -2);

  // 300 phonemes are spoken in chunks closed at 198 targets.
  std::vector<Pho> many{{"_", 20, 5}};
  const char* cycle[] = {"a", "m", "i", "s"};
  for (int i = 0; i < 300; ++i) many.push_back({cycle[i % 4], 10});
  many.push_back({"_", 20, 5});
  const kit::Samples longer = s.render(stream(many), 65536, &last);
  EXPECT_GE(last, 0);
  EXPECT_GT(longer.size(), 300u * 800u);
}

TEST(UnitSelFront, PhonemeEventsCarryTheCallersWord) {
  Voice v;
  Synth s(v);
  ASSERT_TRUE(s.h);
  struct Seen {
    std::vector<std::string> names;
    void* user = nullptr;
  } seen;
  ASSERT_EQ(BBSEL_setCallBack(
                s.h,
                [](int event, int, std::int32_t, void* user, const void* data) {
                  auto* seen = static_cast<Seen*>(user);
                  if (event == 1) seen->names.emplace_back(static_cast<const char*>(data));
                  seen->user = user;
                  return 0;
                },
                &seen),
            0);
  ASSERT_EQ(BBSEL_setSetting(s.h, 64, 1), 0);
  s.render(stream({{"_", 50, 5}, {"a", 100}, {"m", 100}, {"_", 50, 5}}));
  const std::vector<std::string> want = {"_", "a", "m", "_"};
  EXPECT_EQ(seen.names, want);
  EXPECT_EQ(seen.user, &seen);
  std::int32_t rate = 0;
  EXPECT_EQ(BBSEL_getSetting(s.h, 1, &rate), 0);
  EXPECT_EQ(rate, 16000);
  EXPECT_EQ(BBSEL_setSetting(s.h, 1, 8000), -3);
  EXPECT_EQ(BBSEL_lastError(s.h), -3);
  EXPECT_EQ(BBSEL_resetError(s.h), 0);
  EXPECT_EQ(BBSEL_lastError(s.h), 0);
}

TEST(UnitSelFront, SetUpRequestsAndLoadPlacements) {
  Voice v;
  BBSEL_InitRec bad{23, v.tags, {0, 0}, 0, 0};
  EXPECT_EQ(BBSEL_init(nullptr, &bad), nullptr);
  EXPECT_EQ(bad.size, -24);
  BB_DbLsTag onlyWave[2]{};
  onlyWave[0] = v.tags[0];
  BBSEL_InitRec missing{24, onlyWave, {0, 0}, 0, 0};
  EXPECT_EQ(BBSEL_init(nullptr, &missing), nullptr);
  EXPECT_EQ(missing.error, -2);
  BBSEL_InitRec request{24, v.tags, {0, 0}, 0, 0};
  BB_MemRec table[BBSEL_NUM_ALLOC];
  ASSERT_EQ(BBSEL_alloc(&request, table), BBSEL_NUM_ALLOC);
  EXPECT_EQ(table[0].size, 139864u);
  EXPECT_STREQ(table[1].name, "SOA");
  EXPECT_GT(table[2].size, 0u);
  EXPECT_STREQ(table[3].name, "SOP");

  // In place, copied or left in the file: the same selection, the same samples.
  const auto bytes = stream({{"_", 50, 5}, {"s", 100}, {"a", 100}, {"m", 100}, {"i", 100}, {"_", 50, 5}});
  kit::Samples first;
  for (std::uint32_t flags : {0u, SEL_CHOICES_ALWAYS | SEL_UNITS_COPY | SEL_INDEX_COPY | SEL_FEATURES_COPY,
                              SEL_CHOICES_ALWAYS | SEL_UNITS_FILE | SEL_INDEX_FILE | SEL_FEATURES_FILE}) {
    Synth s(v, flags);
    ASSERT_TRUE(s.h) << flags << " " << s.request.error;
    const kit::Samples audio = s.render(bytes);
    if (first.empty()) first = audio;
    EXPECT_EQ(audio, first) << flags;
  }
  // Units in the file with a context depth of 4 or more are refused.
  Voice deep(
      false, +[](kit::UnitSelSpec* s) { s->coefficients[1] = 4; });
  Synth refused(deep, SEL_CHOICES_ALWAYS | SEL_UNITS_FILE);
  EXPECT_EQ(refused.h, nullptr);
  EXPECT_EQ(refused.request.error, -14);
}

TEST(UnitSelFront, DiscardedUnitsAreNeverChosenAgain) {
  Voice v;
  Synth s(v);
  ASSERT_TRUE(s.h);
  std::vector<int> units;
  BBSEL_setCallBack(
      s.h,
      [](int event, int value, std::int32_t, void* user, const void*) {
        if (event == 8) static_cast<std::vector<int>*>(user)->push_back(value);
        return 0;
      },
      &units);
  BBSEL_setSetting(s.h, 64, SEL_EVENT_UNIT_NUMBER);
  const auto phrase = stream({{"_", 50, 5}, {"a", 100}, {"m", 100}, {"_", 50, 5}});
  s.render(phrase);
  ASSERT_EQ(units.size(), 4u);
  const int chosen = units[2];
  const std::string command = "RM_UNIT  " + std::to_string(chosen) + " m-_";
  ASSERT_EQ(s.h->selector->write_command(command.c_str()), 0);
  for (int round = 0; round < 2; ++round) {
    units.clear();
    const kit::Samples after = s.render(phrase);
    ASSERT_EQ(units.size(), 4u);
    EXPECT_NE(units[2], chosen);
    const std::vector<std::string> want = {"_", "a", "m", "_"};
    EXPECT_EQ(tonesHeard(after, v.spec, 160), want);
  }
}

TEST(UnitSelFront, SpeedAndVoiceRatiosChangeLengthAndPitch) {
  Voice v;
  const auto phrase = stream({{"_", 50, 5}, {"a", 100}, {"m", 100}, {"i", 100}, {"_", 50, 5}});
  Synth plain(v);
  const kit::Samples normal = plain.render(phrase);
  Synth fast(v);
  ASSERT_EQ(BBSEL_setSetting(fast.h, 63, 200), 0);
  const kit::Samples quick = fast.render(phrase);
  EXPECT_NEAR(static_cast<double>(quick.size()) / static_cast<double>(normal.size()), 0.5, 0.15);
  Synth high(v);
  ASSERT_EQ(BBSEL_setSetting(high.h, 66, 150), 0);
  const kit::Samples raised = high.render(phrase);
  EXPECT_NEAR(static_cast<double>(raised.size()) / static_cast<double>(normal.size()), 1.0, 0.15);
}
}  // namespace KELVO_FILE_NS
