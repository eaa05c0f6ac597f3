/*
 * Plays the device side of an ANT-FS link for tests, so that a host can be exercised without
 * hardware. Acknowledged pages and bursts from the host both end in command(), which changes
 * state_ or the stored files and queues an answer; takeResponseBurst() later hands out one answer
 * as 8-byte packets behind a fresh beacon. state_ goes from 0 to 1 on a link command and to 2 on a
 * successful authentication, and it falls back to 0 on a disconnect or after enough quiet periods.
 * The switches bend single answers to imitate failures, and the public lists record what the host
 * did.
 */
#include "AntFsClient.h"

#include <algorithm>

namespace kelvo::test {

namespace {

// Low byte first: 0x1234 is stored as 34 12. The vector must already reach past at + 1.
void put16(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x) {
  v[at] = static_cast<std::uint8_t>(x);
  v[at + 1] = static_cast<std::uint8_t>(x >> 8);
}
void put32(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x) {
  put16(v, at, x & 0xFFFF);
  put16(v, at + 2, x >> 16);
}
std::uint32_t get16(const std::vector<std::uint8_t>& v, std::size_t at) {
  // Bytes beyond the end read as 0, so a field of a short command can be taken without a check.
  return at + 1 < v.size() ? static_cast<std::uint32_t>(v[at] | v[at + 1] << 8) : 0;
}
std::uint32_t get32(const std::vector<std::uint8_t>& v, std::size_t at) {
  return get16(v, at) | get16(v, at + 2) << 16;
}
// Uses up one of the times counted for `key`; false when none is left.
bool takeOne(std::map<std::uint32_t, int>& counts, std::uint32_t key) {
  auto it = counts.find(key);
  if (it == counts.end() || it->second <= 0) return false;
  --it->second;
  return true;
}

}  // namespace

std::uint16_t antFsCrc16(const std::uint8_t* data, std::size_t size, std::uint16_t seed) {
  // Bit by bit, unlike the library's table: the two must agree.
  std::uint16_t crc = seed;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // The low bit goes first: with seed 0, the single byte 0x01 gives 0xC0C1. A result passed on
    // as the seed for the bytes that follow equals one pass over both parts, which resumed
    // transfers rely on.
    for (int b = 0; b < 8; ++b) crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

std::vector<std::uint8_t> AntFsDirectoryWriter::finish() const {
  std::vector<std::uint8_t> out(16 + 16 * entries_.size(), 0);
  out[0] = 1;   // version
  out[1] = 16;  // entry length
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    const std::size_t at = 16 + 16 * i;
    put16(out, at, e.index);
    out[at + 2] = e.dataType;
    out[at + 3] = e.subType;
    put16(out, at + 4, e.number);
    out[at + 6] = e.specificFlags;
    out[at + 7] = e.generalFlags;
    put32(out, at + 8, e.size);
    put32(out, at + 12, e.timestamp);
  }
  return out;
}

AntFsClient::AntFsClient(const Config& c) : config(c), frequency_(c.searchFrequency) {}

std::vector<std::uint8_t> AntFsClient::beacon() {
  std::vector<std::uint8_t> b(8, 0);
  b[0] = 0x43;
  std::uint8_t state = state_;
  // With fallBackToLinkAfter at 3, three beacons show state 2 and later ones state 0, while state_
  // itself stays 2. Beacons at the head of a response count too, and a negative value turns this
  // off.
  if (state_ == 2 && switches.fallBackToLinkAfter >= 0 && transportBeacons_++ >= switches.fallBackToLinkAfter) {
    state = 0;
  }
  const bool hasData = files.size() > 1;
  b[1] = static_cast<std::uint8_t>((config.periodCode & 7) | (config.pairing ? 0x08 : 0) | 0x10 | (hasData ? 0x20 : 0));
  b[2] = state;
  b[3] = config.pairing ? 2 : 3;
  if (state == 0) {
    put16(b, 4, config.deviceType);
    put16(b, 6, config.manufacturer);
  } else {
    put32(b, 4, hostSerial_);
  }
  return b;
}

void AntFsClient::passPeriod(bool sending) {
  if (state_ == 0 || sending || !responses_.empty()) {
    quietPeriods_ = 0;
    return;
  }
  // With linkTimeoutPeriods at 3, the third quiet period in a row drops the link. A waiting
  // response or a period spent sending starts the count again.
  if (++quietPeriods_ < config.linkTimeoutPeriods) return;
  state_ = 0;
  frequency_ = config.searchFrequency;
  quietPeriods_ = 0;
}

bool AntFsClient::receivedAck(const std::vector<std::uint8_t>& page) {
  if (switches.silent) return false;
  quietPeriods_ = 0;
  command(page);
  return true;
}

bool AntFsClient::receivedBurst(const std::vector<std::uint8_t>& bytes) {
  if (switches.silent) return false;
  quietPeriods_ = 0;
  command(bytes);
  return true;
}

std::vector<std::vector<std::uint8_t>> AntFsClient::takeResponseBurst() {
  std::vector<std::vector<std::uint8_t>> packets;
  if (responses_.empty() || switches.silent) return packets;
  std::vector<std::uint8_t> body = std::move(responses_.front());
  responses_.pop_front();
  // The beacon is made only now, after the command was carried out, so it shows the state that
  // command led to.
  packets.push_back(beacon());
  for (std::size_t at = 0; at < body.size(); at += 8) {
    std::vector<std::uint8_t> p(8, 0);
    for (std::size_t i = 0; i < 8 && at + i < body.size(); ++i) p[i] = body[at + i];
    packets.push_back(p);
  }
  if (switches.damagedResponse != 0 && body.size() > 1 && body[1] == switches.damagedResponse) {
    switches.damagedResponse = 0;
    const auto cut = static_cast<std::size_t>(std::max(switches.cutPackets, 0));
    // The beacon always stays: of 5 packets, a cut of 2 leaves 3, and a cut of 4 or more leaves 1.
    packets.resize(packets.size() > cut + 1 ? packets.size() - cut : 1);
    // An emptied packet is lost on the air: the dongle gives it its sequence number but sends nothing.
    const auto from = static_cast<std::size_t>(std::max(switches.lostFrom, 1));
    for (std::size_t i = from; i < from + static_cast<std::size_t>(std::max(switches.lost, 0)); ++i) {
      if (i + 1 < packets.size()) packets[i].clear();
    }
  }
  return packets;
}

void AntFsClient::respond(std::vector<std::uint8_t> body) {
  body.resize((body.size() + 7) / 8 * 8, 0);
  responses_.push_back(std::move(body));
}

void AntFsClient::command(const std::vector<std::uint8_t>& c) {
  if (c.size() < 8 || c[0] != 0x44) return;
  // Recorded before the command is looked at further, so one that is then ignored still shows up
  // here.
  commands.push_back(c);
  switch (c[1]) {
    case 0x02:  // link
      if (state_ != 0) return;
      frequency_ = c[2];
      hostSerial_ = get32(c, 4);
      state_ = 1;
      transportBeacons_ = 0;
      break;
    case 0x03:  // disconnect
      state_ = 0;
      frequency_ = config.searchFrequency;
      break;
    case 0x04: {  // authenticate
      const std::uint8_t type = c[2];
      const std::uint8_t length = c[3];
      std::vector<std::uint8_t> r(8, 0);
      r[0] = 0x44;
      r[1] = 0x84;
      put32(r, 4, config.serialNumber);
      std::vector<std::uint8_t> text;
      std::uint8_t code = 2;
      if (type == 1) {
        code = 1;
        text.assign(config.friendlyName.begin(), config.friendlyName.end());
      } else if (!switches.rejectAuthentication && type == 2 && config.pairing) {
        code = 1;
        text = config.passkey;
      } else if (!switches.rejectAuthentication && type == 3 && c.size() >= 8u + length &&
                 std::vector<std::uint8_t>(c.begin() + 8, c.begin() + 8 + length) == config.passkey) {
        code = 1;
      }
      r[2] = code;
      r[3] = static_cast<std::uint8_t>(text.size());
      r.insert(r.end(), text.begin(), text.end());
      // Asking for the name, type 1, succeeds without changing the state; only pairing or a
      // matching passkey moves on to 2.
      if (code == 1 && type != 1) state_ = 2;
      respond(r);
      break;
    }
    case 0x09: download(c); break;
    case 0x0A: uploadRequest(c); break;
    case 0x0C: uploadData(c); break;
    case 0x0B: {
      const auto index = static_cast<std::uint16_t>(get16(c, 2));
      const bool known = files.count(index) != 0;
      if (known) {
        files.erase(index);
        erased.push_back(index);
      }
      std::vector<std::uint8_t> r(8, 0);
      r[0] = 0x44;
      r[1] = 0x8B;
      r[2] = known ? 0 : 1;
      respond(r);
      break;
    }
    case 0x0D: {
      std::vector<std::uint8_t> r(c.begin(), c.end());
      r[1] = 0x8D;
      if (switches.manualReplySize != 0) {
        // A reply of its own: the command's header, then bytes i mod 251.
        r.resize(8 + switches.manualReplySize);
        for (std::uint32_t i = 0; i < switches.manualReplySize; ++i) r[8 + i] = static_cast<std::uint8_t>(i % 251);
        // The count of 8-byte packets in the data, less one: 20 bytes fill 3 packets, so 2 is
        // stored.
        put16(r, 6, static_cast<std::uint16_t>((switches.manualReplySize + 7) / 8 - 1));
      }
      respond(r);
      break;
    }
    default: break;
  }
}

void AntFsClient::download(const std::vector<std::uint8_t>& c) {
  if (c.size() < 16) return;
  const auto index = static_cast<std::uint16_t>(get16(c, 2));
  const std::uint32_t offset = get32(c, 4);
  const bool initial = c[9] != 0;
  const auto seed = static_cast<std::uint16_t>(get16(c, 10));
  const std::uint32_t hostMax = get32(c, 12);
  downloadRequests.push_back({index, offset, initial});
  // The request is already recorded, so a test can count attempts that got no answer. Index 0, the
  // directory, is exempt.
  if (index != 0 && offset >= switches.unansweredFrom) return;
  std::vector<std::uint8_t> r(16, 0);
  r[0] = 0x44;
  r[1] = 0x89;
  auto it = files.find(index);
  std::uint8_t code = 0;
  if (switches.rejectDownload) {
    code = switches.rejectDownload;
  } else if (it == files.end()) {
    code = 1;
  } else if (offset > it->second.size()) {
    code = 4;
  } else if (!initial && offset > 0) {
    bool forced = switches.crcMismatches > 0 && (switches.crcMismatchIndex < 0 || switches.crcMismatchIndex == index);
    if (forced) --switches.crcMismatches;
    if (index != 0 && takeOne(switches.crcMismatchesAt, offset)) forced = true;
    // A continued download must bring the CRC of the first `offset` bytes, which shows that both
    // sides hold the same beginning.
    if (forced || antFsCrc16(it->second.data(), offset) != seed) code = 5;
  }
  r[2] = code;
  if (code != 0) {
    r.resize(24, 0);
    respond(r);
    return;
  }
  const std::vector<std::uint8_t>& file = it->second;
  const bool stalled = index != 0 && offset >= std::min(switches.emptyBlocksFrom, switches.firstBlockFrom);
  const std::uint32_t at = stalled && offset >= switches.firstBlockFrom ? 0 : offset;
  std::uint32_t n = static_cast<std::uint32_t>(file.size()) - at;
  // A limit of 0 means none. With a file of 1000 bytes, offset 600 and maxBlock 256, 400 bytes
  // remain and 256 are sent.
  if (config.maxBlock && n > config.maxBlock) n = config.maxBlock;
  if (hostMax && n > hostMax) n = hostMax;
  if (stalled && offset >= switches.emptyBlocksFrom) n = 0;
  put32(r, 4, n);
  put32(r, 8, at);
  const bool announced =
      switches.announcedFileSize && (switches.announcedFileIndex < 0 || switches.announcedFileIndex == index);
  put32(r, 12, announced ? switches.announcedFileSize : static_cast<std::uint32_t>(file.size()));
  r.insert(r.end(), file.begin() + at, file.begin() + at + n);
  // The footer's CRC is taken from the file and not from r, so this flipped bit makes the block
  // fail the host's check.
  if (index != 0 && n > 0 && takeOne(switches.damagedBlocksAt, at)) r[16] ^= 0x40;
  r.resize((r.size() + 7) / 8 * 8, 0);
  std::vector<std::uint8_t> footer(8, 0);
  // Covers the file from byte 0 to the end of this block, not the block alone, and so is the seed
  // the next request has to bring.
  put16(footer, 6, antFsCrc16(file.data(), at + n));
  r.insert(r.end(), footer.begin(), footer.end());
  respond(r);
  if (index == 0 && !switches.directoryAfterBlocks.empty()) {
    files[0] = std::move(switches.directoryAfterBlocks.front());
    switches.directoryAfterBlocks.pop_front();
  }
}

void AntFsClient::uploadRequest(const std::vector<std::uint8_t>& c) {
  if (c.size() < 16) return;
  uploadIndex_ = static_cast<std::uint16_t>(get16(c, 2));
  uploadEnd_ = get32(c, 4);
  std::vector<std::uint8_t>& held = uploadBuffers_[uploadIndex_];
  const std::uint32_t from = get32(c, 12);
  // 0xFFFFFFFF continues from what is held. A smaller offset cuts the buffer back to it, and a
  // larger one changes nothing.
  if (from != 0xFFFFFFFFu && from < held.size()) held.resize(from);
  std::vector<std::uint8_t> r(24, 0);
  r[0] = 0x44;
  r[1] = 0x8A;
  r[2] = switches.rejectUpload;
  put32(r, 4, static_cast<std::uint32_t>(held.size()));
  put32(r, 8, 1u << 20);
  put32(r, 12, config.uploadMaxBlock);
  put16(r, 22, switches.badResumeCrc ? 0xBEEF : antFsCrc16(held.data(), held.size()));
  respond(r);
}

void AntFsClient::uploadData(const std::vector<std::uint8_t>& c) {
  if (c.size() < 16) return;  // header and footer: an upload of 0 bytes has nothing between
  const auto seed = static_cast<std::uint16_t>(get16(c, 2));
  const std::uint32_t offset = get32(c, 4);
  std::vector<std::uint8_t>& held = uploadBuffers_[uploadIndex_];
  const std::uint32_t n = uploadEnd_ > offset ? uploadEnd_ - offset : 0;
  const std::size_t available = c.size() - 16;
  // Leaves out the padding: with uploadEnd_ 100 and offset 90, 10 bytes are due, so of 16 data
  // bytes the last 6 are ignored.
  const std::size_t take = n < available ? n : available;
  const std::uint8_t* data = c.data() + 8;
  const auto crc = static_cast<std::uint16_t>(get16(c, c.size() - 2));
  std::vector<std::uint8_t> r(8, 0);
  r[0] = 0x44;
  r[1] = 0x8C;
  if (antFsCrc16(data, take, seed) != crc || offset > held.size()) {
    r[2] = 1;
  } else {
    // Cutting back to the offset lets a repeated block replace its earlier copy. An offset past
    // the end was refused above, since resize would fill the gap with zeros.
    held.resize(offset);
    held.insert(held.end(), data, data + take);
    if (held.size() >= uploadEnd_) {
      uploads.push_back({uploadIndex_, held});
      held.clear();
    }
  }
  respond(r);
}

}  // namespace kelvo::test
