#pragma once
// Where a text may be cut for a reader: between user-perceived characters (a
// letter with its accents, a flag's two letters, an emoji with its skin tone or
// its joined parts), as ICU's character break iterator finds them. Offsets are
// bytes of the UTF-8 text; ill-formed bytes stand for U+FFFD.

#include <cstddef>
#include <string_view>

namespace ns {

// The last grapheme boundary at or before byte `offset` (text.size() past the end).
std::size_t graphemeBoundaryAtOrBefore(std::string_view text, std::size_t offset);
// The byte offset just after the first `count` graphemes (text.size() when it holds fewer).
std::size_t graphemesEnd(std::string_view text, std::size_t count);

}  // namespace ns
