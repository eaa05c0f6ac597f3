#pragma once
// The FIT profile this library understands: the base types, the eleven message
// definitions the decoder keeps (every other message and field is skipped),
// the helpers that lay a message out and the file CRC.
//
// A decoded message is its profile fields laid end to end in the listed order,
// little-endian, each pre-filled with its base type's invalid value.

#include <cstddef>
#include <cstdint>

namespace sl {

// Base type bytes. Bit 7 marks types whose bytes are swapped for endianness;
// the low five bits index kFitBaseTypes.
enum : std::uint8_t {
  FIT_BASE_TYPE_ENUM = 0x00,
  FIT_BASE_TYPE_SINT8 = 0x01,
  FIT_BASE_TYPE_UINT8 = 0x02,
  FIT_BASE_TYPE_SINT16 = 0x83,
  FIT_BASE_TYPE_UINT16 = 0x84,
  FIT_BASE_TYPE_SINT32 = 0x85,
  FIT_BASE_TYPE_UINT32 = 0x86,
  FIT_BASE_TYPE_STRING = 0x07,
  FIT_BASE_TYPE_FLOAT32 = 0x88,
  FIT_BASE_TYPE_FLOAT64 = 0x89,
  FIT_BASE_TYPE_UINT8Z = 0x0A,
  FIT_BASE_TYPE_UINT16Z = 0x8B,
  FIT_BASE_TYPE_UINT32Z = 0x8C,
  FIT_BASE_TYPE_BYTE = 0x0D,
};

inline constexpr std::uint8_t kFitBaseTypeNumMask = 0x1F;
inline constexpr std::uint8_t kFitBaseTypeEndianFlag = 0x80;
inline constexpr std::uint8_t kFitBaseTypeCount = 14;
inline constexpr std::uint8_t kFitFieldNumTimestamp = 253;
inline constexpr std::uint8_t kFitFieldAbsent = 255;

struct FitBaseType {
  std::uint8_t type;  // the base type byte
  const char* name;
  std::uint8_t size;      // of one element
  std::uint64_t invalid;  // its bytes, little-endian, pre-fill every element
};

// Indexed by base type byte AND kFitBaseTypeNumMask.
extern const FitBaseType kFitBaseTypes[kFitBaseTypeCount];

struct FitFieldDef {
  std::uint8_t num;
  std::uint8_t size;
  std::uint8_t baseType;
  const char* name;  // nullptr where the profile gives the field no name
};

struct FitMesgDef {
  std::uint16_t globalMesgNum;
  const char* name;
  std::uint8_t numFields;
  const FitFieldDef* fields;
};

inline constexpr int kFitMesgDefCount = 11;
extern const FitMesgDef* const fit_mesg_defs[kFitMesgDefCount];

// Global message numbers of the profile.
enum : std::uint16_t {
  FIT_MESG_NUM_FILE_ID = 0,
  FIT_MESG_NUM_USER_PROFILE = 3,
  FIT_MESG_NUM_SESSION = 18,
  FIT_MESG_NUM_LAP = 19,
  FIT_MESG_NUM_RECORD = 20,
  FIT_MESG_NUM_EVENT = 21,
  FIT_MESG_NUM_DEVICE_INFO = 23,
  FIT_MESG_NUM_WEIGHT_SCALE = 30,
  FIT_MESG_NUM_ACTIVITY = 34,
  FIT_MESG_NUM_FILE_CREATOR = 49,
  FIT_MESG_NUM_BLOOD_PRESSURE = 51,
};

// The profile definition of a global message number, or nullptr.
const FitMesgDef* Fit_GetMesgDef(std::uint16_t globalMesgNum);
// A field's byte offset in the decoded message, kFitFieldAbsent when the profile lacks it.
std::uint8_t Fit_GetFieldOffset(const FitMesgDef* def, std::uint8_t fieldNum);
// The decoded size of a message (the sum of its profile field sizes); 0 for nullptr.
std::size_t Fit_GetMesgSize(const FitMesgDef* def);
// Fills every field of `mesg` with its invalid value; false when a base type is unknown.
bool Fit_InitMesg(const FitMesgDef* def, std::uint8_t* mesg);
// The host's byte order as a definition's architecture byte: 0, little-endian.
std::uint8_t Fit_GetArch();
// The little-endian number in `size` bytes (at most 8) at `bytes`: how every field of a decoded message is read.
std::uint64_t Fit_ReadLe(const std::uint8_t* bytes, std::size_t size);
// True when `bytes` begin with a FIT file header (a size of at least 12 and ".FIT" in bytes 8-11):
// how a file chained after another is told from bytes that are no FIT file.
bool Fit_IsFileHeader(const std::uint8_t* bytes, std::size_t size);
// True when `size` bytes, too few for a whole header, may be its beginning (a size byte of 12 or 14 and, as far
// as they reach, ".FIT"): what is left of a file cut inside its header, rather than bytes that are no FIT file.
bool Fit_MayBeginFileHeader(const std::uint8_t* bytes, std::size_t size);
// One byte into the running file CRC.
std::uint16_t FitCRC_Get16(std::uint16_t crc, std::uint8_t byte);

}  // namespace sl
