#pragma once
// The private state of a ZedezovSpeech: its delegate, the queues through which the engine's events
// (on the engine's worker or audio output thread) reach the main thread, the recorded errors and the
// audio file being written. Every queue operation holds the object's lock.
//
// The queues grow as needed: the main thread may fall behind a fast engine by any number of events, and
// each notice it gets takes one entry, so the delegate hears of every event in order.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ns/StringEncoding.h"
#include "ns/Text.h"

namespace speech {

class ZedezovAudioFile;
class ZedezovSpeechDelegate;

// One event's text and range, as the main thread takes it from a queue.
struct ZedezovSpeech_cbobj {
  ns::Range pos;
  std::string sentence;  // UTF-8
};

class ZedTTSpriv {
 public:
  ZedTTSpriv();
  ~ZedTTSpriv();
  ZedTTSpriv(const ZedTTSpriv&) = delete;
  ZedTTSpriv& operator=(const ZedTTSpriv&) = delete;

  // ---- Engine side (any thread) ----
  void SetSucces(bool success);
  // A text handed to the engine: its bytes, the text they were made of (UTF-8) and, for each byte, the
  // characters of that text it stands for. A word of those bytes is told as the characters of that text.
  // queued: the text follows those before it; else it begins a new utterance and they are done.
  void AddSpokenText(const std::string& bytes, const std::string& text, const std::vector<ns::Range>& places,
                     bool queued);
  // text: the engine's text in the given encoding; the range is in its bytes (one per character in the
  // voices' single-byte code pages).
  void PushWordPosition_toString_encoding(ns::Range range, const char* text, ns::StringEncoding encoding);
  void PushPhonemeUnit(std::int32_t code);
  void PushTagPosition_toString_encoding(ns::Range range, const char* text, ns::StringEncoding encoding);
  // Samples for the file; no data and size 0 end it: put in place when `whole`, else removed (the file there
  // before stays).
  void PushFileData_size(const void* data, std::int32_t size, bool whole);
  // False when samples of the file being written (if any) did not reach it; the file is closed.
  bool FileWrittenWhole();
  // Removes the file being written (if any): the speech did not reach it whole.
  void DiscardFile();
  // The errno of the file's write that failed; 0 without a file or a failed write.
  int FileError();
  // Drops the text of the last word events.
  void CleanText();

  // ---- Main thread ----
  // The first queued word (first in, first out), with the word text in UTF-8.
  std::optional<ZedezovSpeech_cbobj> PopWordPosition();
  // The most recently pushed code (last in, first out); 0 when none.
  std::int32_t PopPhonemeUnit();
  // The first queued tag's text cut to its range.
  std::optional<std::string> PopTag();
  bool endSucces();
  // How many words, phoneme codes and tags wait on each queue.
  std::size_t word_stackpos();
  std::size_t pho_stackpos();
  std::size_t tag_stackpos();

  // ---- Errors ----
  void SetError_synth_nlp(std::int32_t error, std::int32_t synth, std::int32_t nlp);
  void ResetError();
  struct Errors {
    std::int32_t error_code_count = 0;
    std::int32_t error_old = 0, error_old_nlp = 0, error_old_synth = 0;
    std::int32_t error_new = 0, error_new_nlp = 0, error_new_synth = 0;
  };
  Errors errors();

  // ---- Set by the synthesizer on the main thread ----
  ZedezovSpeechDelegate* myDelegate = nullptr;
  std::uint8_t TTSmode = 0;  // 1 after speaking aloud, 0 after writing to a file
  std::string currentVoice;  // the ".ini" path
  void setAudioFile(std::shared_ptr<ZedezovAudioFile> file);

 private:
  struct QueuedText {
    ns::Range range;
    std::string text;  // in the engine's code page
    ns::StringEncoding encoding;
  };
  struct SpokenText {
    std::string bytes;
    std::string text;  // UTF-8
    std::vector<ns::Range> places;
  };
  struct QueuedTag {
    std::string text;  // in the engine's code page
    ns::StringEncoding encoding;
  };

  std::mutex lock_;
  std::string sentenceFull_;
  ns::StringEncoding sentenceEncoding_ = ns::StringEncoding::WindowsCP1252;
  // Each queued word keeps its own copy of the text: the end of speech drops sentenceFull_, maybe before
  // the main thread has taken the last words.
  std::deque<QueuedText> rangeStack_;
  // The texts the engine may still tell words of, oldest first.
  std::deque<SpokenText> spoken_;
  std::vector<std::int32_t> phonemeUnitStack_;
  std::deque<QueuedTag> tagStack_;
  std::deque<ns::Range> tagRangeStack_;  // each queued tag's range, in step with tagStack_
  std::uint8_t endSucces_ = 0;
  Errors errors_;
  std::shared_ptr<ZedezovAudioFile> audioFile_;
};

}  // namespace speech
