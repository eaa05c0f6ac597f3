#pragma once
// What `kelvo speak ... --events` printed and the sound file it wrote, for the speaking tests.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "audio/AudioFileIO.h"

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
