// Phoneme symbols to code words and back, name list dumps and the decoding of dictionary transcriptions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "nlp/nlpe/phocode.h"

using namespace speech;

namespace KELVO_FILE_NS {

// These tests turn phoneme symbols into 16-bit code words and back, split dumps of names and
// decode dictionary bytes. This table stands in for a voice's names, and a name's position in it
// is the low byte of its code. Brackets around a symbol add 0x100 to 0x500, the pause carries
// 0x800 and a stress digit fills the top four bits. Codes from 0xFF00 up are not names: they hold
// single characters and marks, with 0xFFFF for an unknown symbol.
const char* kNames[] = {"", "a", "i", "m", "s", "_sil", "e2", nullptr};

// The symbol is copied because getTransCode takes a writable string; it must fit in 31 characters.
std::uint16_t code(const char* symbol) {
  char s[32];
  std::strcpy(s, symbol);
  return getTransCode(s, kNames);
}

// The members depend on their order: desc needs block, and fifo needs desc. A copied Arena would
// still point at the first one's block.
struct Arena {
  alignas(16) std::uint8_t block[4096];
  X_FIFO_Desc desc{sizeof block, 0, block};
  X_FIFO* fifo = createFIFO(&desc);
};

// The stress digit is stored plus one, so that stress 0 differs from no stress: "(a1)" is 1 +
// 0x100 + 2 * 4096 = 0x2101, and "!i0!" is 2 + 0x400 + 4096 = 0x1402.
TEST(PhonemeCode, SymbolsBecomeCodeWordsAndBack) {
  struct Case {
    const char* symbol;
    std::uint16_t code;
    const char* back;  // the debug form
  } cases[] = {
      {"a", 1, "a"},
      {"(a1)", 1 + 0x100 + 2 * 4096, "(a1)"},
      {"(a)1", 1 + 0x100 + 2 * 4096, "(a1)"},
      {"[m]", 3 + 0x200, "[m]"},
      {"|s|", 4 + 0x300, "|s|"},
      {"!i0!", 2 + 0x400 + 4096, "!i0!"},
      {"*a9*", 1 + 0x500 + 10 * 4096, "*a9*"},
      {"i2", 2 + 3 * 4096, "i2"},
      {"e2", 6, "e2"},  // a name of its own wins over a stress digit
      {"_sil", 5 + 0x800, "_"},
      {"-", 0xFF2D, "-"},
      {"x", 0xFFFF, ""},
      {"()", 0xFFFF, ""},
  };
  Arena arena;
  for (const Case& c : cases) {
    EXPECT_EQ(code(c.symbol), c.code) << c.symbol;
    const char* back = phocodeToPhostrDbg(arena.fifo, c.code, kNames);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back, c.back) << c.symbol;
    if (c.code < 0xFF00) {
      char s[32];
      std::strcpy(s, back);
      // The pause prints as "_" but is named "_sil" in the table, so its text does not lead back
      // to its code.
      if (std::strcmp(back, "_")) {
        EXPECT_EQ(getTransCode(s, kNames), c.code) << back;
      }
    }
  }
  // Unlike the debug form, this one drops brackets and stress. An index beyond the table, such as
  // 200, gives an empty text.
  EXPECT_STREQ(phocodeToPhostrEx(arena.fifo, 1 + 0x100 + 2 * 4096, kNames, 255), "a");
  EXPECT_STREQ(phocodeToPhostrEx(arena.fifo, 5 + 0x800, kNames, 255), "_");
  EXPECT_STREQ(phocodeToPhostrEx(arena.fifo, 0xFF2D, kNames, 255), "");
  EXPECT_STREQ(phocodeToPhostrEx(arena.fifo, 200, kNames, 255), "");
  EXPECT_EQ(getPhoCod(kNames, ""), 0);
  EXPECT_EQ(getPhoCod(kNames, "m"), 3);
  EXPECT_EQ(getPhoCod(kNames, "q"), -1);
}

