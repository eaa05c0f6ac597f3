#include "history/RegisterVC.h"

#include <sqlite3.h>

#include "mail/MailComposeViewController.h"
#include "ns/Format.h"
#include "storage/SQLStatement.h"

namespace kelvo {

std::optional<std::string> RegisterVC::fullFromEmailAddr() {
  SQLStatement stmt("SELECT firstName, lastName, emailAddr FROM register WHERE key=1");
  if (stmt.step() != SQLITE_ROW) return std::nullopt;
  std::string firstName = stmt.columnNSString();
  std::string lastName = stmt.columnNSString();
  std::string emailAddr = stmt.columnNSString();
  if (emailAddr.empty()) return std::nullopt;
  std::string name =
      !firstName.empty() && !lastName.empty() ? ns::format("%@ %@", firstName, lastName) : firstName + lastName;
  // The name quoted or encoded as a mail header needs it: one holding ":", "," or quotes would otherwise
  // make the sender a group or several addresses.
  return mail::FormatMailbox(name, emailAddr);
}

}  // namespace kelvo
