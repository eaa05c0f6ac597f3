#pragma once
// The phoneme stream: the only thing that passes from text analysis to a synthesizer. Records are
// phonemes (symbol, duration, pitch points) or typed info records, each in a binary and a text form,
// written into and read from a byte stream (BB_mm*). The engine runs binary; the text form is one
// record per line.
//
// Binary (16-bit fields little-endian):
//   phoneme    symbol bytes (each above 32), 0x00, duration u16, count u8, count x (position u8, value u16)
//   name only  symbol bytes, 0x01
//   info       ';' ';' type u16, length u16, length data bytes
// Text:
//   phoneme    "symbol duration position value position value ... \n" (every number followed by a blank)
//   info       ';' data '\n'
// After each record the writer stores a 0x00 and steps back over it, so the stream always ends in 0x00;
// a 0x00 where a record would start is the end of the stream.

#include <cstdint>

#include "core/support/BB_mm.h"

namespace speech {

// Modes.
inline constexpr int PHOSTRM_BINARY = 0x00;
inline constexpr int PHOSTRM_TEXT = 0x20;
inline constexpr int PHOSTRM_NAME_ONLY = 0x01;  // with PHOSTRM_TEXT: the name and a line feed

// Results.
inline constexpr int PHOSTRM_END = -14;  // 0x00 (or 0xFF in text) where a record would start
inline constexpr int PHOSTRM_WRITE_FAILED = -15;
inline constexpr int PHOSTRM_BAD_FORM = -16;  // the byte after a phoneme name is none of the forms
inline constexpr int PHOSTRM_BAD_ARGUMENT = -17;
inline constexpr int PHOSTRM_INFO_NEXT = -18;  // an info record stands where a phoneme was asked for
inline constexpr int PHOSTRM_NOT_INFO = -19;
inline constexpr int PHOSTRM_NO_ROOM = -20;

// Info record types the engine uses.
inline constexpr std::uint16_t PHOSTRM_INFO_TEXT = 257;      // data already is text
inline constexpr std::uint16_t PHOSTRM_INFO_MARK = 258;      // data: the mark's u16 identifier
inline constexpr std::uint16_t PHOSTRM_INFO_COMMAND = 260;   // a text command for the synthesizer
inline constexpr std::uint16_t PHOSTRM_INFO_FLUSH = 261;     // end of the text so far, no data
inline constexpr std::uint16_t PHOSTRM_INFO_WORD = 263;      // first data byte: the word's category
inline constexpr std::uint16_t PHOSTRM_INFO_SYLLABLE = 265;  // two data bytes

struct PHOSTRM_PitchPoint {
  std::uint8_t position;  // percent of the phoneme's duration
  std::uint16_t value;    // hertz
};

struct PHOSTRM_PhoRec {
  std::uint8_t pitchCapacity;  // entries pitch can take; 0: no array (then the binary form has no count)
  std::uint8_t nameCapacity;   // bytes of name, terminator included
  std::uint16_t duration;      // milliseconds
  char* name;
  PHOSTRM_PitchPoint* pitch;
  std::uint8_t pitchCount;
};

struct PHOSTRM_InfoRec {
  std::uint16_t capacity;  // bytes of data
  std::uint16_t length;    // bytes in data
  std::uint16_t type;
  std::uint8_t* data;
};

// room 0 means unlimited. Returns the bytes written, or -17 (bad record: no name, a name longer than its
// capacity or its room, more pitch points than the array holds), -20 (room smaller than the fixed part),
// -15 (a write failed). On failure the stream is back where the record started, with a 0x00 there.
int PHOSTRM_writePho(const PHOSTRM_PhoRec* rec, int mode, BB_MmHndlTag* stream, std::int32_t room);
// Needs length + 6 bytes (+1 in text) when room is given, else -20.
int PHOSTRM_writeInfo(const PHOSTRM_InfoRec* rec, int mode, BB_MmHndlTag* stream, std::int32_t room);
// 0, or 1 when the name was cut to the buffer; consumed gets the record's bytes. -14 end, -18 info record
// next (stream put back), -16 unknown form, -17 null argument or no name buffer. Pitch points beyond the
// array's capacity are dropped.
int PHOSTRM_readPho(PHOSTRM_PhoRec* rec, int mode, BB_MmHndlTag* stream, std::int32_t* consumed);
// 0 with consumed set; -14 end, -19 not an info record (stream put back), -17 null argument. Data beyond
// the capacity is skipped and length counts what was stored; text data is terminated inside the capacity.
int PHOSTRM_readInfo(PHOSTRM_InfoRec* rec, int mode, BB_MmHndlTag* stream, std::int32_t* consumed);
// Text-form number: skips bytes 1..32 but the line feed, reads up to five digits and steps back over the
// byte that ended them; stores 8 (width 8) or 16 bits into *value. 1 read, 0 at a 0x00, 10 at a line
// feed (neither consumed), 2 a non-digit, 3 another width.
int PHOSTRM_mmScanUval(BB_MmHndlTag* stream, void* value, int width);

// Names of the word categories (0..103) and syllable structures (0..7); null out of range.
const char* PHOSTRM_wordCategoryName(int category);
const char* PHOSTRM_syllableStructureName(int structure);
// The text form the phonemes-only output makes of a binary info record (";M 12 ", ";#", ";W 13 NOUN",
// ...), terminated in out of size bytes. The length, or -17 for a null argument or an unknown type, -20
// when it does not fit.
int PHOSTRM_infoToText(const PHOSTRM_InfoRec* rec, char* out, std::int32_t size);

}  // namespace speech
