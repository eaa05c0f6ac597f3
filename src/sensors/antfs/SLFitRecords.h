/*
 * Keeps FIT field blocks as plain bytes: a setter copies a whole block in, and a getter hands out
 * a pointer into the holder that is good only while the holder lives. Record kinds share the
 * timestamp of a common base and add their own values. A file object gathers data and activity
 * records in two separate lists, in the order they are added.
 */
#pragma once
// Value holders for what the ANT-FS managers hand out: directory entries and
// the FIT records parsed from downloaded files. Dates are nil until set.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ns/Date.h"
#include "ns/Object.h"

namespace sl {

// Short date and short time in the device's locale and zone; "" for a nil date.
std::string SLFitStringFromDate(const std::optional<ns::Date>& date);

// Describes one directory entry; the numeric fields start at zero, which by itself does not tell
// an unfilled entry from a real zero.
class SLFitFileInfo : public ns::Object {
  KELVO_CLASS(SLFitFileInfo, ns::Object)

 public:
  std::uint16_t usFileIndex = 0;
  std::uint8_t ucFileDataType = 0;
  std::uint8_t ucFileSubType = 0;
  std::uint16_t usFileNumber = 0;
  std::uint8_t ucSpecificFlags = 0;
  std::uint8_t ucGeneralFlags = 0;
  std::uint32_t ulFileSize = 0;
  std::optional<ns::Date> timestamp;
  std::string stringFromTimestamp() const { return SLFitStringFromDate(timestamp); }
};

class SLFitRecord : public ns::Object {
  KELVO_CLASS(SLFitRecord, ns::Object)

 public:
  std::optional<ns::Date> timestamp;
  std::string stringFromTimestamp() const { return SLFitStringFromDate(timestamp); }
};

// These sizes fix both the storage and the number of bytes the setters read, so they must match
// the decoder's structures; a larger value would read past the caller's block.
inline constexpr std::size_t kSLFitRecordFieldsSize = 32;
inline constexpr std::size_t kSLFitActivityFieldsSize = 20;
inline constexpr std::size_t kSLFitFileIdFieldsSize = 16;

class SLFitDataRecord : public SLFitRecord {
  KELVO_CLASS(SLFitDataRecord, SLFitRecord)

 public:
  // The decoded `record` fields, laid out as the FIT decoder lays them out.
  const std::uint8_t* pstFitRecord() const { return fields_; }
  void setFields(const std::uint8_t* fields);

 private:
  std::uint8_t fields_[kSLFitRecordFieldsSize] = {};
};

class SLFitActivityRecord : public SLFitRecord {
  KELVO_CLASS(SLFitActivityRecord, SLFitRecord)

 public:
  const std::uint8_t* pstActivity() const { return fields_; }
  void setFields(const std::uint8_t* fields);
  // Independent of the inherited timestamp: setting one leaves the other nil, and its string stays
  // empty.
  std::optional<ns::Date> localTimestamp;
  std::string stringFromLocalTimestamp() const { return SLFitStringFromDate(localTimestamp); }

 private:
  std::uint8_t fields_[kSLFitActivityFieldsSize] = {};
};

class SLWeightScaleFitRecord : public SLFitRecord {
  KELVO_CLASS(SLWeightScaleFitRecord, SLFitRecord)

 public:
  double weight = 0;  // kilograms
};

class SLBloodPressureFitRecord : public SLFitRecord {
  KELVO_CLASS(SLBloodPressureFitRecord, SLFitRecord)

 public:
  std::uint16_t systolicPressure = 0;
  std::uint16_t diastolicPressure = 0;
  std::uint16_t heartRate = 0;
};

class SLFitFileData : public ns::Object {
  KELVO_CLASS(SLFitFileData, ns::Object)

 public:
  // Reserving only avoids early reallocations; both lists start empty and grow past 20 and 10
  // entries.
  SLFitFileData() {
    dataRecords.reserve(20);
    activityRecords.reserve(10);
  }
  const std::uint8_t* pstFileId() const { return fileId_; }
  void setFileId(const std::uint8_t* fields);
  // Null records are dropped here, but the list is public, so code that pushes to it directly has
  // to keep nulls out itself.
  void addDataRecord(std::shared_ptr<SLFitDataRecord> record) {
    if (record) dataRecords.push_back(std::move(record));
  }
  void addActivityRecord(std::shared_ptr<SLFitActivityRecord> record) {
    if (record) activityRecords.push_back(std::move(record));
  }
  std::vector<std::shared_ptr<SLFitDataRecord>> dataRecords;
  std::vector<std::shared_ptr<SLFitActivityRecord>> activityRecords;

 private:
  std::uint8_t fileId_[kSLFitFileIdFieldsSize] = {};
};

}  // namespace sl
