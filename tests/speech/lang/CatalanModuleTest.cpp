// The Catalan module through its slots on a bench voice with the Catalan phoneme symbols: numeral
// agreement, the rules at word joints, and the readers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "lang/nlpe_cas/nlpe_cas.h"
#include "lang/nlpe_sps/nlpe_sps.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/LngTables.h"
#include "nlp/nlpe/NLPE.h"
#include "support/voicekit/LangBench.h"

using namespace speech;
using speech::kit::BenchWord;
using speech::kit::LangBench;

namespace KELVO_FILE_NS {

// Set as the bench's language id by catalanVoice, before open() starts the bench.
constexpr std::uint16_t kCatalan = 0x4E56;

// Vowels class 1 with the vowel bit 8; stops and nasals carry 4; voiced consonants 2.
void catalanVoice(LangBench* b) {
  // Assigning the list instead of adding to it drops whatever phonemes the bench held, so the
  // loops below start from just these two symbols. "_" is the pause that kEnd lays as the closing
  // word.
  b->phonemes = {{"#", 0, 0}, {"_", 5, 0}};
  for (const char* v : {"a", "e", "i", "o", "u", "@"}) b->phonemes.push_back({v, 1, 8 | 2});
  for (const char* n : {"m", "n", "nn", "J"}) b->phonemes.push_back({n, 6, 4 | 2});
  // These carry the same bits as the nasals. The weakened "B", "D" and "G" of the next loop have
  // the voiced bit without the stop bit, and that is the change the joint test expects: "b o k a"
  // after "l a" comes out as "B o k a".
  for (const char* v : {"b", "d", "g"}) b->phonemes.push_back({v, 6, 4 | 2});
  for (const char* v : {"r", "l", "L", "v", "z", "Z", "B", "D", "G"}) b->phonemes.push_back({v, 6, 2});
  for (const char* u : {"p", "t", "k"}) b->phonemes.push_back({u, 6, 4});
  // With neither bit set these are voiceless and not stops. Voicing swaps them for a partner from
  // the voiced loop, as "f" for "v" in "buf alt", so both members of such a pair have to be in the
  // voice.
  for (const char* u : {"s", "S", "f"}) b->phonemes.push_back({u, 6, 0});
  b->languageId = kCatalan;
  b->codePage = 1252;
}

// Returns void because ASSERT_TRUE can be used only in such a function. A failure ends this helper
// and is reported with the bench's reason, but the calling test runs on.
void open(LangBench* b) {
  catalanVoice(b);
  ASSERT_TRUE(b->open()) << b->why();
}

// The closing pause word of the joint tests. joined() finds its phoneme as the last " | _" and
// cuts there, so changing the "_" here means changing that search too.
const BenchWord kEnd{".", 29, "_"};

// The phonemes after the joint hook, the closing word left out. Words of one token share it.
std::string joined(LangBench* b, const std::string& token, std::vector<BenchWord> words) {
  // The bench is opened once per test and reset for each case, which keeps one case's words out of
  // the next.
  b->reset();
  b->chunk(token + " .");
  // All the words hang on one token, so the hook can see a hyphen in the token's text. "menjar-lo"
  // and "menjar lo" have the same words and phonemes and differ in that text alone, yet just the
  // first gets its "r" back.
  b->token(13, token);
  b->layers(words);
  b->token(0, ".");
  b->layers({kEnd});
  b->hook(18);
  std::string out = b->phonemeString();
  // The search runs from the end, so the cut falls on the closing pause and not on an earlier
  // joint: "l a | B o k a | _" becomes "l a | B o k a". If no pause is found the whole string is
  // returned, and a mismatch then shows everything the hook left.
  const std::size_t end = out.rfind(" | _");
  return end == std::string::npos ? out : out.substr(0, end);
}

TEST(CatalanJoints, CliticsVoicingDegeminationAndLenition) {
  LangBench b;
  open(&b);
  // A row holds the token's text, its words with their phonemes before the hook, and the phonemes
  // expected after it. In "els sants" the first "s" goes because the next word starts with one.
  // "dues sants" meets the same two sounds and keeps both, since its first word has a "P#NU#" key.
  const std::vector<std::tuple<std::string, std::vector<BenchWord>, std::string>> cases = {
      // A hyphen gives back the infinitive's "r" and the gerund's "t" before a vowel.
      {"menjar-lo", {{"menjar", 13, "m @ n Z a"}, {"lo", 13, "l u"}}, "m @ n Z a r | l u"},
      {"fent-ho", {{"fent", 13, "f e n"}, {"ho", 13, "u"}}, "f e n t | u"},
      {"fent-lo", {{"fent", 13, "f e n"}, {"lo", 13, "l u"}}, "f e n | l u"},
      // Without the hyphen nothing comes back.
      {"menjar lo", {{"menjar", 13, "m @ n Z a"}, {"lo", 13, "l u"}}, "m @ n Z a | l u"},
      // Voicing and assimilation of the last consonant.
      {"els amics", {{"els", 13, "@ l s"}, {"amics", 13, "@ m i k s"}}, "@ l z | @ m i k s"},
      {"el xic", {{"el", 13, "@ l"}, {"xic", 13, "S i k"}}, "@ L | S i k"},
      {"buf alt", {{"buf", 13, "b u f"}, {"alt", 13, "a l t"}}, "b u v | a l t"},
      // Degemination at the joint; a number word keeps its "s".
      {"son nous", {{"son", 13, "s o n"}, {"nous", 13, "n o u s"}}, "s o | nn o u s"},
      {"els sants", {{"els", 13, "@ l s"}, {"sants", 13, "s a n t s"}}, "@ l | s a n t s"},
      {"dues sants", {{"P#NU#CHIFF2PS#02", 41, "d u @ s"}, {"sants", 13, "s a n t s"}}, "d u @ s | s a n t s"},
      // Lenition after a vowel, and after a consonant that is not a stop; not after "l" for "d".
      {"la boca", {{"la", 13, "l a"}, {"boca", 13, "b o k a"}}, "l a | B o k a"},
      {"el got", {{"el", 13, "@ l"}, {"got", 13, "g o t"}}, "@ l | G o t"},
      {"el dit", {{"el", 13, "@ l"}, {"dit", 13, "d i t"}}, "@ l | d i t"},
      {"un dit", {{"un", 13, "u n"}, {"dit", 13, "d i t"}}, "u n | d i t"},
      {"la dreta", {{"la", 13, "l a"}, {"dreta", 13, "d r e t @"}}, "l a | D r e t @"},
  };
  for (const auto& [token, words, out] : cases) EXPECT_EQ(joined(&b, token, words), out) << token;
}

TEST(CatalanJoints, AnInactiveFinalGoesBeforeAConsonantAndWakesBeforeAVowel) {
  LangBench b;
  open(&b);
  // A row holds the word after "pot", its phonemes and the expected joint. Before "dit" the "t"
  // goes first, and only then does "d" stand after the vowel "o" and weaken to "D"; weakening
  // before the deletion would leave a plain "d".
  for (const auto& [next, phonemes, out] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {"dit", "d i t", "p o | D i t"}, {"amic", "a m i k", "p o t | a m i k"}}) {
    b.reset();
    b.chunk("pot " + next + " .");
    b.token(13, "pot");
    b.layers({{"pot", 13, "p o t"}});
    // Phonemes are a linked list, so two steps from the "p" reach the "t". The bit 0x400 marks it
    // inactive. It has to be set after layers() has built the list and before the hook reads it.
    b.wordAt(0)->firstPhoneme->next->next->code |= 0x400;
    // Here the second word has a token of its own, unlike the words in joined(), so this joint
    // also crosses from one token to the next.
    b.token(13, next);
    b.layers({{next, 13, phonemes}});
    b.token(0, ".");
    b.layers({kEnd});
    b.hook(18);
    std::string got = b.phonemeString();
    EXPECT_EQ(got.substr(0, got.rfind(" | _")), out) << next;
    // The list runs on into the following word, so the walk stops where the word pointer changes.
    // It ends on "o" when the "t" was deleted and on the "t" when it woke; in both cases the
    // inactive bit must be clear.
    const NLPE_Phoneme* last = b.wordAt(0)->firstPhoneme;
    while (last->next && last->next->word == last->word) last = last->next;
    EXPECT_EQ(last->code & 0x400, 0) << next;
  }
}

