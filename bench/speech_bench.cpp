// The diphone synthesizer's real-time factor (seconds of speech made per second of CPU) on a long
// phoneme stream of the kit's diphone voice, for each coding; PICOLA's and the resampler's throughput
// in samples per CPU second; the unit-selection synthesizer's time per chunk of 198 targets; the whole
// engine's real-time factor from text (analysis plus diphone synthesis), and what an open voice takes.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "core/diphone/MBRE.h"
#include "core/front/ZedTTS.h"
#include "core/phostrm/PHOSTRM.h"
#include "core/picola/BB_Picola.h"
#include "core/unitsel/BBSEL.h"
#include "speech/SpeechVoice.h"
#include "support/voicekit/VoiceKit.h"

using namespace speech;

namespace {

// Processor time of the whole process, so only the difference between two calls means anything;
// time spent waiting for the disk or the processor stays out.
double cpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// Appends whole words until their durations reach the asked length, so the stream runs over by
// less than one word. A word lasts 740 ms: for 600 s the loop stops after 811 words, at 600,140
// ms.
std::vector<std::uint8_t> longStream(double seconds) {
  const kit::Phoneme word[] = {{"_", 80, {}},           {"m", 70, {}},           {"a", 140, {{20, 130}, {80, 150}}},
                               {"s", 110, {}},          {"i", 120, {{50, 170}}}, {"m", 60, {}},
                               {"a", 160, {{100, 110}}}};
  std::vector<std::uint8_t> out;
  double ms = 0;
  while (ms < seconds * 1000) {
    for (const auto& p : word) {
      const auto b = kit::phonemeBytes(p);
      out.insert(out.end(), b.begin(), b.end());
      ms += p.duration;
    }
  }
  // The last pause comes on top of the asked length, since its 100 ms are not added to ms.
  for (const auto& b : {kit::phonemeBytes({"_", 100, {}}), kit::infoBytes(PHOSTRM_INFO_FLUSH, {})}) {
    out.insert(out.end(), b.begin(), b.end());
  }
  out.push_back(0);
  return out;
}

// Times one coding over the whole stream. The synthesizer allocates nothing here by itself:
// MBRE_alloc fills the table with block sizes, this function supplies the memory, and MBRE_init
// builds the object in it. The database, descriptor and tags are locals that the object is given
// by pointer, so they have to live until MBRE_free. A failed setup returns without printing a
// line.
void diphone(int coding, std::uint16_t flags, const std::vector<std::uint8_t>& streamBytes) {
  std::vector<std::uint8_t> db = kit::diphoneDatabase(kit::kitDiphoneSpec(coding));
  BB_DbIdTag desc{db.data(), {}, BB_DB_MEMORY | BB_DB_BOUNDED, 0, static_cast<std::uint32_t>(db.size())};
  // The second entry stays zeroed: an empty tag ends such a list, as the walk over dbList in
  // engine() shows.
  BB_DbLsTag tags[2]{};
  std::memcpy(tags[0].tag, "MBR", 4);
  tags[0].db = &desc;
  MBRE_InitRec request{16, flags, tags, nullptr, 0};
  BB_MemRec table[MBRE_NUM_BLOCKS];
  if (MBRE_alloc(&request, table) != MBRE_NUM_BLOCKS) return;
  std::vector<std::vector<std::uint64_t>> blocks;
  for (BB_MemRec& r : table) {
    // Sizes are rounded up to whole 64-bit words, which also aligns each block to them: 20 bytes
    // become 3 words, 24 bytes. When the outer vector grows it moves the inner ones, so the base
    // pointers already stored stay valid.
    blocks.emplace_back((r.size + 7) / 8);
    r.base = r.size ? blocks.back().data() : nullptr;
  }
  MBRE_Obj* o = MBRE_init(table, tags, &request);
  if (!o || MBRE_lastError(o) != 0) return;
  std::vector<std::uint8_t> stream = streamBytes;
  BB_MmIdTag mm{stream.data(), {}, static_cast<std::int32_t>(stream.size()), BB_MM_MEMORY | BB_MM_READ};
  BB_MmHndlTag* h = BB_mmOpen(&mm, 1);
  std::vector<std::int16_t> out(2560);
  long samples = 0;
  const double start = cpuSeconds();
  for (;;) {
    std::int32_t n = 0;
    const std::int32_t r = MBRE_readEx(o, h, out.data(), static_cast<std::int32_t>(out.size()), &n, 0);
    samples += n;
    // Samples are added before this test, so those delivered along with an error still count. Each
    // read overwrites the last one's output, as only the amount matters.
    if (r < 0 || n == 0) break;
  }
  const double cpu = cpuSeconds() - start;
  const double speech = samples / 16000.0;
  std::printf("diphone coding %d flags 0x%04X: %.1f s of speech in %.3f s CPU, real-time factor %.0f\n", coding, flags,
              speech, cpu, cpu > 0 ? speech / cpu : 0.0);
  BB_mmClose(h);
  MBRE_free(o, table);
}

void picola(int percent, const kit::Samples& in) {
  // Static, so both calls from main share one object, and BB_Picola_init has to run before
  // anything else touches it.
  static BB_Picola p;
  BB_Picola_init(&p, 16000);
  BB_Picola_SetRatio(&p, percent);
  kit::Samples input = in;
  std::vector<std::int16_t> out(4096);
  long written = 0;
  const double start = cpuSeconds();
  BB_IOBuffer_Def(&p.in, input.data(), static_cast<std::int32_t>(input.size()));
  for (;;) {
    // Hands the same memory over again as an empty buffer each round; the input buffer is defined
    // once and keeps its position between rounds.
    BB_IOBuffer_Def(&p.out, out.data(), static_cast<std::int32_t>(out.size()));
    std::int32_t done = 0;
    written += BB_Picola_process(&p, &done, 60, 350);
    // Room left in the output means the input gave no more. If the last samples fill the buffer
    // exactly, one more round finds that out.
    if (p.out.position < p.out.length) break;
  }
  const double cpu = cpuSeconds() - start;
  // The rate is of samples read, not written, so that ratios compare: 4,800,000 samples in 2 s
  // print as 2.40.
  std::printf("PICOLA %d%%: %zu samples in, %ld out, %.2f M input samples per CPU second\n", percent, input.size(),
              written, cpu > 0 ? input.size() / cpu / 1e6 : 0.0);
}

void resampler(int percent, const kit::Samples& in) {
  std::vector<std::int16_t> area(8192);
  BB_Resamp r;
  BB_Resamp_Init(&r, 2048, area.data(), static_cast<std::int32_t>(area.size()));
  BB_Resamp_SetRatio(&r, percent);
  long written = 0;
  const double start = cpuSeconds();
  for (std::size_t at = 0; at < in.size();) {
    // Goes in as the samples offered and comes back as the samples taken, which is how far the
    // position moves. The 2048 matches the block size given to BB_Resamp_Init.
    std::int32_t count = static_cast<std::int32_t>(std::min<std::size_t>(2048, in.size() - at));
    written += BB_Resamp_process(&r, in.data() + at, &count);
    at += static_cast<std::size_t>(count);
  }
  const double cpu = cpuSeconds() - start;
  std::printf("resampler %d%%: %zu samples in, %ld out, %.2f M input samples per CPU second\n", percent, in.size(),
              written, cpu > 0 ? in.size() / cpu / 1e6 : 0.0);
}

// A high-water mark that never falls, in kilobytes on Linux.
long peakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Chunks close at 198 targets when no pause comes first: a long stream without pauses is all full chunks.
void unitSelection(const std::string& root) {
  const std::string ini = test::installVoice(test::unitSelectionVoice("benchunits"), root);
  BB_DbLsTag* list = nullptr;
  if (ini.empty() || BB_dbLsRead(ini.c_str(), nullptr, BB_DBLS_RAM, nullptr, nullptr, &list) != 0) return;
  BBSEL_InitRec request{24, list, {0, 0}, 0, 0};
  BBSEL_Handle* h = BBSEL_init(nullptr, &request);
  // The list remains this function's to free, here and at the end, where it goes after the handle
  // that was opened on it.
  if (!h) {
    BB_dbLsFree(list);
    return;
  }
  std::vector<std::uint8_t> bytes;
  auto add = [&bytes](const std::vector<std::uint8_t>& b) { bytes.insert(bytes.end(), b.begin(), b.end()); };
  const char* names[] = {"m", "a", "s", "i"};
  // 9,900 phonemes, enough for 50 full chunks; the pauses at both ends come on top.
  constexpr int kTargets = 198 * 50;
  add(kit::phonemeBytes({"_", 80, {}}));
  for (int i = 0; i < kTargets; ++i) {
    // Even places hold m or s and get 3, odd ones hold a or i and get 1.
    add(kit::infoBytes(PHOSTRM_INFO_SYLLABLE, {static_cast<std::uint8_t>(i % 2 ? 1 : 3), 0}));
    add(kit::phonemeBytes({names[i % 4], 90, {{50, 120}}}));
  }
  add(kit::phonemeBytes({"_", 80, {}}));
  add(kit::infoBytes(PHOSTRM_INFO_FLUSH, {}));
  bytes.push_back(0);
  BB_MmIdTag mm{bytes.data(), {}, static_cast<std::int32_t>(bytes.size()), BB_MM_MEMORY | BB_MM_READ};
  BB_MmHndlTag* stream = BB_mmOpen(&mm, 1);
  std::vector<std::int16_t> out(65536);
  long samples = 0;
  int chunks = 0;
  const double start = cpuSeconds();
  // The guard bounds the reads even if the end is never reported. A zero result with samples goes
  // on; only zero with none ends the stream.
  for (int guard = 0; guard < 100000; ++guard) {
    std::int32_t n = 0;
    const std::int32_t r = BBSEL_readEx(h, stream, out.data(), static_cast<std::int32_t>(out.size()), &n, 0);
    if (r > 0) ++chunks;
    samples += n;
    if (r < 0 || (r == 0 && n == 0)) break;
  }
  const double cpu = cpuSeconds() - start;
  std::printf("unit selection: %d chunks of up to 198 targets, %.1f ms CPU per chunk, real-time factor %.0f\n", chunks,
              chunks ? cpu * 1000 / chunks : 0.0, cpu > 0 ? samples / 16000.0 / cpu : 0.0);
  BB_mmClose(stream);
  BBSEL_free(h);
  BB_dbLsFree(list);
}

// Adds up the audio during ZedTTS_Write: a is a byte count of 16-bit samples, so 3200 bytes add
// 1600. The context is the address of samples in engine().
void countSamples(void* context, std::int32_t type, std::int32_t a, std::int32_t, const void*, std::int32_t) {
  if (type == 3) *static_cast<long*>(context) += a / 2;
}

// Text to samples through the engine front, the way the speech API writes a file.
void engine(const std::string& root) {
  const std::string ini = test::installVoice(test::diphoneVoice("benchdiphone"), root);
  // Taken after the voice is installed, to leave that out of the growth. The earlier benches have
  // already raised the peak, so only memory beyond theirs shows.
  const long before = peakKilobytes();
  ZEDTTS* e = ZedTTS_Create((root + "/benchdiphone").c_str());
  if (!e || ZedTTS_Open(e, ini.c_str()) != 0) {
    std::printf("engine: the kit voice does not open\n");
    ZedTTS_Close(e);
    return;
  }
  const long opened = peakKilobytes();
  std::size_t databases = 0;
  for (BB_DbLsTag* t = e->dbList; t->tag[0]; ++t) databases += t->db ? t->db->size : 0;
  std::size_t blocks = 0;
  for (std::uint32_t size : e->zedile->blockSizes) blocks += size;
  std::printf(
      "engine: an open kit voice holds %zu bytes of databases and %zu bytes of core blocks; peak memory "
      "grew by %ld kB\n",
      databases, blocks, opened - before);
  std::string text;
  // Every fifth phrase ends in a full stop, which makes 80 sentences of five phrases, 6,800
  // characters.
  for (int i = 0; i < 400; ++i) text += i % 5 == 4 ? "mama sami mi ma. " : "mama sami mi ma, ";
  long samples = 0;
  ZedTTS_SetCallback(e, countSamples, 2);
  ZedTTS_SetSettings(e, 12, reinterpret_cast<std::intptr_t>(&samples));
  const double start = cpuSeconds();
  const int r = ZedTTS_Write(e, text.c_str(), nullptr, -1);
  const double cpu = cpuSeconds() - start;
  std::printf(
      "engine: %zu characters of text, %.1f s of speech in %.3f s CPU, real-time factor %.0f (result %d); "
      "peak memory %ld kB\n",
      text.size(), samples / 16000.0, cpu, cpu > 0 ? samples / 16000.0 / cpu : 0.0, r, peakKilobytes());
  ZedTTS_Close(e);
}

}  // namespace

int main() {
  const auto stream = longStream(600);
  diphone(1, 0, stream);
  diphone(4, 0, stream);
  diphone(2, 0, stream);
  diphone(2, 0x00D8, stream);
  // 300 s of a steady vowel, 4,800,000 samples, shared by the four throughput runs.
  const kit::Samples voice = kit::vowel(130, 16000, kit::vowelFormants('a'), 16000 * 300);
  picola(50, voice);
  picola(200, voice);
  resampler(80, voice);
  resampler(200, voice);
  // The process ID keeps runs at the same time apart; both voices are installed below this
  // directory.
  const std::string root = "/tmp/kelvo-speech-bench-" + std::to_string(::getpid());
  unitSelection(root);
  engine(root);
  // With an error code the removal does not throw, so a failed clean-up leaves the exit status
  // alone.
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  return 0;
}
