// Any bytes as a unit database beside the kit's waveform: the set-up fails cleanly, or a fixed phrase is
// selected and read to its end, whatever the sections, lists and unit records say.
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/unitsel/SelectorObject.h"
#include "support/voicekit/VoiceKit.h"

using namespace speech;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::vector<std::uint8_t> wave = kit::riffWave(kit::unitSelRecording(kit::kitUnitSelSpec()), 16000);
  std::vector<std::uint8_t> bytes(data, data + size);
  BB_DbIdTag units{bytes.data(), {}, BB_DB_MEMORY | BB_DB_BOUNDED, 0, static_cast<std::uint32_t>(size)};
  BB_DbIdTag waveDb{wave.data(), {}, BB_DB_MEMORY | BB_DB_BOUNDED, 0, static_cast<std::uint32_t>(wave.size())};
  const std::uint32_t flags =
      size > 0 && (data[size - 1] & 1) ? SEL_CHOICES_ALWAYS | SEL_UNITS_FILE | SEL_INDEX_FILE | SEL_FEATURES_FILE : 0;
  SelectorObject o;
  if (o.init(&waveDb, &units, nullptr, nullptr, flags) < 0) return 0;
  const char* phrase[] = {"_", "a", "m", "i", "s", "x", "a", "_"};
  for (const char* name : phrase)
    if (o.write_pho(name, name[0] == '_' ? 5 : 0, 2, 1, 2, 120, 60, nullptr) < 0) return 0;
  std::vector<std::int16_t> out(4096);
  for (int guard = 0; guard < 2000; ++guard)
    if (o.read(out.data(), static_cast<std::int32_t>(out.size())) <= 0) break;
  return 0;
}
