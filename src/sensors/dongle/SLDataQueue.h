#pragma once
// SLDataQueue: a ring of at most 255 data objects (one slot stays empty to tell
// full from empty).

#include <array>
#include <cstdint>
#include <memory>

#include "ns/Value.h"

namespace sl {

class SLDataQueue {
 public:
  // False (nothing stored) when full.
  bool enqueue(std::shared_ptr<ns::Data> data);
  // The oldest object; check hasData() first (nullptr when empty).
  std::shared_ptr<ns::Data> dequeue();
  bool hasData() const { return ucHead_ != ucTail_; }

 private:
  std::array<std::shared_ptr<ns::Data>, 256> theArray_;
  std::uint8_t ucHead_ = 0;
  std::uint8_t ucTail_ = 0;
};

}  // namespace sl
