#include "foundation/SupportKey.h"

#include "foundation/Globals.h"
#include "foundation/codec/Crypto.h"
#include "ns/Calendar.h"
#include "ns/Clock.h"
#include "ns/FileManager.h"
#include "ns/Format.h"
#include "ui/Device.h"

namespace kelvo {

std::string SupportKeyPath() { return ns::format("%@/Documents/supportkey.txt", ns::FileManager::homeDirectory()); }

void SupportKeyWrite(const std::string& code) { ns::writeStringToFile(SupportKeyPath(), ns::format("%@\n", code)); }

std::string SupportKeyRead() {
  auto text = ns::stringWithContentsOfFile(SupportKeyPath());
  if (!text || text->empty()) return {};
  // Only the final byte goes, as the writer added exactly one newline; a multi-byte last
  // character is dropped whole so the result stays valid text.
  std::size_t cut = text->size() - 1;
  while (cut > 0 && (static_cast<unsigned char>((*text)[cut]) & 0xC0) == 0x80) --cut;
  return text->substr(0, cut);
}

std::string SupportHash(const std::string& salt, const std::string& month) {
  std::string id = ui::Device::currentDevice().uniqueIdentifier();
  std::string tail = id.size() > 8 ? id.substr(id.size() - 8) : id;
  std::string digest = Crypto::sha1HashString(ns::format("%@%@%@", tail, month, salt));
  return digest.size() > 8 ? digest.substr(digest.size() - 8) : digest;
}

bool SupportEnabled(int level) {
  if (gPhoneSimulator) return true;
  // Gregorian year and month in UTC with ASCII digits, whatever the user's calendar
  // or locale: codes are made on the support side with the same rule.
  ns::Calendar calendar = ns::Calendar::gregorian();
  calendar.setTimeZone(ns::TimeZone::UTC());
  auto c = calendar.components_fromDate(ns::kCalendarUnitYear | ns::kCalendarUnitMonth, ns::Clock::now());
  std::string current = ns::format("%04d%02d", c.year, c.month);
  std::string previous = c.month == 1 ? ns::format("%d12", c.year - 1) : ns::format("%04d%02d", c.year, c.month - 1);
  std::string salt = level == 2 ? "tqeb4061" : "hynd7285";
  std::string key = SupportKeyRead();
  return key == SupportHash(salt, current) || key == SupportHash(salt, previous);
}

}  // namespace kelvo
