/*
 * Ring-buffer put and take whose eight-bit indices wrap from 255 to 0 by themselves, so the 256
 * slots need no range check or modulo.
 */
#include "dongle/SLDataQueue.h"

namespace sl {

bool SLDataQueue::enqueue(std::shared_ptr<ns::Data> data) {
  const auto next = static_cast<std::uint8_t>(ucTail_ + 1);
  if (next == ucHead_) return false;
  theArray_[ucTail_] = std::move(data);
  ucTail_ = next;
  return true;
}

std::shared_ptr<ns::Data> SLDataQueue::dequeue() {
  if (!hasData()) return nullptr;
  auto data = std::move(theArray_[ucHead_]);
  ucHead_ = static_cast<std::uint8_t>(ucHead_ + 1);
  return data;
}

}  // namespace sl