struct Agreement {
  const char* token;
  // The lexicon key of the numeral word. Its last character also picks the starting codes below: a
  // key ending in "2" starts from "d u @ s", the others from "u n @". "P#NU#CHIFF2PS#12" therefore
  // starts like a two.
  const char* key;
  const char* next;  // null: the phrase ends
  // The kind of the numeral's token, which can decide the result by itself: "2" at a phrase end
  // becomes "d o1 s" with 1 and stays "d u @ s" with 5.
  int tokenType;
  // The symbols left in the numeral's transcription after the hook.
  const char* out;
  const char* before = nullptr;  // a word of its own token before the numeral
};

TEST(CatalanAgreement, OneAndTwoAgreeWithTheWordAfter) {
  const Agreement cases[] = {
      {"1", "P#NU#CHIFF2PS#01", "llibre", 5, "u n"},
      {"1", "P#NU#CHIFF2PS#01", "casa", 5, "u n @"},
      {"1", "P#NU#CHIFF2PS#01", "casa", 1, "u n @"},
      {"1", "P#NU#CHIFF2PS#01", "casa", 1, "u", "P#DA#YEAR#20"},
      {"1", "P#NU#CHIFF2PS#01", "a.C.", 1, "u"},
      {"2", "P#NU#CHIFF2PS#02", "llibres", 1, "d o1 s"},
      {"2", "P#NU#CHIFF2PS#02", "dones", 1, "d u @ s"},
      // Eleven and twelve have one form.
      {"11", "P#NU#CHIFF2PS#11", "llibres", 5, "u n @"},
      {"12", "P#NU#CHIFF2PS#12", "llibres", 1, "d u @ s"},
      // Day keys keep their "una"; at a phrase end "1" loses one code, after a year two.
      {"1", "P#DA#DAY#01", "llibre", 5, "u n @"},
      {"1", "P#NU#CHIFF2PS#01", nullptr, 5, "u n"},
      {"1", "P#NU#CHIFF2PS#01", nullptr, 5, "u", "P#DA#YEAR#20"},
      {"2", "P#NU#CHIFF2PS#02", nullptr, 1, "d o1 s"},
      {"2", "P#NU#CHIFF2PS#02", nullptr, 5, "d u @ s"},
  };
  LangBench b;
  open(&b);
  for (const Agreement& k : cases) {
    b.reset();
    b.chunk(std::string(k.token) + " " + (k.next ? k.next : "."));
    // The extra word takes index 0 and moves the numeral to index 1, which is why the numeral is
    // looked up by k.before further down.
    if (k.before) {
      b.token(1, "x");
      b.layers({{k.before, 41, "m a"}});
    }
    b.token(static_cast<std::uint8_t>(k.tokenType), k.token);
    // No phonemes are laid for the numeral. The agreement is read from the transcription, which is
    // hung on the word by hand below.
    b.layers({{k.key, 41, ""}});
    // A row without a next word gets a "." of nature 29 instead of a word of nature 13, and that
    // stands for the end of the phrase.
    b.token(13, k.next ? k.next : ".");
    b.layers({{k.next ? k.next : ".", k.next ? 13 : 29, ""}});
    const bool two = k.key[std::strlen(k.key) - 1] == '2';
    // The codes start in the longer form and end with a zero. The hook shortens them in place: "u
    // n @" before "llibre" becomes "u n" when the zero moves up by one. The vector belongs to the
    // test and must outlive the hook call, since the word only points to it.
    std::vector<std::uint16_t> codes =
        two ? std::vector<std::uint16_t>{b.code("d"), b.code("u"), b.code("@"), b.code("s"), 0}
            : std::vector<std::uint16_t>{b.code("u"), b.code("n"), b.code("@"), 0};
    NLPE_Word* numeral = b.wordAt(k.before ? 1 : 0);
    numeral->transcription = codes.data();
    b.hook(13);
    std::string got = b.symbols(codes.data());
    EXPECT_EQ(got, k.out) << k.token << " " << (k.next ? k.next : ".") << " " << (k.before ? k.before : "");
    // The printed "1" is a stress, held as the bit 0x2000 in the vowel's code. This checks the
    // code itself: the "u" at index 1 was replaced by a stressed "o", and the "@" after it went.
    if (got == "d o1 s") {
      EXPECT_EQ(codes[1], b.code("o") | 0x2000);
    }
  }
  // Two codes go before a decimal comma followed by a number, and before a plural number of the same token.
  for (const bool comma : {true, false}) {
    b.reset();
    b.chunk("21,5 x");
    b.token(5, "21,5");
    // With the comma, the second word is the separator and the number follows in a token of its
    // own. Without it, the plural number is the second word of the same token. Both ways "u n @"
    // has to shrink to "u".
    b.layers({{"P#NU#CHIFF2PL#21", 41, ""}, {comma ? "P#NU#COMA" : "P#NU#CHIFF2PL#05", 41, ""}});
    if (comma) {
      b.token(5, "5");
      b.layers({{"P#NU#CHIFF2PL#05", 41, ""}});
    }
    std::vector<std::uint16_t> codes = {b.code("u"), b.code("n"), b.code("@"), 0};
    b.wordAt(0)->transcription = codes.data();
    b.hook(13);
    EXPECT_EQ(b.symbols(codes.data()), "u") << comma;
  }
  // A transcription never loses all its codes.
  b.reset();
  b.chunk("1 a.C.");
  b.token(5, "1");
  b.layers({{"P#NU#CHIFF2PS#01", 41, ""}});
  b.token(13, "a.C.");
  b.layers({{"a.C.", 13, ""}});
  // Before "a.C." a three-code numeral loses two codes, but here there is one code to begin with.
  // The value after the zero is a guard: if the hook wrote past the end of the transcription, it
  // would change.
  std::vector<std::uint16_t> one = {b.code("u"), 0, 0xBEEF};
  b.wordAt(0)->transcription = one.data();
  b.hook(13);
  EXPECT_EQ(one[0], b.code("u"));
  EXPECT_EQ(one[2], 0xBEEF);
}

