#pragma once
// The diphone synthesizer's object and the steps its three sources share: the database and the
// phoneme reader (diphone_db.cpp), prosody matching and overlap-add (overlap_add.cpp), and the object's
// life cycle (MBRE.cpp).
//
// Coded frames (coding 2). The table entries are read as follows:
//   filter entry    two signed 16-bit coefficients a1, a2 in Q11
//   decay entry     one signed 16-bit factor in Q13
//   gain entry      one unsigned 16-bit gain; a codeword c takes gain entry c >> (gain shift), so the
//                   gain shift is log2 of the codebook size and the codeword packs both indices
//   codebook entry  D signed 16-bit values
// A coded frame is one database frame: L equals N. Boundary smoothing decodes the next diphone's first
// frame on its own (state cleared, as a diphone change does) instead of decoding ahead through the queue.

#include <cstdint>

#include "core/diphone/MBRE.h"
#include "core/phostrm/PHOSTRM.h"
#include "core/streams/BB_db.h"

namespace speech {

inline constexpr int MBRE_RING = 512;
inline constexpr int MBRE_MAX_PITCH = 10;
inline constexpr int MBRE_NAME = 21;  // compared bytes: 20 characters and the terminator

inline constexpr std::uint8_t MBRE_K_VOICED = 0x02;
inline constexpr std::uint8_t MBRE_K_REVERSED = 0x04;
inline constexpr std::uint8_t MBRE_K_LEFT = 0x08;
inline constexpr std::uint8_t MBRE_K_LEFT_LAST = 0x10;
inline constexpr std::uint8_t MBRE_K_RIGHT = 0x20;
inline constexpr std::uint8_t MBRE_K_RIGHT_FIRST = 0x40;
inline constexpr std::uint8_t MBRE_K_SMOOTH = 0x78;
inline constexpr std::uint8_t MBRE_K_CHANGE = 0x80;

struct MBRE_DiphoneRec {
  std::uint32_t dataPos;
  std::uint32_t markIndex;
  std::uint16_t boundary;
  std::uint16_t next;
  std::uint16_t left;
  std::uint16_t right;
  std::uint8_t frames;
  std::uint8_t chainEnd;
};

struct MBRE_Slot {
  char name[MBRE_NAME];
  std::uint16_t duration;  // ms, time ratio applied
  PHOSTRM_PitchPoint pitch[MBRE_MAX_PITCH];
  std::uint8_t pitchCount;
  MBRE_DiphoneRec diphone;
  std::uint32_t markOffset;
  std::int32_t target;  // samples
};

struct MBRE_Entry {
  std::uint32_t dataPos;  // diphone-change entries only
  std::uint16_t weight;
  std::uint16_t period;
  std::uint8_t frame;
  std::uint8_t kind;
};

struct MBRE_Coded {
  std::uint16_t L, D, gainShift, filterLen, codebookSize, decayLen, gainLen;
  std::uint32_t filterOff, filterStride, codebookOff, codebookStride, decayOff, decayStride, gainOff, gainStride;
  std::int16_t* gain;  // null when read from the file
  std::int16_t* decay;
  std::int16_t* codebook;
  std::int16_t* filter;    // a1, a2 per entry
  std::int32_t* residual;  // L values
  std::uint16_t* codewords;
  std::int16_t* vector;  // one codebook vector read from the file
};

// What the pitch look-ahead found from each phoneme without points of the stretch it read: a long
// stretch (an unpunctuated run fills the whole phoneme stream) is then read once, not once per phoneme.
inline constexpr int MBRE_AHEAD_MEMO = 64;
struct MBRE_AheadMemo {
  std::int32_t at[MBRE_AHEAD_MEMO];   // stream position after the phoneme (the first: where the read began)
  std::int64_t sum[MBRE_AHEAD_MEMO];  // the duration up to the next point, from that position
  std::int32_t g;                     // the next point's frequency
  int count;                          // 0: nothing held
  int used;                           // the entry that answered last
  int mode;
};

struct MBRE_Obj {
  BB_DbIdTag* dbId;
  BB_DbHndlTag* db;
  void* blocks[MBRE_NUM_BLOCKS];
  std::uint16_t memFlags;
  std::uint32_t valid;
  std::int32_t error;
  BB_MmHndlTag* pho;
  std::int16_t* outPos;
  std::int32_t produced, gap, nextPeriod;
  bool producedFlag;

