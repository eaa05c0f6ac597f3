#pragma once
// The voice kit: everything the speech tests and demos speak with is made here, by our own code, from
// the voice file formats alone. Vowels are one pitch period summed from damped sinusoids at chosen
// formant frequencies, repeated; unvoiced sounds are seeded noise; pauses are silence. A voice is a
// folder with its ".ini" database list, its description (".inf") and the databases that later writers
// add. The measures here (F0, energy at a frequency, RMS per stretch) are what the tests check the
// engine's output with; the WAV writer is for listening by hand.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace speech::kit {

using Samples = std::vector<std::int16_t>;

struct Formant {
  double frequency;  // Hz
  double bandwidth;  // Hz; the decay rate of the sinusoid
  double amplitude;  // relative
};

// Formants of a few vowels (typical adult values), enough for distinct, recognisable sounds.
std::vector<Formant> vowelFormants(char vowel);  // 'a', 'e', 'i', 'o', 'u'; empty for others

// One pitch period of round(rate / f0) samples, peak-normalised to peak (of 32767).
Samples vowelPeriod(double f0, int rate, const std::vector<Formant>& formants, double peak = 0.5);
// The period repeated to at least `samples` samples (whole periods).
Samples vowel(double f0, int rate, const std::vector<Formant>& formants, std::size_t samples, double peak = 0.5);
// Uniform noise in [-peak, peak] from a seeded generator of our own, the same on every machine.
Samples noise(std::uint32_t seed, std::size_t samples, double peak = 0.1);
Samples silence(std::size_t samples);
void append(Samples* to, const Samples& more);

// F0 by autocorrelation, searched between minF0 and maxF0; 0 when nothing periodic is found.
double estimateF0(const Samples& s, int rate, double minF0 = 50, double maxF0 = 500);
// Goertzel energy of s at frequency (normalised by the length).
double goertzelEnergy(const Samples& s, int rate, double frequency);
// The frequency between lo and hi (in steps) of the strongest peak of the Goertzel energy.
double peakFrequency(const Samples& s, int rate, double lo, double hi, double step = 5);
// RMS of each whole stretch of `stretch` samples (a shorter tail is measured too).
std::vector<double> rmsPerStretch(const Samples& s, std::size_t stretch);

// 16-bit mono PCM RIFF WAV; false when the file cannot be written.
bool writeWav(const std::string& path, const Samples& s, int rate);

// Bytes of a binary phoneme stream, composed here byte by byte (not through the engine's writer), so a
// writer and a reader of the engine cannot share one misreading.
struct Phoneme {
  std::string name;
  std::uint16_t duration;                                     // ms
  std::vector<std::pair<std::uint8_t, std::uint16_t>> pitch;  // (percent, Hz)
};
std::vector<std::uint8_t> phonemeBytes(const Phoneme& p);
std::vector<std::uint8_t> infoBytes(std::uint16_t type, const std::vector<std::uint8_t>& data);

// The voice description (".inf"). Every key is written; the defaults are the engine's own.
struct VoiceDescription {
  std::string name = "kit";
  std::string speaker = "kit";
  std::string lang = "English";
  std::string version = "1";
  int freq = 16;
  int type = 0;
  int synth = 0;  // 1 for a unit-selection voice
  int gender = 0;
  int age = 30;
  std::string dialect = "kit";
  int languid = 9;
  int sublanguid = 1;
  int codepage = 1252;
  int charset = 0;
  std::string style = "casual";
  int speed = 180;
  std::string uid = "00000000-0000-4000-8000-00000000CAFE";
  std::string isoCode = "en-US";
  int regionCode = 0;  // the platform's numeric region of the language
};

// One database of the list.
struct Database {
  std::string tag;   // three letters
  std::string file;  // name inside the folder
  std::string mode;  // "RAM", "FILE", "FILEMAP", or "" for the reader's default
  std::vector<std::uint8_t> bytes;
};

