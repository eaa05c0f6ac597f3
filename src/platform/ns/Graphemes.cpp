#include "ns/Graphemes.h"

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <climits>
#include <cstdint>

#include "ns/Text.h"

namespace ns {
namespace {

// A character break iterator straight over the UTF-8 bytes: its indexes are byte offsets.
class Breaks {
 public:
  explicit Breaks(std::string_view text) {
    // The iterator's indexes are 32-bit.
    if (text.size() > static_cast<std::size_t>(INT32_MAX)) status_ = U_INDEX_OUTOFBOUNDS_ERROR;
    if (U_FAILURE(status_)) return;
    text_ = utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status_);
    breaks_ = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status_);
    if (U_SUCCESS(status_)) ubrk_setUText(breaks_, text_, &status_);
  }
  ~Breaks() {
    if (breaks_) ubrk_close(breaks_);
    if (text_) utext_close(text_);
  }
  Breaks(const Breaks&) = delete;
  Breaks& operator=(const Breaks&) = delete;

  bool ok() const { return U_SUCCESS(status_); }
  UBreakIterator* get() const { return breaks_; }

 private:
  UErrorCode status_ = U_ZERO_ERROR;
  UText* text_ = nullptr;
  UBreakIterator* breaks_ = nullptr;
};

// Where ICU cannot say (no break data, a text past its indexes), code points are the characters.
std::size_t nextCharacter(std::string_view text, std::size_t i) {
  char32_t cp;
  const std::size_t n = decodeUTF8(text, i, &cp);
  return i + (n == 0 ? 1 : n);
}

}  // namespace

std::size_t graphemeBoundaryAtOrBefore(std::string_view text, std::size_t offset) {
  if (offset >= text.size()) return text.size();
  if (offset == 0) return 0;
  // Whether a boundary lies at the offset depends on what comes before it and on the one character after it.
  Breaks breaks(text.substr(0, offset + 4));
  if (!breaks.ok()) return offset;
  const auto at = static_cast<std::int32_t>(offset);
  if (ubrk_isBoundary(breaks.get(), at)) return offset;
  const std::int32_t before = ubrk_preceding(breaks.get(), at);
  return before == UBRK_DONE ? 0 : static_cast<std::size_t>(before);
}

std::size_t graphemesEnd(std::string_view text, std::size_t count) {
  std::size_t end = 0;
  if (count == 0 || text.empty()) return end;
  Breaks breaks(text);
  if (!breaks.ok()) {
    for (; end < text.size() && count > 0; --count) end = nextCharacter(text, end);
    return end;
  }
  ubrk_first(breaks.get());
  for (; count > 0; --count) {
    const std::int32_t next = ubrk_next(breaks.get());
    if (next == UBRK_DONE) break;
    end = static_cast<std::size_t>(next);
  }
  return end;
}

}  // namespace ns
