/*
 * Turns written phonemes into speech samples. Each write call queues one target, and read pulls
 * samples on demand: when its window of samples runs dry it starts the next unit of the chunk, and
 * when the chunk is spent it has select choose recorded units for the next stretch of the queue.
 * The indices pending_, voiceNext_, chunkBegin_ and chunkEnd_ all point into targets_, so they are
 * reset together with it. Calls to init must succeed first, since it builds the readers, databases
 * and engine. Errors stick in errors_ and block later writes and reads; reset leaves them
 * standing, init clears them.
 */
#include "core/unitsel/SelectorObject.h"

#include <algorithm>
#include <cstring>

#include "core/support/BBANSI.h"

namespace speech {

namespace {

constexpr std::int32_t kUnitBuffer = 65536;
// Number of targets the engine's working memory is computed for in init.
constexpr std::int32_t kEngineTargets = 200;

// Fills one row of the memory table. A negative size becomes 0, and at most three letters of the
// name are kept, with zeros after them.
void memRec(BB_MemRec* r, std::int64_t size, std::uint8_t attr2, const char* name) {
  r->size = static_cast<std::uint32_t>(std::max<std::int64_t>(size, 0));
  r->attr[0] = 0xFF;
  r->attr[1] = attr2;
  r->attr[2] = 1;
  r->base = nullptr;
  std::memset(r->name, 0, sizeof r->name);
  for (int i = 0; i < 3 && name[i]; ++i) r->name[i] = name[i];
}

}  // namespace

int SelectorObject::init(BB_DbIdTag* wave, BB_DbIdTag* units, BB_DbIdTag* wave2, BB_DbIdTag* units2,
                         std::uint32_t flags) {
  errors_.error = 0;
  std::int32_t n = static_cast<std::int32_t>(flags & SEL_CANDIDATES_MASK);
  // A zero candidate count in the flags means the default of 50.
  if (n == 0) n = 50;
  reader_ = AudioInHandler::audio_constructor(wave, &errors_);
  // A negative code the reader has already set is kept; -8 only stands in when there is none.
  if (!reader_) return errors_.error < 0 ? errors_.error : (errors_.error = -8);
  db_ = std::make_unique<SelectorDatabase>(&errors_);
  const std::int32_t dbMemory = db_->load_binary(units, reader_.get(), flags);
  if (dbMemory < 0) {
    errors_.set(-12);
    return errors_.error;
  }
  // The second database is optional and is loaded only when both of its tags are given. Without it
  // db2_ stays null and the engine gets a null secondary.
  std::int32_t db2Memory = 0;
  if (wave2 && units2) {
    reader2_ = AudioInHandler::audio_constructor(wave2, &errors_);
    if (!reader2_) return errors_.error < 0 ? errors_.error : (errors_.error = -8);
    db2_ = std::make_unique<SelectorDatabase>(&errors_);
    db2Memory = db2_->load_binary(units2, reader2_.get(), flags);
    if (db2Memory < 0) {
      errors_.set(-12);
      return errors_.error;
    }
  }
  engine_ = std::make_unique<SelectorEngine>(&errors_, db_.get(), db2_.get());
  if (!engine_->coefficients().read(db_->in())) {
    errors_.set(-12);
    return errors_.error;
  }
  depth_ = engine_->coefficients().words[kSelDepth];
  // With SEL_UNITS_FILE set, a search depth of 4 or more is refused.
  if ((flags & SEL_UNITS_FILE) && depth_ >= 4) {
    errors_.set(-14);
    return errors_.error;
  }
  candidates_ = n;
  // Written after the coefficients are read, so the caller's count replaces whatever the data
  // supplied.
  engine_->coefficients().words[kSelCandidates] = n;
  const std::int64_t work = SelectorEngine::get_runtime_memory(kEngineTargets, flags);
  // The bytes per candidate must follow the same flag that get_runtime_memory was given, because
  // the engine uses them to bound its candidate lists.
  engine_->setMemory(work, (flags & SEL_UNITS_FILE) ? 108 : 12);
  unitBuffer_.assign(static_cast<std::size_t>(kUnitBuffer) + 1024, 0);
  memRec(&memory_[0], reader_->memoryUsed(), 1, "SOA");
  memRec(&memory_[1], dbMemory, 1, "SOD");
  memRec(&memory_[2], work, 0, "SOP");
  memRec(&memory_[3], reader2_ ? reader2_->memoryUsed() : 0, 1, "");
  memRec(&memory_[4], db2Memory, 1, "");
  eventFlags_ = 0;
  lookahead_ = 0;
  reset();
  return errors_.error;
}

int SelectorObject::test_init(BB_DbIdTag* wave, BB_DbIdTag* units, BB_DbIdTag* wave2, BB_DbIdTag* units2,
                              std::uint32_t flags, BB_MemRec* table) {
  // Runs a complete init on a temporary object, so the sizes are those of a real load, and so is
  // the time it takes.
  SelectorObject probe;
  const int r = probe.init(wave, units, wave2, units2, flags);
  if (table) std::memcpy(table, probe.memory_, sizeof probe.memory_);
  return r;
}

int SelectorObject::write_pho(const char* name, int cls, int mark, std::uint8_t toneSymbol, std::uint8_t featureSymbol,
                              int pitch, int duration, std::shared_ptr<SelectorTag> tag) {
  if (!db_) return -1;
  return write(db_->phonetic().get_phonemeCode(name), cls, mark, toneSymbol, featureSymbol, pitch, duration,
               std::move(tag));
}

// Queues one target and returns the new queue length, or a negative error. A target whose preset
// is rejected is not queued.
int SelectorObject::write(std::uint8_t code, int cls, int mark, std::uint8_t toneSymbol, std::uint8_t featureSymbol,
                          int pitch, int duration, std::shared_ptr<SelectorTag> tag) {
  if (!db_) return -1;
  if (errors_.failed()) return errors_.error;
  if (static_cast<std::int32_t>(targets_.size()) >= SEL_MAX_TARGETS) {
    errors_.set(-11);
    return -11;
  }
  Target t;
  // The length is in samples: at a rate of 16000 the factor is 8, so a duration of 100 gives 800.
  // The clamps keep it within 1 to 65535, the range of the 16-bit field; read relies on it never
  // being 0 when it merges pauses.
  std::int64_t length = static_cast<std::int64_t>(std::max(duration, 0)) * (sampleRate() / 2000);
  if (length == 0) length = 1;
  if (length >= 65536) length = 0xFFFF;
  t.length = static_cast<std::uint16_t>(length);
  const std::uint8_t tone = db_->phonologic(0).phono2code(toneSymbol, true);
  const std::uint8_t feature = db_->phonologic(1).phono2code(featureSymbol, true);
  // Packs class, feature and code: class 5, feature 3 and code 20 give 0xA000 + 0x180 + 0x14 =
  // 0xA194. Class 5 is what boundary() tests for. The masks cut oversized values silently, so a
  // pitch of 512 would be stored as 0.
  t.u.phoneme = static_cast<std::uint16_t>(((cls & 7) << 13) | ((feature & 0x3F) << 7) | (code & 0x7F));
  t.u.prosody = static_cast<std::uint16_t>(((mark & 3) << 14) | ((tone & 0x1F) << 9) | (pitch & 0x1FF));
  t.tag = std::move(tag);
  if (!preset_.empty()) {
    const int r = presetFor(code, &t);
    if (r < 0) {
      errors_.set(r);
      return r;
    }
  }
  targets_.push_back(std::move(t));
  return static_cast<std::int32_t>(targets_.size());
}

// Takes the next item of the UNIT text for the target being written. An item is either "* a-b",
// which leaves the choice to the engine, or "57 a-b", which forces unit 57; a is the target's own
// phoneme and b the one after it.
int SelectorObject::presetFor(std::uint8_t code, Target* t) {
  const char* item = preset_.c_str() + presetAt_;
  char a[32] = {}, b[32] = {};
  std::int32_t used = 0, unit = 0;
  bool forced = false;
  if (BB_sscanf(item, " * %31[^-]-%31s %n", a, b, &used) == 2 && used > 0) {
    forced = false;
  } else if (BB_sscanf(item, " %i %31[^-]-%31s %n", &unit, a, b, &used) == 3 && used > 0) {
    forced = true;
  } else {
    // An unreadable item drops the whole remaining preset.
    preset_.clear();
    return -16;
  }
  presetAt_ += static_cast<std::size_t>(used);
  const bool first = presetFirst_;
  presetFirst_ = false;
  // Clearing the used-up text ends the preset and lets write_command accept another UNIT. The
  // names are already copied into a and b, so nothing below needs the text.
  if (presetAt_ >= preset_.size()) preset_.clear();
  const char* written = db_->phonetic().get_phonemeName(code);
  if (std::strcmp(a, written) != 0) {
    // Only the first item may fail to match its phoneme: it is used up without forcing anything. A
    // later mismatch means text and targets have drifted apart.
    if (first) return 0;
    return -18;
  }
  if (!forced) return 0;
  if (unit < 0 && !db2_) return -19;
  const SelectorDatabase* db = unit < 0 ? db2_.get() : db_.get();
  // The sign picks the database and the magnitude the record. The forced unit must carry this
  // phoneme and the record after it must be named b, so a stale number is refused.
  const std::uint32_t n = static_cast<std::uint32_t>(unit < 0 ? -unit : unit);
  UnitAcoustic u, next;
  if (!db->unit(n, &u) || u.code() != code || !db->unit(static_cast<std::int64_t>(n) + 1, &next) ||
      std::strcmp(db->phonetic().get_phonemeName(next.code()), b) != 0)
    return -17;
  t->u.unit = unit;
  return 0;
}

// Attaches to the target written last, so it has to follow that write. The value -1 counts as no
// marker in startUnit and read.
void SelectorObject::setWBound(int value) {
  if (!targets_.empty()) targets_.back().marker = static_cast<std::int16_t>(value);
}

int SelectorObject::write_command(const char* text) {
  if (!text) return -1;
  if (BBANSI_strncmp(text, "UNIT ", 5) == 0) {
    // One preset at a time: a second UNIT is refused until the writes have used up the first.
    if (!preset_.empty()) return -11;
    if (BBANSI_strlen(text) >= 2000) return -1;
    preset_ = text + 5;
    presetAt_ = 0;
    presetFirst_ = true;
    if (preset_.empty()) preset_.clear();
    return 0;
  }
  if (BBANSI_strncmp(text, "RM_UNIT ", 8) == 0) {
    const char* at = text + 8;
    // Each round takes one "number a-b" item and discards that unit: "12 a-b -7 c-d" discards 12
    // from the primary database and 7 from the second. The names are parsed but not compared. The
    // first item that does not parse ends the list, still with result 0.
    for (int guard = 0; guard < 10000; ++guard) {
      std::int32_t unit = 0, used = 0;
      char a[32], b[32];
      if (BB_sscanf(at, " %i %31[^-]-%31s %n", &unit, a, b, &used) != 3 || used <= 0) break;
      SelectorDatabase* db = unit < 0 ? db2_.get() : db_.get();
      if (db) db->discard_unit(static_cast<std::uint32_t>(unit < 0 ? -unit : unit));
      at += used;
    }
    return 0;
  }
  return -1;
}

// Out-of-range values and unknown ids return -3 and change nothing. Voice settings go to both
// readers, so that units from either database are rendered alike.
int SelectorObject::set_setting(int id, std::int32_t value, const std::uint16_t* record) {
  if (!reader_) return -3;
  auto inRange = [&](std::int32_t lo, std::int32_t hi) { return value >= lo && value <= hi; };
  switch (id) {
    case 1:
      if (!inRange(1, 200)) return -3;
      candidates_ = value;
      engine_->coefficients().words[kSelCandidates] = value;
      return 0;
    case 2:
      if (!inRange(0, 5)) return -3;
      depth_ = value;
      engine_->coefficients().words[kSelDepth] = value;
      return 0;
    case 3:
      if (!inRange(10, 500)) return -3;
      reader_->set_pitchRatio(value);
      if (reader2_) reader2_->set_pitchRatio(value);
      return 0;
    case 4:
      if (!inRange(25, 400)) return -3;
      reader_->set_speedRatio(value);
      if (reader2_) reader2_->set_speedRatio(value);
      return 0;
    case 6:
      if (record) {
        reader_->set_ctrl(record);
        if (reader2_) reader2_->set_ctrl(record);
      }
      return 0;
    case 7:
      if (!inRange(25, 400)) return -3;
      reader_->set_voiceRatio(value);
      if (reader2_) reader2_->set_voiceRatio(value);
      return 0;
    case 8:
      if (!inRange(25, 400)) return -3;
      // The inverse of setting 4: 200 here is a speed ratio of 50, and the range 25 to 400 maps
      // onto 400 to 25. Integer division loses a little: 300 is stored as 33 and get_setting gives
      // back 303.
      reader_->set_speedRatio(10000 / value);
      if (reader2_) reader2_->set_speedRatio(10000 / value);
      return 0;
    case 9:
      if (!inRange(0, 200) || reader_->kind() == 8) return -3;
      lookahead_ = static_cast<std::uint16_t>(value);
      return 0;
    case 10: word10_ = value; return 0;
    case 15:
      if (!inRange(-1000, 1000)) return -3;
      reader_->set_voicePitchSpan(value);
      if (reader2_) reader2_->set_voicePitchSpan(value);
      return 0;
    default: return -3;
  }
}

int SelectorObject::get_setting(int id, std::int32_t* value) {
  if (!value) return -2;
  if (!reader_) return -3;
  switch (id) {
    case 1: *value = candidates_; return 0;
    case 2: *value = depth_; return 0;
    case 3: *value = reader_->get_pitchRatio(); return 0;
    case 4: *value = reader_->get_speedRatio(); return 0;
    case 5: *value = reader_->sampleRate(); return 0;
    case 6: {
      const std::uint16_t* c = reader_->get_ctrl();
      *value = c ? c[0] : 0;
      return 0;
    }
    case 7: *value = reader_->get_voiceRatio(); return 0;
    case 8: {
      const int s = reader_->get_speedRatio();
      *value = s > 0 ? 10000 / s : 0;
      return 0;
    }
    case 9: *value = lookahead_; return 0;
    case 15: *value = reader_->get_voicePitchSpan(); return 0;
    default: return -3;
  }
}

// Drops queued text and unplayed sound and restarts the sample count. Ratios, candidates, depth
// and lookahead are kept.
void SelectorObject::reset() {
  targets_.clear();
  chunk_.clear();
  pending_ = voiceNext_ = chunkBegin_ = chunkEnd_ = 0;
  windowPos_ = windowEnd_ = 0;
  silenceBefore_ = silenceAfter_ = 0;
  afterPending_ = false;
  produced_ = 0;
  if (reader_) reader_->reset();
  if (reader2_) reader2_->reset();
}

// Only events 1 and 2 can stop the output; for others the callback's result is ignored. The
// position passed is the number of samples handed out so far.
bool SelectorObject::fire(int event, int value, const void* data) {
  if (!callback_) return false;
  const int r = callback_(event, value, static_cast<std::int32_t>(produced_), data, user_);
  return r != 0 && (event == 1 || event == 2);
}

// Chooses units for the next chunk, starting at pending_. The caller must make sure that a target
// is waiting there, because the first and last of the chunk are used without a check. Without
// lookahead the chunk is everything queued.
int SelectorObject::select() {
  std::size_t end = targets_.size();
  if (lookahead_ > 0) {
    end = std::min(targets_.size(), pending_ + lookahead_);
    // Keep going while the phonemes that follow are not of the classes a phrase may break at.
    while (end < targets_.size()) {
      const PhonemeCosts* p = db_->phonetic().phoneme(targets_[end].u.code());
      if (!p || p->classA == 0 || p->classA == 1 || p->classA == 2) break;
      ++end;
    }
  }
  chunk_.clear();
  // The engine needs its targets consecutive and without the extra fields of Target, so they are
  // copied out and back. On failure neither targets_ nor pending_ has changed.
  for (std::size_t i = pending_; i < end; ++i) chunk_.push_back(targets_[i].u);
  const int r = engine_->unit_selection(chunk_.data(), static_cast<std::int32_t>(chunk_.size()));
  if (r < 0) {
    errors_.set(r);
    return r;
  }
  for (std::size_t i = pending_; i < end; ++i) targets_[i].u = chunk_[i - pending_];
  chunkBegin_ = pending_;
  chunkEnd_ = end;
  voiceNext_ = pending_;
  pending_ = end;
  silenceBefore_ = silenceAfter_ = 0;
  Target& first = targets_[chunkBegin_];
  if (isPause(first)) {
    // Fits the left part of an opening pause to the wanted length. With 800 wanted, a left part of
    // 300 gets 500 zeros in front; one of 1000 starts 200 samples later if the reader can seek.
    const std::int32_t want = std::min<std::int32_t>(first.length, 32768);
    silenceBefore_ = std::max<std::int32_t>(want - first.u.left, 0);
    if (first.u.left > want && reader_->is_seekable()) {
      const std::int32_t excess = first.u.left - want;
      first.u.start += excess;
      first.u.left = static_cast<std::uint16_t>(want);
    }
  }
  Target& last = targets_[chunkEnd_ - 1];
  // A closing pause is fitted on its right side instead: zeros make up what is missing, and a
  // surplus is cut. A chunk of a single pause was already handled as the opening one.
  if (isPause(last) && chunkEnd_ - 1 != chunkBegin_) {
    silenceAfter_ = std::max<std::int32_t>(last.length - last.u.right, 0);
    if (last.u.right > last.length) last.u.right = last.length;
  }
  afterPending_ = true;
  return 0;
}

// Runs when the target's unit starts, after its chunk was selected. Ratios therefore act from this
// unit on, while candidates, depth and lookahead matter only to the next selection.
void SelectorObject::applyCommands(const Target& t) {
  if (!t.tag) return;
  for (const std::string& text : t.tag->texts) {
    const char* s = text.c_str();
    if (const char* c = BB_stristr(s, "ctrlhnm")) {
      const char* brace = BBANSI_strchr(c, '{');
      if (brace) {
        std::uint16_t record[40] = {};
        const char* at = brace + 1;
        std::uint16_t n = 0;
        // Collects up to 39 numbers behind a leading count: "{5 7 9}" becomes 3, 5, 7, 9. The
        // closing brace fails to parse and so ends the loop.
        while (n < 39) {
          std::uint16_t v = 0;
          std::int32_t used = 0;
          if (BB_sscanf(at, "%hu %n", &v, &used) != 1 || used <= 0) break;
          record[++n] = v;
          at += used;
        }
        record[0] = n;
        set_setting(6, 0, record);
      }
    }
    auto number = [&](const char* key, int id) {
      if (const char* c = BB_stristr(s, key)) {
        // A key with no number right after it means 100. Values outside the setting's range are
        // dropped by set_setting.
        std::uint16_t v = 100;
        BB_sscanf(c + BBANSI_strlen(key), "%hu", &v);
        set_setting(id, v);
      }
    };
    number("rspd", 4);
    number("rpit", 3);
    number("vct", 7);
    // Handled after the ratios, so in a text holding both, the reset wins.
    if (BB_stristr(s, "rst")) {
      candidates_ = engine_->coefficients().defaultCandidates > 0 ? engine_->coefficients().defaultCandidates : 50;
      depth_ = engine_->coefficients().defaultDepth;
      engine_->coefficients().words[kSelCandidates] = candidates_;
      engine_->coefficients().words[kSelDepth] = depth_;
      for (AudioInHandler* r : {reader_.get(), reader2_.get()}) {
        if (!r) continue;
        r->set_speedRatio(100);
        r->set_voiceRatio(100);
        r->set_pitchRatio(100);
      }
      lookahead_ = 0;
    }
  }
}

// 1 when a callback asked to stop, 0 when a unit is ready, or a negative error.
int SelectorObject::startUnit() {
  // Advanced before anything can fail or stop, so no unit is started twice.
  const std::size_t i = voiceNext_++;
  Target& t = targets_[i];
  applyCommands(t);
  AudioInHandler* reader = t.u.unit < 0 ? reader2_.get() : reader_.get();
  if (!reader) {
    errors_.set(-13);
    return -13;
  }
  bool keepTail = true;
  // The last unit of a chunk has no successor here and glides towards its own pitch.
  std::int32_t nextPitch = t.u.prosody & 0x1FF;
  if (i + 1 < chunkEnd_) {
    const Target& next = targets_[i + 1];
    nextPitch = next.u.prosody & 0x1FF;
    // Recording neighbours join as recorded, without a cross-fade.
    if ((next.u.unit < 0) == (t.u.unit < 0) && next.u.unit == t.u.unit + (t.u.unit < 0 ? -1 : 1)) keepTail = false;
  }
  std::int32_t position = t.u.left;
  // The reader was picked by sign, so it gets the plain unit number. The result is the sample
  // count and becomes the end of the window.
  const std::int32_t r = reader->get_diphone(unitBuffer_.data(), static_cast<std::int32_t>(unitBuffer_.size()),
                                             t.u.start, t.u.left + t.u.right, keepTail, &position, t.u.prosody & 0x1FF,
                                             nextPitch, t.u.unit < 0 ? -t.u.unit : t.u.unit);
  if (r < 0) {
    errors_.set(-13);
    return -13;
  }
  windowPos_ = 0;
  windowEnd_ = r;
  bool stop = false;
  const bool pause = isPause(t);
  if (eventFlags_ & SEL_EVENT_PHONEME) {
    const PhonemeCosts* p = db_->phonetic().phoneme(t.u.code());
    stop |= fire(1, t.u.code(), p ? static_cast<const void*>(p->name) : "_");
  }
  // Markers on speech and on pauses are separate events, and only the one on speech can stop the
  // output.
  if (t.marker != -1) {
    if (!pause && (eventFlags_ & SEL_EVENT_MARKER)) stop |= fire(2, t.marker, nullptr);
    if (pause && (eventFlags_ & SEL_EVENT_PAUSE_MARKER)) fire(3, t.marker, nullptr);
  }
  if ((eventFlags_ & SEL_EVENT_UNIT) && lookahead_ == 0) {
    const std::int32_t info[3] = {static_cast<std::int32_t>(i - chunkBegin_), r, t.u.code()};
    fire(7, t.u.unit, info);
  }
  if (eventFlags_ & SEL_EVENT_UNIT_NUMBER) fire(8, t.u.unit, nullptr);
  return stop ? 1 : 0;
}

// Fills the buffer from the first source that has something: current window, opening silence, next
// unit, closing silence, next chunk. Each step loops back to the top, so this order is the order
// of the sound. Fewer samples than capacity means the queue is empty or a callback asked to stop.
std::int32_t SelectorObject::read(std::int16_t* out, std::int32_t capacity) {
  if (errors_.failed()) return errors_.error;
  if (!out || capacity <= 0 || !engine_) return -2;
  std::int32_t n = 0;
  auto zeros = [&](std::int32_t* left) {
    const std::int32_t k = std::min(*left, capacity - n);
    std::fill(out + n, out + n + k, 0);
    n += k;
    produced_ += k;
    *left -= k;
  };
  while (n < capacity) {
    if (windowPos_ < windowEnd_) {
      const std::int32_t k = std::min(windowEnd_ - windowPos_, capacity - n);
      std::copy(unitBuffer_.begin() + windowPos_, unitBuffer_.begin() + windowPos_ + k, out + n);
      windowPos_ += k;
      n += k;
      produced_ += k;
      continue;
    }
    if (silenceBefore_ > 0) {
      zeros(&silenceBefore_);
      continue;
    }
    if (voiceNext_ < chunkEnd_) {
      const int r = startUnit();
      if (r < 0) return r;
      // The unit that triggered the stop is already in the window, so the next read goes on with
      // it.
      if (r == 1) return n;
      continue;
    }
    if (afterPending_) {
      if (silenceAfter_ > 0) {
        zeros(&silenceAfter_);
        continue;
      }
      afterPending_ = false;
      // With targets still waiting, the queue and the readers' state carry over to the next chunk.
      // produced_ is kept in both cases, so event positions run on across phrases.
      if (pending_ >= targets_.size()) {
        // The phrase is done: the next one starts from a clean slate.
        targets_.clear();
        pending_ = voiceNext_ = chunkBegin_ = chunkEnd_ = 0;
        if (reader_) reader_->reset();
        if (reader2_) reader2_->reset();
      }
      continue;
    }
    if (pending_ < targets_.size()) {
      // Leading pauses before the next pause are silence of their own length.
      while (pending_ + 1 < targets_.size() && isPause(targets_[pending_]) && isPause(targets_[pending_ + 1])) {
        // The last pause of a run stays queued to open the chunk: pauses of 100, 200 and 300
        // samples give 300 zeros here, and the third goes to select.
        silenceBefore_ += targets_[pending_].length;
        if (eventFlags_ & SEL_EVENT_PHONEME) fire(1, 0, "_");
        if (targets_[pending_].marker != -1 && (eventFlags_ & SEL_EVENT_PAUSE_MARKER))
          fire(3, targets_[pending_].marker, nullptr);
        ++pending_;
      }
      // This silence must be played out first, because select sets silenceBefore_ anew.
      if (silenceBefore_ > 0) continue;
      const int r = select();
      if (r < 0) return r;
      continue;
    }
    break;
  }
  return n;
}

}  // namespace speech