// A voice folder: <dir>/<base>.ini, <dir>/<base>.inf and the databases. Later writers add databases.
struct VoiceFolder {
  std::string base = "kit";
  VoiceDescription description;
  std::vector<Database> databases;
  std::vector<std::pair<std::string, std::string>> keys;  // extra key = "value" lines of the list

  std::string iniText() const;
  std::string infText() const;
  // Creates dir (and parents) and writes every file; false on any failure.
  bool write(const std::string& dir) const;
};

// ---- Diphone voices ("DIPH/E" databases) ----

// G.711 A-law code of a 16-bit sample: our own encoder, the inverse of the engine's expansion.
std::uint8_t linearToAlaw(std::int16_t sample);

// One diphone as written: frames of N samples each, a mark per frame (bit 1 voiced), the phoneme
// boundary in samples. pad is an extra frame stored after the counted ones (an unvoiced last frame is
// read together with the frame after it).
struct DiphoneEntry {
  std::string left, right;
  std::vector<Samples> frames;
  std::vector<std::uint8_t> marks;
  std::uint16_t boundary = 0;
  Samples pad;
};

struct DiphoneDbSpec {
  int rate = 16000;
  int N = 80;
  int coding = 1;  // 1 linear, 2 coded frames, 4 A-law
  std::string info = "kit diphones";
  std::string silence = "_";
  std::vector<std::string> phonemes;
  std::vector<DiphoneEntry> diphones;
  std::uint16_t buckets = 7;
  bool page = false;         // inside a "PAGE" container, start 0xFFFFFFFF
  bool pageSwapped = false;  // the container written "EGAP" with its two words byte-swapped
  std::uint32_t pageBase = 24;
  bool defaultFlag = true;  // default pitch rate / N and speed 100; else the two words below
  std::uint16_t defaultPitch = 120, defaultSpeed = 100;
};

// The database bytes (little-endian), offsets absolute in the file; with coding 2 each frame becomes one
// coded frame of one stage whose vectors are the frame's own samples (zero filter, zero decay, unit gain).
std::vector<std::uint8_t> diphoneDatabase(const DiphoneDbSpec& spec);
// The bucket of a diphone in a table of H buckets, as the writer places it.
std::uint32_t diphoneBucket(const std::string& left, const std::string& right, std::uint16_t H);

// The kit's diphone voice: 16 kHz, N = 80, phonemes "_" (silence), "a" and "i" (vowels), "m" (voiced
// consonant) and "s" (unvoiced). Voiced frames are one period of the phoneme's formant mix at rate / N,
// unvoiced ones seeded noise, silence zeros. The pairs "i"-"s" and "s"-"i" are left out.
DiphoneDbSpec kitDiphoneSpec(int coding = 1);
// The formant mix the kit uses for a voiced phoneme ('a', 'i', 'm').
std::vector<Formant> kitPhonemeFormants(char phoneme);

// ---- Text dictionaries ----

// One line of a tab-separated text dictionary: key, number (its low byte the flag byte), transcription
// (phoneme symbols separated by blanks, "%d" before a symbol of table d, or "#" and literal text), then
// "(nature,probability)" pairs and alternative transcriptions.
struct TextDictEntry {
  TextDictEntry() = default;
  TextDictEntry(std::string k, int n, std::string t) : key(std::move(k)), number(n), transcription(std::move(t)) {}
  std::string key;
  int number = 1;
  std::string transcription;
  std::vector<std::pair<int, int>> pairs;
  std::vector<std::string> alternatives;
};
struct TextDictSpec {
  std::vector<std::string> headers;  // lines before the first entry; "#0#:" selects format 0
  std::vector<TextDictEntry> entries;
};
std::string textDictionary(const TextDictSpec& spec);
// A test voice's word: its key, its nature (also its one "(nature,100)" pair unless 1), its phonemes, and a
// second nature when it has one.
struct TestWord {
  const char* key;
  int nature;
  const char* phonemes;
  int second = 0;
};
// The test voices' dictionary: the header line (none when empty), the ignored and punctuation characters, then
// the words.
std::string wordDictionary(const std::string& header, const std::vector<TestWord>& words);
// A little-endian "DICA"/"DICC" image rewritten with every 16- and 32-bit field byte-swapped, the form a
// big-endian machine writes. Empty when the bytes are not such an image.
std::vector<std::uint8_t> bigEndianDictionary(const std::vector<std::uint8_t>& image);