TEST(CatalanAgreement, GenderOfTheNextWord) {
  for (const char* f : {"casa", "dones", "hores", "pessetes", "P#CU#ptes", "\xA3x", "flors", "mujer"})
    EXPECT_EQ(getGenderCAS(f), 'f') << f;
  // Masculine is the default, also for an empty string and for null. The comparison minds case:
  // "hores" is feminine in the list above, while "Hores" falls through to the default.
  for (const char* m : {"", "llibre", "dies", "P#CU#eur", "Hores"}) EXPECT_EQ(getGenderCAS(m), 'm') << m;
  EXPECT_EQ(getGenderCAS(nullptr), 'm');
}

// ---- Readers ----

void readerVoice(LangBench* b) {
  // Gives two digits for 0 to 99, so 7 becomes "07". At 100 the first character would no longer be
  // a digit.
  auto pair = [](int n) { return std::string{static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)}; };
  for (int n = 0; n < 100; ++n) {
    for (const char* prefix : {"P#NU#CHIFF2PL#", "P#NU#CHIFFORDI#", "P#NU#CHIFFFR#", "P#DA#DAY#", "P#TI#MIN"})
      b->word(prefix + pair(n), 41, "m a");
    b->word("P#NU#CHIFF2PS#" + pair(n), 41, "m a");
    b->word("P#NU#CHIFF2P#" + pair(n), 13, "m a");
    // A month needs two natures, because the readers ask for it in two ways: "1/10/1998" expects
    // "P#DA#MONTH#10/13" and "25/10-26/11" expects "P#DA#MONTH#10/41".
    kit::TextDictEntry month{"P#DA#MONTH#" + pair(n), 13, "m a"};
    month.pairs = {{13, 100}, {41, 100}};
    b->lexicon.entries.push_back(month);
    b->word("P#DA#YEAR#" + pair(n), 41, "m a");
    // There is an hour word for 00 too, but the readers take a zero hour from the minute keys:
    // "0-2" starts with "P#TI#MIN00/41".
    b->word("P#TI#HOUR" + pair(n), 13, "m a");
  }
  for (char d = '1'; d <= '9'; ++d) {
    b->word(std::string("P#NU#HUNDRED#") + d, 41, "m a");
    b->word(std::string("P#NU#HUNORDIF#") + d, 41, "m a");
  }
  for (const char* k :
       {"P#NU#HUNDRED#ONE", "P#NU#HUNDRED#THOUSAND", "P#NU#BILLION#THOUSAND", "P#NU#MILLIONS1", "P#NU#MILLIONS",
        "P#NU#MILLIONP", "P#NU#BILLION#MILLION", "P#NU#ZERO", "P#NU#POINT", "P#CU#MINUS", "P#NU#BILLIONP#ALONE"})
    b->word(k, 41, "m a");
  // The loop above has already entered "m a" under this key. The fraction test counts on this
  // later entry being the one read, since it needs a final "s" that can be cut.
  b->word("P#NU#CHIFFFR#03", 41, "t e r s o s");
  for (const char* k : {"P#DA#1STEXTRA", "P#DA#2NDEXTRA", "P#DA#3RDEXTRA", "P#CU#d", "P#NU#COMA", "P#CU#COMA"})
    b->word(k, 39, "m a");
  for (const char* k : {"P#DA#HYPHENYEAR", "P#DA#octubre", "P#DA#maig", "P#DA#dilluns", "P#DA#HYPHENDAY",
                        "P#HR#night#pm", "P#HR#HYPHEN", "P#HR#h", "P#HR#12", "P#HR#NOON", "P#HR#MIDNIGHT", "P#HR#HM",
                        "P#CU#euro", "P#CU#eurosing", "P#CU#eur", "P#CU#eur#C", "P#TEL#+"})
    b->word(k, 13, "m a");
  // These two are entered with nature 53, yet the words made from them show other numbers: "~/44"
  // before a telephone group and "0/54" for a leading zero.
  b->word("~", 53, "s");
  b->word("0", 53, "z e");
  b->word("P#CU#eursing", 13, "m a");
  open(b);
}

