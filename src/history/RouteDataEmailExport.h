#pragma once
// RouteDataEmailExport: the e-mail export of a route's runs as a CSV file,
// attached or uploaded and linked, that the route screen and the all-routes
// screen (route -1) share: the choice sheet, the activity alert while the data
// is made, the mail sheet and its result.
//
// The screen owns it and must outlive it; it presents the mail sheet from the
// screen's navigation controller.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "mail/MailComposeViewController.h"
#include "ns/PerformQueue.h"
#include "ui/ActionSheet.h"
#include "ui/AlertView.h"
#include "ui/ViewController.h"

namespace kelvo {

class RouteDataEmailExport : public ui::ActionSheetDelegate, public mail::MailComposeViewControllerDelegate {
 public:
  // logTag: the log lines' tag ("RoutesRouteVC emailRouteData"); onCancel runs
  // when the choice sheet is cancelled.
  RouteDataEmailExport(ui::ViewController* screen, std::int32_t routeID, std::string logTag,
                       std::function<void()> onCancel = {});
  ~RouteDataEmailExport() override;
  RouteDataEmailExport(const RouteDataEmailExport&) = delete;
  RouteDataEmailExport& operator=(const RouteDataEmailExport&) = delete;

  std::int32_t emailRouteDataType() const { return emailRouteDataType_; }
  ui::ActionSheet* actionSheet() const { return actionSheet_.get(); }
  ui::AlertView* aiaView() const { return aiaView_.get(); }
  mail::MailComposeViewController* mailSheet() const { return mailSheet_.get(); }

  void emailExport();
  void emailRouteData();

  void actionSheet_clickedButtonAtIndex(ui::ActionSheet* sheet, std::int32_t buttonIndex) override;
  void mailComposeController_didFinishWithResult_error(mail::MailComposeViewController* controller,
                                                       mail::MailComposeResult result, const ns::Error* error) override;

 private:
  void dismissActivityAlert();
  void alert(const std::string& titleKey, const std::string& message);

  ui::ViewController* screen_;
  std::int32_t routeID_;
  std::string logTag_;
  std::function<void()> onCancel_;
  std::int32_t emailRouteDataType_ = -1;
  std::shared_ptr<ui::ActionSheet> actionSheet_;
  std::shared_ptr<ui::AlertView> aiaView_;
  std::shared_ptr<mail::MailComposeViewController> mailSheet_;
  ns::PerformQueue perform_;
};

}  // namespace kelvo
