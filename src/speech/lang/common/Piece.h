#pragma once
// The pieces of a token every reader works from: the text of an entry of the token's recognition match
// (its sub-match list), or of that entry's second match (the end of a range), or the runs of digits of a
// token without recorded pieces; and the digits of a text through the voice's character classes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace speech {

struct NLPE_Context;
struct NLPE_WordIn;

namespace lang {

// One piece of a token: its text and where it stands in the chunk; absent when its entry did not match.
struct Piece {
  bool present = false;
  std::string text;
  std::int32_t start = -1;
  std::int32_t end = -1;  // one past the last character
  const char* c_str() const { return present ? text.c_str() : nullptr; }
};

// How a token without recorded pieces answers for entry 0.
enum class Unmatched {
  Nothing,
  WholeText,   // the token's own text (wi->text)
  WholeChunk,  // the token's span of the chunk (wi->first, wi->length)
};

// The entry's piece, or with second set its next match after the first (a range's end).
Piece pieceAt(NLPE_Context* context, const NLPE_WordIn* token, int entry, bool second = false,
              Unmatched unmatched = Unmatched::Nothing);
// The chunk's text from start, for length characters; none when it cannot be cut out.
std::optional<std::string> chunkText(NLPE_Context* context, std::int32_t start, std::int32_t length);
// The piece of the chunk from start, for length characters (absent for an empty or negative span).
Piece extract(NLPE_Context* context, std::int32_t start, std::int32_t length);
// The token's runs of digits, in order.
std::vector<Piece> digitRuns(const NLPE_Context* context, const NLPE_WordIn* token);

// The pieces at the entries of the token's match list, in the order given; a token without recorded
// pieces gives its runs of digits, in order, to the first `runs` of them and leaves the others absent.
std::vector<Piece> piecesOrRuns(NLPE_Context* context, const NLPE_WordIn* token, const int* entries, std::size_t count,
                                std::size_t runs);
template <std::size_t N>
std::array<Piece, N> piecesOrRuns(NLPE_Context* context, const NLPE_WordIn* token, const int (&entries)[N],
                                  std::size_t runs) {
  const std::vector<Piece> found = piecesOrRuns(context, token, entries, N, runs);
  std::array<Piece, N> out;
  for (std::size_t i = 0; i < N; ++i) out[i] = found[i];
  return out;
}

// Whether the token's text writes a minus before its figure: first ("-$5") or after a currency sign written
// before it ("$-5", "$ -.50").
bool minusBeforeFigure(const char* text);

// Whether a stands at or after b, both present.
bool atOrAfter(const Piece& a, const Piece& b);

// The voice's character attribute table; null without one.
const std::uint8_t* attributesOf(const NLPE_Context* context);
// A digit by the voice's attribute table (ASCII digits without one).
bool isDigit(const NLPE_Context* context, char ch);
// Only the digits of the text.
std::string digitsOnly(const NLPE_Context* context, const std::string& text);
std::string digitsOnly(const NLPE_Context* context, const char* text);  // none of a null text
// The value of the text's ASCII digits; past fourteen digits it only stays non-zero and above one.
std::int64_t valueOf(const std::string& digitText);

}  // namespace lang
}  // namespace speech
