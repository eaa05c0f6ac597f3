/*
 * Describes the FIT messages as constant tables and derives byte layouts from them. A caller finds
 * a definition by global message number, sizes a buffer with Fit_GetMesgSize, fills it with
 * Fit_InitMesg, then reads values through Fit_GetFieldOffset and Fit_ReadLe. Size, fill and offset
 * agree because all three walk the same field table in the same order. The header tests and the
 * CRC work on raw file bytes and use no profile table. No function keeps state between calls, so a
 * CRC's running value stays with the caller.
 */
#include "fit/Fit.h"

#include <cstring>

namespace sl {

// Row order is fixed by the type byte: 0x84 & 0x1F is 4, so uint16 must stay the fifth row. Moving
// a row would give fields another type's size and invalid value.
const FitBaseType kFitBaseTypes[kFitBaseTypeCount] = {
    {FIT_BASE_TYPE_ENUM, "enum", 1, 0xFF},
    {FIT_BASE_TYPE_SINT8, "sint8", 1, 0x7F},
    {FIT_BASE_TYPE_UINT8, "uint8", 1, 0xFF},
    {FIT_BASE_TYPE_SINT16, "sint16", 2, 0x7FFF},
    {FIT_BASE_TYPE_UINT16, "uint16", 2, 0xFFFF},
    {FIT_BASE_TYPE_SINT32, "sint32", 4, 0x7FFFFFFF},
    {FIT_BASE_TYPE_UINT32, "uint32", 4, 0xFFFFFFFF},
    {FIT_BASE_TYPE_STRING, "string", 1, 0x00},
    {FIT_BASE_TYPE_FLOAT32, "float32", 4, 0x4F800000},
    {FIT_BASE_TYPE_FLOAT64, "float64", 8, 0x43F0000000000000},
    {FIT_BASE_TYPE_UINT8Z, "uint8z", 1, 0x00},
    {FIT_BASE_TYPE_UINT16Z, "uint16z", 2, 0x0000},
    {FIT_BASE_TYPE_UINT32Z, "uint32z", 4, 0x00000000},
    {FIT_BASE_TYPE_BYTE, "byte", 1, 0xFF},
};

namespace {

// Aliases for the base types the field tables use; a field of another type needs its own.
constexpr std::uint8_t E = FIT_BASE_TYPE_ENUM;
constexpr std::uint8_t S8 = FIT_BASE_TYPE_SINT8;
constexpr std::uint8_t U8 = FIT_BASE_TYPE_UINT8;
constexpr std::uint8_t S16 = FIT_BASE_TYPE_SINT16;
constexpr std::uint8_t U16 = FIT_BASE_TYPE_UINT16;
constexpr std::uint8_t S32 = FIT_BASE_TYPE_SINT32;
constexpr std::uint8_t U32 = FIT_BASE_TYPE_UINT32;
constexpr std::uint8_t STR = FIT_BASE_TYPE_STRING;
constexpr std::uint8_t U32Z = FIT_BASE_TYPE_UINT32Z;
constexpr std::uint8_t BYTE = FIT_BASE_TYPE_BYTE;
constexpr const char* TS = "timestamp";

constexpr FitFieldDef kFileIdFields[] = {
    {3, 4, U32Z, "serial_number"}, {4, 4, U32, "time_created"}, {1, 2, U16, "manufacturer"},
    {2, 2, U16, "product"},        {5, 2, U16, "number"},       {0, 1, E, "type"},
};
constexpr FitFieldDef kFileCreatorFields[] = {{0, 2, U16, nullptr}, {1, 1, U8, nullptr}};
// The 16-byte string at the front is pre-filled with zeros, so it reads as empty until data is
// written over it.
constexpr FitFieldDef kUserProfileFields[] = {
    {0, 16, STR, nullptr}, {254, 2, U16, nullptr}, {4, 2, U16, nullptr}, {1, 1, E, nullptr},
    {2, 1, U8, nullptr},   {3, 1, U8, nullptr},    {5, 1, E, nullptr},
};
constexpr FitFieldDef kActivityFields[] = {
    {253, 4, U32, TS},
    {0, 4, U32, "total_timer_time"},
    {5, 4, U32, "local_timestamp"},
    {1, 2, U16, "num_sessions"},
    {2, 1, E, "type"},
    {3, 1, E, "event"},
    {4, 1, E, "event_type"},
    {6, 1, U8, "event_group"},
};
// Field numbers do not follow table order, so a position comes from summing the sizes before it,
// never from the number.
constexpr FitFieldDef kSessionFields[] = {
    {253, 4, U32, TS},     {2, 4, U32, nullptr},  {3, 4, S32, nullptr},  {4, 4, S32, nullptr},   {7, 4, U32, nullptr},
    {8, 4, U32, nullptr},  {9, 4, U32, nullptr},  {10, 4, U32, nullptr}, {254, 2, U16, nullptr}, {11, 2, U16, nullptr},
    {14, 2, U16, nullptr}, {15, 2, U16, nullptr}, {20, 2, U16, nullptr}, {21, 2, U16, nullptr},  {22, 2, U16, nullptr},
    {23, 2, U16, nullptr}, {25, 2, U16, nullptr}, {26, 2, U16, nullptr}, {0, 1, E, nullptr},     {1, 1, E, nullptr},
    {5, 1, E, nullptr},    {6, 1, E, nullptr},    {16, 1, U8, nullptr},  {17, 1, U8, nullptr},   {18, 1, U8, nullptr},
    {19, 1, U8, nullptr},  {27, 1, U8, nullptr},
};
// The largest layout here: ten 4-byte, eight 2-byte and nine 1-byte fields make 65 bytes.
constexpr FitFieldDef kLapFields[] = {
    {253, 4, U32, TS},      {2, 4, U32, nullptr},  {3, 4, S32, nullptr},  {4, 4, S32, nullptr},  {5, 4, S32, nullptr},
    {6, 4, S32, nullptr},   {7, 4, U32, nullptr},  {8, 4, U32, nullptr},  {9, 4, U32, nullptr},  {10, 4, U32, nullptr},
    {254, 2, U16, nullptr}, {11, 2, U16, nullptr}, {13, 2, U16, nullptr}, {14, 2, U16, nullptr}, {19, 2, U16, nullptr},
    {20, 2, U16, nullptr},  {21, 2, U16, nullptr}, {22, 2, U16, nullptr}, {0, 1, E, nullptr},    {1, 1, E, nullptr},
    {15, 1, U8, nullptr},   {16, 1, U8, nullptr},  {17, 1, U8, nullptr},  {18, 1, U8, nullptr},  {24, 1, E, nullptr},
    {25, 1, E, nullptr},    {26, 1, U8, nullptr},
};
// Offsets follow this order: four 4-byte fields fill bytes 0-15, the 3-byte field takes 16-18,
// heart_rate is at 19 and altitude at 20. The whole message is 32 bytes.
constexpr FitFieldDef kRecordFields[] = {
    {253, 4, U32, TS},
    {0, 4, S32, "position_lat"},
    {1, 4, S32, "position_long"},
    {5, 4, U32, "distance"},
    {8, 3, BYTE, "compressed_speed_distance"},
    {3, 1, U8, "heart_rate"},
    {2, 2, U16, "altitude"},
    {6, 2, U16, "speed"},
    {7, 2, U16, "power"},
    {9, 2, S16, "grade"},
    {4, 1, U8, "cadence"},
    {10, 1, U8, "resistance"},
    {12, 1, U8, "cycle_length"},
    {13, 1, S8, "temperature"},
};
constexpr FitFieldDef kEventFields[] = {
    {253, 4, U32, TS}, {3, 4, U32, nullptr}, {0, 1, E, nullptr}, {1, 1, E, nullptr}, {4, 1, U8, nullptr},
};
constexpr FitFieldDef kDeviceInfoFields[] = {
    {253, 4, U32, TS},     {3, 4, U32Z, nullptr}, {2, 2, U16, nullptr}, {4, 2, U16, nullptr}, {5, 2, U16, nullptr},
    {10, 2, U16, nullptr}, {1, 1, U8, nullptr},   {6, 1, U8, nullptr},  {11, 1, U8, nullptr},
};
constexpr FitFieldDef kWeightScaleFields[] = {
    {253, 4, U32, TS},    {0, 2, U16, nullptr}, {1, 2, U16, nullptr}, {2, 2, U16, nullptr}, {3, 2, U16, nullptr},
    {4, 2, U16, nullptr}, {5, 2, U16, nullptr}, {7, 2, U16, nullptr}, {9, 2, U16, nullptr},
};
constexpr FitFieldDef kBloodPressureFields[] = {
    {253, 4, U32, TS},    {0, 2, U16, nullptr}, {1, 2, U16, nullptr}, {2, 2, U16, nullptr}, {3, 2, U16, nullptr},
    {4, 2, U16, nullptr}, {5, 2, U16, nullptr}, {6, 1, U8, nullptr},  {7, 1, E, nullptr},
};

// N is deduced from the array, so the field count cannot drift from the table. The definition
// keeps a pointer to the array, which must therefore have static storage; the count must fit in 8
// bits.
template <std::size_t N>
constexpr FitMesgDef mesg(std::uint16_t num, const char* name, const FitFieldDef (&fields)[N]) {
  return {num, name, static_cast<std::uint8_t>(N), fields};
}

constexpr FitMesgDef kFileId = mesg(FIT_MESG_NUM_FILE_ID, "file_id", kFileIdFields);
constexpr FitMesgDef kFileCreator = mesg(FIT_MESG_NUM_FILE_CREATOR, "file_creator", kFileCreatorFields);
constexpr FitMesgDef kUserProfile = mesg(FIT_MESG_NUM_USER_PROFILE, "user_profile", kUserProfileFields);
constexpr FitMesgDef kActivity = mesg(FIT_MESG_NUM_ACTIVITY, "activity", kActivityFields);
constexpr FitMesgDef kSession = mesg(FIT_MESG_NUM_SESSION, "session", kSessionFields);
constexpr FitMesgDef kLap = mesg(FIT_MESG_NUM_LAP, "lap", kLapFields);
constexpr FitMesgDef kRecord = mesg(FIT_MESG_NUM_RECORD, "record", kRecordFields);
constexpr FitMesgDef kEvent = mesg(FIT_MESG_NUM_EVENT, "event", kEventFields);
constexpr FitMesgDef kDeviceInfo = mesg(FIT_MESG_NUM_DEVICE_INFO, "device_info", kDeviceInfoFields);
constexpr FitMesgDef kWeightScale = mesg(FIT_MESG_NUM_WEIGHT_SCALE, "weight_scale", kWeightScaleFields);
constexpr FitMesgDef kBloodPressure = mesg(FIT_MESG_NUM_BLOOD_PRESSURE, "blood_pressure", kBloodPressureFields);

// The CRC's nibble table (reflected polynomial 0xA001).
constexpr std::uint16_t kCrcTable[16] = {0x0000, 0xCC01, 0xD801, 0x1400, 0xF001, 0x3C00, 0x2800, 0xE401,
                                         0xA001, 0x6C00, 0x7800, 0xB401, 0x5000, 0x9C01, 0x8801, 0x4400};

}  // namespace

// Needs a definition in every slot: a shorter list would still compile, leaving null entries that
// Fit_GetMesgDef dereferences.
const FitMesgDef* const fit_mesg_defs[kFitMesgDefCount] = {
    &kFileId, &kFileCreator, &kUserProfile, &kActivity,    &kSession,       &kLap,
    &kRecord, &kEvent,       &kDeviceInfo,  &kWeightScale, &kBloodPressure,
};

// The null result for an unlisted number can go straight to the layout helpers, which answer it
// with kFitFieldAbsent, 0 or false.
const FitMesgDef* Fit_GetMesgDef(std::uint16_t globalMesgNum) {
  for (const FitMesgDef* def : fit_mesg_defs) {
    if (def->globalMesgNum == globalMesgNum) return def;
  }
  return nullptr;
}

// Offset 0 is a real answer (the timestamp, where a message has one), so test against
// kFitFieldAbsent, not zero. Offsets must stay below 255 to fit the return type and not be
// mistaken for that marker.
std::uint8_t Fit_GetFieldOffset(const FitMesgDef* def, std::uint8_t fieldNum) {
  if (!def) return kFitFieldAbsent;
  std::size_t offset = 0;
  for (std::uint8_t i = 0; i < def->numFields; ++i) {
    if (def->fields[i].num == fieldNum) return static_cast<std::uint8_t>(offset);
    offset += def->fields[i].size;
  }
  return kFitFieldAbsent;
}

std::size_t Fit_GetMesgSize(const FitMesgDef* def) {
  if (!def) return 0;
  std::size_t size = 0;
  for (std::uint8_t i = 0; i < def->numFields; ++i) size += def->fields[i].size;
  return size;
}

// The buffer must hold Fit_GetMesgSize(def) bytes; its length is not checked. On an unknown base
// type the fields before it are already filled.
bool Fit_InitMesg(const FitMesgDef* def, std::uint8_t* mesg) {
  if (!def || !mesg) return false;
  std::uint8_t* at = mesg;
  for (std::uint8_t i = 0; i < def->numFields; ++i) {
    const FitFieldDef& field = def->fields[i];
    const std::uint8_t index = field.baseType & kFitBaseTypeNumMask;
    if (index >= kFitBaseTypeCount) return false;
    const FitBaseType& type = kFitBaseTypes[index];
    for (std::uint8_t b = 0; b < field.size; ++b) {
      // The modulo restarts the pattern at each element, so array fields are filled too. For
      // sint32, 0x7FFFFFFF is written as FF FF FF 7F.
      at[b] = static_cast<std::uint8_t>(type.invalid >> (8 * (b % type.size)));
    }
    at += field.size;
  }
  return true;
}

std::uint8_t Fit_GetArch() { return 0; }

// Bytes 34 12 give 0x1234. The result is not sign-extended: a sint16 of -1 comes back as 65535, so
// the caller must narrow it to the signed type.
std::uint64_t Fit_ReadLe(const std::uint8_t* bytes, std::size_t size) {
  std::uint64_t v = 0;
  // Stopping at 8 bytes keeps the shift below 64, past which it would be undefined.
  for (std::size_t i = 0; i < size && i < 8; ++i) v |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
  return v;
}

// A size byte of 14 passes with only 12 bytes present, so true does not mean the whole header is
// available.
bool Fit_IsFileHeader(const std::uint8_t* bytes, std::size_t size) {
  constexpr std::size_t kSignedHeaderSize = 12;
  if (!bytes || size < kSignedHeaderSize || bytes[0] < kSignedHeaderSize) return false;
  return std::memcmp(bytes + 8, ".FIT", 4) == 0;
}

bool Fit_MayBeginFileHeader(const std::uint8_t* bytes, std::size_t size) {
  if (!bytes || size == 0 || size >= 12 || (bytes[0] != 12 && bytes[0] != 14)) return false;
  // Up to 8 bytes the size byte alone decides, and the early exit keeps size - 8 from wrapping.
  // With 10 bytes, only ".F" is compared.
  return size <= 8 || std::memcmp(bytes + 8, ".FIT", size - 8) == 0;
}

// Takes the low nibble first, then the high one, as the reflected polynomial requires. From 0,
// byte 0x01 gives 0xCC01 after the first half and 0xC0C1 after the second.
std::uint16_t FitCRC_Get16(std::uint16_t crc, std::uint8_t byte) {
  std::uint16_t tmp = kCrcTable[crc & 0xF];
  crc = static_cast<std::uint16_t>((crc >> 4) & 0x0FFF);
  crc = static_cast<std::uint16_t>(crc ^ tmp ^ kCrcTable[byte & 0xF]);
  tmp = kCrcTable[crc & 0xF];
  crc = static_cast<std::uint16_t>((crc >> 4) & 0x0FFF);
  crc = static_cast<std::uint16_t>(crc ^ tmp ^ kCrcTable[(byte >> 4) & 0xF]);
  return crc;
}

}  // namespace sl
