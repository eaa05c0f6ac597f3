#include <string>
#include <vector>

#include "support/voicekit/VoiceKit.h"

namespace speech::kit {

namespace {

void u16(std::vector<std::uint8_t>* b, std::uint16_t v) {
  b->push_back(static_cast<std::uint8_t>(v));
  b->push_back(static_cast<std::uint8_t>(v >> 8));
}
void u32(std::vector<std::uint8_t>* b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b->push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace

std::vector<std::uint8_t> proResource(const ProSpec& spec) {
  std::vector<std::uint8_t> b;
  if (spec.header) {
    u32(&b, 0x45504C4E);
    std::vector<std::uint8_t> pcv;
    u16(&pcv, 1);
    u16(&pcv, 0);
    u32(&pcv, 0);
    u16(&pcv, 1);
    u16(&pcv, 0);
    u32(&pcv, 0);
    pcv.insert(pcv.end(), spec.version.begin(), spec.version.end());
    pcv.push_back(0);
    u32(&b, 0x565F4350);
    u32(&b, static_cast<std::uint32_t>(pcv.size()));
    b.insert(b.end(), pcv.begin(), pcv.end());
    u32(&b, 0x444E4548);
    u32(&b, 4);
    u32(&b, 0);
  }
  const std::size_t body = b.size();
  auto align = [&] {
    while ((b.size() - body) % 4) b.push_back(0);
  };
  const std::uint32_t n = spec.entries >= 0 ? static_cast<std::uint32_t>(spec.entries) : static_cast<std::uint32_t>(spec.names.size());
  u32(&b, 0x5F4F534F);
  u32(&b, n);
  for (std::uint32_t i = 0; i < n; ++i) {
    const bool pause = i < spec.names.size() && !spec.names[i].empty() && spec.names[i][0] == '_';
    const std::uint8_t cls = i < spec.classes.size() ? spec.classes[i] : pause ? 0 : 1;
    b.push_back(cls);
    b.push_back(0);                                         // flags
    u16(&b, spec.duration);
    for (int k = 0; k < 8; ++k) b.push_back(0);
  }
  u32(&b, static_cast<std::uint32_t>(spec.names.size()));
  for (const std::string& name : spec.names) {
    b.insert(b.end(), name.begin(), name.end());
    b.push_back(0);
  }
  // Two tree tables, each after a 4-byte boundary and one spare word.
  align();
  u32(&b, 0);
  u32(&b, 2);
  u32(&b, 10);
  u32(&b, 20);
  u16(&b, 1);
  u16(&b, 2);
  align();
  u32(&b, 0);
  u32(&b, 1);
  u32(&b, 30);
  u16(&b, 3);
  return b;
}

std::vector<std::uint8_t> f0Resource(std::uint16_t base, std::uint16_t high, std::uint16_t low) {
  std::vector<std::uint8_t> b;
  u32(&b, 0x5F5F3046);
  u16(&b, base);
  u16(&b, high);
  u16(&b, low);
  return b;
}

}  // namespace speech::kit
