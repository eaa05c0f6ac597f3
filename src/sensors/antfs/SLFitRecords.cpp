/*
 * Formats record dates for display and copies raw FIT field blocks into the holders' fixed-size
 * buffers, leaving a buffer as it was when the source is null.
 */
#include "antfs/SLFitRecords.h"

#include <cstring>

#include "ns/DateFormatter.h"

namespace sl {

std::string SLFitStringFromDate(const std::optional<ns::Date>& date) {
  if (!date) return "";
  ns::DateFormatter formatter;
  formatter.setDateStyle(ns::DateFormatterStyle::Short);
  formatter.setTimeStyle(ns::DateFormatterStyle::Short);
  return formatter.stringFromDate(*date);
}

void SLFitDataRecord::setFields(const std::uint8_t* fields) {
  // The count comes from the member array, 32 bytes here, so the source must hold at least that
  // many.
  if (fields) std::memcpy(fields_, fields, sizeof fields_);
}

void SLFitActivityRecord::setFields(const std::uint8_t* fields) {
  if (fields) std::memcpy(fields_, fields, sizeof fields_);
}

void SLFitFileData::setFileId(const std::uint8_t* fields) {
  if (fields) std::memcpy(fileId_, fields, sizeof fileId_);
}

}  // namespace sl