// ---- Pre-processing rules ("XBNF" resources) ----

// The kit's language id: low byte 0x56 and outside the language module registry, so the engine runs its
// own steps with empty module tables.
inline constexpr std::uint16_t kKitLanguageId = 0x7E56;

// One rule element as bytes: first byte (a character below 0x80, or a coded kind), the byte after it for
// 0x81 and 0xFE, the modifier (written with its 0xFF escape when not 0) and the position word.
std::vector<std::uint8_t> bnxElement(std::uint8_t first, int second = -1, std::uint8_t modifier = 0,
                                     std::uint16_t position = 0);
std::uint8_t bnxRangeClass(int cls);      // element byte of a range class
std::uint8_t bnxSpecialIndex(int index);  // element byte of a special-character index
std::uint8_t bnxAttribute(int bit);       // element byte of attribute 1 << bit
struct BnxKey {
  std::vector<std::uint8_t> attributes, ranges, specials, characters;
};
struct BnxRuleGroup {
  std::uint32_t number = 0;
  bool keyed = false;
  BnxKey key;
  std::vector<std::vector<std::uint8_t>> parts;  // elements, without the ending 0
  bool zeroFirstWord = false;                    // a broken rule
};
struct BnxSpec {
  std::uint16_t languageId = kKitLanguageId;
  std::uint16_t idLength = 12;
  // Read back reversed, the identifier bytes are the pronounceability thresholds: for transcriptions and
  // then for spellings, the vowel count to pass and the inner, initial and final consonant runs to stay
  // below.
  std::uint8_t id[8] = {5, 5, 5, 0, 4, 4, 4, 0};
  std::vector<std::vector<std::uint8_t>> vectors;  // up to five of 256 bytes; missing ones are zeros
  std::vector<std::pair<std::uint8_t, std::uint8_t>> ranges;
  std::vector<std::uint8_t> specials;
  std::vector<std::vector<std::string>> symbols;  // group 0 the main categories, group k the subs of k
  bool rules = true;                              // false: a rule distance of 0
  std::vector<BnxRuleGroup> groups;
};
std::vector<std::uint8_t> bnxResource(const BnxSpec& spec);
// The kit's rules: vectors 0 and 1 lowercase, 3 keeps every byte; ranges a-z (1), A-Z (2), 0-9 (3);
// specials . , ! ? (1-4); groups word (1),
// number (2, with a decimal part through sub-rule 4), punct (3), digits (4).
BnxSpec kitBnxSpec();
// Adds the kit's tag rule to `spec` as group 5 (category "tag"): a backslash, upper- then lower-case
// letters, an optional "=" and digits, a backslash, so that \rpit=50\ reaches the tag callbacks.
void addKitTagRule(BnxSpec* spec);
// Replaces the rule set's symbols and rule groups by rules written as text, one statement a line ("#" starts
// a comment):
//   rule NAME = ALTERNATIVE | ALTERNATIVE ...   a group tried at every position; its tokens get NAME's
//                                               category ("number", "date", ... or "word")
//   sub NAME = ALTERNATIVE | ...                a sub-rule, reached only from an element @NAME
//   list NAME ENTRY ...                         the sub-match list of rule NAME's tokens: entry k names
//                                               a sub-rule, "-" leaves it unset
// Groups are numbered in the order of their statements. An alternative is blank-separated elements:
// 'c' a character, space, digit, lower, upper (the kit's ranges 3, 1, 2), rangeN (range class N, 1 to 29),
// @NAME;
// after an element "+" one or more, "*" zero or more, "?" optional; before it "!" negated, "~" no mark.
// False with a message for a malformed statement, an unknown name or a list of a sub-rule.
bool bnxRulesFromText(const std::string& text, BnxSpec* spec, std::string* error);

