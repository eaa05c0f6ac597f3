#include "fit/FitConvert.h"

#include <algorithm>
#include <cstring>

#include "fit/Fit.h"

namespace sl {

namespace {

constexpr int kLocalMesgCount = 16;
// A header must reach the data size in its bytes 4-7.
constexpr std::uint8_t kFitMinHeaderSize = 8;

enum class FitState : std::uint8_t {
  FileHeader,
  RecordHeader,
  Reserved,
  Architecture,
  GlobalMesgNumLo,
  GlobalMesgNumHi,
  NumFields,
  FieldNum,
  FieldSize,
  FieldBaseType,
  FieldData,
};

struct FitKeptField {
  std::uint8_t baseType;
  std::uint16_t recordPos;  // of the field's first byte within the record
  std::uint8_t mesgOffset;
  std::uint8_t copySize;
};

struct FitLocalMesg {
  std::uint8_t reserved;
  std::uint8_t arch;
  std::uint16_t globalMesgNum;
  std::uint8_t numKept;
  FitKeptField kept[kFitMaxKeptFields];
};

struct FitConvertState {
  std::uint64_t fileBytesLeft;  // the two CRC bytes included; 0 = not tracked
  std::size_t position;
  std::uint32_t timestamp;
  std::uint8_t lastTimeOffset;
  std::uint8_t mesg[kFitMessageBufferSize];
  FitLocalMesg local[kLocalMesgCount];
  const FitMesgDef* mesgDef;
  std::uint16_t crc;
  FitState state;
  std::uint8_t localMesg;
  std::uint32_t index;  // header byte, or byte within the record
  std::uint8_t numFields;
  std::uint8_t fieldIndex;
  bool fieldInProfile;
  std::uint8_t fieldOffset;  // of the field being defined, in the message
  std::uint8_t fieldProfileSize;
  std::uint8_t fieldSize;
  std::uint32_t recordSize[kLocalMesgCount];
  std::uint8_t headerSize;
  std::uint16_t lastGlobalLo;
  int finished;  // the result that ended the file, 0 while it runs
};

FitConvertState gFitState{};

std::uint32_t le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void putLe32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The message's timestamp field, when the profile has one (kFitFieldAbsent otherwise).
std::uint8_t timestampOffset(const FitMesgDef* def) { return Fit_GetFieldOffset(def, kFitFieldNumTimestamp); }

void swapElements(std::uint8_t* field, std::uint8_t size, std::uint8_t baseType) {
  const std::uint8_t index = baseType & kFitBaseTypeNumMask;
  if (index >= kFitBaseTypeCount) return;
  const std::uint8_t element = kFitBaseTypes[index].size;
  if (element < 2) return;
  for (std::uint8_t at = 0; at + element <= size; at = static_cast<std::uint8_t>(at + element)) {
    std::reverse(field + at, field + at + element);
  }
}

void startRecordHeader(FitConvertState& s) {
  s.state = FitState::RecordHeader;
  s.index = 0;
  s.fieldIndex = 0;
}

// The record header byte. Returns nothing: a data message is never complete before its bytes.
void readRecordHeader(FitConvertState& s, std::uint8_t byte) {
  bool compressed = false;
  if (byte & 0x80) {
    compressed = true;
    s.localMesg = (byte >> 5) & 0x03;
    const std::uint8_t offset = byte & 0x1F;
    s.timestamp += static_cast<std::uint32_t>((offset - s.lastTimeOffset) & 0x1F);
    s.lastTimeOffset = offset;
  } else {
    s.localMesg = byte & 0x0F;
    if (byte & 0x40) {
      s.index = 0;
      s.fieldIndex = 0;
      if (s.localMesg < kLocalMesgCount) s.local[s.localMesg].numKept = 0;
      s.state = FitState::Reserved;
      return;
    }
  }
  s.index = 0;
  s.fieldIndex = 0;
  if (s.localMesg >= kLocalMesgCount || s.recordSize[s.localMesg] == 0) {
    // Never defined (or all of it sized 0): nothing to read.
    s.state = FitState::RecordHeader;
    return;
  }
  const FitLocalMesg& local = s.local[s.localMesg];
  s.mesgDef = Fit_GetMesgDef(local.globalMesgNum);
  if (s.mesgDef) {
    Fit_InitMesg(s.mesgDef, s.mesg);
    const std::uint8_t at = timestampOffset(s.mesgDef);
    if (compressed && at != kFitFieldAbsent) putLe32(s.mesg + at, s.timestamp);
  }
  s.state = FitState::FieldData;
}

// One byte of a data message's record. True when the last kept field is complete.
bool readFieldData(FitConvertState& s, std::uint8_t byte) {
  bool complete = false;
  const bool stored = s.localMesg < kLocalMesgCount;
  if (stored && s.mesgDef) {
    const FitLocalMesg& local = s.local[s.localMesg];
    if (s.fieldIndex < local.numKept) {
      const FitKeptField& field = local.kept[s.fieldIndex];
      if (s.index >= field.recordPos && s.index < field.recordPos + field.copySize) {
        s.mesg[field.mesgOffset + (s.index - field.recordPos)] = byte;
        if (s.index + 1 == static_cast<std::uint32_t>(field.recordPos + field.copySize)) {
          if ((field.baseType & kFitBaseTypeEndianFlag) && (local.arch & 0x01) != Fit_GetArch()) {
            swapElements(s.mesg + field.mesgOffset, field.copySize, field.baseType);
          }
          ++s.fieldIndex;
          if (s.fieldIndex == local.numKept) {
            const std::uint8_t at = timestampOffset(s.mesgDef);
            if (at != kFitFieldAbsent) {
              const std::uint32_t t = le32(s.mesg + at);
              if (t != 0xFFFFFFFFu) {
                s.timestamp = t;
                s.lastTimeOffset = t & 0x1F;
              }
            }
            complete = true;
          }
        }
      }
    }
  }
  ++s.index;
  if (!stored || s.index >= s.recordSize[s.localMesg]) startRecordHeader(s);
  return complete;
}

// One byte of a definition message.
void readDefinition(FitConvertState& s, std::uint8_t byte) {
  const bool stored = s.localMesg < kLocalMesgCount;
  FitLocalMesg* local = stored ? &s.local[s.localMesg] : nullptr;
  switch (s.state) {
    case FitState::Reserved:
      if (local) local->reserved = byte;
      s.state = FitState::Architecture;
      break;
    case FitState::Architecture:
      if (local) local->arch = byte;
      s.state = FitState::GlobalMesgNumLo;
      break;
    case FitState::GlobalMesgNumLo:
      s.lastGlobalLo = byte;
      s.state = FitState::GlobalMesgNumHi;
      break;
    case FitState::GlobalMesgNumHi: {
      const bool bigEndian = local && (local->arch & 0x01);
      const std::uint16_t number = bigEndian ? static_cast<std::uint16_t>(s.lastGlobalLo << 8 | byte)
                                             : static_cast<std::uint16_t>(byte << 8 | s.lastGlobalLo);
      s.mesgDef = Fit_GetMesgDef(number);
      if (local) {
        local->globalMesgNum = number;
        local->numKept = 0;
        s.recordSize[s.localMesg] = 0;
      }
      s.state = FitState::NumFields;
      break;
    }
    case FitState::NumFields:
      s.numFields = byte;
      s.fieldIndex = 0;
      if (byte == 0) {
        startRecordHeader(s);
      } else {
        s.state = FitState::FieldNum;
      }
      break;
    case FitState::FieldNum: {
      const std::uint8_t offset = Fit_GetFieldOffset(s.mesgDef, byte);
      s.fieldInProfile = offset != kFitFieldAbsent;
      s.fieldOffset = offset;
      s.fieldProfileSize = 0;
      if (s.fieldInProfile) {
        for (std::uint8_t i = 0; i < s.mesgDef->numFields; ++i) {
          if (s.mesgDef->fields[i].num == byte) {
            s.fieldProfileSize = s.mesgDef->fields[i].size;
            break;
          }
        }
      }
      s.state = FitState::FieldSize;
      break;
    }
    case FitState::FieldSize:
      s.fieldSize = byte;
      s.state = FitState::FieldBaseType;
      break;
    case FitState::FieldBaseType: {
      if (local) {
        const std::uint32_t recordPos = s.recordSize[s.localMesg];
        s.recordSize[s.localMesg] += s.fieldSize;
        const std::uint8_t copy = std::min(s.fieldProfileSize, s.fieldSize);
        // A field sized 0 holds nothing; past the kept entries the field is read and skipped.
        if (s.fieldInProfile && copy > 0 && local->numKept < kFitMaxKeptFields) {
          local->kept[local->numKept++] = {byte, static_cast<std::uint16_t>(recordPos), s.fieldOffset, copy};
        }
      }
      ++s.fieldIndex;
      if (s.fieldIndex >= s.numFields) {
        startRecordHeader(s);
      } else {
        s.state = FitState::FieldNum;
      }
      break;
    }
    default: break;
  }
}

// One byte of the file header; a result other than kFitConvertNeedMore ends the file.
int readFileHeader(FitConvertState& s, std::uint8_t byte) {
  if (s.index < kFitMessageBufferSize) s.mesg[s.index] = byte;
  if (s.index == 0) {
    s.headerSize = byte;
    if (byte < kFitMinHeaderSize) return kFitConvertError;
    s.fileBytesLeft = static_cast<std::uint64_t>(byte) + 2;
  }
  ++s.index;
  if (s.index < s.headerSize) return kFitConvertNeedMore;
  s.fileBytesLeft = static_cast<std::uint64_t>(le32(s.mesg + 4)) + 2;
  startRecordHeader(s);
  if ((s.mesg[1] >> 4) > 1) return kFitConvertNewerProtocol;
  return kFitConvertNeedMore;
}

}  // namespace

void FitConvert_Init(bool readHeader) {
  FitConvertState& s = gFitState;
  s.position = 0;
  s.index = 0;
  s.crc = 0;
  s.timestamp = 0;
  s.lastTimeOffset = 0;
  s.finished = 0;
  s.mesgDef = nullptr;
  s.fieldIndex = 0;
  for (auto& size : s.recordSize) size = 0;
  for (auto& local : s.local) local = FitLocalMesg{};
  if (readHeader) {
    s.state = FitState::FileHeader;
    s.fileBytesLeft = 3;
  } else {
    s.state = FitState::RecordHeader;
    s.fileBytesLeft = 0;
  }
}

int FitConvert_Read(const std::uint8_t* buffer, std::size_t size) {
  FitConvertState& s = gFitState;
  if (s.finished) return s.finished;
  if (!buffer) size = 0;
  while (s.position < size) {
    const std::uint8_t byte = buffer[s.position++];
    if (s.fileBytesLeft != 0) {
      s.crc = FitCRC_Get16(s.crc, byte);
      --s.fileBytesLeft;
      if (s.fileBytesLeft == 1) {
        // The first CRC byte: the data must have ended between records.
        if (s.state != FitState::RecordHeader) return s.finished = kFitConvertError;
        continue;
      }
      if (s.fileBytesLeft == 0) return s.finished = s.crc == 0 ? kFitConvertEndOfFile : kFitConvertError;
    }
    switch (s.state) {
      case FitState::FileHeader: {
        const int r = readFileHeader(s, byte);
        if (r != kFitConvertNeedMore) return s.finished = r;
        break;
      }
      case FitState::RecordHeader: readRecordHeader(s, byte); break;
      case FitState::FieldData:
        if (readFieldData(s, byte)) return kFitConvertMessage;
        break;
      default: readDefinition(s, byte); break;
    }
  }
  s.position = 0;
  return kFitConvertNeedMore;
}

std::uint16_t FitConvert_GetMessageNumber() {
  const FitConvertState& s = gFitState;
  return s.localMesg < kLocalMesgCount ? s.local[s.localMesg].globalMesgNum : 0xFFFF;
}

const std::uint8_t* FitConvert_GetMessageData() { return gFitState.mesg; }

}  // namespace sl
