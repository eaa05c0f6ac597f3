#pragma once
// The engine front: the speech engine's outer interface. It reads a voice folder (the ".ini" database
// list and the ".inf" description), builds the Zedile core over the voice's databases, keeps the texts to
// speak, and runs the loop that turns text into sample buffers while following tags and sending events,
// either into the audio output (speaking) or into the callback (writing to a file).
//
// Threads: the caller's thread and at most one worker per engine. Speak and Write start the worker and
// return once it runs; Reset stops and joins it. Events come on the worker or the audio output's
// thread. Results are 0 or the negative codes below (3: nothing left to read).

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/front/BB_dbLs.h"
#include "core/front/ZedTTS_voiceInfo.h"
#include "core/output/MyAudioQueue.h"
#include "core/zedile/ZEDILE.h"

namespace speech {

inline constexpr int ZEDTTS_ERR_NO_MEMORY = -1;
inline constexpr int ZEDTTS_ERR_BUSY = -3;
inline constexpr int ZEDTTS_ERR_OUTPUT = -6;
inline constexpr int ZEDTTS_ERR_ENGINE = -7;
inline constexpr int ZEDTTS_ERR_ARGUMENT = -10;
inline constexpr int ZEDTTS_ERR_NO_THREAD = -11;
inline constexpr int ZEDTTS_ERR_TEXT_FILE = -15;
inline constexpr int ZEDTTS_ERR_UNSUPPORTED = -21;
inline constexpr int ZEDTTS_ERR_VOICE_LIST = -22;
inline constexpr int ZEDTTS_ERR_UNITSEL_DB = -27;
inline constexpr int ZEDTTS_NOTHING_TO_READ = 3;

// Flags of Speak, Write and InsertText.
inline constexpr std::uint32_t ZEDTTS_TEXT_IS_FILE = 0x1;
inline constexpr std::uint32_t ZEDTTS_ESCAPES = 0x40;
inline constexpr std::uint32_t ZEDTTS_OWN_THREAD = 0x40000000;
// Event flags (setting 17).
inline constexpr std::uint32_t ZEDTTS_EVENT_WORD = 0x1;
inline constexpr std::uint32_t ZEDTTS_EVENT_END = 0x40;
inline constexpr std::uint32_t ZEDTTS_EVENT_PHONEME = 0x80000000;

// Events: 0 end (a = success), 1 word (a, b its text offsets, data the text), 2 phoneme (a its code),
// 3 samples (a bytes, data the samples; 0 and null end them), 4 tag (a, b the offsets of the sequence
// between its backslashes, data the text). codePage: the voice's.
using ZedTTS_Callback = void (*)(void* context, std::int32_t type, std::int32_t a, std::int32_t b, const void* data,
                                 std::int32_t codePage);

struct tagTTSSentence {
  std::uint32_t dwStruct;
  std::uint32_t dwDuration;
  std::uint32_t dwOffset;
  std::uint32_t dwSize;
  std::uint32_t dwNbrOfWord;
  std::uint32_t dwNbrPhoneme;
  void* lpPhoneme;
};

// Event bits of tagTTSPhoneme::dwEvent.
inline constexpr std::uint32_t ZEDTTS_EV_ALWAYS = 64;
inline constexpr std::uint32_t ZEDTTS_EV_ITEM_START = 8;
inline constexpr std::uint32_t ZEDTTS_EV_ITEM_END = 0x40;
inline constexpr std::uint32_t ZEDTTS_EV_MARK = 4;
inline constexpr std::uint32_t ZEDTTS_EV_PAUSE = 0x20;

struct tagTTSPhoneme {
  std::uint32_t dwStruct;  // 92
  const char* lpszName;
  std::uint32_t dwDuration;
  std::uint32_t dwOffset;  // ms: samples produced x 1000 / rate
  std::uint32_t dwWordInfo;
  std::uint32_t dwEvent;
  std::uint32_t dwPitch;
  void* lpPitch;
  void* lpPhoInfo;
  std::uint32_t dwTag;
  std::vector<std::string> lpTag;
  std::uint32_t dwRelativeSpeed;  // 100
  std::uint32_t pdwContour[5];
  void* lppContour[4];
  tagTTSPhoneme* lpNext;
  tagTTSPhoneme* lpPrevious;
};

struct stxtPendingTag {
  std::string text;  // name "=" value
  std::int32_t offset;
};

struct stxtItem {
  std::string text;     // in the voice's code page
  std::int32_t size;    // with the terminator
  std::uint32_t flags;  // bit 0, bit 1 from insertion; bit 31 escape sequences
  std::int32_t consumed;
  std::int32_t saved[3];
  std::uint32_t savedCount;
  std::vector<stxtPendingTag> tags;  // sorted by offset
  std::int32_t lastEventOffset;
  std::int32_t sequence;
  // The core's count of characters taken (ZEDILE_MARK_MASK) where this text begins: its word marks count
  // from there. Set when the core first reads the text.
  std::int32_t markBase = -1;
  // Where the last word event's token began and ended, and where each token reported to the output ends.
  std::int32_t lastWordStart = -1;
  std::int32_t lastWordEnd = -1;
  std::map<std::int32_t, std::int32_t> wordEnds;
  stxtItem* next;
  stxtItem* previous;
};

struct ZEDTTS {
  ZEDILE* zedile = nullptr;
  BB_DbLsTag* dbList = nullptr;
  std::int32_t sampleRate = 16000;
  float gain = 1.0f;
  std::uint32_t setting4 = 0;
  std::uint32_t synthMode = 0;  // 2 for unit selection
  std::string voiceDir;         // with a trailing "/"
  std::string iniPath;
  std::string openProblem;  // why the last Open failed, in a few words
  std::int16_t defaultPitch = 150;
  std::int16_t defaultSpeed = 180;
  ZedTTS_InstanceInfo instance = {};
  ZedTTS_VoiceInfo voice = {};
  stxtItem* current = nullptr;
  stxtItem* first = nullptr;
  std::int32_t scanOffset = 0;
  std::uint32_t itemFlags = 0;
  std::uint32_t eventFlags = 0;
  tagTTSSentence sentence = {};
  std::int32_t readState = 0;
  std::vector<tagTTSPhoneme> events;  // at most 10 queued
  std::int16_t store[4096] = {};
  std::int32_t storeCount = 0;
  std::int32_t storePos = 0;
  std::atomic<bool> busy{false};
  std::atomic<bool> threaded{false};
  std::atomic<bool> paused{false};
  std::atomic<bool> resetRequested{false};
  std::mutex mutex;
  std::condition_variable condition;
  std::thread worker;
  bool workerStarted = false;
  ZedTTS_Callback callback = nullptr;
  std::int32_t callbackMode = 0;
  void* callbackContext = nullptr;
  MyAudioQueue* output = nullptr;
  MyAudioQueueControl writeControl;
  std::atomic<bool> writing{false};

