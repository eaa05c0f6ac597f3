#include "foundation/ui/ApplogExceptionAlert.h"

#include <vector>

#include "ns/Thread.h"

namespace kelvo {

namespace {

constexpr double kWaitSeconds = 10.0;

struct Shown {
  ns::Condition condition;
  bool shown = false;
};

}  // namespace

ApplogExceptionAlert::~ApplogExceptionAlert() {
  if (uiAlertView_ && uiAlertView_->delegate() == this) uiAlertView_->setDelegate(nullptr);
}

void ApplogExceptionAlert::alertWithTitle_andMessage(const std::string& title, const std::string& message) {
  auto alert = std::make_shared<ApplogExceptionAlert>(title, message);
  auto shown = std::make_shared<Shown>();
  ns::Thread::detachNewThread(
      [alert, shown]() mutable {
        ns::Thread::setThreadPriority(1.0);
        auto view = std::make_shared<ui::AlertView>(alert->title(), alert->message(), alert.get(), std::nullopt,
                                                    std::vector<std::string>{});
        alert->setUiAlertView(view);
        view->show();
        alert.reset();
        shown->condition.lock();
        shown->shown = true;
        shown->condition.signal();
        shown->condition.unlock();
      },
      "ApplogExceptionAlert");
  // The 10 s count from the moment the alert is up, and this thread leaves the
  // screens alone while the alert thread works on them.
  shown->condition.lock();
  while (!shown->shown && shown->condition.waitFor(kWaitSeconds)) {
  }
  shown->condition.unlock();
  ns::sleepFor(kWaitSeconds);
}

}  // namespace kelvo
