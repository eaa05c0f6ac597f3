#include "mail/MailComposeViewController.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>

#include "Environment.h"
#include "ns/Clock.h"
#include "ns/FileManager.h"
#include "ns/Log.h"

namespace mail {
namespace {

constexpr const char* kBoundary = "----=_KelvoMailPart_0";
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64(const std::uint8_t* p, std::size_t n) {
  std::string out;
  out.reserve((n + 2) / 3 * 4);
  for (std::size_t i = 0; i < n; i += 3) {
    const std::uint32_t v =
        (static_cast<std::uint32_t>(p[i]) << 16) | (i + 1 < n ? p[i + 1] << 8 : 0) | (i + 2 < n ? p[i + 2] : 0);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < n ? kAlphabet[(v >> 6) & 63] : '=';
    out += i + 2 < n ? kAlphabet[v & 63] : '=';
  }
  return out;
}

bool plainHeaderText(const std::string& value) {
  for (unsigned char c : value)
    if (c < 0x20 || c > 0x7e) return false;
  return value.size() <= 60;
}

// A parameter value (file name) in quotes: printable ASCII without quotes and
// backslashes stays; anything else goes through encoded words.
std::string quotedParameter(const std::string& value) {
  bool plain = plainHeaderText(value);
  for (char c : value)
    if (c == '"' || c == '\\') plain = false;
  return "\"" + (plain ? value : EncodeHeaderValue(value)) + "\"";
}

std::string mimeTypeOrDefault(const std::string& mimeType) {
  // The type goes into a header raw: only a plain token/token is taken.
  const auto slash = mimeType.find('/');
  bool ok = slash != std::string::npos && slash > 0 && slash + 1 < mimeType.size();
  for (unsigned char c : mimeType)
    if (!(std::isalnum(c) || c == '/' || c == '-' || c == '+' || c == '.')) ok = false;
  return ok ? mimeType : "application/octet-stream";
}

std::string rfc5322Date() {
  const std::time_t t = static_cast<std::time_t>(ns::Clock::now().timeIntervalSince1970());
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[64];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S +0000", &tm);
  return text;
}

}  // namespace

std::string Base64Lines(const ns::Data& data) {
  const std::string all = base64(data.data(), data.size());
  std::string out;
  for (std::size_t i = 0; i < all.size(); i += 76) out += all.substr(i, 76) + "\r\n";
  return out;
}

std::string EncodeHeaderValue(const std::string& value) {
  if (plainHeaderText(value)) return value;
  // Words of at most 39 bytes of text (52 of base64), cut between UTF-8
  // characters, each on its own folded line.
  std::string out;
  std::size_t i = 0;
  while (i < value.size()) {
    std::size_t end = std::min(value.size(), i + 39);
    while (end < value.size() && end > i + 1 && (static_cast<unsigned char>(value[end]) & 0xC0) == 0x80) --end;
    if (!out.empty()) out += "\r\n ";
    out += "=?UTF-8?B?" + base64(reinterpret_cast<const std::uint8_t*>(value.data()) + i, end - i) + "?=";
    i = end;
  }
  return out;
}

MailComposeViewController::MailComposeViewController() = default;

bool MailComposeViewController::canSendMail() { return platform::Environment::current().canSendMail; }

void MailComposeViewController::addAttachmentData_mimeType_fileName(const ns::Data& data, const std::string& mimeType,
                                                                    const std::string& fileName) {
  attachments_.push_back(MailAttachment{data, mimeType, fileName});
}

std::string MailComposeViewController::emlText() const {
  const auto& env = platform::Environment::current();
  std::string to;
  for (const auto& r : toRecipients_) to += (to.empty() ? "" : ", ") + EncodeHeaderValue(r);
  std::string eml;
  eml += "From: " + EncodeHeaderValue(env.appName) + " <mail@localhost>\r\n";
  if (!to.empty()) eml += "To: " + to + "\r\n";
  eml += "Subject: " + EncodeHeaderValue(subject_) + "\r\n";
  eml += "Date: " + rfc5322Date() + "\r\n";
  eml += "MIME-Version: 1.0\r\n";
  eml += std::string("Content-Type: multipart/mixed; boundary=\"") + kBoundary + "\"\r\n\r\n";
  eml += "This is a multi-part message in MIME format.\r\n";
  eml += std::string("--") + kBoundary + "\r\n";
  eml += std::string("Content-Type: text/") + (isHTML_ ? "html" : "plain") + "; charset=UTF-8\r\n";
  eml += "Content-Transfer-Encoding: base64\r\n\r\n";
  eml += Base64Lines(ns::Data(body_.begin(), body_.end()));
  for (const auto& a : attachments_) {
    eml += std::string("--") + kBoundary + "\r\n";
    eml += "Content-Type: " + mimeTypeOrDefault(a.mimeType) + ";\r\n name=" + quotedParameter(a.fileName) + "\r\n";
    eml += "Content-Transfer-Encoding: base64\r\n";
    eml += "Content-Disposition: attachment;\r\n filename=" + quotedParameter(a.fileName) + "\r\n\r\n";
    eml += Base64Lines(a.data);
  }
  eml += std::string("--") + kBoundary + "--\r\n";
  return eml;
}

std::string MailComposeViewController::send() {
  if (sent_) return "";
  sent_ = true;
  perform_.cancelAll();
  const int wanted = platform::Environment::current().mailResult;
  MailComposeResult result =
      wanted >= 0 && wanted <= 3 ? static_cast<MailComposeResult>(wanted) : kMailComposeResultSent;
  std::string path;
  ns::Error error;
  if (result == kMailComposeResultSent || result == kMailComposeResultSaved) {
    const std::string outbox = ns::FileManager::homeDirectory() + "/Outbox";
    auto& fm = ns::FileManager::defaultManager();
    fm.createDirectoryAtPath(outbox, true);
    for (int n = 1; n <= 9999 && path.empty(); ++n) {
      char name[24];
      std::snprintf(name, sizeof name, "/%04d.eml", n);
      if (!fm.fileExistsAtPath(outbox + name)) path = outbox + name;
    }
    if (path.empty() || !ns::writeStringToFile(path, emlText())) {
      ns::Log("MailComposeViewController send: cannot write the mail into %@", outbox);
      path.clear();
      result = kMailComposeResultFailed;
      error = ns::Error{ns::kURLErrorCannotWriteToFile, ns::kFileErrorDomain, "The mail could not be written.", {}};
    }
  } else if (result == kMailComposeResultFailed) {
    error = ns::Error{ns::kURLErrorUnknown, "MFMailComposeErrorDomain", "The mail could not be sent.", {}};
  }
  if (delegate_)
    delegate_->mailComposeController_didFinishWithResult_error(this, result,
                                                               result == kMailComposeResultFailed ? &error : nullptr);
  return path;
}

void MailComposeViewController::viewDidAppear(bool) {
  if (sendsWhenShown_ && !sent_) perform_.after(0, "send", [this] { send(); });
}

}  // namespace mail
