#pragma once
// What `kelvo speak ... --events` printed and the sound file it wrote, for the speaking tests.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "audio/AudioFileIO.h"
#include "support/voicekit/VoiceKit.h"

namespace kelvo::e2e {

struct WordEvent {
  int start = 0;
  int length = 0;
  std::string text;
};

// The output's word events (lines "word START LENGTH ... "TEXT""), in order.
inline std::vector<WordEvent> wordEvents(const std::string& out) {
  std::vector<WordEvent> events;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("word ", 0) != 0) continue;
    WordEvent e;
    std::istringstream fields(line.substr(5));
    fields >> e.start >> e.length;
    const std::size_t quote = line.find('"');
    if (quote != std::string::npos) e.text = line.substr(quote + 1, line.rfind('"') - quote - 1);
    events.push_back(e);
  }
  return events;
}

struct Sound {
  bool read = false;
  std::string error;
  double seconds = 0;
  int loudest = 0;  // the largest sample, as 16-bit mono at 16 kHz
};

// F0 of the middle of the file's voiced stretches: the median over 50 ms windows that hold a period.
inline double medianF0(const std::vector<std::int16_t>& s) {
  std::vector<double> found;
  for (std::size_t at = 0; at + 800 <= s.size(); at += 800) {
    const speech::kit::Samples part(s.begin() + static_cast<std::ptrdiff_t>(at),
                                    s.begin() + static_cast<std::ptrdiff_t>(at + 800));
    if (speech::kit::rmsPerStretch(part, part.size())[0] < 300) continue;
    const double f0 = speech::kit::estimateF0(part, 16000, 40, 400);
    if (f0 > 0) found.push_back(f0);
  }
  if (found.empty()) return 0;
  std::sort(found.begin(), found.end());
  return found[found.size() / 2];
}

inline Sound soundFile(const std::string& path) {
  Sound sound;
  audio::PcmAudio audio;
  sound.read = audio::ReadPcmAudioFile(path, &audio, &sound.error);
  if (!sound.read) return sound;
  sound.seconds = audio.duration();
  for (std::int16_t s : audio::PcmAudioToMono16(audio, 16000)) {
    sound.loudest = std::max(sound.loudest, std::abs(static_cast<int>(s)));
  }
  return sound;
}

}  // namespace kelvo::e2e
