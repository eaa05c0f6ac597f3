/*
 * Writes phoneme and info records into a byte stream, reads them back, and turns binary info
 * records into readable lines. The writers check a record before its first byte goes out, then
 * send it through one Writer, whose error flag is tested once at the end; a failed record is taken
 * back. The readers draw on one Reader, whose running count becomes the consumed size. Both
 * readers start at the stream's current position and return there when the record is of the other
 * kind, so a caller can try readPho and, on PHOSTRM_INFO_NEXT, call readInfo on the same bytes.
 */
#include "core/phostrm/PHOSTRM.h"

#include <cstdio>

#include "core/support/BBANSI.h"

namespace speech {

namespace {

// Reads byte by byte and remembers whether the last read took a byte, so that a read at the end (which
// answers 0 without consuming) is never stepped back over.
struct Reader {
  BB_MmHndlTag* h;
  std::int32_t count = 0;
  bool lastConsumed = false;

  // A 0 can be a real byte or the end of the stream, so the change in position, not the value,
  // decides whether a byte was taken and counted.
  int get() {
    const std::int32_t before = BB_mmTell(h);
    const std::uint8_t b = BB_mmReadU8(h);
    lastConsumed = BB_mmTell(h) != before;
    if (lastConsumed) ++count;
    return b;
  }
  // Goes back one byte at most: the flag is cleared here, so a second call without a get in
  // between does nothing.
  void unget() {
    if (!lastConsumed) return;
    BB_mmSeekSet(h, BB_mmTell(h) - 1);
    --count;
    lastConsumed = false;
  }
  // The two reads stay separate statements because C++ leaves the order of two calls inside one
  // expression open, and the low byte must come first.
  std::uint16_t get16() {
    const int lo = get();
    const int hi = get();
    return static_cast<std::uint16_t>(lo | (hi << 8));
  }
};

// Back to where a record started, with the stream's end marker there.
void putBack(BB_MmHndlTag* h, std::int32_t start, bool mark) {
  // The readers pass mark as false, which only moves the position; the writers pass true after a
  // failure, so the partial record is cut off by a 0x00 at its start.
  BB_mmSeekSet(h, start);
  if (mark && BB_mmWriteU8(h, 0)) BB_mmSeekSet(h, start);
}

// The 0x00 after every record, stepped back over.
void endMark(BB_MmHndlTag* h) {
  const std::int32_t at = BB_mmTell(h);
  if (BB_mmWriteU8(h, 0)) BB_mmSeekSet(h, at);
}

// Counts what it writes and remembers the first failure.
struct Writer {
  BB_MmHndlTag* h;
  std::int32_t count = 0;
  bool failed = false;

