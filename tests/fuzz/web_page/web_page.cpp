// Any bytes through the web view's page scanner: it never fails, and what it
// gives back is folded text (no blank at either end, never two in a row).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ui/WebView.h"

namespace {

void checkFolded(const std::string& s) {
  if (!s.empty() && (s.front() == ' ' || s.back() == ' ')) std::abort();
  if (s.find("  ") != std::string::npos) std::abort();
  for (char c : s)
    if (c == '\n' || c == '\t' || c == '\r') std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const ui::WebPageScan page = ui::scanWebPage(text);
  checkFolded(page.title);
  for (const ui::WebLink& link : page.links) checkFolded(link.text);
  for (const std::string& anchor : page.anchors)
    if (anchor.empty()) std::abort();
  return 0;
}
