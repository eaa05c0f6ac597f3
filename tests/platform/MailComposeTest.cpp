// The mail sheet's outbox file, read back with an independent MIME reader
// (Python's email package): headers with line breaks and non-ASCII text come
// back decoded and never raw, every recipient comes back as the address it
// was, attachments come back byte for byte (UTF-8 text as its text); the
// environment's result reaches the delegate.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Environment.h"
#include "mail/MailComposeViewController.h"
#include "ns/FileManager.h"
#include "support/MailReader.h"
#include "support/TestHost.h"

namespace KELVO_FILE_NS {

using kelvo::test::kDebianPython;
using kelvo::test::readMailWithPython;
using kelvo::test::TestHost;

struct Recorder : mail::MailComposeViewControllerDelegate {
  void mailComposeController_didFinishWithResult_error(mail::MailComposeViewController*, mail::MailComposeResult r,
                                                       const ns::Error* e) override {
    results.push_back(r);
    errorText = e ? e->localizedDescription : "";
  }
  std::vector<int> results;
  std::string errorText;
};

TEST(MailComposeTest, TheOutboxFileReadsBackWithAnIndependentReader) {
  TestHost host;
  Recorder recorder;
  mail::MailComposeViewController sheet;
  sheet.setMailComposeDelegate(&recorder);
  // A route name with a line break and accents reaches the subject.
  sheet.setSubject("Pedaltrace Route Dam\r\nBcc: evil@example.com C\xC3\xB4te");
  // Each recipient stays one address, whatever its length, letters or name; only names are encoded or
  // quoted.
  const std::string longAddress = "a-rider-with-a-rather-long-local-part-for-the-mail@example-club.org";
  ASSERT_EQ(longAddress.size(), 67u);
  const struct {
    std::string typed, name, address;
  } recipients[] = {
      {"ann@example.com", "", "ann@example.com"},
      {"j\xC3\xBCrgen@ex\xC3\xA4mple.de", "", "j\xC3\xBCrgen@ex\xC3\xA4mple.de"},
      {longAddress, "", longAddress},
      {"x" + longAddress, "", "x" + longAddress},
      {"B\xC3\xA9"
       "a <bea@example.com>",
       "B\xC3\xA9"
       "a",
       "bea@example.com"},
      {"\"Loop: evil@example.net\" <ann@example.com>", "Loop: evil@example.net", "ann@example.com"},
      {"Lee, Ann <ann@example.com>", "Lee, Ann", "ann@example.com"},
      {"Ann \"Wheels\" Lee; x <ann@example.com>", "Ann \"Wheels\" Lee; x", "ann@example.com"},
      {"Ann\r\nBcc: eve@example.com <ann@example.com>", "Ann Bcc: eve@example.com", "ann@example.com"},
      {"\xE5\x8C\x97\xE4\xBA\xAC \xF0\x9F\x9A\xB4 <" + longAddress + ">", "\xE5\x8C\x97\xE4\xBA\xAC \xF0\x9F\x9A\xB4",
       longAddress},
  };
  std::vector<std::string> typed;
  for (const auto& r : recipients) typed.push_back(r.typed);
  sheet.setToRecipients(typed);
  sheet.setMessageBody_isHTML("\nhttp://example.invalid/\nZ\xC3\xBCrich", false);
  const ns::Data csv{'a', ',', 'b', '\r', '\n', 0, 0xff, '1'};
  sheet.addAttachmentData_mimeType_fileName(csv, "text/csv", "Pedaltrace-Route-Dam-loop.csv");
  sheet.addAttachmentData_mimeType_fileName(ns::Data{1, 2, 3}, "text/csv\r\nX-Evil: 1", "Caf\xC3\xA9 \"x\".csv");
  // Text in UTF-8 says so: accented, CJK and emoji names come back as they were.
  const std::string names = "name\nZ\xC3\xBCrich\n\xE5\x8C\x97\xE4\xBA\xAC\n\xF0\x9F\x9A\xB4\n";
  sheet.addAttachmentData_mimeType_fileName(ns::Data(names.begin(), names.end()), "text/csv", "names.csv");
  const std::string path = sheet.send();
  ASSERT_EQ(path, host.home() + "/Outbox/0001.eml");
  EXPECT_EQ(recorder.results, std::vector<int>{2});

  std::ifstream in(path, std::ios::binary);
  const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(raw.find("\nBcc:"), std::string::npos);
  EXPECT_EQ(raw.find("X-Evil"), std::string::npos);
  bool inTo = false;
  for (std::size_t at = 0, next; at < raw.size(); at = next + 2) {
    next = raw.find("\r\n", at);
    ASSERT_NE(next, std::string::npos);
    const std::string line = raw.substr(at, next - at);
    inTo = line.rfind("To: ", 0) == 0 || (inTo && line.rfind(" ", 0) == 0);
    EXPECT_LE(line.size(), 78u) << line;
    // Only an address may hold UTF-8 letters as they are.
    if (!inTo) {
      for (unsigned char c : line) ASSERT_LT(c, 0x80) << "raw 8-bit text: " << line;
    }
  }

  const std::optional<std::string> read = readMailWithPython(path);
  if (!read) GTEST_SKIP() << "no " << kDebianPython << " (package python3): the independent reading is skipped";
  std::string to;
  for (const auto& r : recipients) to += "to=" + r.name + "|" + r.address + "\n";
  EXPECT_NE(read->find(to), std::string::npos) << *read;
  EXPECT_NE(read->find("from=" + platform::Environment::current().appName + "|mail@localhost\n"), std::string::npos)
      << *read;
  // The reader's one complaint: a local part in UTF-8 is RFC 6532's, not RFC 5322's.
  EXPECT_NE(read->find("headerdefects=NonASCIILocalPartDefect\n"), std::string::npos) << *read;
  EXPECT_NE(read->find("subject='Pedaltrace Route Dam\\r\\nBcc: evil@example.com C\xC3\xB4te'"), std::string::npos)
      << *read;
  EXPECT_NE(read->find("body='\\nhttp://example.invalid/\\nZ\xC3\xBCrich'"), std::string::npos) << *read;
  EXPECT_NE(read->find("file='Pedaltrace-Route-Dam-loop.csv' text/csv None 612c620d0a00ff31"), std::string::npos)
      << *read;
  EXPECT_NE(read->find("file='Caf\xC3\xA9 \"x\".csv' application/octet-stream None 010203"), std::string::npos)
      << *read;
  EXPECT_NE(
      read->find(
          "file='names.csv' text/csv utf-8 'name\\nZ\xC3\xBCrich\\n\xE5\x8C\x97\xE4\xBA\xAC\\n\xF0\x9F\x9A\xB4\\n'"),
      std::string::npos)
      << *read;
  EXPECT_NE(read->find("defects=0"), std::string::npos) << *read;

  // The next mail takes the next number.
  mail::MailComposeViewController second;
  EXPECT_EQ(second.send(), host.home() + "/Outbox/0002.eml");
}

TEST(MailComposeTest, TheEnvironmentChoosesTheResult) {
  TestHost host;
  EXPECT_TRUE(mail::MailComposeViewController::canSendMail());
  platform::Environment::current().canSendMail = false;
  EXPECT_FALSE(mail::MailComposeViewController::canSendMail());
  for (int wanted : {0, 3}) {
    platform::Environment::current().mailResult = wanted;
    Recorder recorder;
    mail::MailComposeViewController sheet;
    sheet.setMailComposeDelegate(&recorder);
    EXPECT_EQ(sheet.send(), "");
    EXPECT_EQ(recorder.results, std::vector<int>{wanted});
    EXPECT_EQ(recorder.errorText.empty(), wanted != 3);
    EXPECT_EQ(sheet.send(), "") << "sent once";
    EXPECT_EQ(recorder.results.size(), 1u);
  }
  EXPECT_FALSE(ns::FileManager::defaultManager().fileExistsAtPath(host.home() + "/Outbox/0001.eml"));
}

}  // namespace KELVO_FILE_NS
