#pragma once
// mail::MailComposeViewController: the mail sheet. It collects a subject,
// recipients, a plain or HTML body and attachments, and is presented modally.
// "Sending" writes the mail as an RFC 5322 file, multipart/mixed with base64
// parts, to <home>/Outbox/NNNN.eml (the next free number) and reports the
// result the environment names (mailResult, default 2 sent) to its mail
// delegate. Unless told otherwise it sends itself once it has appeared.
//
// The mail delegate is not owned and must outlive the sheet.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ns/Error.h"
#include "ns/PerformQueue.h"
#include "ns/Value.h"
#include "ui/ViewController.h"

namespace mail {

enum MailComposeResult {
  kMailComposeResultCancelled = 0,
  kMailComposeResultSaved = 1,
  kMailComposeResultSent = 2,
  kMailComposeResultFailed = 3,
};

class MailComposeViewController;

struct MailComposeViewControllerDelegate {
  virtual ~MailComposeViewControllerDelegate() = default;
  virtual void mailComposeController_didFinishWithResult_error(MailComposeViewController* controller,
                                                               MailComposeResult result, const ns::Error* error) = 0;
};

struct MailAttachment {
  ns::Data data;
  std::string mimeType;
  std::string fileName;
};

class MailComposeViewController : public ui::ViewController {
  KELVO_CLASS(MailComposeViewController, ui::ViewController)
 public:
  MailComposeViewController();

  // The environment's canSendMail.
  static bool canSendMail();

  MailComposeViewControllerDelegate* mailComposeDelegate() const { return delegate_; }
  void setMailComposeDelegate(MailComposeViewControllerDelegate* d) { delegate_ = d; }
  void setSubject(const std::string& subject) { subject_ = subject; }
  void setToRecipients(const std::vector<std::string>& recipients) { toRecipients_ = recipients; }
  void setMessageBody_isHTML(const std::string& body, bool isHTML) {
    body_ = body;
    isHTML_ = isHTML;
  }
  void addAttachmentData_mimeType_fileName(const ns::Data& data, const std::string& mimeType,
                                           const std::string& fileName);

  const std::string& subject() const { return subject_; }
  const std::vector<std::string>& toRecipients() const { return toRecipients_; }
  const std::string& body() const { return body_; }
  bool isHTML() const { return isHTML_; }
  const std::vector<MailAttachment>& attachments() const { return attachments_; }

  // Whether the sheet sends itself when it has appeared (default on).
  void setSendsWhenShown(bool on) { sendsWhenShown_ = on; }
  // Writes the mail file and reports the environment's result; the path
  // written (empty when nothing was written: cancelled, or the write failed,
  // which reports result 3).
  std::string send();
  // The whole mail as written.
  std::string emlText() const;

  void viewDidAppear(bool animated) override;

 private:
  MailComposeViewControllerDelegate* delegate_ = nullptr;
  std::string subject_;
  std::vector<std::string> toRecipients_;
  std::string body_;
  bool isHTML_ = false;
  std::vector<MailAttachment> attachments_;
  bool sendsWhenShown_ = true;
  bool sent_ = false;
  ns::PerformQueue perform_;
};

// A header value made safe: printable ASCII stays as it is; anything else
// (line breaks, control characters, non-ASCII text) becomes RFC 2047 encoded
// words in UTF-8 and base64, folded so that no line is longer than 76.
std::string EncodeHeaderValue(const std::string& value);
std::string Base64Lines(const ns::Data& data);

// One mailbox of an address header (From, To): the display name as it is when
// it is plain words, in quotes when it holds anything else (",", ";", ":",
// quotes), as RFC 2047 encoded words when it is not ASCII (or holds "=?", which
// readers decode even in quotes), the words parted by
// `wordBreak` (" " on one line, "\r\n " folded); then, after `wordBreak`
// too, the address in angle brackets, never encoded (a non-ASCII address stays UTF-8), its local part in
// quotes where it is no dot-atom. Line breaks and other control characters
// go: whatever the texts hold, the result is one mailbox and one line. An
// empty name gives the address alone.
std::string FormatMailbox(const std::string& displayName, const std::string& address,
                          const std::string& wordBreak = " ");
// A recipient as typed ("ann@example.com", "Ann <ann@example.com>",
// "\"Ann, B\" <ann@example.com>") as FormatMailbox writes it.
std::string FormatRecipient(const std::string& typed, const std::string& wordBreak = " ");

}  // namespace mail
