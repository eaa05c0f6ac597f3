#pragma once
// The mail of a run's data export, shared by the run screen and the splits
// screen: the file attached, or queued for upload with the mail carrying its
// link; the subject, body and registered recipient of the run's data mail.

#include <cstdint>
#include <memory>
#include <string>

#include "mail/MailComposeViewController.h"
#include "ns/Value.h"
#include "ui/NavigationController.h"

namespace kelvo {

// runFileType: 0 the run itself, 1 its splits. attach: the data goes into the
// mail; otherwise it is queued for upload and sending starts.
std::shared_ptr<mail::MailComposeViewController> RunDataMailSheet(std::int32_t runID, std::int32_t runFileType,
                                                                  std::int32_t runDataExportType, bool attach,
                                                                  const ns::Data& data, const std::string& mimeType,
                                                                  const std::string& fileType);

// Shows a data mail sheet from the screen's navigation controller (or the
// screen itself); the screen's earlier sheet, kept in *slot, stops reporting to it.
void PresentRunDataMailSheet(ui::ViewController* screen, mail::MailComposeViewControllerDelegate* delegate,
                             std::shared_ptr<mail::MailComposeViewController>* slot,
                             std::shared_ptr<mail::MailComposeViewController> sheet);

// Lets the screen's sheet go when it reports its end. False when the report is
// not from that sheet; *failure is the message to show when sending failed.
bool FinishRunDataMailSheet(std::shared_ptr<mail::MailComposeViewController>* slot,
                            mail::MailComposeViewController* controller, mail::MailComposeResult result,
                            const ns::Error* error, std::string* failure);

}  // namespace kelvo