  // Header.
  char info[33];
  std::uint8_t coding;
  std::int32_t N;
  std::int32_t rate;
  std::uint8_t maxFrames;
  std::uint32_t namesOff, strideOff, windowOff, hashOff, recordOff, recordSize, markBase, markUnit, markUnits;
  std::uint16_t defaultPitch, defaultSpeed;
  std::uint32_t frameStride;
  std::uint16_t P;
  std::uint32_t* nameOffsets;
  std::uint16_t H;
  char silence[MBRE_NAME];
  MBRE_Coded coded;

  std::uint16_t timeRatio, pitchFactor, volumeRatio;
  std::uint8_t smoothing;
  MBRE_CallBack callback;
  void* user;
  // The text analysis' word mark read last, told when the next sounded phoneme is read: a word without
  // one (a lone comma, a word the voice has no sound for) is not spoken and gets no event. -1 when none.
  std::int32_t pendingMark;

  // Phoneme reader.
  MBRE_Slot slots[2];
  int slot;
  std::int32_t pendingSilence;
  bool silenceFinishing;
  PHOSTRM_PitchPoint silencePitch[MBRE_MAX_PITCH];
  std::uint8_t silencePitchCount;
  bool endOfText;
  bool matched;
  MBRE_AheadMemo ahead;
  std::int16_t alaw[256];

  // Prosody matching and overlap-add.
  MBRE_Entry ring[MBRE_RING];
  int writeIdx, readIdx, readyIdx;
  std::int32_t carry;
  std::int32_t prevEndFreq;
  std::int32_t lastFreq;
  std::uint16_t* acc;     // 2N cells
  std::uint16_t* window;  // built, 2N
  std::uint16_t* stored;  // N + 1 values, null when read from the file
  std::int16_t* samples;  // 2N, or 7N for coding 2
  std::int16_t* correction;
  std::uint32_t dataPos;    // the diphone being played
  std::int32_t cacheFrame;  // the frame after those held
  std::uint8_t smoothState;
  // Coding 2: the decoder's place and what the sample buffer holds.
  std::uint32_t codedPos;
  std::int32_t codedNext;  // number of the frame at codedPos
  std::int32_t bufFirst;   // frame number of the buffer's first frame
  std::int32_t bufCount;
  std::int32_t lastZeroDecay;
  std::int32_t Y1, Y2;
};

// diphone_db.cpp
int init_diphone_db(MBRE_Obj* o, BB_DbHndlTag* db, BB_MmHndlTag* pho);
int init_ROM_Database(MBRE_Obj* o, BB_DbHndlTag* db);
int init_ROM_CodedTableBacon(MBRE_Obj* o, BB_DbHndlTag* db);
int equalkey_HashTab(MBRE_Obj* o, std::uint16_t index, const char* left, const char* right, BB_DbHndlTag* db,
                     MBRE_DiphoneRec* rec);
void init_common_Database(MBRE_Obj* o, MBRE_Slot* slot, const char* left, const char* right, BB_DbHndlTag* db);
std::uint32_t MBRE_hashBucket(const char* left, const char* right, std::uint16_t H);
// 1 a record was taken, 0 more input is needed, MBRE_STREAM_ERROR a record that can never be read.
inline constexpr int MBRE_STREAM_ERROR = -2;
int NextDiphone(MBRE_Obj* o, int flags);
void handleTextCommand(MBRE_Obj* o, const char* text);
void resetInternalBuf(MBRE_Obj* o);
bool MBRE_readHeaderSizes(BB_DbHndlTag* db, MBRE_Obj* o);  // the header alone, for MBRE_alloc

// overlap_add.cpp
int MatchProsody(MBRE_Obj* o);
std::uint16_t GetPitchPeriod(MBRE_Obj* o, std::int32_t prevEndFreq, const MBRE_Slot* slot, std::int32_t position);
int OverLapAdd(MBRE_Obj* o);
int get_samples2(MBRE_Obj* o, const MBRE_Entry* e, int index, std::int16_t** out);
void loadSamples(MBRE_Obj* o, std::int16_t* buffer, const MBRE_Entry* e, std::uint32_t dataPos);
int make_samples(MBRE_Obj* o, std::int16_t* buffer, const MBRE_Entry* e);
int ComputeSmooth(MBRE_Obj* o, int index);
void MBRE_clearCodedState(MBRE_Obj* o);

}  // namespace speech
