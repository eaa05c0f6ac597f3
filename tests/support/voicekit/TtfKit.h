#pragma once
// The rule engine's language block, made here: element records, rule programs assembled from a readable
// text, an exception lexicon and the track settings, laid out in the engine's block format (little-endian
// on this build).
//
// Program text: whitespace-separated tokens, ';' starts a comment to the end of the line.
//   123 / -4        a word
//   @x  @ng  @_     the element code (table offset) of the record for "x", "ng"; "@_" is the blank
//   name:           a label; BLOCK name / REPEAT name open a block whose skip word points at the label
//   FSEARCH FTEST FIND NEXT OPT ... the opcodes by name (see the table in TtfKit.cpp), operands follow
//   [ code @a  pat H L MH ML  var N SEL [OPERAND] ... ]   a test record; its header word is computed
//   DELINS d @x @y ; / DELINS+ ...   the rewrite step (188 / 184): rewrite word, then the codes
// A program starts with a word 0 (not read) and must end with END.
#include <cstdint>
#include <string>
#include <vector>

namespace speech::kit {

struct TtfElement {
  std::string name;                 // one or two characters; "_" stands for the blank
  std::uint32_t cls = 0, feat = 0;  // class and feature bits
  // Default variables: number, then value words (sorted lowest number first when written).
  std::vector<std::pair<int, std::vector<std::uint16_t>>> defaults;
};

struct TtfTrack {
  std::int16_t kind = 0, speed = 0, base = 0;
};

struct TtfLanguage {
  std::string name = "KT";
  std::uint16_t code = 1;
  std::vector<TtfElement> elements;
  std::string word, sentence, lts, number, compound;                // program texts (empty: absent)
  std::vector<std::pair<std::string, std::string>> lexicon;         // sorted layout
  std::vector<std::pair<std::string, std::string>> indexedLexicon;  // indexed layout
  std::vector<TtfTrack> tracks;                                     // track 0 first
  std::string trackNames;                                           // two characters per track, or empty
};

// The offset of an element's record, or -1.
int ttfElementCode(const TtfLanguage& lang, const std::string& name);
// Program words, or an empty vector with *error set.
std::vector<std::uint16_t> ttfAssemble(const TtfLanguage& lang, const std::string& text, std::string* error);
std::vector<std::uint8_t> ttfBlock(const TtfLanguage& lang);
// The same block in the other byte order (as a big-endian writer would have made it).
std::vector<std::uint8_t> ttfBlockSwapped(const TtfLanguage& lang);
std::vector<std::uint8_t> ttfProgramBytes(const std::vector<std::uint16_t>& words);

// The kit language: letters a, e, i, n, ng, o, s, t, blank, pause "_"-like boundary, with durations,
// a letter-to-sound program, word and sentence programs and a small lexicon.
TtfLanguage ttfKitLanguage();

}  // namespace speech::kit

namespace speech::kit {

// The rule database resource: a 16-byte header (0, language id, pitch, dynamics and rate defaults) and
// the language block.
std::vector<std::uint8_t> ttfDatabase(const TtfLanguage& lang, std::uint16_t languageId = 1, std::uint16_t pitch = 50,
                                      std::uint16_t dynamics = 50, std::uint16_t rate = 150);

struct PhtbRule {
  std::vector<std::string> left, focus, right, replacement;
  std::vector<std::uint16_t> percent;  // one per replacement
};
// A "PHTB" phoneme table, big-endian as its writer leaves it.
std::vector<std::uint8_t> phtbTable(const std::vector<PhtbRule>& rules, std::uint16_t version = 1);

}  // namespace speech::kit
