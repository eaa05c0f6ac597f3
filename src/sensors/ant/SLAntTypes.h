#pragma once
// Values shared across the sensor library: the sensor-type bits (which also make
// the connector's status words), connect results, connection states, and the
// 15-byte form in which an ANT message is kept and handed to decoders.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace sl {

// One bit per kind of sensor.
enum SLSensorType : std::int32_t {
  SLSensorTypeNone = 0,
  SLSensorTypeBikePower = 0x001,
  SLSensorTypeBikeSpeed = 0x002,
  SLSensorTypeBikeCadence = 0x004,
  SLSensorTypeBikeSpeedCadence = 0x008,
  SLSensorTypeFootpod = 0x010,
  SLSensorTypeHeartrate = 0x020,
  SLSensorTypeWeightScale = 0x040,
  SLSensorTypeAntFS = 0x080,
  SLSensorTypeLocation = 0x100,
  SLSensorTypeCalorimeter = 0x200,
};

enum SLConnectResult : std::int32_t {
  SLConnectResultSuccess = 0,
  SLConnectResultWrongHardwareState = 1,  // given by the connector: no dongle is active
  SLConnectResultNoChannelAvailable = 2,
  SLConnectResultChannelStateError = 3,
  SLConnectResultAlreadyConnected = 4,  // a channel of that type is connected or searching
  SLConnectResultNotFound = 6,          // disconnect: nothing matched
};

enum SLSensorConnectionState : std::int32_t {
  SLSensorConnectionStateNone = 0,
  SLSensorConnectionStateSearching = 1,
  SLSensorConnectionStateConnected = 2,
  SLSensorConnectionStateDisconnecting = 3,
};

// An ANT message as kept by a channel or the controller: byte 0 length L, byte 1
// message id, then the payload. Bytes past the message are 0, so a reader of a
// short message finds zeros instead of running off its end.
struct SLAntMessage {
  static constexpr std::size_t kSize = 15;
  std::uint8_t messageSize = 0;
  std::uint8_t messageId = 0;
  std::uint8_t data[13] = {};  // data1 .. data13

  // The payload bytes by their names.
  std::uint8_t data1() const { return data[0]; }
  std::uint8_t data2() const { return data[1]; }
  std::uint8_t data3() const { return data[2]; }
  std::uint8_t data4() const { return data[3]; }
  std::uint8_t data5() const { return data[4]; }
  std::uint8_t data6() const { return data[5]; }
  std::uint8_t data7() const { return data[6]; }
  std::uint8_t data8() const { return data[7]; }
  std::uint8_t data9() const { return data[8]; }
  std::uint8_t data10() const { return data[9]; }
  std::uint8_t data11() const { return data[10]; }
  std::uint8_t data12() const { return data[11]; }
  std::uint8_t data13() const { return data[12]; }

  // Byte i of the message (0 beyond the kept 15).
  std::uint8_t at(std::size_t i) const {
    if (i == 0) return messageSize;
    if (i == 1) return messageId;
    return i < kSize ? data[i - 2] : 0;
  }
  std::uint16_t le16(std::size_t i) const { return static_cast<std::uint16_t>(at(i) | at(i + 1) << 8); }

  // The first 15 bytes of `size` bytes, the rest zero-filled.
  static SLAntMessage fromBytes(const std::uint8_t* bytes, std::size_t size) {
    std::uint8_t raw[kSize] = {};
    if (bytes) std::memcpy(raw, bytes, std::min(size, kSize));
    SLAntMessage m;
    m.messageSize = raw[0];
    m.messageId = raw[1];
    std::memcpy(m.data, raw + 2, sizeof m.data);
    return m;
  }
  void toBytes(std::uint8_t out[kSize]) const {
    out[0] = messageSize;
    out[1] = messageId;
    std::memcpy(out + 2, data, sizeof data);
  }
};

}  // namespace sl
