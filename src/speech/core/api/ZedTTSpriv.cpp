/*
 * Carries engine events to the main thread: the engine's threads push words, tags and phoneme
 * codes, the main thread pops them, and one mutex guards the queues, the errors and the result
 * flag. A word is matched against the texts handed over lately, so that its byte range can be told
 * as a range of the original text. Calls on the audio file copy its shared pointer under the lock
 * and then work on the file outside it.
 */
#include "core/api/ZedTTSpriv.h"

#include <cstring>

#include "core/api/ZedezovAudioFile.h"

namespace speech {

namespace {

std::string toUTF8(const char* text, ns::StringEncoding encoding) {
  if (!text) return {};
  auto utf8 = ns::convertToUTF8(text, encoding);
  // When the conversion fails the bytes are passed on as they are, so the event still carries a
  // text.
  return utf8 ? *utf8 : std::string(text);
}

}  // namespace

ZedTTSpriv::ZedTTSpriv() = default;
ZedTTSpriv::~ZedTTSpriv() = default;

void ZedTTSpriv::SetSucces(bool success) {
  std::lock_guard<std::mutex> hold(lock_);
  endSucces_ = success ? 1 : 0;
}

bool ZedTTSpriv::endSucces() {
  std::lock_guard<std::mutex> hold(lock_);
  return endSucces_ != 0;
}

void ZedTTSpriv::AddSpokenText(const std::string& bytes, const std::string& text, const std::vector<ns::Range>& places,
                               bool queued) {
  std::lock_guard<std::mutex> hold(lock_);
  constexpr std::size_t kKept = 8;
  if (!queued) spoken_.clear();
  // At most eight texts are kept: a ninth pushes out the oldest, and a word of a text no longer
  // kept is queued with its raw byte range.
  if (spoken_.size() >= kKept) spoken_.pop_front();
  spoken_.push_back(SpokenText{bytes, text, places});
}

void ZedTTSpriv::PushWordPosition_toString_encoding(ns::Range range, const char* text, ns::StringEncoding encoding) {
  std::lock_guard<std::mutex> hold(lock_);
  // A null text means that the sentence of the event before still applies.
  if (text) sentenceFull_ = text;
  sentenceEncoding_ = encoding;
  for (auto it = spoken_.begin(); it != spoken_.end(); ++it) {
    if (it->bytes != sentenceFull_ || range.end() > it->places.size()) continue;
    // The word as the characters of the text it was made of, which the bytes may have joined or dropped.
    ns::Range place{range.location < it->places.size() ? it->places[range.location].location
                                                       : (it->places.empty() ? 0 : it->places.back().end()),
                    0};
    // The length runs to the end of the last byte's place. For "e", a combining accent and "t",
    // the bytes "ét" have the places {0,2} and {2,1}, so the byte range {0,2} becomes {0,3}.
    if (range.length > 0) place.length = it->places[range.end() - 1].end() - place.location;
    rangeStack_.push_back(QueuedText{place, it->text, ns::StringEncoding::UTF8});
    // Texts older than the match are done; the match itself stays, since more of its words may
    // follow.
    spoken_.erase(spoken_.begin(), it);
    return;
  }
  // No kept text fits: the engine's own range and sentence are queued instead.
  rangeStack_.push_back(QueuedText{range, sentenceFull_, encoding});
}

std::optional<ZedezovSpeech_cbobj> ZedTTSpriv::PopWordPosition() {
  std::lock_guard<std::mutex> hold(lock_);
  if (rangeStack_.empty()) return std::nullopt;
  const QueuedText word = std::move(rangeStack_.front());
  rangeStack_.pop_front();
  return ZedezovSpeech_cbobj{word.range, toUTF8(word.text.c_str(), word.encoding)};
}

void ZedTTSpriv::PushPhonemeUnit(std::int32_t code) {
  std::lock_guard<std::mutex> hold(lock_);
  phonemeUnitStack_.push_back(code);
}

std::int32_t ZedTTSpriv::PopPhonemeUnit() {
  std::lock_guard<std::mutex> hold(lock_);
  if (phonemeUnitStack_.empty()) return 0;
  const std::int32_t code = phonemeUnitStack_.back();
  phonemeUnitStack_.pop_back();
  return code;
}

void ZedTTSpriv::PushTagPosition_toString_encoding(ns::Range range, const char* text, ns::StringEncoding encoding) {
  std::lock_guard<std::mutex> hold(lock_);
  tagStack_.push_back(QueuedTag{text ? text : "", encoding});
  // Pushed under the same lock as the tag's text, so the fronts of the two queues belong together
  // when PopTag takes one from each.
  tagRangeStack_.push_back(range);
}

std::optional<std::string> ZedTTSpriv::PopTag() {
  std::lock_guard<std::mutex> hold(lock_);
  if (tagStack_.empty()) return std::nullopt;
  const QueuedTag tag = std::move(tagStack_.front());
  const ns::Range range = tagRangeStack_.front();
  tagStack_.pop_front();
  tagRangeStack_.pop_front();
  // Converted first and cut after: the range counts bytes, which fits the converted text as long
  // as each byte became one UTF-16 unit.
  return ns::utf16Substr(toUTF8(tag.text.c_str(), tag.encoding), range);
}

std::size_t ZedTTSpriv::word_stackpos() {
  std::lock_guard<std::mutex> hold(lock_);
  return rangeStack_.size();
}

std::size_t ZedTTSpriv::pho_stackpos() {
  std::lock_guard<std::mutex> hold(lock_);
  return phonemeUnitStack_.size();
}

std::size_t ZedTTSpriv::tag_stackpos() {
  std::lock_guard<std::mutex> hold(lock_);
  return tagStack_.size();
}

void ZedTTSpriv::PushFileData_size(const void* data, std::int32_t size, bool whole) {
  std::shared_ptr<ZedezovAudioFile> file;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // The copy keeps the file alive if setAudioFile replaces it meanwhile, and a slow disk write
    // does not hold up the queues.
    file = audioFile_;
  }
  if (!file) return;
  if (!data && size == 0) {
    if (whole)
      file->close();
    else
      file->discard();
    return;
  }
  // The const is cast away because storeData_size swaps the samples in the engine's own buffer.
  if (data && size > 0) file->storeData_size(const_cast<void*>(data), size);
}

