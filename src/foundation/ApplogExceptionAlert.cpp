#include "foundation/ApplogExceptionAlert.h"

#include "ns/Clock.h"
#include "ns/Thread.h"

namespace kelvo {

void ApplogExceptionAlert::alertWithTitle_andMessage(const std::string& title, const std::string& message) {
  auto alert = std::make_shared<ApplogExceptionAlert>(title, message);
  // The alert itself appears once the UI layer is in; the wait is kept so the
  // failure's timing stays as it will be. On any thread the fake clock moves at once.
  if (ns::Clock::isFake()) {
    ns::Clock::advanceBy(10.0);
  } else {
    ns::sleepFor(10.0);
  }
}

}  // namespace kelvo
