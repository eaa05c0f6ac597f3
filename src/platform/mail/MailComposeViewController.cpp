#include "mail/MailComposeViewController.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "Environment.h"
#include "ns/Clock.h"
#include "ns/FileManager.h"
#include "ns/Log.h"
#include "ns/StringEncoding.h"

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

// RFC 2047 encoded words of at most 39 bytes of text (52 of base64), cut between UTF-8 characters, parted by
// `wordBreak`.
std::string encodedWords(const std::string& value, const std::string& wordBreak) {
  std::string out;
  std::size_t i = 0;
  while (i < value.size()) {
    std::size_t end = std::min(value.size(), i + 39);
    while (end < value.size() && end > i + 1 && (static_cast<unsigned char>(value[end]) & 0xC0) == 0x80) --end;
    if (!out.empty()) out += wordBreak;
    out += "=?UTF-8?B?" + base64(reinterpret_cast<const std::uint8_t*>(value.data()) + i, end - i) + "?=";
    i = end;
  }
  return out;
}

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

// An atom's characters; bytes of UTF-8 characters too where `utf8` (an address's local part).
bool isAtext(unsigned char c, bool utf8) {
  return std::isalnum(c) || (c != 0 && std::strchr("!#$%&'*+-/=?^_`{|}~", c) != nullptr) || (utf8 && c >= 0x80);
}

// Atoms parted by `separator`, one character each: "a.b" (dot-atom) or "Ann Lee" (a phrase of atoms).
bool isAtoms(const std::string& text, char separator, bool utf8) {
  if (text.empty() || text.front() == separator || text.back() == separator) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == separator) {
      if (text[i + 1] == separator) return false;
    } else if (!isAtext(c, utf8)) {
      return false;
    }
  }
  return true;
}

std::string quotedString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string trimmedSpaces(const std::string& text) {
  const std::size_t begin = text.find_first_not_of(' ');
  if (begin == std::string::npos) return "";
  return text.substr(begin, text.find_last_not_of(' ') - begin + 1);
}

// The address as an addr-spec: its control characters gone, the local part quoted where it is no dot-atom,
// and from the domain whatever cannot stand in one (blanks, brackets, separators).
std::string addrSpec(const std::string& address) {
  std::string text;
  for (char c : address)
    if (!isControl(static_cast<unsigned char>(c))) text += c;
  text = trimmedSpaces(text);
  const std::size_t at = text.rfind('@');
  const std::string local = text.substr(0, at);
  std::string out = isAtoms(local, '.', true) ? local : quotedString(local);
  if (at == std::string::npos) return out;
  out += '@';
  for (char c : text.substr(at + 1))
    if (std::strchr(" ()<>[]:;,\"\\", c) == nullptr) out += c;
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
  return encodedWords(value, "\r\n ");
}

std::string FormatMailbox(const std::string& displayName, const std::string& address, const std::string& wordBreak) {
  std::string name;
  bool ascii = true;
  for (char c : displayName) {
    const auto u = static_cast<unsigned char>(c);
    // A line break or a tab is a blank in a name; runs of blanks are one.
    const char kept = isControl(u) ? ' ' : c;
    if (kept == ' ' && (name.empty() || name.back() == ' ')) continue;
    name += kept;
    ascii = ascii && u < 0x80;
  }
  name = trimmedSpaces(name);
  const std::string spec = addrSpec(address);
  if (name.empty()) return spec;
  // Plain words stay; other ASCII is quoted; the rest is encoded, and so is a name holding "=?", which a
  // reader would decode as an encoded word, quoted or not.
  const bool looksEncoded = name.find("=?") != std::string::npos;
  const std::string phrase = !ascii || looksEncoded      ? encodedWords(name, wordBreak)
                             : isAtoms(name, ' ', false) ? name
                                                         : quotedString(name);
  return phrase + wordBreak + "<" + spec + ">";
}

std::string FormatRecipient(const std::string& typed, const std::string& wordBreak) {
  // A line break typed into it is a blank, and so is a run of blanks.
  std::string text;
  for (char c : typed) {
    const char kept = isControl(static_cast<unsigned char>(c)) ? ' ' : c;
    if (kept != ' ' || text.empty() || text.back() != ' ') text += kept;
  }
  text = trimmedSpaces(text);
  const std::size_t open = text.rfind('<');
  if (text.empty() || text.back() != '>' || open == std::string::npos) return FormatMailbox("", text, wordBreak);
  std::string name = trimmedSpaces(text.substr(0, open));
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
    std::string unquoted;
    for (std::size_t i = 1; i + 1 < name.size(); ++i) {
      if (name[i] == '\\' && i + 2 < name.size()) ++i;
      unquoted += name[i];
    }
    name = unquoted;
  }
  return FormatMailbox(name, text.substr(open + 1, text.size() - open - 2), wordBreak);
}

MailComposeViewController::MailComposeViewController() = default;

bool MailComposeViewController::canSendMail() { return platform::Environment::current().canSendMail; }

void MailComposeViewController::addAttachmentData_mimeType_fileName(const ns::Data& data, const std::string& mimeType,
                                                                    const std::string& fileName) {
  attachments_.push_back(MailAttachment{data, mimeType, fileName});
}

std::string MailComposeViewController::emlText() const {
  const auto& env = platform::Environment::current();
  // Each address stays an address, whatever its length or letters: only names are encoded.
  std::string to;
  for (const auto& r : toRecipients_) to += (to.empty() ? "" : ",\r\n ") + FormatRecipient(r, "\r\n ");
  std::string eml;
  eml += "From: " + FormatMailbox(env.appName, "mail@localhost", "\r\n ") + "\r\n";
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
    // Text in UTF-8 says so: read as the default US-ASCII, accented or CJK names would come out garbled.
    const std::string type = mimeTypeOrDefault(a.mimeType);
    const bool utf8Text = type.rfind("text/", 0) == 0 && ns::isValidUTF8(std::string(a.data.begin(), a.data.end()));
    eml += "Content-Type: " + type + (utf8Text ? "; charset=utf-8" : "") + ";\r\n name=" + quotedParameter(a.fileName) +
           "\r\n";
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
