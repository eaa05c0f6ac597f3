// The mail sheet's outbox file, read back with an independent MIME reader
// (Python's email package): headers with line breaks and non-ASCII text come
// back decoded and never raw, attachments come back byte for byte; the
// environment's result reaches the delegate.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "Environment.h"
#include "mail/MailComposeViewController.h"
#include "ns/FileManager.h"
#include "support/TestHost.h"

namespace {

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

// What Python's email package reads from the file: one "key=value" line per item.
std::string readWithPython(const std::string& path) {
  const std::string script =
      "import sys, email, email.policy\n"
      "m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)\n"
      "print('subject=' + repr(str(m['subject'])))\n"
      "print('to=' + repr(str(m['to'])))\n"
      "print('type=' + m.get_content_type())\n"
      "for p in m.iter_parts():\n"
      "    if p.get_filename():\n"
      "        print('file=' + repr(p.get_filename()) + ' ' + p.get_content_type() + ' ' + "
      "p.get_payload(decode=True).hex())\n"
      "    else:\n"
      "        print('body=' + repr(p.get_content()))\n"
      "print('defects=%d' % (len(m.defects) + sum(len(p.defects) for p in m.iter_parts())))\n";
  const std::string scriptPath = path + ".py";
  std::ofstream(scriptPath) << script;
  std::string out;
  FILE* pipe = ::popen(("python3 " + scriptPath + " " + path + " 2>&1").c_str(), "r");
  if (!pipe) return out;
  std::array<char, 4096> buffer;
  std::size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  ::pclose(pipe);
  return out;
}

TEST(MailComposeTest, TheOutboxFileReadsBackWithAnIndependentReader) {
  TestHost host;
  Recorder recorder;
  mail::MailComposeViewController sheet;
  sheet.setMailComposeDelegate(&recorder);
  // A route name with a line break and accents reaches the subject.
  sheet.setSubject("Pedaltrace Route Dam\r\nBcc: evil@example.com Côte");
  sheet.setToRecipients({"ann@example.com",
                         "B\xC3\xA9"
                         "a <bea@example.com>"});
  sheet.setMessageBody_isHTML("\nhttp://example.invalid/\nZürich", false);
  const ns::Data csv{'a', ',', 'b', '\r', '\n', 0, 0xff, '1'};
  sheet.addAttachmentData_mimeType_fileName(csv, "text/csv", "Pedaltrace-Route-Dam-loop.csv");
  sheet.addAttachmentData_mimeType_fileName(ns::Data{1, 2, 3}, "text/csv\r\nX-Evil: 1", "Caf\xC3\xA9 \"x\".csv");
  const std::string path = sheet.send();
  ASSERT_EQ(path, host.home() + "/Outbox/0001.eml");
  EXPECT_EQ(recorder.results, std::vector<int>{2});

  std::ifstream in(path, std::ios::binary);
  const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(raw.find("Bcc:"), std::string::npos);
  EXPECT_EQ(raw.find("X-Evil"), std::string::npos);
  for (std::size_t at = 0, next; at < raw.size(); at = next + 2) {
    next = raw.find("\r\n", at);
    ASSERT_NE(next, std::string::npos);
    EXPECT_LE(next - at, 78u) << raw.substr(at, next - at);
    for (std::size_t i = at; i < next; ++i) ASSERT_LT(static_cast<unsigned char>(raw[i]), 0x80) << "raw 8-bit text";
  }

  const std::string read = readWithPython(path);
  EXPECT_NE(read.find("subject='Pedaltrace Route Dam\\r\\nBcc: evil@example.com Côte'"), std::string::npos) << read;
  EXPECT_NE(read.find("ann@example.com"), std::string::npos) << read;
  EXPECT_NE(read.find("type=multipart/mixed"), std::string::npos) << read;
  EXPECT_NE(read.find("body='\\nhttp://example.invalid/\\nZürich'"), std::string::npos) << read;
  EXPECT_NE(read.find("file='Pedaltrace-Route-Dam-loop.csv' text/csv 612c620d0a00ff31"), std::string::npos) << read;
  EXPECT_NE(read.find("file='Café \"x\".csv' application/octet-stream 010203"), std::string::npos) << read;
  EXPECT_NE(read.find("defects=0"), std::string::npos) << read;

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

}  // namespace
