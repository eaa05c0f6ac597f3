#pragma once
// The unit-selection synthesizer proper: one or two unit databases with their waveform readers and the
// selection engine. It collects the target phonemes of a phrase (write, write_pho), selects units for
// them and produces the samples unit by unit, with pauses, per-unit commands in the targets' tags and
// event callbacks (read). Its error cell is shared with readers and databases: negative stops work,
// reset does not clear it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/support/BB_MemRec.h"
#include "core/unitsel/AudioIn.h"
#include "core/unitsel/SelectorData.h"
#include "core/unitsel/SelectorEngine.h"

namespace speech {

// Tag texts of a target, in the order written.
struct SelectorTag {
  std::vector<std::string> texts;
};

// (event, value, output sample position, data, user word); non-zero for events 1 and 2 stops read.
using SelectorCallBack = int (*)(int event, int value, std::int32_t position, const void* data, void* user);

// Event flag bits.
inline constexpr std::uint16_t SEL_EVENT_PHONEME = 0x01;
inline constexpr std::uint16_t SEL_EVENT_MARKER = 0x02;
inline constexpr std::uint16_t SEL_EVENT_PAUSE_MARKER = 0x04;
inline constexpr std::uint16_t SEL_EVENT_UNIT = 0x10;
inline constexpr std::uint16_t SEL_EVENT_UNIT_NUMBER = 0x20;

inline constexpr std::int32_t SEL_MAX_TARGETS = 199;
inline constexpr std::uint8_t SEL_PAUSE_CLASS = 5;

class SelectorObject {
 public:
  SelectorObject() = default;
  SelectorObject(const SelectorObject&) = delete;
  SelectorObject& operator=(const SelectorObject&) = delete;

  // Loads the databases (the secondary pair when both are given); the cell's value.
  int init(BB_DbIdTag* wave, BB_DbIdTag* units, BB_DbIdTag* wave2, BB_DbIdTag* units2, std::uint32_t flags);
  // Fills table[0..4] with the memory an init would use, keeping nothing.
  int test_init(BB_DbIdTag* wave, BB_DbIdTag* units, BB_DbIdTag* wave2, BB_DbIdTag* units2, std::uint32_t flags,
                BB_MemRec* table);

  int write_pho(const char* name, int cls, int mark, std::uint8_t toneSymbol, std::uint8_t featureSymbol, int pitch,
                int duration, std::shared_ptr<SelectorTag> tag);
  int write(std::uint8_t code, int cls, int mark, std::uint8_t toneSymbol, std::uint8_t featureSymbol, int pitch,
            int duration, std::shared_ptr<SelectorTag> tag);
  void setWBound(int value);
  int write_command(const char* text);
  // record is the control-value record {count, values...} of setting 6 (null does nothing).
  int set_setting(int id, std::int32_t value, const std::uint16_t* record = nullptr);
  int get_setting(int id, std::int32_t* value);
  void reset();
  // Up to capacity samples; the count, or a negative error.
  std::int32_t read(std::int16_t* out, std::int32_t capacity);

  void setCallBack(SelectorCallBack fn, void* user) {
    callback_ = fn;
    user_ = user;
  }
  std::uint16_t& eventFlags() { return eventFlags_; }
  std::int32_t error() const { return errors_.error; }
  CatchErrors& errors() { return errors_; }
  std::int32_t targetCount() const { return static_cast<std::int32_t>(targets_.size()); }
  const SelectorDatabase* database() const { return db_.get(); }
  SelectorEngine* engine() { return engine_.get(); }
  AudioInHandler* reader() { return reader_.get(); }
  std::int32_t sampleRate() const { return reader_ ? reader_->sampleRate() : 0; }
  const BB_MemRec* memoryTable() const { return memory_; }

 private:
  struct Target {
    UnitPhonological u;
    std::int16_t marker = -1;
    std::shared_ptr<SelectorTag> tag;
    std::uint16_t length = 0;  // samples asked for by the duration
  };
  bool isPause(const Target& t) const { return (t.u.phoneme >> 13) == SEL_PAUSE_CLASS; }
  int select();
  int startUnit();
  void applyCommands(const Target& t);
  bool fire(int event, int value, const void* data);
  int presetFor(std::uint8_t code, Target* t);

  CatchErrors errors_;
  std::unique_ptr<AudioInHandler> reader_, reader2_;
  std::unique_ptr<SelectorDatabase> db_, db2_;
  std::unique_ptr<SelectorEngine> engine_;
  std::vector<std::int16_t> unitBuffer_;
  std::vector<Target> targets_;
  std::vector<UnitPhonological> chunk_;

  std::size_t pending_ = 0;    // first target not yet selected
  std::size_t voiceNext_ = 0;  // next selected target to voice
  std::size_t chunkBegin_ = 0, chunkEnd_ = 0;
  std::int32_t windowPos_ = 0, windowEnd_ = 0;  // of the unit in unitBuffer_
  std::int32_t silenceBefore_ = 0, silenceAfter_ = 0;
  bool afterPending_ = false;
  std::int64_t produced_ = 0;  // output samples since the last reset

  std::uint16_t eventFlags_ = 0;
  std::uint16_t lookahead_ = 0;
  std::int32_t candidates_ = 50, depth_ = 0;
  std::int32_t word10_ = 0;
  SelectorCallBack callback_ = nullptr;
  void* user_ = nullptr;
  std::string preset_;
  std::size_t presetAt_ = 0;
  bool presetFirst_ = true;
  BB_MemRec memory_[5]{};
};

}  // namespace speech
