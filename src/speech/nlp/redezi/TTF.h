#pragma once
// The TTF rule engine behind the RED EZI front end: a block pool, an instance driven through one control
// table, elements chained into lists, a rule interpreter over them and the frame generator that turns a
// finished clause into control-track frames.
//
// Nothing here throws or allocates outside the caller's pool.
//
// Language block (this engine's own format; every multi-byte field in the block's byte order, which
// control 35 turns into the host's):
//   0   u32 magic TTF_LANG_MAGIC ("TTFB" as stored on this build; reads byte-reversed before the swap)
//   4   2 bytes name ("XX" ends a selection)
//   6   u16 language code
//   8   u16 track count (1..32)
//   10  u16 flags (bit 0: the character table is present and swapped with the block)
//   12  TTF_SECTION_COUNT x (u32 offset, u32 length in bytes), offset 0 = absent
// Sections (all offsets from the block's start, every one checked against the block on selection):
//   ELEMENTS   the element table (16-bit words): records of length, character code, class high/low,
//              feature high/low, then default variable entries; a length of 0 ends the chain
//   WORD, SENTENCE, LTS, NUMBER, COMPOUND   rule programs (16-bit words)
//   LEX_SORTED  sorted exception lexicon (bytes: u32 big-endian length, entries separated by 127)
//   LEX_INDEXED indexed exception lexicon (128 u16 offsets by first character, then bytes)
//   TRACK_NAMES two characters per track
//   TRACKS      3 words per track in reverse track order: filter kind, speed value, base value
//   CHARS       128 u16 character class words
//   TRANS       128 x 2 bytes: the translation of the codes 128..255
#include <cstddef>
#include <cstdint>

