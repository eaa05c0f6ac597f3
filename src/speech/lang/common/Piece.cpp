/*
 * Cuts pieces of text out of a token and reads their digits. pieceAt chooses the span from the
 * match list, extract turns it into a Piece, and chunkText does the cutting. Tokens without a
 * match list go through digitRuns instead when piecesOrRuns is asked. Failure shows as an absent
 * Piece, so callers test present before using the positions.
 */
#include "lang/common/Piece.h"

#include "core/support/BBANSI.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/Says.h"

namespace speech::lang {

const std::uint8_t* attributesOf(const NLPE_Context* c) {
  return c && c->charVectors ? c->charVectors + 2 * 256 : nullptr;
}

std::optional<std::string> chunkText(NLPE_Context* c, std::int32_t start, std::int32_t length) {
  // The text is taken from the work arena, so it is copied before being given back.
  char* text = mkWordinExtractSubOnStack(c, c->workArena, c->layers, start, length);
  if (!text) return std::nullopt;
  std::string out = text;
  X_FIFO_free(c->workArena, text);
  return out;
}

Piece extract(NLPE_Context* c, std::int32_t start, std::int32_t length) {
  if (!c || start < 0 || length <= 0 || !c->layers) return {};
  const std::optional<std::string> text = chunkText(c, start, length);
  if (!text || text->empty()) return {};
  // The end is counted from the text obtained, not from the length asked for.
  return {true, *text, start, start + static_cast<std::int32_t>(text->size())};
}

Piece pieceAt(NLPE_Context* c, const NLPE_WordIn* wi, int entry, bool second, Unmatched unmatched) {
  if (!c || !wi) return {};
  if (!wi->match) {
    // An unmatched token has just entry 0 to offer, and no second match.
    if (entry != 0 || second) return {};
    if (unmatched == Unmatched::WholeText && wi->text) {
      const std::string text = wi->text;
      return {true, text, wi->first, wi->first + static_cast<std::int32_t>(text.size())};
    }
    if (unmatched == Unmatched::WholeChunk) return extract(c, wi->first, wi->length);
    return {};
  }
  // An entry out of range is simply absent, which lets timeEnds pass -1 for no entry.
  if (entry < 0 || entry >= NLPE_SUBMATCH_ENTRIES) return {};
  if (second) return extract(c, wi->match->secondStart[entry], wi->match->secondLength[entry]);
  return extract(c, wi->match->start[entry], wi->match->length[entry]);
}

std::vector<Piece> digitRuns(const NLPE_Context* c, const NLPE_WordIn* wi) {
  std::vector<Piece> runs;
  const std::string text = wi->text ? wi->text : "";
  for (std::size_t i = 0; i < text.size();) {
    if (!isDigit(c, text[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < text.size() && isDigit(c, text[j])) ++j;
    // With first at 5, "12-14" gives runs from 5 to 7 and from 8 to 10, the ends excluded.
    const auto start = static_cast<std::int32_t>(wi->first + i);
    runs.push_back({true, text.substr(i, j - i), start, static_cast<std::int32_t>(start + (j - i))});
    i = j;
  }
  return runs;
}

std::vector<Piece> piecesOrRuns(NLPE_Context* c, const NLPE_WordIn* wi, const int* entries, std::size_t count,
                                std::size_t runs) {
  std::vector<Piece> out(count);
  if (wi && wi->match) {
    for (std::size_t i = 0; i < count; ++i) out[i] = pieceAt(c, wi, entries[i]);
    return out;
  }
  if (!wi) return out;
  const std::vector<Piece> found = digitRuns(c, wi);
  // Runs are handed out by position in the list; the entry numbers play no part here.
  for (std::size_t i = 0; i < count && i < runs && i < found.size(); ++i) out[i] = found[i];
  return out;
}

bool minusBeforeFigure(const char* text) {
  for (const char* at = text; at && *at; ++at) {
    if (*at == '-') return true;
    // The first digit or separator settles it, so the dash of "10-12" is no minus.
    if ((*at >= '0' && *at <= '9') || *at == '.' || *at == ',') return false;
  }
  return false;
}

bool atOrAfter(const Piece& a, const Piece& b) { return a.present && b.present && a.start >= b.start; }

bool isDigit(const NLPE_Context* c, char ch) {
  const std::uint8_t* a = attributesOf(c);
  if (!a) return ch >= '0' && ch <= '9';
  // The cast keeps bytes above 127 from turning negative where char is signed.
  return BB_isAttribute(SAYS_ATTR_DIGIT, a, static_cast<std::uint8_t>(ch)) != 0;
}

std::string digitsOnly(const NLPE_Context* c, const std::string& text) {
  std::string out;
  for (const char ch : text) {
    if (isDigit(c, ch)) out += ch;
  }
  return out;
}

std::string digitsOnly(const NLPE_Context* c, const char* text) { return digitsOnly(c, std::string(text ? text : "")); }

std::int64_t valueOf(const std::string& digitText) {
  std::int64_t v = 0;
  for (const char ch : digitText) {
    if (ch < '0' || ch > '9') continue;
    // Fifteen significant digits stay exact; later ones are dropped, which keeps v below 10 to the
    // 15th and far from overflow.
    if (v < 100000000000000LL) v = v * 10 + (ch - '0');
  }
  return v;
}

}  // namespace speech::lang
