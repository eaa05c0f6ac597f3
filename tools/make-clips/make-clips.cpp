// make-clips: writes the placeholder announcement clips, one CAF file per entry
// of the clip table, all in one linear PCM format (16-bit mono at 8 kHz).
// Each is a short tone of its own pitch, shaped by a pattern of one to three
// beats, so clips tell apart by ear and by their samples; the space and the
// keep-alive clips are silence. The output is the same on every run.
//
//   make-clips DIR      (the repository keeps them in resources/clips)

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "announcements/AudioListFiles.h"
#include "audio/AudioFileIO.h"

namespace {

constexpr double kRate = 8000.0;
constexpr double kPi = 3.14159265358979323846;

std::vector<std::int16_t> clipSamples(int index, const std::string& name) {
  const bool silent = name == "space.caf" || name == "keep-alive-silence.caf";
  // Silence of its own length; sounds of 0.12 s.
  const int frames = silent ? (name == "space.caf" ? 800 : 1600) : 960;
  std::vector<std::int16_t> s(frames, 0);
  if (silent) return s;
  const double freq = 150.0 + 22.0 * index;
  const int beats = 1 + index % 3;
  for (int i = 0; i < frames; ++i) {
    const double t = i / kRate;
    const double phase = static_cast<double>(i) / frames * beats;
    // Each beat rises and falls; 8 ms ramps at the clip's ends avoid clicks.
    const double beat = std::sin(kPi * (phase - std::floor(phase)));
    const double ramp = std::fmin(1.0, std::fmin(i, frames - 1 - i) / 64.0);
    s[i] = static_cast<std::int16_t>(std::lround(9000.0 * beat * ramp * std::sin(2 * kPi * freq * t)));
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-clips DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  for (int i = 0; i < kelvo::kAudioListFileCount; ++i) {
    const std::string name = kelvo::kAudioListFileNames[i];
    audio::PcmAudio clip;
    clip.fileType = audio::kAudioFileCAFType;
    clip.format = audio::LinearPCMFormat(kRate, 1, 16, false);
    for (std::int16_t v : clipSamples(i, name)) {
      const auto u = static_cast<std::uint16_t>(v);
      clip.bytes.push_back(static_cast<std::uint8_t>(u & 0xff));
      clip.bytes.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    std::int32_t status = 0;
    if (!audio::WritePcmAudioFile(dir + "/" + name, clip, &status)) {
      std::fprintf(stderr, "make-clips: cannot write %s/%s (status %d)\n", dir.c_str(), name.c_str(), status);
      return 1;
    }
  }
  std::printf("%d clips in %s\n", kelvo::kAudioListFileCount, dir.c_str());
  return 0;
}