namespace speech {

inline constexpr int TTF_POOL_RECORDS = 300;
inline constexpr std::uint32_t TTF_POOL_ALIGN = alignof(std::max_align_t);
inline constexpr int TTF_INLINE_WORDS = 12;
inline constexpr int TTF_EXT_WORDS = 23;
inline constexpr int TTF_MAX_TRACKS = 32;
inline constexpr int TTF_VERSION = 120;
inline constexpr int TTF_INPUT_BYTES = 672;
inline constexpr std::uint32_t TTF_LANG_MAGIC = 0x42465454;  // "TTFB"

enum TTF_Section {
  TTF_SEC_ELEMENTS,
  TTF_SEC_WORD,
  TTF_SEC_SENTENCE,
  TTF_SEC_LTS,
  TTF_SEC_NUMBER,
  TTF_SEC_COMPOUND,
  TTF_SEC_LEX_SORTED,
  TTF_SEC_LEX_INDEXED,
  TTF_SEC_TRACK_NAMES,
  TTF_SEC_TRACKS,
  TTF_SEC_CHARS,
  TTF_SEC_TRANS,
  TTF_SECTION_COUNT
};
inline constexpr std::uint32_t TTF_LANG_HEADER = 12 + TTF_SECTION_COUNT * 8;

// Interpreter statuses.
enum : std::int16_t {
  TTF_ST_OPCODE = 16,
  TTF_ST_BAD_PROGRAM = 17,  // a program or test record runs past its end, or names no element record
  TTF_ST_TOO_LONG = 18,     // a program that never settles
  TTF_ST_NO_VAR = 32,
  TTF_ST_NO_VALUE = 33,
  TTF_ST_EMPTY_SET = 34,
  TTF_ST_EMPTY_REMOVE = 35,
  TTF_ST_DIV0 = 48,
  TTF_ST_NO_ELEMENT = 64,
  TTF_ST_TEST_OP = 80,
  TTF_ST_DELETE0 = 96,
  TTF_ST_END = 144,
};

// ---- block pool ----
struct TTF_BlockRec {
  std::uint32_t start;     // words from the data area's start
  std::uint32_t used;      // words
  std::uint32_t reserved;  // words
  std::uint32_t inUse;
};
struct TTF_Pool {
  std::uint32_t size;  // bytes of the whole arena
  std::uint32_t live;
  std::uint32_t records;
  TTF_BlockRec table[TTF_POOL_RECORDS];
};
// Lays the pool out over a caller's block (aligned to TTF_POOL_ALIGN); null when it cannot hold the table.
TTF_Pool* ttf_poolCreate(void* block, std::uint32_t size);
// Sizes round up to TTF_POOL_ALIGN bytes on this build (the engine keeps pointers in its blocks).
void* xalloc(TTF_Pool* pool, std::uint32_t count, std::uint32_t size);
void xfree(TTF_Pool* pool, void* block);

// ---- elements ----
struct TTF_Element {
  TTF_Element* next;
  TTF_Element* prev;
  TTF_Element* ext;  // first extension block
  std::int32_t cls;
  std::int32_t feat;
  std::int16_t varSize;  // bytes used in vars (an extension block: its own bytes)
  std::int16_t code;     // offset of the element's record in the element table
  std::int16_t sync1;
  std::int16_t sync2;
  std::int16_t wordPos;
  // An element uses the first TTF_INLINE_WORDS; an extension block, stored in an element, all of them.
  std::uint16_t vars[TTF_EXT_WORDS];
};

struct TTF_Engine;
using TTF_PhonCB = void (*)(void* data, const char* name);
using TTF_IdxCB = void (*)(void* data, int kind, long value);
using TTF_ErrCB = void (*)(void* data, int code);
// A positive answer: out holds a replacement (2: read it as phonemes).
using TTF_UlexCB = int (*)(void* data, const char* word, char* out, int outSize);
using TTF_CodeCB = const char* (*)(TTF_Engine* engine, const char* word);
using TTF_YieldCB = void (*)(void* data);
using TTF_WordCB = void (*)(void* data, int position);
using TTF_SyncCB = void (*)(void* data, int counter);

struct TTF_LangBlock {
  std::uint8_t* bytes;
  std::uint32_t size;
};

struct TTF_TrackState {
  TTF_Element* el;  // the element being read (null: no further target)
  int pos;          // index of the next value word in the element's entry
  int count;        // value words of the entry
  int elStart;      // clause frame at which el starts
  int targetFrame;  // clause frame of the next target, -1 when none
  int lastTarget;   // last target value (low byte)
  int current;      // integrated current value
  int start, offset, delta, phase, phaseStep, transLeft, transLen, rate;
  bool changed;
};

struct TTF_Engine {
  TTF_Pool* pool;
  TTF_Element* elements;
  std::int32_t elementCount;
  TTF_Element freeList, wordList, sentList, outList;
  TTF_Element* sentMark;  // start of the stretch duplicate copies
  TTF_LangBlock* lang;
  // callbacks
  TTF_PhonCB phonCB;
  TTF_IdxCB idxCB;
  TTF_ErrCB errCB;
  TTF_UlexCB ulexCB;
  TTF_CodeCB codeCB;
  TTF_YieldCB yieldCB;
  TTF_WordCB wordCB;
  TTF_SyncCB syncCB;
  void* cbData;
  std::int32_t mode;
  std::int32_t modeFlags;  // bit 0: 0x80 given, bit 1: 0x100 given
  std::int32_t idxChar;
  std::int32_t phonChar;
  std::int32_t phonType;
  std::int32_t voice;
  std::int32_t xtbl;
  std::int16_t control[10];
  std::int16_t voiceValues[32];
  std::int16_t savedVoices[5][32];
  std::int32_t pitch, aspir, dynam;
  std::int32_t pitchD, aspirD, dynamD, pitchRange;
  bool controlsChanged;
  std::int32_t frameCount, yieldCount, wordPos, batch, outVecSel;
  std::int32_t syncCounter;
  std::int16_t sync1, sync2;
  std::int32_t outputFlags;
  // interpreter
  const std::uint8_t* prog;
  std::int32_t progWords;
  std::int32_t pc, restart, blockEnd;
  TTF_Element *origin, *focus, *cursor;
  std::int32_t acc;
  std::int16_t status;
  std::int16_t value;
  std::int16_t aux[4];
  std::int16_t capture[10];
  std::int16_t queue[2][16];
  std::uint8_t qw[2], qr[2];
  bool repeat, changed, focusTaken;
  std::int32_t yieldCounter;
  std::uint32_t budget;
  // frames
  std::int32_t trackCount;
  std::int16_t kind[TTF_MAX_TRACKS], speed[TTF_MAX_TRACKS], base[TTF_MAX_TRACKS], modifier[TTF_MAX_TRACKS];
  TTF_TrackState tracks[TTF_MAX_TRACKS];
  std::int16_t outVec[TTF_MAX_TRACKS + 4];
  std::int16_t savedOut[2];  // tracks 3 and 4, under the last frame's header words
  std::int16_t nameVec[2 + TTF_MAX_TRACKS];
  std::int16_t frameCounter;
  std::int16_t framesLeft;
  TTF_Element* outEl;
  std::int32_t outElLeft;
  std::uint8_t clauseState;  // 0 idle, 1 frames ready, 255 busy
  bool clauseStart;
  std::int32_t lastIdxHigh, lastIdxLow, lastIdxSync2;
  char label[3];
  bool elementStart;  // the last frame began an element
  // character entry
  std::uint8_t input[TTF_INPUT_BYTES];
  std::int32_t writePos, readPos, wordStart, mark;
  std::int8_t parserState;
  bool pendingChar;
  std::uint8_t stageStatus;  // bit 0: sentence list dropped, bit 1: skip to the sentence end
  std::uint8_t indexBytes[3];
  std::int32_t indexCount;
  std::int32_t lastChar;
};

// The control table of tts_ctrl, by number. Entry 34 keeps a prefix: "fsync" would read as the file call.
enum TTF_Control {
  finitnlp,
  finit,
  fsetmem,
  fexit,
  freset,
  flang,
  fxtbl,
  fmode,
  fvoice,
  fsavevo,
  fpitch,
  faspir,
  fdynam,
  fvolume,
  fspeed,
  fparax,
  fidxch,
  fphonch,
  fphontp,
  fphoncb,
  fidxcb,
  ferrcb,
  fulexcb,
  fcodecb,
  fcbptr,
  ffrmcnt,
  fyldcb,
  fyldcnt,
  fwordcb,
  fwordpos,
  TTF_F30,
  foutvec,
  fbatch,
  fsynccb,
  TTF_FSYNC,
  fswaplang,
  fversion,
  ffree_elem
};

// fsetmem takes the pool as its argument, finit the pool (the answer is the new instance's address),
// flang and fswaplang a TTF_LangBlock*, the callback controls a function pointer.
std::intptr_t tts_ctrl(TTF_Engine* engine, int function, std::intptr_t argument);
std::uint32_t ttf_engineSize();
// The output character(s) of a code: up to two characters into out; the count.
int get_trans(TTF_Engine* engine, int character, char out[2]);

// ---- language block access (bounds-checked) ----
bool ttf_langValid(const TTF_LangBlock* lang);
// A section's bytes and length; null when absent.
const std::uint8_t* ttf_section(const TTF_Engine* engine, int section, std::uint32_t* length);
// The element record at an offset of the element table; null unless a record starts there.
const std::uint8_t* ttf_elemRecord(const TTF_Engine* engine, int code, int* recordBytes);
std::int16_t ttf_word(const std::uint8_t* p);

// ---- element lists ----
void ttf_listInit(TTF_Element* head);
bool ttf_listEmpty(const TTF_Element* head);
void ttf_linkBefore(TTF_Element* at, TTF_Element* e);
void ttf_unlink(TTF_Element* e);
int c_to_el(TTF_Engine* engine, const char* text);
int insert_els(TTF_Engine* engine, bool withSpaces, const char* from, const char* to);
void append(TTF_Engine* engine);
void unappend(TTF_Engine* engine);
int duplicate(TTF_Engine* engine);
void free_list(TTF_Engine* engine, TTF_Element* from, TTF_Element* to);
void free_lists(TTF_Engine* engine);
void free_wlist(TTF_Engine* engine);
void free_slist(TTF_Engine* engine);
TTF_Element* get_free_el(TTF_Engine* engine);
int free_el(TTF_Engine* engine);
void ttf_freeElement(TTF_Engine* engine, TTF_Element* e);  // with its extension blocks
int disp_els(TTF_Engine* engine, TTF_Element* from, TTF_Element* to, char* text, int length);

// The element's own variable list as one run of words (inline area, then the blocks); the word count.
int ttf_gatherVars(const TTF_Element* e, std::uint16_t* words, int capacity);
// Writes a run back, taking or freeing extension blocks; false (nothing changed) when no element is free.
bool ttf_scatterVars(TTF_Engine* engine, TTF_Element* e, const std::uint16_t* words, int count);
// Index of the entry of a variable in a run, or -1 with *insertAt the place it would go.
int cw_el_var(const std::uint16_t* words, int count, int variable, int* insertAt);
// Opens bytes of room at a place of a run; false when the run would pass capacity.
bool mk_varspc(std::uint16_t* words, int* count, int capacity, int at, int bytes);
// The values of a variable in an element (own list, then its record's defaults): value count, or -1.
int ttf_findVar(const TTF_Engine* engine, const TTF_Element* e, int variable, std::uint16_t* values, int capacity);

// ---- rule interpreter ----
int contwork(TTF_Engine* engine, int section);
// Runs a program given as words (tests and the stages call this with a section's words).
int contwork_words(TTF_Engine* engine, const std::uint8_t* program, std::int32_t words);

// ---- frames ----
void op_init(TTF_Engine* engine);
int op_start(TTF_Engine* engine, int unused);
const std::int16_t* tts_frame(TTF_Engine* engine, int* markKind, long* markValue);
int ttf_cosTable(int k);

// ---- word stages and character entry ----
// Parser states: 0 between tokens, 1 letters, 2 digits, 12 index sequence, 13 phoneme text; 3-11 unused.
int tts_char(TTF_Engine* engine, int character);
void tp_init(TTF_Engine* engine);
int str_proc(TTF_Engine* engine, int from, int to);
int digi_proc(TTF_Engine* engine, int from, int to);
int char_proc(TTF_Engine* engine, int character, bool endFlag);
int say_word(TTF_Engine* engine);
int ends_proc(TTF_Engine* engine, int punctuation);
// The value for a key, copied into out (at most size - 1 characters); false when absent.
bool fixed_lex(TTF_Engine* engine, const char* key, char* out, int size);
int ttf_pitchTable(int v);
int ttf_slopeTable(int speed);

}  // namespace speech