bool ZedTTSpriv::FileWrittenWhole() {
  std::shared_ptr<ZedezovAudioFile> file;
  {
    std::lock_guard<std::mutex> hold(lock_);
    file = audioFile_;
  }
  // No file counts as whole, so speech aloud passes this test. Asking closes the file; asking
  // again gives the same answer.
  return !file || file->close();
}

void ZedTTSpriv::DiscardFile() {
  std::shared_ptr<ZedezovAudioFile> file;
  {
    std::lock_guard<std::mutex> hold(lock_);
    file = audioFile_;
  }
  if (file) file->discard();
}

int ZedTTSpriv::FileError() {
  std::shared_ptr<ZedezovAudioFile> file;
  {
    std::lock_guard<std::mutex> hold(lock_);
    file = audioFile_;
  }
  return file ? file->error() : 0;
}

void ZedTTSpriv::CleanText() {
  std::lock_guard<std::mutex> hold(lock_);
  sentenceFull_.clear();
}

void ZedTTSpriv::setAudioFile(std::shared_ptr<ZedezovAudioFile> file) {
  std::lock_guard<std::mutex> hold(lock_);
  audioFile_ = std::move(file);
}

void ZedTTSpriv::SetError_synth_nlp(std::int32_t error, std::int32_t synth, std::int32_t nlp) {
  std::lock_guard<std::mutex> hold(lock_);
  // The first error fills both the old and the new fields, later ones only the new. After -1 and
  // then 5 the count is 2, the old code -1 and the new code 5.
  if (errors_.error_code_count == 0) {
    errors_.error_code_count = 1;
    errors_.error_old = error;
    errors_.error_old_nlp = nlp;
    errors_.error_old_synth = synth;
  } else {
    ++errors_.error_code_count;
  }
  errors_.error_new = error;
  errors_.error_new_nlp = nlp;
  errors_.error_new_synth = synth;
}

void ZedTTSpriv::ResetError() {
  std::lock_guard<std::mutex> hold(lock_);
  errors_ = {};
}

ZedTTSpriv::Errors ZedTTSpriv::errors() {
  std::lock_guard<std::mutex> hold(lock_);
  return errors_;
}

}  // namespace speech
