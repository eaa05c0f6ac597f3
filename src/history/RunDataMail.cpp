/*
 * Builds the mail for a run's exported data, shows it and releases it when it ends. The calling
 * screen owns a slot for the sheet: presenting fills it and finishing empties it, so the slot
 * decides which sheet's reports still count.
 */
#include "history/RunDataMail.h"

#include <sqlite3.h>

#include "foundation/Identity.h"
#include "foundation/ui/ScreenHelpers.h"
#include "ns/Format.h"
#include "storage/Run.h"
#include "storage/SQLStatement.h"
#include "transfer/UploadFile.h"

namespace kelvo {

std::shared_ptr<mail::MailComposeViewController> RunDataMailSheet(std::int32_t runID, std::int32_t runFileType,
                                                                  std::int32_t runDataExportType, bool attach,
                                                                  const ns::Data& data, const std::string& mimeType,
                                                                  const std::string& fileType) {
  auto sheet = std::make_shared<mail::MailComposeViewController>();
  if (attach) {
    sheet->addAttachmentData_mimeType_fileName(
        data, mimeType, Run::emailAttachmentFilenameForRun_fileType_runFileType(runID, fileType, runFileType));
  } else {
    // The order matters: the data file is created first, then the post bodies, and then uploading
    // starts, before the mail is even shown.
    UploadFile::createDataUploadFile_data(Run::filenameForRun_fileType_runFileType(runID, fileType, runFileType), data);
    UploadFile::createPostBodyFiles();
    UploadFile::uploadFiles();
  }
  sheet->setSubject(Run::emailSubjectForRun_runFileType(runID, runFileType));
  sheet->setMessageBody_isHTML(Run::runDataEmailForRun_runDataExportType(runID, runDataExportType), false);
  SQLStatement stmt("SELECT emailAddr FROM register WHERE key=1");
  // Without a registered row the address is empty, and the recipient is left for the user to fill
  // in.
  const std::string emailAddr = stmt.step() == SQLITE_ROW ? stmt.columnNSString() : "";
  stmt.reset();
  if (!emailAddr.empty()) sheet->setToRecipients({emailAddr});
  return sheet;
}

void PresentRunDataMailSheet(ui::ViewController* screen, mail::MailComposeViewControllerDelegate* delegate,
                             std::shared_ptr<mail::MailComposeViewController>* slot,
                             std::shared_ptr<mail::MailComposeViewController> sheet) {
  sheet->setMailComposeDelegate(delegate);
  // The earlier sheet may outlive its place in the slot, so it is cut off from the delegate before
  // it is replaced.
  if (*slot) (*slot)->setMailComposeDelegate(nullptr);
  *slot = sheet;
  ui::ViewController* presenter = screen->navigationController();
  (presenter ? presenter : screen)->presentModalViewController_animated(sheet, true);
}

bool FinishRunDataMailSheet(std::shared_ptr<mail::MailComposeViewController>* slot,
                            mail::MailComposeViewController* controller, mail::MailComposeResult result,
                            const ns::Error* error, std::string* failure) {
  failure->clear();
  if (!controller || controller != slot->get()) return false;
  // The slot may be the sheet's last owner, and controller is still used after the reset below, so
  // the sheet has to be kept alive past this call.
  KeepAliveUntilNextPass(*slot);
  (*slot)->setMailComposeDelegate(nullptr);
  slot->reset();
  controller->dismissModalViewControllerAnimated(true);
  // Cancelling, saving or sending leaves *failure empty, which tells the caller that there is
  // nothing to show.
  if (result == mail::kMailComposeResultFailed)
    *failure = ns::format(LocStr("SendEmailFailedMessageFmt").c_str(), error ? error->localizedDescription : "");
  return true;
}

}  // namespace kelvo
