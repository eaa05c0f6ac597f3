/*
 * Appends numbers and strings to a byte vector in little-endian order, whatever the host's own
 * order is. Writers reserve space with zeros, note the position, go on writing and patch the value
 * in later. The free functions do the same for code that holds a plain vector.
 */
#pragma once
// Little-endian byte writing for the voice kit's database writers.
#include <cstdint>
#include <string>
#include <vector>

namespace speech::kit {

struct Out {
  std::vector<std::uint8_t> b;
  void u8(std::uint32_t v) { b.push_back(static_cast<std::uint8_t>(v)); }
  void u16(std::uint32_t v) {
    u8(v & 0xFF);
    u8((v >> 8) & 0xFF);
  }
  void u32(std::uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  }
  // Overwrites four bytes that must already exist; it neither grows the vector nor checks the
  // position.
  void put32(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  // A string and its terminator.
  void str(const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
    u8(0);
  }
  // Four characters, no terminator.
  void id(const char* s) { b.insert(b.end(), s, s + 4); }
  // Alignment counts from the start of b, so anything placed before the data shifts it too.
  void align4() {
    while (b.size() % 4) u8(0);
  }
  std::uint32_t at() const { return static_cast<std::uint32_t>(b.size()); }
};

// The same onto a vector the caller owns.
inline void u16(std::vector<std::uint8_t>* b, std::uint16_t v) {
  b->push_back(static_cast<std::uint8_t>(v));
  b->push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void u32(std::vector<std::uint8_t>* b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b->push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Like set32, needs the bytes at the position to be there already.
inline void set16(std::vector<std::uint8_t>* b, std::size_t at, std::uint16_t v) {
  (*b)[at] = static_cast<std::uint8_t>(v);
  (*b)[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void set32(std::vector<std::uint8_t>* b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) (*b)[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace speech::kit