// ---- The phoneme set and prosody tables ("PRO") and the pitch model ("F0_") ----

// A node of a classification tree in "PRO": a leaf (operator 255) answers value; a test compares
// feature[feature] with value, for equality (operator 0) or less-than (any other), and when it holds the
// walk moves on by jump nodes, else to the next node.
struct CartNode {
  std::int16_t value = 0;
  std::uint8_t feature = 0;
  std::uint8_t op = 255;
  std::uint16_t jump = 0;
};
// The kit's syllable tree over the eight neighbour classes (3 is the current phoneme): after a vowel a
// boundary when a vowel follows the next phoneme, except before the last phoneme; after a consonant a
// boundary when a vowel follows.
std::vector<CartNode> kitSyllableTree();
// The kit's duration tree: vowels (class below 5) 120 ms, other phonemes 70 ms.
std::vector<CartNode> kitDurationTree();

struct ProSpec {
  bool header = true;  // the "NLPE" header with its "PC_V" and "HEND" chunks
  std::string version = "kit 1";
  std::vector<std::string> names = {"#", "a", "i", "m", "s", "_"};  // name k is phoneme code k
  int entries = -1;                                                 // phoneme table entries; -1: one per name
  std::uint16_t duration = 80;                                      // ms, every phoneme's default
  // Per name; empty: 0 for the placeholder name 0, 5 for the pause, 1 for a, e, i, o, u, y, 6 for the others.
  std::vector<std::uint8_t> classes;
  std::vector<std::uint8_t> attributes;          // per name (bit 0x02 voiced); empty: 0
  std::uint16_t limits[4] = {400, 20, 300, 30};  // every phoneme's duration limits L1 to L4
  std::vector<CartNode> syllables = kitSyllableTree();
  std::vector<CartNode> durations = kitDurationTree();
};
std::vector<std::uint8_t> proResource(const ProSpec& spec);
// The pitch model ("F0_"): stored contours of P points per syllable, values relative to the base
// (positive towards the high pitch), each with the context it matches.
struct F0Entry {
  std::vector<std::int16_t> points;  // syllables x P
  std::uint16_t context = 0;
  std::uint16_t unaccented = 0;
  std::uint16_t boundary = 0;
  std::uint8_t kind = 0;
  std::uint8_t accent = 0;
};
struct F0Spec {
  std::uint16_t points = 2;  // P
  std::uint16_t base = 120, high = 180, low = 90;
  std::uint16_t innerStep = 20, firstStep = 40;
  std::int16_t memory = 0;
  std::vector<F0Entry> entries;
};
std::vector<std::uint8_t> f0Resource(const F0Spec& spec);
// The kit's corpus: a falling contour for a group of one syllable (0 then -100), a rise-fall over two
// syllables (50, 100 | 0, -100), both for the last group, and a flat one (0, 0) for the others.
F0Spec kitF0Spec(std::uint16_t base = 120, std::uint16_t high = 180, std::uint16_t low = 90);
std::vector<std::uint8_t> f0Resource(std::uint16_t base = 120, std::uint16_t high = 180, std::uint16_t low = 90);

// The post-phonetisation rules' header ("PST_", four counts, 21 table words); the magic is written as
// given.
std::vector<std::uint8_t> pstResource(std::uint32_t magic = 0x5F545350);

// ---- Unit-selection voices ("SLV" waveforms, "SLL" unit databases) ----