TEST(PhonemeCode, TextsOfSymbolsAndVectorsOfCodes) {
  std::uint16_t out[8];
  // Blanks and tabs separate symbols. The overlong run of "s" becomes one 0xFFFF, as does the
  // unknown "x", so five codes come out.
  EXPECT_EQ(strToCodedPhoStrSimple(kNames, "  m (a1) - sssssssssssssssss x\t", out, 7), 5);
  EXPECT_EQ(std::vector<std::uint16_t>(out, out + 6),
            (std::vector<std::uint16_t>{3, 0x2101, 0xFF2D, 0xFFFF, 0xFFFF, 0}));
  // The limit counts codes without the closing zero, so the array needs one more element than the
  // limit.
  EXPECT_EQ(strToCodedPhoStrSimple(kNames, "a a a a", out, 2), 2);
  EXPECT_EQ(out[2], 0);
  Arena arena, scratch;
  // 0xFFFE and the two codes after it form a tone mark, which the text leaves out.
  const std::uint16_t codes[] = {3, 0xFFFE, 0xFF02, 0xFF07, 0x2101, 5 | 0x800, 0};
  EXPECT_STREQ(phocodeVectToPhoStrDbg(arena.fifo, scratch.fifo, codes, kNames), "m (a1) _ ");
}

TEST(PhonemeCode, NameListDumps) {
  const std::uint8_t dump[] = {'a', 0, 'b', 'c', 0, 'd', 0, 'e'};
  // Names 1 and 2 are "bc" and "d": 3 + 2 = 5 bytes with their terminators.
  EXPECT_EQ(getListDumpSize(dump, sizeof dump, 1, 2), 5);
  EXPECT_EQ(getListDumpSize(dump, sizeof dump, 0, 4), -1);  // the last name has no terminator
  char buffer[8];
  EXPECT_EQ(getListBuffer(dump, 7, buffer, 8), 7);
  EXPECT_EQ(getListBuffer(dump, 8, buffer, 6), -2);
  char copy[8];
  std::memcpy(copy, dump, 8);
  char* pointers[6];
  // The pointers lead into the copy itself, and the unterminated "e" gets none, so three remain
  // before the null.
  EXPECT_EQ(makeListPointers(copy, 8, pointers, 5), 3);
  EXPECT_STREQ(pointers[1], "bc");
  EXPECT_EQ(pointers[3], nullptr);
}

TEST(PhonemeCode, DictionaryTranscriptionsDecodeThroughTheCodeTable) {
  const char* dictNames[] = {"", "a", "i", "m", "o", "m+a", "(i1)", nullptr};
  std::uint8_t first = 0;
  std::uint16_t* table = nullptr;
  std::uint16_t* seq = nullptr;
  // The first four names agree with the voice's, so table lookups would start at 4. The table and
  // the sequences belong to the caller, who frees them.
  ASSERT_EQ(createTransCodesEx(kNames, dictNames, 4, &first, &table, &seq), 0);
  EXPECT_EQ(first, 4);
  std::free(table);
  std::free(seq);
  // "o" is not one of the voice's names.
  EXPECT_EQ(createTransCodesEx(kNames, dictNames, 5, &first, &table, &seq), -1);
  const char* withSeq[] = {"", "a", "i", "s", "m+a", "(i1)", nullptr};
  ASSERT_EQ(createTransCodesEx(kNames, withSeq, 6, &first, &table, &seq), 0);
  EXPECT_EQ(first, 3);
  // Byte 3 "s" goes through the table, 4 is a sequence, 254 x y a tone mark, the pause 1 gets 0x800.
  const std::uint8_t bytes[] = {2, 3, 4, 254, 2, 7, 5, 1, 9, 0};
  std::uint16_t out[16];
  std::int32_t letters[16];
  // Each code is paired with the index of its source byte: "m+a" at byte 2 gives 3 and 1, both
  // marked 2. The byte 9 lies past the names and yields nothing.
  const std::int32_t n = DecodAlignedPhoStr(bytes, first, 1, table, 3, seq, out, letters, 15);
  EXPECT_EQ(std::vector<std::uint16_t>(out, out + n),
            (std::vector<std::uint16_t>{2, 4, 3, 1, 0xFFFE, 0xFF02, 0xFF07, 0x2102, 0x801}));
  EXPECT_EQ(std::vector<std::int32_t>(letters, letters + n), (std::vector<std::int32_t>{0, 1, 2, 2, 3, 3, 3, 6, 7}));
  // A limit of three cuts the "m+a" sequence after its first code, and the zero still follows.
  EXPECT_EQ(DecodPhoStr(bytes, first, 1, table, 3, seq, out, 3), 3);
  EXPECT_EQ(out[3], 0);
  std::free(table);
  std::free(seq);
}
}  // namespace KELVO_FILE_NS
