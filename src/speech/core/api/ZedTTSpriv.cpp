#include "core/api/ZedTTSpriv.h"

#include <cstring>

#include "core/api/ZedezovAudioFile.h"

namespace speech {

namespace {

std::string toUTF8(const char* text, ns::StringEncoding encoding) {
  if (!text) return {};
  auto utf8 = ns::convertToUTF8(text, encoding);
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

void ZedTTSpriv::PushWordPosition_toString_encoding(ns::Range range, const char* text, ns::StringEncoding encoding) {
  std::lock_guard<std::mutex> hold(lock_);
  if (text) sentenceFull_ = text;
  sentenceEncoding_ = encoding;
  if (word_stackpos_ >= kStackSize) return;
  rangeStack_[word_stackpos_] = range;
  wordTextStack_[word_stackpos_] = sentenceFull_;
  wordEncodingStack_[word_stackpos_] = encoding;
  ++word_stackpos_;
}

std::optional<ZedezovSpeech_cbobj> ZedTTSpriv::PopWordPosition() {
  std::lock_guard<std::mutex> hold(lock_);
  if (word_stackpos_ == 0) return std::nullopt;
  ZedezovSpeech_cbobj event{rangeStack_[0], toUTF8(wordTextStack_[0].c_str(), wordEncodingStack_[0])};
  for (int i = 1; i < word_stackpos_; ++i) {
    rangeStack_[i - 1] = rangeStack_[i];
    wordTextStack_[i - 1] = std::move(wordTextStack_[i]);
    wordEncodingStack_[i - 1] = wordEncodingStack_[i];
  }
  --word_stackpos_;
  wordTextStack_[word_stackpos_].clear();
  return event;
}

void ZedTTSpriv::PushPhonemeUnit(std::int32_t code) {
  std::lock_guard<std::mutex> hold(lock_);
  if (pho_stackpos_ >= kStackSize) return;
  phonemeUnitStack_[pho_stackpos_++] = code;
}

std::int32_t ZedTTSpriv::PopPhonemeUnit() {
  std::lock_guard<std::mutex> hold(lock_);
  if (pho_stackpos_ == 0) return 0;
  return phonemeUnitStack_[--pho_stackpos_];
}

void ZedTTSpriv::PushTagPosition_toString_encoding(ns::Range range, const char* text, ns::StringEncoding encoding) {
  std::lock_guard<std::mutex> hold(lock_);
  if (tag_stackpos_ >= kStackSize) return;
  tagStack_[tag_stackpos_] = text ? text : "";
  tagEncoding_[tag_stackpos_] = encoding;
  tagRangeStack_[tag_stackpos_] = range;
  ++tag_stackpos_;
}

std::optional<std::string> ZedTTSpriv::PopTag() {
  std::lock_guard<std::mutex> hold(lock_);
  if (tag_stackpos_ == 0) return std::nullopt;
  const std::string text = toUTF8(tagStack_[0].c_str(), tagEncoding_[0]);
  const ns::Range range = tagRangeStack_[0];
  for (int i = 1; i < tag_stackpos_; ++i) {
    tagStack_[i - 1] = std::move(tagStack_[i]);
    tagEncoding_[i - 1] = tagEncoding_[i];
    tagRangeStack_[i - 1] = tagRangeStack_[i];
  }
  --tag_stackpos_;
  tagStack_[tag_stackpos_].clear();
  return ns::utf16Substr(text, range);
}

void ZedTTSpriv::PushFileData_size(const void* data, std::int32_t size) {
  std::shared_ptr<ZedezovAudioFile> file;
  {
    std::lock_guard<std::mutex> hold(lock_);
    file = audioFile_;
  }
  if (!file) return;
  if (!data && size == 0) {
    file->close();
    return;
  }
  if (data && size > 0) file->storeData_size(const_cast<void*>(data), size);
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