struct Case {
  std::string text;
  // The parts of the token as an entry number and a text. What an entry means depends on the
  // reader: 4 holds "euro" for numbers but the month's digits for dates.
  std::vector<std::pair<int, std::string>> pieces;
  // The expected words in order, as key, slash and nature, with a space between them.
  std::string keys;
  // Second matches of the same entries, for the far end of a range: "9-11" has "9" as entry 0 and
  // "11" as its second match.
  std::vector<std::pair<int, std::string>> second = {};
};

std::string read(LangBench* b, int slot, std::uint8_t kind, const Case& k) {
  b->reset();
  b->chunk(k.text);
  NLPE_WordIn* t = b->token(kind, k.text);
  for (const auto& [entry, text] : k.pieces) b->piece(t, entry, text);
  // The position is searched from the end of the text because both ends can read alike. In
  // "12:00-14:00" the second "00" is at 9, while a search from the front would find the one at 3.
  for (const auto& [entry, text] : k.second) b->secondPiece(t, entry, text, k.text.rfind(text));
  EXPECT_EQ(b->say(slot, t), 0) << k.text;
  return b->keys();
}

TEST(CatalanReaders, Numbers) {
  LangBench b;
  readerVoice(&b);
  // Rows without pieces are bare numbers. A lone thousand has no "one" before it, but "2000" says
  // its 02 first. The count also picks the currency key: "1euro" takes "P#CU#eurosing" and "3euro"
  // takes "P#CU#euro".
  const Case cases[] = {
      {"21", {}, "P#NU#CHIFF2PL#21/41"},
      {"100", {}, "P#NU#HUNDRED#ONE/41"},
      {"101", {}, "P#NU#HUNDRED#1/41 P#NU#CHIFF2PL#01/41"},
      {"1000", {}, "P#NU#BILLION#THOUSAND/41"},
      {"2000", {}, "P#NU#CHIFF2PL#02/41 P#NU#BILLION#THOUSAND/41"},
      {"100000", {}, "P#NU#HUNDRED#THOUSAND/41"},
      {"1000000", {}, "P#NU#MILLIONS1/41 P#NU#MILLIONS/41"},
      {"3000000", {}, "P#NU#CHIFF2PL#03/41 P#NU#MILLIONP/41"},
      {"1,5", {{0, "1"}, {1, "5"}}, "P#NU#CHIFF2PL#01/41 P#NU#COMA/39 P#NU#CHIFF2PL#05/41"},
      {"1euro", {{0, "1"}, {4, "euro"}}, "P#NU#CHIFF2PL#01/41 P#CU#eurosing/13"},
      {"3euro", {{0, "3"}, {4, "euro"}}, "P#NU#CHIFF2PL#03/41 P#CU#euro/13"},
  };
  for (const Case& k : cases) EXPECT_EQ(read(&b, SAYS_NUMBER, 3, k), k.keys) << k.text;
  // Hundreds before a feminine word.
  b.reset();
  // Built by hand because read() makes a single token, and here the gender comes from the token
  // after the number. That token must exist before say() runs.
  b.chunk("200 dones");
  NLPE_WordIn* t = b.token(3, "200");
  b.token(0, "dones");
  b.say(SAYS_NUMBER, t);
  EXPECT_EQ(b.keys(), "P#NU#HUNORDIF#2/41");
}

