#pragma once
// Table tests of number, date and time readers that share one design (Italian, Greek): a token with the
// recognition pieces the bench records for it, read through a says slot, against the keys it must become;
// and the two-digit number words both lexicons hold.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "nlp/nlpe/DLSTTS.h"
#include "support/voicekit/LangBench.h"

namespace speech::kit {

struct ReaderPiece {
  int entry;
  std::string text;
  std::size_t from = 0;
  bool second = false;  // the entry's second piece, a range's end
};

struct ReaderCase {
  std::string text;
  std::vector<ReaderPiece> pieces;
  std::string keys;
  std::string next = "";  // the text of a token after this one
};

inline std::string twoDigits(int i) { return {static_cast<char>('0' + i / 10), static_cast<char>('0' + i % 10)}; }

// 01 to 99 as plain (nature 41, or 13), year, ordinal and "…S" number words.
inline void addTwoDigitWords(LangBench* b) {
  for (int i = 1; i <= 99; ++i) {
    kit::TextDictEntry e{"P#NU#CHIFF2PL#" + twoDigits(i), 41, "m a"};
    e.pairs = {{41, 50}, {13, 50}};
    b->lexicon.entries.push_back(e);
    b->word("P#NU#CHIFF2P#" + twoDigits(i), 41, "m a");
    b->word("P#NU#CHIFF2PS#" + twoDigits(i), 41, "m a");
    b->word("P#NU#CHIFFORDI#" + twoDigits(i), 41, "m i");
  }
}

inline std::string readOne(LangBench* b, int slot, const ReaderCase& r, std::uint8_t kind = 10) {
  b->reset();
  b->chunk(r.next.empty() ? r.text : r.text + " " + r.next);
  NLPE_WordIn* t = b->token(kind, r.text);
  if (!r.next.empty()) b->token(13, r.next);
  for (const ReaderPiece& p : r.pieces) {
    if (p.second) {
      b->secondPiece(t, p.entry, p.text, p.from);
    } else {
      b->piece(t, p.entry, p.text, p.from);
    }
  }
  EXPECT_EQ(b->say(slot, t), 0) << r.text;
  return b->keys();
}

inline void readAll(LangBench* b, int slot, const std::vector<ReaderCase>& reads) {
  for (const ReaderCase& r : reads) EXPECT_EQ(readOne(b, slot, r), r.keys) << r.text << " " << r.next;
}

}  // namespace speech::kit
