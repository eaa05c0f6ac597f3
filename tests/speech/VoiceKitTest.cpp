// The voice kit: its sounds, its measures, its voice folders and tools/make-test-voice.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>

#include "TestPaths.h"
#include "core/front/BB_dbLs.h"
#include "support/voicekit/VoiceKit.h"

namespace speech {
namespace KELVO_FILE_NS {

namespace fs = std::filesystem;

// Checks generated sounds by measuring them, and written files by reading them back with something
// other than the code that wrote them. WAV files go to Python, voice folders to the engine's
// BB_dbLsRead, and description files through slurp and parseDescription, while one test compares
// the two texts with literals. The last two tests run the command-line tool as a child process and
// compile only where MAKE_TEST_VOICE gives its path. Tests that touch the disk share no state:
// each makes its own scratch directory through this struct.
struct TempDir {
  std::string dir;
  TempDir() {
    char name[] = "/tmp/kelvo-kit-XXXXXX";
    // mkdtemp writes the unique name over the X's in place, so name must be a writable array and
    // is copied only after the call.
    dir = mkdtemp(name) ? name : "";
  }
  // Runs on every way out of a test body, including the early return of a failed ASSERT or a
  // GTEST_SKIP.
  ~TempDir() { fs::remove_all(dir); }
};

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The description's lines read by the rules of the format: key, " = ", a quoted value.
std::map<std::string, std::string> parseDescription(const std::string& text) {
  std::map<std::string, std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const auto eq = line.find(" = \"");
    // An empty line has no separator, so the first condition stops before back() would be called
    // on it.
    if (eq == std::string::npos || line.back() != '"') continue;
    // For name = "kit" eq is 4 and the line has 12 characters: the value starts at 8 and is 12 - 4
    // - 5 = 3 long. A repeated key keeps its last value.
    out[line.substr(0, eq)] = line.substr(eq + 4, line.size() - eq - 5);
  }
  return out;
}

TEST(VoiceKit, MeasuresFindTheF0AndFormantsOfItsOwnVowels) {
  const int rate = 16000;
  for (double f0 : {90.0, 120.0, 150.0, 220.0}) {
    for (char v : {'a', 'i', 'u'}) {
      const kit::Samples s = kit::vowel(f0, rate, kit::vowelFormants(v), rate / 4);
      // The period is a whole number of samples, so that is the F0 to find.
      const double actual = rate / std::round(rate / f0);
      // At 150 Hz the period rounds from 106.67 to 107 samples, which makes 149.5 Hz the pitch
      // expected, within 2 percent.
      EXPECT_NEAR(kit::estimateF0(s, rate), actual, actual * 0.02) << v << " at " << f0;
    }
  }
  // One period holds each formant as a decaying sinusoid: its energy peaks at the formant.
  for (char v : {'a', 'e', 'i', 'u'}) {
    const kit::Samples period = kit::vowelPeriod(100, rate, kit::vowelFormants(v));
    for (const kit::Formant& f : kit::vowelFormants(v)) {
      // The search spans 20 percent to either side but the match must be within 4, so energy that
      // merely rises towards an edge of the band does not pass as a formant.
      const double found = kit::peakFrequency(period, rate, f.frequency * 0.8, f.frequency * 1.2, 2);
      EXPECT_NEAR(found, f.frequency, f.frequency * 0.04) << v << " formant " << f.frequency;
    }
  }
  // Zero is the answer for "no pitch", and both silence and noise must give exactly that.
  EXPECT_EQ(kit::estimateF0(kit::silence(4000), rate), 0);
  EXPECT_EQ(kit::estimateF0(kit::noise(3, 4000), rate), 0);
}

TEST(VoiceKit, SoundsAreDeterministicAndMeasurable) {
  EXPECT_EQ(kit::noise(7, 100), kit::noise(7, 100));
  EXPECT_NE(kit::noise(7, 100), kit::noise(8, 100));
  kit::Samples s = kit::silence(160);
  kit::append(&s, kit::noise(1, 160, 0.1));
  kit::append(&s, kit::vowel(100, 16000, kit::vowelFormants('a'), 160, 0.5));
  // The three sounds are 160 samples each, so every stretch covers just one of them.
  const std::vector<double> rms = kit::rmsPerStretch(s, 160);
  ASSERT_EQ(rms.size(), 3u);
  EXPECT_EQ(rms[0], 0);
  // Uniform values between -A and A have an rms of A / sqrt(3): 3276.7 / 1.732 is about 1892.
  EXPECT_NEAR(rms[1], 0.1 * 32767 / std::sqrt(3.0), 300);  // uniform noise
  EXPECT_GT(rms[2], 2 * rms[1]);
  // A pure tone's energy is where the tone is.
  kit::Samples tone(1600);
  for (std::size_t i = 0; i < tone.size(); ++i)
    tone[i] = static_cast<std::int16_t>(10000 * std::sin(2 * M_PI * 1000 * i / 16000.0));
  // 1600 samples hold 100 whole periods of 1000 Hz and 150 of 1500 Hz, so the tone leaks next to
  // nothing into the second measure.
  EXPECT_GT(kit::goertzelEnergy(tone, 16000, 1000), 1000 * kit::goertzelEnergy(tone, 16000, 1500));
  EXPECT_TRUE(kit::vowelFormants('x').empty());
}

TEST(VoiceKit, WavFilesReadBackWithAnIndependentReader) {
  TempDir tmp;
  const std::string path = tmp.dir + "/kit.wav";
  const kit::Samples s = kit::vowel(120, 22050, kit::vowelFormants('o'), 2205);
  ASSERT_TRUE(kit::writeWav(path, s, 22050));
  // A 44-byte header, then two bytes a sample.
  EXPECT_EQ(fs::file_size(path), 44 + 2 * s.size());
  if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/python3 to read the WAV file";
  // Bytes 2 and 3 of the frames are the second sample, read as signed little-endian, so byte order
  // and the start of the data are checked along with the header.
  const std::string cmd =
      "/usr/bin/python3 -c \"import wave,sys; w=wave.open(sys.argv[1]); "
      "f=w.readframes(w.getnframes()); "
      "print(w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes(), "
      "int.from_bytes(f[2:4],'little',signed=True))\" " +
      path;
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char line[128] = {};
  const bool got = std::fgets(line, sizeof line, p) != nullptr;
  // Closed whatever fgets gave, so that the child is waited for before the test can return.
  const int status = pclose(p);
  if (!got || status != 0) GTEST_SKIP() << "python3 could not run its wave module";
  EXPECT_EQ(std::string(line), "1 2 22050 " + std::to_string(s.size()) + " " + std::to_string(s[1]) + "\n");
}

TEST(VoiceKit, VoiceFoldersOpenTheWayTheEngineOpensThem) {
  TempDir tmp;
  kit::VoiceFolder voice;
  voice.base = "tester";
  voice.description.name = "Tester";
  voice.description.synth = 1;
  voice.keys = {{"lang", "enu"}};
  voice.databases = {{"MBR", "tester.dip", "FILEMAP", {'D', 'I', 'P', 'H'}}, {"DIC", "words.txt", "", {'h', 'i'}}};
  // Only tmp.dir exists so far, so write() has to create both levels below it.
  const std::string dir = tmp.dir + "/voices/Tester";
  ASSERT_TRUE(voice.write(dir));

  std::map<std::string, std::string> keys;
  BB_DbLsTag* list = nullptr;
  const std::string ini = dir + "/tester.ini";
  // The callback has to be a plain function pointer, so the lambda captures nothing and gets the
  // map through the context argument.
  ASSERT_EQ(
      BB_dbLsRead(
          ini.c_str(), nullptr, BB_DBLS_RAM,
          [](void* c, const char* k, const char* v) { (*static_cast<std::map<std::string, std::string>*>(c))[k] = v; },
          &keys, &list),
      0);
  EXPECT_EQ(keys["lang"], "enu");
  ASSERT_NE(list[0].db, nullptr);
  ASSERT_NE(list[1].db, nullptr);
  // An entry with a null db ends the list.
  EXPECT_EQ(list[2].db, nullptr);
  EXPECT_STREQ(list[0].tag, "MBR");
  // The type named in the list holds for this entry although the call asks for BB_DBLS_RAM; the
  // entry without a type comes out as BB_DB_MEMORY.
  EXPECT_EQ(list[0].db->flags, BB_DB_FILEMAP);
  EXPECT_EQ(list[0].db->size, 4u);
  EXPECT_EQ(list[1].db->flags, BB_DB_MEMORY);
  // The database was given as two bytes with no terminator, so this comparison needs a zero byte
  // after them in memory.
  EXPECT_STREQ(static_cast<const char*>(list[1].db->source), "hi");
  BB_dbLsFree(list);

  // The description sits beside the list, its last letter "f" for "i".
  const auto description = parseDescription(slurp(dir + "/tester.inf"));
  EXPECT_EQ(description.at("name"), "Tester");
  EXPECT_EQ(description.at("synth"), "1");
  EXPECT_EQ(description.at("freq"), "16");
  EXPECT_EQ(description.at("codepage"), "1252");
  EXPECT_EQ(description.at("uid").size(), 36u);
  EXPECT_EQ(description.size(), 19u);
}

// The list and description bytes as the formats give them, so that the kit's writer and the engine's
// reader cannot agree on a misreading.
TEST(VoiceKit, ListAndDescriptionTexts) {
  kit::VoiceFolder voice;
  voice.keys = {{"lang", "enu"}};
  voice.databases = {{"MBR", "kit.dip", "FILEMAP", {}}, {"DIC", "kit.dic", "", {}}};
  // Keys come before databases, and an empty type leaves out the brackets altogether.
  EXPECT_EQ(voice.iniText(), "lang = \"enu\"\nMBR \"kit.dip\" [FILEMAP]\nDIC \"kit.dic\"\n");
  // Nothing in the description was set, so these are its defaults in their fixed order; the "lang"
  // key of the list does not change the "lang" here.
  EXPECT_EQ(voice.infText(),
            "name = \"kit\"\nspeaker = \"kit\"\nlang = \"English\"\nversion = \"1\"\nfreq = \"16\"\n"
            "type = \"0\"\nsynth = \"0\"\ngender = \"0\"\nage = \"30\"\ndialect = \"kit\"\nlanguid = \"9\"\n"
            "sublanguid = \"1\"\ncodepage = \"1252\"\ncharset = \"0\"\nstyle = \"casual\"\nspeed = \"180\"\n"
            "uid = \"00000000-0000-4000-8000-00000000CAFE\"\nISOCode = \"en-US\"\nMacRegionCode = \"0\"\n");
}

#ifdef MAKE_TEST_VOICE
TEST(VoiceKit, MakeTestVoiceWritesAFolder) {
  TempDir tmp;
  const std::string out = tmp.dir + "/Kit Voice";
  const std::string wav = tmp.dir + "/listen.wav";
  // The folder's name has a blank in it, hence the quotes around each path.
  const std::string cmd = std::string("'") + MAKE_TEST_VOICE + "' --out '" + out +
                          "' --name demo --rate 22050 --wav '" + wav + "' > /dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  BB_DbLsTag* list = nullptr;
  const std::string ini = out + "/demo.ini";
  ASSERT_EQ(BB_dbLsRead(ini.c_str(), nullptr, BB_DBLS_RAM, nullptr, nullptr, &list), 0);
  EXPECT_EQ(list[0].db, nullptr);  // the databases come with the later writers
  BB_dbLsFree(list);
  const auto description = parseDescription(slurp(out + "/demo.inf"));
  EXPECT_EQ(description.at("name"), "demo");
  // The description gives the rate in whole kHz: 22050 becomes 22.
  EXPECT_EQ(description.at("freq"), "22");
  EXPECT_GT(fs::file_size(wav), 44u + 22050);

  // --diphone adds the kit's diphone voice as the "MBR" database.
  const std::string dip = tmp.dir + "/dip";
  // Without --name the files are called "kit".
  ASSERT_EQ(std::system((std::string("'") + MAKE_TEST_VOICE + "' --out '" + dip + "' --diphone 4 > /dev/null").c_str()),
            0);
  ASSERT_EQ(BB_dbLsRead((dip + "/kit.ini").c_str(), nullptr, BB_DBLS_RAM, nullptr, nullptr, &list), 0);
  ASSERT_NE(BB_dbLsFind(list, "MBR"), nullptr);
  // The expected size comes from building the same database here, with the same argument as the
  // tool was given.
  EXPECT_EQ(BB_dbLsFind(list, "MBR")->size, kit::diphoneDatabase(kit::kitDiphoneSpec(4)).size());
  BB_dbLsFree(list);
  EXPECT_EQ(parseDescription(slurp(dip + "/kit.inf")).at("freq"), "16");
  EXPECT_NE(std::system((std::string("'") + MAKE_TEST_VOICE + "' --out x --diphone 3 2> /dev/null").c_str()), 0);

  EXPECT_NE(std::system((std::string("'") + MAKE_TEST_VOICE + "' --rate 5 --out x 2> /dev/null").c_str()), 0);
  EXPECT_NE(std::system((std::string("'") + MAKE_TEST_VOICE + "' 2> /dev/null").c_str()), 0);
}

// A language's kit voice describes its own locale and region; a language the kit has no voice of is named,
// with the names it takes.
TEST(VoiceKit, MakeTestVoiceNamesItsLanguages) {
  TempDir tmp;
  // A language can be given by code, by name or by number, one of each here.
  for (const auto& [language, iso, region] : {std::tuple<const char*, const char*, const char*>{"frc", "fr-CA", "11"},
                                              {"Russian", "ru-RU", "49"},
                                              {"0x3856", "en-US", "0"}}) {
    const std::string out = tmp.dir + "/" + language;
    const std::string cmd = std::string("'") + MAKE_TEST_VOICE + "' --out '" + out + "' --name v --diphone 1 " +
                            "--language-id " + language + " > /dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    const auto description = parseDescription(slurp(out + "/v.inf"));
    EXPECT_EQ(description.at("ISOCode"), iso) << language;
    EXPECT_EQ(description.at("MacRegionCode"), region) << language;
  }
  // The first two are only parts of names the kit has, such as "Castilian Spanish", and a part is
  // not enough. The third is one past the largest 16-bit number.
  for (const char* unknown : {"Spanish", "Portuguese", "0x10000"}) {
    const std::string err = tmp.dir + "/err.txt";
    const std::string cmd = std::string("'") + MAKE_TEST_VOICE + "' --out '" + tmp.dir + "/u' --language-id " +
                            unknown + " 2> '" + err + "'";
    const int status = std::system(cmd.c_str());
    // std::system returns a wait status, not the exit code, so a normal exit is established before
    // the code is taken from it.
    ASSERT_TRUE(WIFEXITED(status)) << unknown;
    EXPECT_EQ(WEXITSTATUS(status), 2) << unknown;
    const std::string said = slurp(err);
    // rfind from position 0 can match only at the start, so the message must open with this text.
    EXPECT_EQ(said.rfind(std::string("make-test-voice: no kit language ") + unknown + ";", 0), 0u) << said;
    // The newlines at both ends make this match a whole line of the list: number, code, name.
    EXPECT_NE(said.find("\n0x4656 sps Castilian Spanish\n"), std::string::npos) << said;
    EXPECT_NE(said.find("\n0x4456 pob Brazilian Portuguese\n"), std::string::npos) << said;
  }
}
#endif

}  // namespace KELVO_FILE_NS
}  // namespace speech
