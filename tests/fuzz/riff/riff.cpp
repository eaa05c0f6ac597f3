// Any bytes as a waveform database: no reader accepts it, or units are read from it, whole or refused.
#include <cstdint>
#include <vector>

#include "core/unitsel/AudioIn.h"

using namespace speech;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);
  BB_DbIdTag db{bytes.data(), {}, BB_DB_MEMORY | BB_DB_BOUNDED, 0, static_cast<std::uint32_t>(size)};
  CatchErrors errors;
  auto reader = AudioInHandler::audio_constructor(&db, &errors);
  if (!reader) return 0;
  std::vector<std::int16_t> out(8192);
  std::int32_t position = 10;
  for (std::int32_t first : {0, 100, 3000, 1 << 20}) {
    reader->get_diphone(out.data(), static_cast<std::int32_t>(out.size()), first, 400, true, &position, 120, 110,
                        first / 400);
    errors.error = 0;
  }
  reader->set_speedRatio(150);
  reader->set_voiceRatio(80);
  reader->get_diphone(out.data(), static_cast<std::int32_t>(out.size()), 0, 1000, false, &position, 120, 140, 0);
  return 0;
}
