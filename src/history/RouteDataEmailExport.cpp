/*
 * Mails a route's runs as CSV in a chain where each step starts the next: emailExport shows the
 * choice sheet, its answer stores the attach-or-link choice and queues emailRouteData, and that
 * builds the data and presents the mail sheet. The object is the delegate of both sheets and holds
 * one of each at a time; an answer from a sheet it no longer holds is ignored. Both refusals in
 * emailRouteData go through alert(), which takes the activity alert down before showing its own.
 */
#include "history/RouteDataEmailExport.h"

#include <sqlite3.h>

#include "foundation/Applog.h"
#include "foundation/Identity.h"
#include "foundation/ui/ActivityIndicatorAlertView.h"
#include "foundation/ui/ScreenHelpers.h"
#include "ns/Format.h"
#include "storage/Route.h"
#include "storage/SQLStatement.h"
#include "transfer/RunCSV.h"
#include "transfer/UploadFile.h"
#include "ui/NavigationController.h"
#include "ui/TabBarController.h"

namespace kelvo {

RouteDataEmailExport::RouteDataEmailExport(ui::ViewController* screen, std::int32_t routeID, std::string logTag,
                                           std::function<void()> onCancel)
    : screen_(screen), routeID_(routeID), logTag_(std::move(logTag)), onCancel_(std::move(onCancel)) {}

// The sheets are shared and may outlive this object, so their pointers back to it are cleared
// first.
RouteDataEmailExport::~RouteDataEmailExport() {
  if (actionSheet_) actionSheet_->setDelegate(nullptr);
  if (mailSheet_) mailSheet_->setMailComposeDelegate(nullptr);
}

void RouteDataEmailExport::emailExport() {
  if (IsAppOffline(true)) return;
  // A sheet left from an earlier call loses its delegate, so it cannot answer in place of the new
  // one.
  if (actionSheet_) actionSheet_->setDelegate(nullptr);
  actionSheet_ =
      std::make_shared<ui::ActionSheet>("", this, std::optional<std::string>(LocStr("Cancel")), std::nullopt,
                                        std::vector<std::string>{LocStr("CSVFileAttachment"), LocStr("CSVFileURL")});
  ui::TabBarController* tabs = screen_->tabBarController();
  if (tabs)
    actionSheet_->showFromTabBar(tabs->tabBar());
  else
    actionSheet_->showInView(screen_->view().get());
}

void RouteDataEmailExport::actionSheet_clickedButtonAtIndex(ui::ActionSheet* sheet, std::int32_t buttonIndex) {
  if (sheet != actionSheet_.get()) return;
  // The sheet is released after its answer, not inside it.
  KeepAliveUntilNextPass(actionSheet_);
  actionSheet_->setDelegate(nullptr);
  actionSheet_.reset();
  // Indexes 0 and 1 follow the order of the titles in emailExport; another index, such as 2 or -1,
  // becomes -1 and counts as cancel.
  emailRouteDataType_ = buttonIndex == 0 ? 0 : buttonIndex == 1 ? 1 : -1;
  if (emailRouteDataType_ < 0) {
    if (onCancel_) onCancel_();
    return;
  }
  // This alert has no buttons, so the user cannot close it: each way out of emailRouteData has to
  // reach dismissActivityAlert.
  aiaView_ = ActivityIndicatorAlertView::initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(
      LocStr("GeneratingRouteData"), "", nullptr, std::nullopt, {});
  if (aiaView_) aiaView_->show();
  // Later, so that the alert is drawn before the work.
  perform_.after(0.5, "emailRouteData", [this] { emailRouteData(); });
}

// Does nothing without an alert, so alert() can also be used after the mail sheet, when the
// activity alert is long gone.
void RouteDataEmailExport::dismissActivityAlert() {
  if (!aiaView_) return;
  aiaView_->dismissWithClickedButtonIndex_animated(0, true);
  aiaView_.reset();
}

// titleKey is looked up here, while message is shown as given: callers localise it themselves.
void RouteDataEmailExport::alert(const std::string& titleKey, const std::string& message) {
  dismissActivityAlert();
  auto shown = std::make_shared<ui::AlertView>(LocStr(titleKey), message, nullptr,
                                               std::optional<std::string>(LocStr("OK")), std::vector<std::string>{});
  shown->show();
}

void RouteDataEmailExport::emailRouteData() {
  if (!mail::MailComposeViewController::canSendMail()) {
    alert("CannotSendEmailTitle", LocStr("CannotSendEmailMessage"));
    return;
  }
  const bool attach = emailRouteDataType_ == 0;
  applog(logTag_.c_str(), attach ? "csvFileAttachment" : "csvFileURL");
  auto csv = RouteCSV::initWithRouteID(routeID_);
  // No CSV object and a CSV object without data end in the same message.
  const std::optional<ns::Data> data = csv ? csv->data() : std::nullopt;
  if (!data) {
    alert("NoRouteDataTitle", LocStr("NoRouteDataMessage"));
    return;
  }
  const std::string subject = Route::emailSubjectForRouteID(routeID_);
  std::string body;
  auto sheet = std::make_shared<mail::MailComposeViewController>();
  if (attach) {
    body = ns::format("\n%@", GetProductURL());
    sheet->addAttachmentData_mimeType_fileName(
        *data, csv->mimeType(), Route::emailAttachmentFilenameForRouteID_fileType(routeID_, csv->fileType()));
  } else {
    // The uploaded file's name and the link below both come from routeID_ and the CSV's file type;
    // change one and the link no longer names the uploaded file.
    UploadFile::createDataUploadFile_data(Route::filenameForRouteID_fileType(routeID_, csv->fileType()), *data);
    UploadFile::createPostBodyFiles();
    UploadFile::uploadFiles();
    const std::string link = Route::serverDataFileURLForRouteID_fileType(routeID_, csv->fileType()).value_or("");
    applog(logTag_.c_str(), "%@", link);
    body = ns::format(LocStr("EmailCSVFileURLFmt").c_str(), link) + ns::format("\n%@", GetProductURL());
  }
  sheet->setMailComposeDelegate(this);
  sheet->setSubject(subject);
  // The registered address is the default recipient; with no row, or an empty address, none is
  // set.
  SQLStatement stmt("SELECT emailAddr FROM register WHERE key=1");
  const std::string emailAddr = stmt.step() == SQLITE_ROW ? stmt.columnNSString() : "";
  stmt.reset();
  if (!emailAddr.empty()) sheet->setToRecipients({emailAddr});
  sheet->setMessageBody_isHTML(body, false);
  dismissActivityAlert();
  if (mailSheet_) mailSheet_->setMailComposeDelegate(nullptr);
  mailSheet_ = sheet;
  ui::ViewController* presenter = screen_->navigationController();
  (presenter ? presenter : screen_)->presentModalViewController_animated(sheet, true);
}

void RouteDataEmailExport::mailComposeController_didFinishWithResult_error(mail::MailComposeViewController* controller,
                                                                           mail::MailComposeResult result,
                                                                           const ns::Error* error) {
  if (controller != mailSheet_.get()) return;
  // The controller is still inside this call and is used again below, so it must survive the reset
  // of mailSheet_.
  KeepAliveUntilNextPass(mailSheet_);
  mailSheet_->setMailComposeDelegate(nullptr);
  mailSheet_.reset();
  controller->dismissModalViewControllerAnimated(true);
  // Just a failure is reported; other results end silently. Without an error object the message
  // has an empty detail.
  if (result == mail::kMailComposeResultFailed) {
    const std::string text = error ? error->localizedDescription : "";
    alert("SendEmailFailedTitle", ns::format(LocStr("SendEmailFailedMessageFmt").c_str(), text));
  }
}

}  // namespace kelvo