TEST(CatalanReaders, TelephoneGroupsOfThreeAreNumbersOfFourDigits) {
  LangBench b;
  readerVoice(&b);
  // The expected keys in the case are left empty, as read() doesn't compare them; they are checked
  // against its result here. The group of three is read as 1 hundred and 23, the group of four
  // digit by digit.
  EXPECT_EQ(read(&b, SAYS_TELEPHONE, 6, {"123 4567", {{1, "123 4567"}}, ""}),
            "~/44 P#NU#HUNDRED#1/41 P#NU#CHIFF2PL#23/41 ~/44 P#NU#CHIFF2PS#04/41 P#NU#CHIFF2PS#05/41 "
            "P#NU#CHIFF2PS#06/41 P#NU#CHIFF2PS#07/41");
}

TEST(CatalanReaders, FractionOfOneCutsOnlyTheDenominatorsWord) {
  LangBench b;
  readerVoice(&b);
  EXPECT_EQ(read(&b, SAYS_FRACTION, 11, {"1/3", {{0, "1"}, {1, "3"}}, ""}), "P#NU#CHIFF2PL#01/41 P#NU#CHIFFFR#03/41");
  EXPECT_EQ(b.symbols(b.wordAt(0)->transcription), "m a");
  EXPECT_EQ(b.symbols(b.wordAt(1)->transcription), "t e r s o");
  // No denominator word: the numerator's stays whole.
  EXPECT_EQ(read(&b, SAYS_FRACTION, 11, {"1/300", {{0, "1"}, {1, "300"}}, ""}), "P#NU#CHIFF2PL#01/41");
  EXPECT_EQ(b.symbols(b.wordAt(0)->transcription), "m a");
}