// G.711 mu-law code of a 16-bit sample (our own encoder).
std::uint8_t linearToUlaw(std::int16_t sample);
// RIFF/WAVE bytes: type 1 PCM, 6 A-law, 7 mu-law; channels > 1 repeats each sample. A "LIST" chunk can
// stand before "fmt " (a layout readers refuse) or between "fmt " and "data" (one they accept).
std::vector<std::uint8_t> riffWave(const Samples& s, int rate, int type = 1, int channels = 1,
                                   bool listBeforeFmt = false, bool listAfterFmt = false);

struct UnitSelPhoneme {
  std::string name;
  int classA = 3;
  int classB = 0;          // 1: tone-bearing
  double tone = 0;         // the pure tone its recordings carry, Hz; 0 is silence
  int unitClass = 0;       // bits 13-15 of its units' phoneme word (5 for a pause)
  std::uint8_t marks = 1;  // syllable marks of its units (2: a nucleus)
};

// Every phoneme of the recordings is a distinct pure tone, so the units chosen can be read back from
// the audio. Unit n (1..U) is the n-th phoneme of the recording, unitSamples long, its phoneme boundary
// in the middle; silence follows the last one so its tail can be read.
struct UnitSelSpec {
  int rate = 16000;
  int version = 216;
  std::vector<UnitSelPhoneme> phonemes;
  std::vector<std::string> recording;
  int unitSamples = 800;
  std::uint16_t step = 4;
  std::array<std::int32_t, 15> coefficients{};
  bool toneMatrix = false;
  std::vector<std::uint32_t> unusable;  // units stored with right length 0
  std::string name = "kit units";
  // The Ogg page index of the waveform, when the waveform is Ogg.
  bool pageIndex = false;
  std::uint32_t oggSerial = 0;
  std::vector<std::uint32_t> pageLarge;
  std::vector<std::uint16_t> pageSmall;
};

UnitSelSpec kitUnitSelSpec();
Samples unitSelRecording(const UnitSelSpec& spec);
// The first sample of unit n (1..U).
std::int64_t unitSelStart(const UnitSelSpec& spec, std::uint32_t n);
std::vector<std::uint8_t> unitSelDatabase(const UnitSelSpec& spec);
// The page index of an Ogg file for the units' first samples, from its pages alone (libogg): for each
// unit the last page that starts at or before the unit's first sample. False when the bytes hold no
// Ogg stream.
bool oggPageIndex(const std::vector<std::uint8_t>& ogg, UnitSelSpec* spec);

// ---- Rule trees ("PHO", "GRI", "GRO", "TON") ----

// A node tests one feature (1-based in the feature list) and answers its default result when no branch's
// value matches. A branch leads to a result or to a child node (written inline, or far by position in the
// inline form).
struct TreeBranch {
  std::uint8_t value = 0;
  int result = 0;  // a leaf when above 0
  int child = -1;  // node index, else -1
  bool far = false;
};
struct TreeNode {
  std::uint8_t feature = 1;
  std::uint8_t defaultResult = 1;
  std::vector<TreeBranch> branches;
};
struct RuleTreeSpec {
  bool indexed = true;  // "1" with node tables, else "_" inline
  bool pageHeader = false;
  std::vector<std::uint8_t> ralp;  // a "RALP" block when not empty
  char filler = '-';
  char kind = 'T';            // "T" kind 0, "V" kind 2
  std::uint32_t version = 0;  // written instead of the computed word when not 0
  std::vector<std::string> names = {"#", "a", "i", "m", "s", "_", "-"};
  std::string features = "LTR";
  std::vector<std::string> strings;        // first list
  std::vector<std::string> secondStrings;  // kind 2 only
  std::vector<TreeNode> nodes;             // node 0 is the root
  bool zedl = true;
};
std::vector<std::uint8_t> ruleTree(const RuleTreeSpec& spec);
// The kit's letter-to-sound tree over "LTR", right to left: a -> a, i -> i, m -> m, s -> s, h silent
// (after an x it would be s), every other letter the pause (silent); a doubled m gives one m.
RuleTreeSpec kitPhoTree();

}  // namespace speech::kit
