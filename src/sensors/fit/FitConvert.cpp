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

// Where one field of a definition lands in a profile field.
struct FitKeptField {
  std::uint8_t baseType;     // as the file declares it
  std::uint8_t profileType;  // of the profile field
  std::uint16_t recordPos;   // of the field's first byte within the record
  std::uint8_t mesgOffset;
  std::uint8_t readSize;  // bytes taken from the record; 0 when nothing can be taken
  bool convert;           // one stored value brought to the profile's type, rather than bytes copied
};

struct FitLocalMesg {
  bool defined;
  std::uint8_t reserved;
  std::uint8_t arch;
  std::uint16_t globalMesgNum;
  std::uint8_t numKept;
  FitKeptField kept[kFitMaxKeptFields];
  // Field 253 moves the running timestamp in every message, in the profile or not.
  bool hasTimestamp;
  FitKeptField timestamp;
};

struct FitConvertState {
  std::uint64_t fileBytesLeft;  // the two CRC bytes included; 0 = not tracked
  std::uint64_t bytesRead;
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
  std::uint8_t fieldNum;        // of the field being defined
  const FitFieldDef* fieldDef;  // its profile field, nullptr when the profile lacks it
  std::uint8_t fieldOffset;     // of that profile field, in the message
  std::uint8_t fieldSize;
  std::uint8_t valueBytes[4];      // a stored value being read for conversion
  std::uint8_t timestampBytes[4];  // field 253 being read
  std::uint32_t recordSize[kLocalMesgCount];
  std::uint8_t headerSize;
  std::uint16_t lastGlobalLo;
  int finished;  // the result that ended the file, 0 while it runs
  FitConvertFault fault;
};

FitConvertState gFitState{};

constexpr FitFieldDef kTimestampField{kFitFieldNumTimestamp, 4, FIT_BASE_TYPE_UINT32, "timestamp"};

void putLe32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The message's timestamp field, when the profile has one (kFitFieldAbsent otherwise).
std::uint8_t timestampOffset(const FitMesgDef* def) { return Fit_GetFieldOffset(def, kFitFieldNumTimestamp); }

bool isInteger(std::uint8_t baseType) {
  const std::uint8_t index = baseType & kFitBaseTypeNumMask;
  return index < kFitBaseTypeCount && index != (FIT_BASE_TYPE_STRING & kFitBaseTypeNumMask) &&
         index != (FIT_BASE_TYPE_FLOAT32 & kFitBaseTypeNumMask) &&
         index != (FIT_BASE_TYPE_FLOAT64 & kFitBaseTypeNumMask);
}

bool isSigned(std::uint8_t baseType) {
  const std::uint8_t index = baseType & kFitBaseTypeNumMask;
  return index == (FIT_BASE_TYPE_SINT8 & kFitBaseTypeNumMask) ||
         index == (FIT_BASE_TYPE_SINT16 & kFitBaseTypeNumMask) || index == (FIT_BASE_TYPE_SINT32 & kFitBaseTypeNumMask);
}

// How a field the file stores in `size` bytes of `baseType` fills `profile`. Bytes are copied
// only where the profile field is a string or a byte array. A number is read as the stored type
// says (sign, size, byte order, invalid value) and brought to the profile's type: its bytes laid
// over the profile field's would read as another number, and the stored type's invalid value as
// a valid one. An array stored for a single number gives its first element.
FitKeptField keptField(std::uint8_t size, std::uint8_t baseType, const FitFieldDef& profile) {
  FitKeptField field{baseType, profile.baseType, 0, 0, 0, false};
  const bool profileNumber =
      isInteger(profile.baseType) && profile.size == kFitBaseTypes[profile.baseType & kFitBaseTypeNumMask].size;
  if (!profileNumber) {
    field.readSize = std::min(size, profile.size);
    return field;
  }
  // A string or a float is no number the profile's integer can hold: the field stays invalid.
  if (!isInteger(baseType)) return field;
  const std::uint8_t element = kFitBaseTypes[baseType & kFitBaseTypeNumMask].size;
  if (size < element || size % element != 0) return field;
  field.readSize = element;
  field.convert = true;
  return field;
}

bool swapsBytes(std::uint8_t baseType, std::uint8_t arch) {
  return (baseType & kFitBaseTypeEndianFlag) && (arch & 0x01) != Fit_GetArch();
}

void swapElements(std::uint8_t* field, std::uint8_t size, std::uint8_t baseType) {
  const std::uint8_t index = baseType & kFitBaseTypeNumMask;
  if (index >= kFitBaseTypeCount) return;
  const std::uint8_t element = kFitBaseTypes[index].size;
  if (element < 2) return;
  for (std::uint8_t at = 0; at + element <= size; at = static_cast<std::uint8_t>(at + element)) {
    std::reverse(field + at, field + at + element);
  }
}