TEST(CatalanReaders, Times) {
  LangBench b;
  readerVoice(&b);
  const Case cases[] = {
      {"12:00", {{0, "12"}, {1, "00"}}, "P#HR#NOON/13"},
      {"0:00", {{0, "0"}, {1, "00"}}, "P#HR#MIDNIGHT/13"},
      {"9:30", {{0, "9"}, {1, "30"}}, "P#TI#HOUR09/13 P#HR#HM/13 P#TI#MIN30/41"},
      {"00:30", {{0, "00"}, {1, "30"}}, "P#TI#MIN00/41 P#HR#HM/13 P#TI#MIN30/41"},
  };
  for (const Case& k : cases) EXPECT_EQ(read(&b, SAYS_TIME, 8, k), k.keys) << k.text;
}

TEST(CatalanReaders, DatesMonthFillerAndYearRanges) {
  LangBench b;
  readerVoice(&b);
  // A date with its month in digits opens with "P#DA#1STEXTRA"; one with a month name starts at
  // the day. The trailing space joins this to the month part, as the leading space in "year" does
  // on the other side.
  const std::string dayOne = "P#DA#1STEXTRA/39 P#DA#DAY#01/41 ";
  const std::string year = " P#DA#3RDEXTRA/39 P#DA#YEAR#19/41 P#NU#CHIFF2P#98/13";
  // Months 10, 04 and 08 take "P#CU#d" before them and 05 takes "P#DA#2NDEXTRA". A short year is
  // filled up: "98" is read as 19 and 98, and the "9" of "1998-9" borrows its decade from the
  // start and becomes 99.
  const Case cases[] = {
      {"1/10/1998", {{0, "1"}, {4, "10"}, {8, "1998"}}, dayOne + "P#CU#d/39 P#DA#MONTH#10/13" + year},
      {"1/04/1998", {{0, "1"}, {4, "04"}, {8, "1998"}}, dayOne + "P#CU#d/39 P#DA#MONTH#04/13" + year},
      {"1/08/98", {{0, "1"}, {4, "08"}, {8, "98"}}, dayOne + "P#CU#d/39 P#DA#MONTH#08/13" + year},
      {"1/05/1998", {{0, "1"}, {4, "05"}, {8, "1998"}}, dayOne + "P#DA#2NDEXTRA/39 P#DA#MONTH#05/13" + year},
      {"1 octubre 1998",
       {{0, "1"}, {6, "octubre"}, {8, "1998"}},
       "P#DA#DAY#01/41 P#CU#d/39 P#DA#octubre/13 P#DA#3RDEXTRA/39 P#DA#YEAR#19/41 P#NU#CHIFF2P#98/13"},
      {"1 maig", {{0, "1"}, {6, "maig"}}, "P#DA#DAY#01/41 P#DA#2NDEXTRA/39 P#DA#maig/13"},
      {"maig 1998", {{6, "maig"}, {8, "1998"}}, "P#DA#maig/13 P#DA#YEAR#19/41 P#NU#CHIFF2P#98/13"},
      {"1998-9",
       {{12, "1998"}, {14, "9"}},
       "P#DA#YEAR#19/41 P#NU#CHIFF2P#98/13 P#DA#HYPHENYEAR/13 P#DA#YEAR#19/41 P#NU#CHIFF2P#99/13"},
      {"1998-99",
       {{12, "1998"}, {14, "99"}},
       "P#DA#YEAR#19/41 P#NU#CHIFF2P#98/13 P#DA#HYPHENYEAR/13 P#DA#YEAR#19/41 P#NU#CHIFF2P#99/13"},
  };
  for (const Case& k : cases) EXPECT_EQ(read(&b, SAYS_DATE, 7, k), k.keys) << k.text;
}