  // After the first failure nothing more is written, so callers can emit a whole record without
  // testing each byte.
  void byte(int b) {
    if (failed) return;
    if (BB_mmWriteU8(h, static_cast<std::uint8_t>(b)))
      ++count;
    else
      failed = true;
  }
  void u16(std::uint16_t v) {
    byte(v & 0xFF);
    byte(v >> 8);
  }
  // The largest field, 65535, takes five digits, a blank and the terminator, 7 of the 8 bytes. The
  // blank is what ends the number when it is scanned back.
  void number(unsigned v) {
    char text[8];
    std::snprintf(text, sizeof text, "%u ", v);
    for (const char* p = text; *p; ++p) byte(*p);
  }
};

// Takes the caller's Reader so that the bytes read here also enter that record's consumed count.
// The ending 0x00 or line feed is left in place for the caller to handle.
int scanUval(Reader& rd, void* value, int width) {
  if (width != 8 && width != 16) return 3;
  int b;
  for (;;) {
    b = rd.get();
    if (b == 0 || b == '\n') {
      rd.unget();
      return b == 0 ? 0 : 10;
    }
    if (b > 32) break;
  }
  if (b < '0' || b > '9') {
    rd.unget();
    return 2;
  }
  std::uint32_t v = 0;
  int digits = 0;
  while (b >= '0' && b <= '9') {
    v = v * 10 + static_cast<std::uint32_t>(b - '0');
    // Stops after the fifth digit without reading on, so "123456" gives 12345 and the 6 is the
    // next byte. Five digits also keep v far from overflowing.
    if (++digits == 5) break;
    b = rd.get();
    if (b < '0' || b > '9') rd.unget();
  }
  if (value) {
    // Only the low 8 or 16 bits are kept: 300 read with width 8 is stored as 44.
    if (width == 8)
      *static_cast<std::uint8_t*>(value) = static_cast<std::uint8_t>(v);
    else
      *static_cast<std::uint16_t*>(value) = static_cast<std::uint16_t>(v);
  }
  return 1;
}

}  // namespace

int PHOSTRM_writePho(const PHOSTRM_PhoRec* rec, int mode, BB_MmHndlTag* stream, std::int32_t room) {
  if (!stream || !rec || rec->nameCapacity == 0 || !rec->name) return PHOSTRM_BAD_ARGUMENT;
  const bool text = mode & PHOSTRM_TEXT;
  const bool nameOnly = mode & PHOSTRM_NAME_ONLY;
  const bool hasArray = rec->pitchCapacity > 0;
  // All checks come before the first write, so these returns leave the stream untouched. With a
  // capacity of 0, pitchCount and pitch are ignored.
  if (hasArray && (rec->pitchCount > rec->pitchCapacity || (rec->pitchCount && !rec->pitch)))
    return PHOSTRM_BAD_ARGUMENT;
  const std::int32_t points = hasArray && !nameOnly ? rec->pitchCount : 0;
  // In the binary form the 5 are the 0x00 after the name, two duration bytes, the count and the
  // end marker; each point adds three.
  const std::int32_t fixed = 5 + points * (text ? 8 : 3);
  if (room > 0 && room < fixed) return PHOSTRM_NO_ROOM;
  // The name gets what the fixed part leaves. Binary with two points and room 16: fixed is 11, so
  // at most 5 name bytes, or fewer if nameCapacity is below 6.
  std::int32_t nameMax = rec->nameCapacity - 1;
  if (room > 0 && room - fixed < nameMax) nameMax = room - fixed;
  std::int32_t nameLength = 0;
  // Any byte up to 32 ends the name, a blank as well as the terminator, because the reader finds
  // the name's end the same way. The cast keeps bytes above 127 from counting as negative.
  while (static_cast<std::uint8_t>(rec->name[nameLength]) > 32) {
    if (nameLength == nameMax) return PHOSTRM_BAD_ARGUMENT;  // longer than its capacity or its room
    ++nameLength;
  }
  if (nameLength == 0) return PHOSTRM_BAD_ARGUMENT;  // would read back as the end of the stream

  const std::int32_t start = BB_mmTell(stream);
  Writer w{stream};
  for (std::int32_t i = 0; i < nameLength; ++i) w.byte(static_cast<std::uint8_t>(rec->name[i]));
  if (nameOnly) {
    w.byte(text ? '\n' : 0x01);
  } else if (text) {
    w.byte(' ');
    w.number(rec->duration);
    for (std::int32_t i = 0; i < points; ++i) {
      w.number(rec->pitch[i].position);
      w.number(rec->pitch[i].value);
    }
    w.byte('\n');
  } else {
    // Name "a", duration 80 and one point (50, 120) give 61 00 50 00 01 32 78 00 in hex, and the
    // result is 8.
    w.byte(0x00);
    w.u16(rec->duration);
    if (hasArray) {
      w.byte(points);
      for (std::int32_t i = 0; i < points; ++i) {
        w.byte(rec->pitch[i].position);
        w.u16(rec->pitch[i].value);
      }
    }
  }
  if (w.failed) {
    putBack(stream, start, true);
    return PHOSTRM_WRITE_FAILED;
  }
  endMark(stream);
  // The end marker is not in the count, since the next record overwrites it.
  return w.count;
}

int PHOSTRM_writeInfo(const PHOSTRM_InfoRec* rec, int mode, BB_MmHndlTag* stream, std::int32_t room) {
  if (!stream || !rec || (rec->length > 0 && !rec->data)) return PHOSTRM_BAD_ARGUMENT;
  const bool text = mode & PHOSTRM_TEXT;
  if (room > 0 && room < rec->length + 6 + (text ? 1 : 0)) return PHOSTRM_NO_ROOM;
  const std::int32_t start = BB_mmTell(stream);
  Writer w{stream};
  w.byte(';');
  // The stored length lets binary data hold any byte. Text data has no length, so on reading it
  // ends at the first line feed or 0x00.
  if (!text) {
    w.byte(';');
    w.u16(rec->type);
    w.u16(rec->length);
  }
  for (std::int32_t i = 0; i < rec->length; ++i) w.byte(rec->data[i]);
  if (text) w.byte('\n');
  if (w.failed) {
    putBack(stream, start, true);
    return PHOSTRM_WRITE_FAILED;
  }
  endMark(stream);
  return w.count;
}

int PHOSTRM_readPho(PHOSTRM_PhoRec* rec, int mode, BB_MmHndlTag* stream, std::int32_t* consumed) {
  if (!rec || !stream || !consumed || !rec->name || rec->nameCapacity == 0) return PHOSTRM_BAD_ARGUMENT;
  const bool text = mode & PHOSTRM_TEXT;
  const std::int32_t start = BB_mmTell(stream);
  Reader rd{stream};
  int b = rd.get();
  if (b == 0 || (text && b == 0xFF)) {
    putBack(stream, start, false);
    return PHOSTRM_END;
  }
  if (b == ';') {
    putBack(stream, start, false);
    return PHOSTRM_INFO_NEXT;
  }
  if (b <= 32) {
    putBack(stream, start, false);
    return PHOSTRM_BAD_FORM;
  }
  int result = 0;
  std::int32_t stored = 0;
  // An overlong name is still read to its end, so the bytes after it are found in the right place;
  // only the storing stops.
  while (b > 32) {
    if (stored < rec->nameCapacity - 1)
      rec->name[stored++] = static_cast<char>(b);
    else
      result = 1;
    b = rd.get();
  }
  rec->name[stored] = 0;
  rec->duration = 0;
  rec->pitchCount = 0;
  // Points that do not fit are read but not stored, which keeps the stream aligned on the next
  // record.
  auto keep = [rec](std::uint8_t position, std::uint16_t value) {
    if (rec->pitch && rec->pitchCount < rec->pitchCapacity) rec->pitch[rec->pitchCount++] = {position, value};
  };
  // The byte after the name picks the form here, not the mode. A 0 from the stream's end was not
  // consumed, so a name cut off there falls through to PHOSTRM_BAD_FORM.
  if (b == 0x00 && rd.lastConsumed) {
    rec->duration = rd.get16();
    const int n = rd.get();
    for (int i = 0; i < n; ++i) {
      const auto position = static_cast<std::uint8_t>(rd.get());
      const std::uint16_t value = rd.get16();
      keep(position, value);
    }
  } else if (b == ' ') {
    std::uint16_t duration = 0;
    if (scanUval(rd, &duration, 16) == 1) {
      rec->duration = duration;
      // A point is kept only when both its numbers were read. "a 80 50 120" with a blank and a
      // line feed after it gives duration 80 and one point, 13 bytes consumed; the next scan meets
      // the line feed and ends the loop.
      for (;;) {
        std::uint8_t position = 0;
        std::uint16_t value = 0;
        if (scanUval(rd, &position, 8) != 1 || scanUval(rd, &value, 16) != 1) break;
        keep(position, value);
      }
    }
    // The scans leave the line feed unread, so it is consumed here along with anything that was
    // not a number. A 0x00 stays, to be seen as the end by the next read.
    for (;;) {  // the rest of the line
      const int c = rd.get();
      if (c == '\n') break;
      if (c == 0 || !rd.lastConsumed) {
        rd.unget();
        break;
      }
    }
  } else if (b == 0x01 || b == '\n') {
    // name only; a text one ends in a line feed
  } else {
    putBack(stream, start, false);
    return PHOSTRM_BAD_FORM;
  }
  *consumed = rd.count;
  return result;
}

int PHOSTRM_readInfo(PHOSTRM_InfoRec* rec, int mode, BB_MmHndlTag* stream, std::int32_t* consumed) {
  if (!rec || !stream || !consumed || (rec->capacity > 0 && !rec->data)) return PHOSTRM_BAD_ARGUMENT;
  const bool text = mode & PHOSTRM_TEXT;
  const std::int32_t start = BB_mmTell(stream);
  Reader rd{stream};
  const int b = rd.get();
  if (b == 0) {
    putBack(stream, start, false);
    return PHOSTRM_END;
  }
  if (b != ';') {
    putBack(stream, start, false);
    return PHOSTRM_NOT_INFO;
  }
  std::int32_t stored = 0;
  if (!text) {
    if (rd.get() != ';') {
      putBack(stream, start, false);
      return PHOSTRM_NOT_INFO;
    }
    rec->type = rd.get16();
    const std::uint16_t length = rd.get16();
    for (std::int32_t i = 0; i < length; ++i) {
      const int c = rd.get();
      // When the stream ends before the announced length, the record still succeeds and its length
      // is the number of bytes stored.
      if (!rd.lastConsumed) break;
      if (stored < rec->capacity) rec->data[stored++] = static_cast<std::uint8_t>(c);
    }
  } else {
    for (;;) {
      const int c = rd.get();
      if (c == '\n') break;
      if (c == 0 || !rd.lastConsumed) {
        rd.unget();
        break;
      }
      // Keeps one byte for the terminator. The subtraction is done in int, so a capacity of 0
      // gives -1 and nothing is stored.
      if (stored < rec->capacity - 1) rec->data[stored++] = static_cast<std::uint8_t>(c);
    }
    if (rec->capacity > 0) rec->data[stored] = 0;
  }
  rec->length = static_cast<std::uint16_t>(stored);
  *consumed = rd.count;
  return 0;
}

// Works on a Reader of its own, so the bytes taken show only in the stream's position.
int PHOSTRM_mmScanUval(BB_MmHndlTag* stream, void* value, int width) {
  if (!stream) return 0;
  Reader rd{stream};
  return scanUval(rd, value, width);
}

namespace {

// The index is the category number stored in word records, 13 being NOUN, so entries must keep
// their places.
constexpr const char* kWordCategories[] = {"??0",          "-",           "?",           "??3",          "??4",
                                           "??5",          "??6",         "??7",         "??8",          "??9",
                                           "INVARIABLE",   "VERB",        "AUX",         "NOUN",         "ADJ",
                                           "DET",          "PRONIND",     "PRONPER",     "PRONDEM",      "PRONREL",
                                           "PRONINT",      "PRONPOS",     "PRONREF",     "ADV",          "PREP",
                                           "CONJCOOR",     "CONJSUB",     "INTERJ",      "PUNCTUATION",  "ENDPUNCT",
                                           "INFINIT",      "PARTPASSE",   "PARTPRES",    "PAUSE",        "PAROUV",
                                           "PARFER",       "GUILLEMET",   "ADVN",        "CHIF",         "CLIT",
                                           "NCLIT",        "NUM",         "PRON",        "CONJ",         "PUNCTUATION1",
                                           "PUNCTUATION2", "PAUSE_TAG",   "PRN_TAG",     "ACRO",         "ABBR",
                                           "FW",           "LOC",         "ABBR_RIGHT",  "LETTER",       "PUNCTUATION3",
                                           "ENU_BE",       "ENU_BEG",     "ENU_DO",      "ENU_HAVE",     "ENU_HVG",
                                           "ENU_RP",       "ENU_TO",      "MARQINT",     "PRONIND_N",    "CONJPREP",
                                           "CONJVERB",     "NOUNADV",     "PRONDEM_IND", "PRONCONJ",     "PREPNOUN",
                                           "PARTPASSE_A",  "AUXADJ_FA",   "AUXADJ_VAR",  "AUXNOUN",      "PASTAUX",
                                           "CONJ_N",       "CLIT_N",      "PRON_N",      "PRONDEM_N",    "PREP_N",
                                           "AUX_N",        "INDART",      "DEMADV",      "DEM",          "DEM_SA",
                                           "CONJ_ENN",     "PRONREL_N",   "VERBSAY",     "PREPADV",      "ADV_STRESS",
                                           "CLIT_STRESS",  "CONJ_STRESS", "DET_STRESS",  "INTERSTRESS",  "PREP_STRESS",
                                           "PRON_STRESS",  "DEFART",      "NOUN_INDEF",  "VERBIMP",      "VERBPAST",
                                           "VERBPPA",      "VERBPHR",     "EMPH_TAG",    "WORD_BOUNDARY"};
// Ties the table to the bound 104 in PHOSTRM_wordCategoryName; both numbers change with the table.
static_assert(sizeof kWordCategories / sizeof kWordCategories[0] == 104);

// Indexed by the first data byte of a syllable record; the bound 8 below must match the number of
// entries.
constexpr const char* kSyllableStructures[] = {"CVCC", "CV", "CVC", "VC", "V", "SIL", "CVVC", "CVV"};

}  // namespace

const char* PHOSTRM_wordCategoryName(int category) {
  return category >= 0 && category < 104 ? kWordCategories[category] : nullptr;
}

const char* PHOSTRM_syllableStructureName(int structure) {
  return structure >= 0 && structure < 8 ? kSyllableStructures[structure] : nullptr;
}

int PHOSTRM_infoToText(const PHOSTRM_InfoRec* rec, char* out, std::int32_t size) {
  if (!rec || !out || size <= 0 || (rec->length > 0 && !rec->data)) return PHOSTRM_BAD_ARGUMENT;
  char text[320];
  // Stays -1 for an unknown type or too little data, which becomes PHOSTRM_BAD_ARGUMENT after the
  // switch.
  int n = -1;
  const std::uint8_t* d = rec->data;
  switch (rec->type) {
    case PHOSTRM_INFO_TEXT:
    case PHOSTRM_INFO_COMMAND: {
      // Longer data is cut to 300 bytes, so with the leading semicolon and the terminator it fits
      // in text. A 0x00 in the data ends the copy earlier.
      const int length = rec->length < 300 ? rec->length : 300;
      n = 0;
      if (rec->type == PHOSTRM_INFO_TEXT) text[n++] = ';';
      for (int i = 0; i < length && d[i]; ++i) text[n++] = static_cast<char>(d[i]);
      text[n] = 0;
      break;
    }
    case PHOSTRM_INFO_MARK:
      if (rec->length >= 2) n = std::snprintf(text, sizeof text, ";M %u ", static_cast<unsigned>(d[0] | (d[1] << 8)));
      break;
    case PHOSTRM_INFO_FLUSH: n = std::snprintf(text, sizeof text, ";#"); break;
    case PHOSTRM_INFO_WORD:
      if (rec->length >= 1) {
        // A category outside the table still yields a line, with its number and no name.
        const char* name = PHOSTRM_wordCategoryName(d[0]);
        n = std::snprintf(text, sizeof text, ";W %u %s", d[0], name ? name : "");
      }
      break;
    case PHOSTRM_INFO_SYLLABLE:
      if (rec->length >= 2) {
        const char* name = PHOSTRM_syllableStructureName(d[0]);
        n = std::snprintf(text, sizeof text, ";Y %u %u %s", d[0], d[1], name ? name : "");
      }
      break;
    default: break;
  }
  if (n < 0) return PHOSTRM_BAD_ARGUMENT;
  // The terminator needs a byte too: ";#" has length 2 and takes a size of at least 3. Nothing is
  // put into out when it does not fit.
  if (n >= size) return PHOSTRM_NO_ROOM;
  BBANSI_strcpy(out, text);
  return n;
}

}  // namespace speech