// The stored value in the profile field's type: the profile's invalid value when the stored
// one is invalid or out of the profile type's range.
void convertValue(const FitKeptField& field, const std::uint8_t* stored, std::uint8_t arch, std::uint8_t* out) {
  const FitBaseType& from = kFitBaseTypes[field.baseType & kFitBaseTypeNumMask];
  const FitBaseType& to = kFitBaseTypes[field.profileType & kFitBaseTypeNumMask];
  std::uint8_t bytes[8];
  std::memcpy(bytes, stored, from.size);
  if (swapsBytes(field.baseType, arch)) std::reverse(bytes, bytes + from.size);
  const std::uint64_t raw = Fit_ReadLe(bytes, from.size);
  std::uint64_t bits = to.invalid;
  if (raw != from.invalid) {
    const int fromBits = 8 * from.size;
    const int toBits = 8 * to.size;
    std::int64_t value = static_cast<std::int64_t>(raw);
    if (isSigned(field.baseType) && (raw >> (fromBits - 1)) & 1) value -= std::int64_t{1} << fromBits;
    const std::int64_t low = isSigned(field.profileType) ? -(std::int64_t{1} << (toBits - 1)) : 0;
    const std::int64_t high =
        isSigned(field.profileType) ? (std::int64_t{1} << (toBits - 1)) - 1 : (std::int64_t{1} << toBits) - 1;
    if (value >= low && value <= high) bits = static_cast<std::uint64_t>(value) & ((std::uint64_t{1} << toBits) - 1);
  }
  for (std::uint8_t i = 0; i < to.size; ++i) out[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

// A field whose `readSize` bytes are in `read` lands in `out` (the same place when copied).
void finishField(const FitKeptField& field, std::uint8_t* read, std::uint8_t arch, std::uint8_t* out) {
  if (field.convert) {
    convertValue(field, read, arch, out);
    return;
  }
  if (read != out) std::memcpy(out, read, field.readSize);
  if (swapsBytes(field.baseType, arch)) swapElements(out, field.readSize, field.baseType);
}

// Whether record byte `index` belongs to `field`; when it does, it goes into `into`.
bool takesByte(const FitKeptField& field, std::uint32_t index, std::uint8_t byte, std::uint8_t* into) {
  if (index < field.recordPos || index >= static_cast<std::uint32_t>(field.recordPos + field.readSize)) return false;
  into[index - field.recordPos] = byte;
  return true;
}

bool lastByteOf(const FitKeptField& field, std::uint32_t index) {
  return index + 1 == static_cast<std::uint32_t>(field.recordPos + field.readSize);
}

void startRecordHeader(FitConvertState& s) {
  s.state = FitState::RecordHeader;
  s.index = 0;
  s.fieldIndex = 0;
}

// The record header byte: kFitConvertMessage for a profile message with no bytes of its own.
int readRecordHeader(FitConvertState& s, std::uint8_t byte) {
  bool compressed = false;
  if (byte & 0x80) {
    compressed = true;
    s.localMesg = (byte >> 5) & 0x03;
    const std::uint8_t offset = byte & 0x1F;
    s.timestamp += static_cast<std::uint32_t>((offset - s.lastTimeOffset) & 0x1F);
    s.lastTimeOffset = offset;
  } else {
    s.localMesg = byte & 0x0F;
    // Developer data fields follow a definition only in files of protocol version 2, which are refused
    // at their header: read as version 1 their definitions would be taken for records.
    if ((byte & 0x60) == 0x60) {
      s.fault = FitConvertFault::DeveloperData;
      return kFitConvertError;
    }
    if (byte & 0x40) {
      s.index = 0;
      s.fieldIndex = 0;
      s.state = FitState::Reserved;
      return kFitConvertNeedMore;
    }
  }
  s.index = 0;
  s.fieldIndex = 0;
  const FitLocalMesg& local = s.local[s.localMesg];
  if (!local.defined) {
    // Its size is unknown, so nothing after it can be told apart.
    s.fault = FitConvertFault::UndefinedLocalMesg;
    return kFitConvertError;
  }
  s.mesgDef = Fit_GetMesgDef(local.globalMesgNum);
  if (s.mesgDef) {
    Fit_InitMesg(s.mesgDef, s.mesg);
    const std::uint8_t at = timestampOffset(s.mesgDef);
    if (compressed && at != kFitFieldAbsent) putLe32(s.mesg + at, s.timestamp);
  }
  if (s.recordSize[s.localMesg] == 0) {
    s.state = FitState::RecordHeader;
    return s.mesgDef ? kFitConvertMessage : kFitConvertNeedMore;
  }
  s.state = FitState::FieldData;
  return kFitConvertNeedMore;
}

// One byte of a data message's record. True when it completes a profile message.
bool readFieldData(FitConvertState& s, std::uint8_t byte) {
  const FitLocalMesg& local = s.local[s.localMesg];
  if (local.hasTimestamp && takesByte(local.timestamp, s.index, byte, s.timestampBytes) &&
      lastByteOf(local.timestamp, s.index)) {
    std::uint8_t value[4];
    finishField(local.timestamp, s.timestampBytes, local.arch, value);
    const std::uint32_t t = static_cast<std::uint32_t>(Fit_ReadLe(value, 4));
    if (t != 0xFFFFFFFFu) {
      s.timestamp = t;
      s.lastTimeOffset = t & 0x1F;
    }
  }
  if (s.mesgDef && s.fieldIndex < local.numKept) {
    const FitKeptField& field = local.kept[s.fieldIndex];
    std::uint8_t* out = s.mesg + field.mesgOffset;
    std::uint8_t* into = field.convert ? s.valueBytes : out;
    if (takesByte(field, s.index, byte, into) && lastByteOf(field, s.index)) {
      finishField(field, into, local.arch, out);
      ++s.fieldIndex;
    }
  }
  ++s.index;
  if (s.index < s.recordSize[s.localMesg]) return false;
  startRecordHeader(s);
  return s.mesgDef != nullptr;
}

// One byte of a definition message.
void readDefinition(FitConvertState& s, std::uint8_t byte) {
  FitLocalMesg& local = s.local[s.localMesg];
  switch (s.state) {
    case FitState::Reserved:
      local.reserved = byte;
      s.state = FitState::Architecture;
      break;
    case FitState::Architecture:
      local.arch = byte;
      s.state = FitState::GlobalMesgNumLo;
      break;
    case FitState::GlobalMesgNumLo:
      s.lastGlobalLo = byte;
      s.state = FitState::GlobalMesgNumHi;
      break;
    case FitState::GlobalMesgNumHi: {
      const bool bigEndian = local.arch & 0x01;
      const std::uint16_t number = bigEndian ? static_cast<std::uint16_t>(s.lastGlobalLo << 8 | byte)
                                             : static_cast<std::uint16_t>(byte << 8 | s.lastGlobalLo);
      s.mesgDef = Fit_GetMesgDef(number);
      local.defined = true;
      local.globalMesgNum = number;
      local.numKept = 0;
      local.hasTimestamp = false;
      s.recordSize[s.localMesg] = 0;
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
      s.fieldNum = byte;
      s.fieldOffset = Fit_GetFieldOffset(s.mesgDef, byte);
      s.fieldDef = nullptr;
      if (s.fieldOffset != kFitFieldAbsent) {
        for (std::uint8_t i = 0; i < s.mesgDef->numFields; ++i) {
          if (s.mesgDef->fields[i].num == byte) {
            s.fieldDef = &s.mesgDef->fields[i];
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
      const std::uint32_t recordPos = s.recordSize[s.localMesg];
      s.recordSize[s.localMesg] += s.fieldSize;
      if (s.fieldNum == kFitFieldNumTimestamp) {
        FitKeptField field = keptField(s.fieldSize, byte, kTimestampField);
        field.recordPos = static_cast<std::uint16_t>(recordPos);
        local.timestamp = field;
        local.hasTimestamp = field.readSize > 0;
      }
      // A field sized 0 holds nothing; past the kept entries the field is read and skipped.
      if (s.fieldDef && local.numKept < kFitMaxKeptFields) {
        FitKeptField field = keptField(s.fieldSize, byte, *s.fieldDef);
        field.recordPos = static_cast<std::uint16_t>(recordPos);
        field.mesgOffset = s.fieldOffset;
        if (field.readSize > 0) local.kept[local.numKept++] = field;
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
    if (byte < kFitMinHeaderSize) {
      s.fault = FitConvertFault::HeaderTooShort;
      return kFitConvertError;
    }
    s.fileBytesLeft = static_cast<std::uint64_t>(byte) + 2;
  }
  ++s.index;
  if (s.index < s.headerSize) return kFitConvertNeedMore;
  s.fileBytesLeft = static_cast<std::uint64_t>(Fit_ReadLe(s.mesg + 4, 4)) + 2;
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
  s.fault = FitConvertFault::None;
  s.bytesRead = 0;
  s.localMesg = 0;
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
    ++s.bytesRead;
    if (s.fileBytesLeft != 0) {
      s.crc = FitCRC_Get16(s.crc, byte);
      --s.fileBytesLeft;
      if (s.fileBytesLeft == 1) {
        // The first CRC byte: the data must have ended between records.
        if (s.state != FitState::RecordHeader) {
          s.fault = FitConvertFault::CrcOrRecord;
          return s.finished = kFitConvertError;
        }
        continue;
      }
      if (s.fileBytesLeft == 0) {
        if (s.crc == 0) return s.finished = kFitConvertEndOfFile;
        s.fault = FitConvertFault::CrcOrRecord;
        return s.finished = kFitConvertError;
      }
    }
    switch (s.state) {
      case FitState::FileHeader: {
        const int r = readFileHeader(s, byte);
        if (r != kFitConvertNeedMore) return s.finished = r;
        break;
      }
      case FitState::RecordHeader: {
        const int r = readRecordHeader(s, byte);
        if (r == kFitConvertError) return s.finished = r;
        if (r == kFitConvertMessage) return r;
        break;
      }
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
  return s.local[s.localMesg].globalMesgNum;
}

const std::uint8_t* FitConvert_GetMessageData() { return gFitState.mesg; }

std::uint64_t FitConvert_GetBytesRead() { return gFitState.bytesRead; }

FitConvertFault FitConvert_GetFault() { return gFitState.fault; }

std::uint8_t FitConvert_GetLocalMesgType() { return gFitState.localMesg; }

}  // namespace sl