TEST(CatalanReaders, OrdinalsMoneyAndLeadingZeros) {
  LangBench b;
  readerVoice(&b);
  // In "EUR1,50" the currency is written first but said after the whole amount, in its singular
  // form for 1, and the 50 takes "P#CU#eur#C".
  const Case cases[] = {
      {"1r", {{0, "1"}, {2, "r"}}, "P#NU#CHIFFORDI#01/41"},
      // An ordinal with its own words falls back to the plain ordinal.
      {"2a.", {{0, "2"}, {2, "a."}}, "P#NU#CHIFFORDI#02/41"},
      {"007", {}, "0/54 0/54 P#NU#CHIFF2PL#07/41"},
      {"EUR1,50",
       {{3, "eur"}, {0, "1"}, {1, "50"}},
       "P#NU#CHIFF2PL#01/41 P#CU#eursing/13 P#CU#COMA/39 P#NU#CHIFF2PL#50/41 P#CU#eur#C/13"},
      {"-3euro", {{0, "3"}, {4, "euro"}}, "P#CU#MINUS/41 P#NU#CHIFF2PL#03/41 P#CU#euro/13"},
      {"2000000000", {}, "P#NU#CHIFF2PS#02/41 P#NU#BILLIONP#ALONE/41"},
  };
  for (const Case& k : cases) EXPECT_EQ(read(&b, SAYS_NUMBER, 3, k), k.keys) << k.text;
}

TEST(CatalanReaders, TimeRangesSayTheirPeriodAndTheSecondMinutes) {
  LangBench b;
  readerVoice(&b);
  // The second matches stand last in a row, after the keys. Zero minutes are silent at both ends,
  // so "12:00-14:00" gives the same keys as "12-14", closing "P#HR#h" included.
  const Case cases[] = {
      // The marker is the afternoon group: the later period and "pm", before the hyphen and after the range.
      {"9:30-11:15 tarda",
       {{0, "9"}, {1, "30"}, {4, "tarda"}, {6, "tarda"}},
       "P#TI#HOUR09/13 P#HR#HM/13 P#TI#MIN30/41 P#HR#night#pm/13 P#HR#HYPHEN/13 P#TI#HOUR11/13 P#HR#HM/13 "
       "P#TI#MIN15/41 P#HR#night#pm/13",
       {{0, "11"}, {1, "15"}}},
      // A range without qualifiers or second minutes closes with the hour unit.
      {"9-11", {{0, "9"}}, "P#TI#HOUR09/13 P#HR#HYPHEN/13 P#TI#HOUR11/13 P#HR#h/13", {{0, "11"}}},
      // The only minutes, matched after the second hour, are the end's.
      {"9-11:15",
       {{0, "9"}, {1, "15"}},
       "P#TI#HOUR09/13 P#HR#HYPHEN/13 P#TI#HOUR11/13 P#HR#HM/13 P#TI#MIN15/41",
       {{0, "11"}}},
      // "las 12:00" is no noon.
      {"12:00", {{0, "12"}, {1, "00"}, {7, "12"}}, "P#HR#12/13 P#HR#NOON/13"},
      // Noon and midnight stand only for a lone time: a range from either keeps its end.
      {"12-14", {{0, "12"}}, "P#TI#HOUR12/13 P#HR#HYPHEN/13 P#TI#HOUR14/13 P#HR#h/13", {{0, "14"}}},
      {"0-2", {{0, "0"}}, "P#TI#MIN00/41 P#HR#HYPHEN/13 P#TI#HOUR02/13 P#HR#h/13", {{0, "2"}}},
      {"12:00-14:00",
       {{0, "12"}, {1, "00"}},
       "P#TI#HOUR12/13 P#HR#HYPHEN/13 P#TI#HOUR14/13 P#HR#h/13",
       {{0, "14"}, {1, "00"}}},
  };
  for (const Case& k : cases) EXPECT_EQ(read(&b, SAYS_TIME, 8, k), k.keys) << k.text;
}

