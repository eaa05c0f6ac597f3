#include "foundation/ApplogExceptionAlert.h"

#include <chrono>
#include <thread>

#include "ns/Clock.h"

namespace kelvo {

void ApplogExceptionAlert::alertWithTitle_andMessage(const std::string& title, const std::string& message) {
  auto alert = std::make_shared<ApplogExceptionAlert>(title, message);
  // The alert itself appears once the UI layer is in; the wait is kept so the
  // failure's timing stays as it will be.
  if (ns::Clock::isFake()) {
    ns::Clock::advanceBy(10.0);
  } else {
    std::this_thread::sleep_for(std::chrono::seconds(10));
  }
}

}  // namespace kelvo
