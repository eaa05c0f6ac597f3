#pragma once
// The picture of one text chunk: five doubly linked layers (word-ins, words, syllables, phonemes, pitch
// targets), each opened by a header record, and the operations every stage uses to read and edit them;
// also the pre-processing layers, the tag handling of the word-in layer and the word and phoneme builders.
//
// Records come from the context's layer arena, which gives memory back only from its end: a record that
// is deleted is unlinked and stays until the layer arena is rewound for the next chunk.
#include <cstdint>

#include "core/support/X_FIFO.h"
#include "nlp/nlpe/NLPE.h"

namespace speech {

struct AO_SubMatchLog;
struct NLPE_Word;
struct NLPE_Syllable;
struct NLPE_Phoneme;

struct NLPE_Tag {
  char* text;  // the name, or name=value
  NLPE_Tag* next;
  std::int16_t number;  // the tag's position + 1
};

// The pieces the recognition grammar matched inside a token, by entry of its kind's list (start in the
// chunk copy and length; start -1: the entry did not match). When the entry's sub-match matched again
// later in the token, the second piece is the first one after the first piece.
inline constexpr int NLPE_SUBMATCH_ENTRIES = 32;
struct NLPE_SubMatch {
  std::int16_t start[NLPE_SUBMATCH_ENTRIES];
  std::int16_t length[NLPE_SUBMATCH_ENTRIES];
  std::int16_t secondStart[NLPE_SUBMATCH_ENTRIES];
  std::int16_t secondLength[NLPE_SUBMATCH_ENTRIES];
};

struct NLPE_WordIn {
  NLPE_WordIn* next;
  NLPE_WordIn* previous;
  NLPE_Word* firstWord;
  NLPE_Tag* tags;
  char* text;
  std::int16_t last;    // position of the last character in the chunk
  std::int16_t first;   // position of the first character
  std::int16_t length;  // characters
  std::uint8_t wordCount;
  std::uint8_t type;
  // Null until the pre-processing records its pieces; the says routines then take the whole token.
  const NLPE_SubMatch* match;
};

// Word-in types the engine itself makes or tests.
inline constexpr std::uint8_t WORDIN_TAG = 2;
inline constexpr std::uint8_t WORDIN_VERBATIM = 6;
inline constexpr std::uint8_t WORDIN_SPELLED = 8;
inline constexpr std::uint8_t WORDIN_HEADER = 11;
inline constexpr std::uint8_t WORDIN_SYMBOL_LINE = 14;

struct NLPE_Word {
  NLPE_Word* next;
  NLPE_Word* previous;
  NLPE_Syllable* firstSyllable;
  NLPE_Phoneme* firstPhoneme;
  NLPE_WordIn* wordIn;
  std::uint16_t* transcription;  // code words ending in 0
  char* phonemeText;             // for diagnostics
  char* text;
  std::int16_t value;
  std::uint8_t phonemeCount;
  std::int8_t signed1;
  std::uint8_t syllableCount;
  std::uint8_t breakStrength;
  std::uint8_t type;  // the word class
  std::uint8_t percentage;
  std::uint8_t alternatives[8];  // four (class, weight) pairs
  std::int8_t signed2;
  std::uint8_t flags;  // NLPE_WORD_BY_RULE, NLPE_WORD_SPELLED
  std::uint32_t closing;
};

inline constexpr std::uint8_t NLPE_WORD_BY_RULE = 0x01;
inline constexpr std::uint8_t NLPE_WORD_SPELLED = 0x02;

struct NLPE_PitchTarget {
  NLPE_PitchTarget* next;
  NLPE_PitchTarget* previous;
  NLPE_Syllable* link;
  std::int32_t time;   // ms from the chunk's start
  std::int32_t pitch;  // Hz
};

struct NLPE_Syllable {
  NLPE_Syllable* next;
  NLPE_Syllable* previous;
  NLPE_Word* word;
  NLPE_PitchTarget* firstPitchTarget;
  NLPE_Phoneme* firstPhoneme;
  void* list;
  std::uint8_t phonemeCount;
  std::uint8_t byte1;
  std::uint8_t byte2;
  std::uint8_t tone;    // 0..89
  std::int16_t stress;  // 0..6
  std::int16_t value;
  char label[8];  // the tone's text
  char* string;
};

struct NLPE_Phoneme {
  NLPE_Phoneme* next;
  NLPE_Phoneme* previous;
  NLPE_Word* word;
  NLPE_Syllable* syllable;
  std::uint8_t cls;
  std::uint8_t flags;
  std::int8_t signed1;
  std::int8_t signed2;
  std::int16_t duration;  // ms
  std::int16_t stress;
  std::uint16_t code;
  std::uint8_t tone;
  char name[13];
};

// The language modules name some fields of the three records above by their role; each is one field:
//   word      junction byte = signed1, phrase-break class = breakStrength, nature = type, source marker
//             ("d", 100 at creation) = percentage, second nature = alternatives[0] (the class of the first
//             alternative pair), emphasis byte = signed2 (read unsigned: 1 a mark, 0xFF), flag byte =
//             flags, offset of the text in its token = value;
//   syllable  break byte = byte1 (5 a pause), phrase byte = byte2, speed = the "ssy=rspd" marks on list;
//   phoneme   attribute byte = flags, position byte = signed1 (2 the stress-bearing vowel), further byte =
//             signed2, 16-bit property = duration.
// The accessors below read and write them under those names.
inline std::uint8_t& junctionOf(NLPE_Word* w) { return reinterpret_cast<std::uint8_t&>(w->signed1); }
inline std::uint8_t& phraseBreakOf(NLPE_Word* w) { return w->breakStrength; }
inline std::uint8_t& natureOf(NLPE_Word* w) { return w->type; }
inline std::uint8_t& secondNatureOf(NLPE_Word* w) { return w->alternatives[0]; }
inline std::uint8_t& emphasisOf(NLPE_Word* w) { return reinterpret_cast<std::uint8_t&>(w->signed2); }
inline std::uint8_t& breakOf(NLPE_Syllable* y) { return y->byte1; }
inline std::uint8_t& phraseOf(NLPE_Syllable* y) { return y->byte2; }
inline std::uint8_t& positionOf(NLPE_Phoneme* p) { return reinterpret_cast<std::uint8_t&>(p->signed1); }
inline std::uint8_t& attributeOf(NLPE_Phoneme* p) { return p->flags; }

inline constexpr std::uint16_t NLPE_CODE_HEADER = 0xFF00;
inline constexpr std::uint16_t NLPE_CODE_PAUSE_FLAG = 0x800;

struct DLSTTS {
  std::uint32_t magic;
  NLPE_PitchTarget* pitchCursor;
  NLPE_Phoneme* phonemeCursor;
  std::int32_t time;
  std::int32_t chunkLength;
  std::int32_t skipCount;
  // A word longer than the chunk is cut where the chunk ends: the chunk's length there, and how many of the
  // word's characters the text holds past it (0 when the chunk ends between words).
  std::int32_t cutAt;
  std::int32_t cutWordTail;
  NLPE_PitchTarget* pitchHeader;
  NLPE_PitchTarget* pitchCurrent;
  NLPE_Phoneme* phonemeHeader;
  NLPE_Phoneme* phonemeCurrent;
  NLPE_Syllable* syllableHeader;
  NLPE_Syllable* syllableCurrent;
  NLPE_Word* wordHeader;
  NLPE_Word* wordCurrent;
  NLPE_WordIn* wordInHeader;
  NLPE_WordIn* wordInCurrent;
  std::int32_t phonemeCount;
  std::int32_t pitchCount;
  char* name;
  std::int16_t wordInCount;
};

// The pre-processing layers: slot 0 the character table, 1 the chunk copy, 2 the special-character
// layer (bit 6 marks a phrase of an "LDI" dictionary), 3 the range layer, 4..13 the marker arrays (4 the
// main categories), 14 null.
inline constexpr int PREPRO_SLOTS = 15;
inline constexpr int PREPRO_SPECIAL = 2;
inline constexpr int PREPRO_RANGE = 3;
inline constexpr int PREPRO_MARKERS = 4;
inline constexpr std::uint8_t PREPRO_PHRASE = 0x40;

// ---- Creation, insertion, deletion ----
DLSTTS* Creat_DLSTTSEx(NLPE_Context* context, const char* name);
NLPE_WordIn* Creat_NewWordinEx(X_FIFO* arena, NLPE_WordIn* next, NLPE_WordIn* previous, NLPE_Word* firstWord,
                               std::uint8_t wordCount, std::uint8_t type, std::int16_t position, const char* text);
NLPE_Word* Creat_NewWordEx(NLPE_Context* context, X_FIFO* arena, NLPE_Word* next, NLPE_Word* previous,
                           NLPE_Syllable* firstSyllable, NLPE_Phoneme* firstPhoneme, NLPE_WordIn* wordIn,
                           std::uint8_t phonemeCount, std::uint8_t syllableCount, std::uint8_t type,
                           std::uint8_t breakStrength, const std::uint16_t* transcription, const char* text);
NLPE_Word* Insert_NewWordEx(NLPE_Context* context, X_FIFO* arena, NLPE_Word* after, NLPE_Syllable* firstSyllable,
                            NLPE_Phoneme* firstPhoneme, NLPE_WordIn* wordIn, std::uint8_t phonemeCount,
                            std::uint8_t syllableCount, std::uint8_t type, std::uint8_t breakStrength,
                            const std::uint16_t* transcription, const char* text);
NLPE_Syllable* Creat_NewSyllable(X_FIFO* arena, NLPE_Syllable* next, NLPE_Syllable* previous, NLPE_Word* word,
                                 NLPE_PitchTarget* firstPitchTarget, NLPE_Phoneme* firstPhoneme,
                                 std::uint8_t phonemeCount, std::uint8_t byte1, std::uint8_t byte2, std::uint8_t tone,
                                 std::int16_t value, const char* label, const char* string);
NLPE_Phoneme* Creat_NewPhoEx(NLPE_Context* context, X_FIFO* arena, NLPE_Phoneme* next, NLPE_Phoneme* previous,
                             NLPE_Syllable* syllable, NLPE_Word* word, std::uint16_t code, std::int16_t stress,
                             std::int16_t duration, std::uint8_t flags, std::int8_t signed1, std::int8_t signed2,
                             std::uint8_t cls);
// 1, or 0 when out of memory.
int Insert_NewPhoEx(NLPE_Context* context, X_FIFO* arena, DLSTTS* dlstts, NLPE_Phoneme* after, NLPE_Word* word,
                    std::uint16_t code, std::int16_t stress, std::int16_t duration, std::uint8_t flags,
                    std::int8_t signed1, std::int8_t signed2, std::uint8_t cls);
int Insert_NewPhoDefault(NLPE_Context* context, X_FIFO* arena, DLSTTS* dlstts, NLPE_Phoneme* after, NLPE_Word* word,
                         std::uint16_t code);
int Replace_PhoEx(NLPE_Context* context, NLPE_Phoneme* phoneme, std::uint16_t code);
NLPE_Phoneme* Delete_PhoEx(DLSTTS* dlstts, NLPE_Phoneme* phoneme);
void Activate_PhoEx(NLPE_Phoneme* phoneme);
NLPE_Word* Delete_WordEx(DLSTTS* dlstts, NLPE_Word* word);
void Delete_WordinEx(DLSTTS* dlstts, NLPE_WordIn* wordIn);
void DestroyWordDLSTTS(DLSTTS* dlstts, NLPE_Word* headerWord);
// A pitch target after the given one (the layer's last when null); null when out of memory.
NLPE_PitchTarget* Insert_NewPitchTarget(X_FIFO* arena, DLSTTS* dlstts, NLPE_PitchTarget* after, std::int32_t time,
                                        std::int32_t pitch);
// Class, flags and default duration of a phoneme of the "PRO" table; false past the table.
bool NLPE_phonemeDefaults(NLPE_Context* context, std::uint8_t index, std::uint8_t* cls, std::uint8_t* flags,
                          std::int16_t* duration);

// ---- Tags ----
int AddTag(X_FIFO* arena, NLPE_WordIn* wordIn, const char* text, std::int16_t number);
// 0, or -1 when a word-in or a tag cannot be made.
int stag(NLPE_Context* context, DLSTTS* dlstts, X_FIFO* arena, X_FIFO* work, const char* name, const char* value,
         int attach, std::int16_t last, std::int16_t first, std::int16_t length);
// The last mode tag's result (4 for an emphasis), -1 without tags.
int Change_SayMode(NLPE_Context* context, NLPE_WordIn* wordIn, int* emphasis);

// ---- Pre-processing layers ----
std::uint8_t** initBNXLayers(X_FIFO* arena, const char* chunk, NLPE_Context* context, DLSTTS* dlstts);
void locDicBNXMark(DICTM_DICO* ldi, NLPE_Context* context, std::uint8_t** layers);
// With a log, the stretches of the sub-rules go into it (see mkWordinLayer).
int workBNXLayers(X_FIFO* arena, BB_DbHndlTag* image, std::uint8_t** layers, std::int32_t length,
                  AO_SubMatchLog* log = nullptr);
void destroyPreproLayers(X_FIFO* arena, std::uint8_t** layers);

// ---- Word-ins, words, phonemes ----
// Tokens of a kind with a list of sub-match numbers get their pieces from the context's sub-match log.
int mkWordinLayer(DLSTTS* dlstts, std::uint8_t** layers, NLPE_Context* context, std::int32_t length);
std::int16_t Creat_Words(NLPE_Context* context, DLSTTS* dlstts, std::uint8_t** layers);
// A time or date that holds a field no clock or calendar has is read as the numbers it holds: each run of
// digits by the language's number reader, as a number of its own, the token staying one. 0 when read,
// negative on failure, 1 without a number reader.
int sayTokenNumbers(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int Creat_Words_Extended(NLPE_Context* context, DLSTTS* dlstts, NLPE_WordIn* wordIn);
int Words_Extended_Multi(NLPE_Context* context, DLSTTS* dlstts, NLPE_WordIn* wordIn, const std::uint16_t* codes,
                         std::uint8_t percentage);
// The same for the current word-in, every word taking the given text: 1, or 0 when a word cannot be made.
int Words_Extended_Multi16(NLPE_Context* context, DLSTTS* dlstts, const std::uint16_t* codes, std::uint8_t percentage,
                           const char* text);
int Creat_PhonemesEx(X_FIFO* arena, NLPE_Context* context, DLSTTS* dlstts);
int Creat_Pho_Layer(X_FIFO* arena, NLPE_Context* context, DLSTTS* dlstts, NLPE_Phoneme* after, NLPE_Word* word,
                    const std::uint16_t* transcription);

}  // namespace speech