// A range's start with seconds says them before the hyphen; seconds after the end hour go with the end.
TEST(CatalanReaders, TimeRangesKeepEachEndsSeconds) {
  LangBench b;
  // These must go in before readerVoice(), which opens the bench at its end.
  for (const char* k : {"P#HR#HMS", "P#HR#MS", "P#HR#SECONDS"}) b.word(k, 13, "m a");
  readerVoice(&b);
  // With seconds, "P#HR#HMS" replaces "P#HR#HM" after the hour, and "P#HR#MS" parts the minutes
  // from the seconds. The first row closes with "P#HR#h" because its end hour stands alone; the
  // second has minutes there and doesn't.
  const Case cases[] = {
      {"9:15:30-11",
       {{0, "9"}, {1, "15"}, {2, "30"}},
       "P#TI#HOUR09/13 P#HR#HMS/13 P#TI#MIN15/41 P#HR#MS/13 P#NU#CHIFF2PL#30/41 P#HR#SECONDS/13 P#HR#HYPHEN/13 "
       "P#TI#HOUR11/13 P#HR#h/13",
       {{0, "11"}}},
      {"9-11:15:30",
       {{0, "9"}, {1, "15"}, {2, "30"}},
       "P#TI#HOUR09/13 P#HR#HYPHEN/13 P#TI#HOUR11/13 P#HR#HMS/13 P#TI#MIN15/41 P#HR#MS/13 P#NU#CHIFF2PL#30/41 "
       "P#HR#SECONDS/13",
       {{0, "11"}}},
  };
  for (const Case& k : cases) EXPECT_EQ(read(&b, SAYS_TIME, 8, k), k.keys) << k.text;
}

TEST(CatalanReaders, DatesWithNamesInTheirOrder) {
  LangBench b;
  readerVoice(&b);
  // The spoken order can differ from the written one: "maig 1, dilluns" says the weekday before
  // the day. In "30/6-2/7 1998" the year is said once, after the second month and without
  // "P#DA#3RDEXTRA".
  const Case cases[] = {
      {"dilluns 1 maig 1998",
       {{2, "dilluns"}, {0, "1"}, {6, "maig"}, {8, "1998"}},
       "P#DA#dilluns/13 P#DA#DAY#01/41 P#DA#2NDEXTRA/39 P#DA#maig/13 P#DA#3RDEXTRA/39 P#DA#YEAR#19/41 "
       "P#NU#CHIFF2P#98/13"},
      {"maig 1, dilluns", {{6, "maig"}, {0, "1"}, {2, "dilluns"}}, "P#DA#maig/13 P#DA#dilluns/13 P#DA#DAY#01/41"},
      {"3-5 maig",
       {{0, "3"}, {6, "maig"}},
       "P#DA#DAY#03/41 P#DA#HYPHENDAY/13 P#DA#DAY#05/41 P#DA#2NDEXTRA/39 P#DA#maig/13",
       {{0, "5"}}},
      {"3-5/5",
       {{0, "3"}, {4, "5"}},
       "P#DA#DAY#03/41 P#DA#HYPHENDAY/13 P#DA#DAY#05/41 P#DA#2NDEXTRA/39 P#DA#MONTH#05/41",
       {{0, "5"}}},
      // A range across two months: each day with its own month, "d'" before a vowel.
      {"25/10-26/11",
       {{0, "25"}, {4, "10"}},
       "P#DA#DAY#25/41 P#CU#d/39 P#DA#MONTH#10/41 P#DA#HYPHENDAY/13 P#DA#DAY#26/41 P#DA#2NDEXTRA/39 "
       "P#DA#MONTH#11/41",
       {{0, "26"}, {4, "11"}}},
      {"30/6-2/7 1998",
       {{0, "30"}, {4, "6"}, {8, "1998"}},
       "P#DA#DAY#30/41 P#DA#2NDEXTRA/39 P#DA#MONTH#06/41 P#DA#HYPHENDAY/13 P#DA#DAY#02/41 P#DA#2NDEXTRA/39 "
       "P#DA#MONTH#07/41 P#DA#YEAR#19/41 P#NU#CHIFF2P#98/13",
       {{0, "2"}, {4, "7"}}},
  };
  for (const Case& k : cases) EXPECT_EQ(read(&b, SAYS_DATE, 7, k), k.keys) << k.text;
}

// Its slots are in ModuleSetUpTest.
TEST(CatalanModule, KeepsNoWorkspaceAndRefusesAMissingToken) {
  LangBench b;
  open(&b);
  EXPECT_EQ(b.ctx->moduleWorkspace, nullptr);
  // Called directly and not through the slot, with a context but no token. It returns 1, where the
  // readers above return 0 after a reading.
  EXPECT_EQ(sayDate_cas(nullptr, b.ctx, nullptr), 1);
}

}  // namespace KELVO_FILE_NS