  // Which text the analysis reads, and from where, for the tags it reports.
  stxtItem* analysisItem = nullptr;
  std::int32_t analysisBase = 0;
  std::int32_t itemSequence = 0;
  std::int64_t samplesProduced = 0;
  // Phonemes other than silences the core took for the synthesizer since the texts were last reset.
  std::atomic<std::int32_t> phonemesSounded{0};
};

ZEDTTS* ZedTTS_Create(const char* voiceDir);
int ZedTTS_Open(ZEDTTS* e, const char* iniFile);
void ZedTTS_Close(ZEDTTS* e);
int ZedTTS_InsertText(ZEDTTS* e, const char* text, std::uint32_t flags);
int ZedTTS_Speak(ZEDTTS* e, const char* text, std::int32_t flags);
int ZedTTS_Write(ZEDTTS* e, const char* text, void* reserved, std::int32_t flags);
int ZedTTS_ReadBuffer(ZEDTTS* e, std::int16_t* samples, std::int32_t room, std::int32_t* count);
int ZedTTS_Reset(ZEDTTS* e);
int ZedTTS_Pause(ZEDTTS* e, std::int32_t boundary);
int ZedTTS_StopAt(ZEDTTS* e, std::int32_t boundary);
int ZedTTS_Resume(ZEDTTS* e);
bool ZedTTS_IsSpeaking(ZEDTTS* e);
bool ZedTTS_IsPaused(ZEDTTS* e);
int ZedTTS_SetActive(ZEDTTS* e, bool active);
int ZedTTS_SetCallback(ZEDTTS* e, ZedTTS_Callback fn, std::int32_t mode);
int ZedTTS_GetSettings(ZEDTTS* e, std::int32_t id, std::intptr_t* value);
int ZedTTS_SetSettings(ZEDTTS* e, std::int32_t id, std::intptr_t value);
int ZedTTS_GetInstanceInfoEx(ZEDTTS* e, ZedTTS_InstanceInfo* info);
int ZedTTS_GetError(ZEDTTS* e, std::int32_t* synthError, std::int32_t* nlpError);
std::int32_t ZedTTS_FindNextSentence(ZEDTTS* e);
// Opens the voice of a ".ini" list in an engine of its own and closes it: "" when it opens, else why not
// ("its text analysis does not start: ..."), for a message that names the voice.
std::string ZedTTS_OpenProblem(const char* iniPath);
// The phonemes other than silences sounded for the texts since the last Speak, Write or Reset: 0 means
// nothing of them could be spoken, whatever the samples hold.
std::int32_t ZedTTS_PhonemesSounded(const ZEDTTS* e);

// The synthesizer's marks: straight to ZedeTTS_markCallBack when writing, through the output buffer
// (fired as their samples play) when speaking.
int ZedeTTS_PremarkCallBack(int event, int value, std::int32_t position, void* user, const void* data);
void ZedeTTS_markCallBack(std::int32_t type, std::int32_t value, std::int32_t position, void* context,
                          std::int32_t extra);
// The text analysis' tags: "bab:" settings, the rest kept for the reading loop.
int ZedeTTS_MY_tagCallFct(void* context, NLPE_TagRequest* request);

}  // namespace speech
