#pragma once
// kelvo::test::AntFsClient: an ANT-FS client device on the air, for the
// FakeDongle's chip model (FakeDongle::addAntFsClient) and for tests that
// drive the host alone. It beacons (link, authentication, transport), answers
// link, serial-number, pairing and passkey authentication, downloads with
// 0x89 bursts (header, data, footer with the CRC of the data from the file
// start), uploads, erase, manual transfers and disconnect. Its files are
// byte vectors; index 0 is the directory (AntFsDirectoryWriter).
//
// Not thread-safe by itself: the FakeDongle calls it under its lock.

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace kelvo::test {

// Builds an ANT-FS directory: a 16-byte header, then one 16-byte entry per file.
class AntFsDirectoryWriter {
 public:
  struct Entry {
    std::uint16_t index;
    std::uint8_t dataType;
    std::uint8_t subType;
    std::uint16_t number;
    std::uint8_t specificFlags;
    std::uint8_t generalFlags;
    std::uint32_t size;
    std::uint32_t timestamp;  // seconds since 1989-12-31 00:00
  };
  void add(const Entry& entry) { entries_.push_back(entry); }
  std::vector<std::uint8_t> finish() const;

 private:
  std::vector<Entry> entries_;
};

std::uint16_t antFsCrc16(const std::uint8_t* data, std::size_t size, std::uint16_t seed = 0);

class AntFsClient {
 public:
  struct Config {
    std::uint16_t antDeviceNumber = 4321;
    std::uint8_t antDeviceType = 1;
    std::uint16_t deviceType = 119;  // ANT-FS device type in link beacons
    std::uint16_t manufacturer = 15;
    std::uint32_t serialNumber = 0x01020304;
    std::string friendlyName = "Scale";
    std::vector<std::uint8_t> passkey = {1, 2, 3, 4, 5, 6, 7, 8};
    bool pairing = false;  // pairing-enabled bit; authentication by pairing hands out the passkey
    std::uint8_t periodCode = 4;
    std::uint8_t searchFrequency = 57;
    std::uint32_t maxBlock = 0;            // bytes per download block, 0 = whole file
    std::uint32_t uploadMaxBlock = 65536;  // bytes per upload block the client accepts
    // Beacon periods a linked client waits for a word from the host before it drops back to
    // link state on its search frequency, where a host that lost it can find it again.
    int linkTimeoutPeriods = 80;
  };
  // Faults a test switches on.
  struct Switches {
    bool silent = false;        // no beacons, no answers
    int crcMismatches = 0;      // answer code 5 to this many continuing download requests
    int crcMismatchIndex = -1;  // ... of this file only (-1: any)
    // Code 5 to this many continuing download requests at each offset, as a client whose CRC of the
    // data before it disagrees there.
    std::map<std::uint32_t, int> crcMismatchesAt;
    // The download block at each offset goes out this many times with a data byte changed on the
    // air, its footer keeping the CRC of the true data.
    std::map<std::uint32_t, int> damagedBlocksAt;
    // From this download offset on, blocks carry nothing new: no data bytes (empty), or the data
    // and offset of the first block (first).
    std::uint32_t emptyBlocksFrom = 0xFFFFFFFFu;
    std::uint32_t firstBlockFrom = 0xFFFFFFFFu;
    std::uint32_t unansweredFrom = 0xFFFFFFFFu;  // ... or no answer at all, the client beaconing on
    bool rejectAuthentication = false;           // code 2 to every authentication but the serial-number request
    std::uint8_t rejectDownload = 0;             // a download response code other than 0
    std::uint8_t rejectUpload = 0;
    int fallBackToLinkAfter = -1;         // transport beacons before the client beacons link state again
    std::uint32_t announcedFileSize = 0;  // a file size the download responses claim (0: the true size)
    int announcedFileIndex = -1;          // ... of this file only (-1: any)
    bool badResumeCrc = false;            // upload responses carry a CRC that never matches
    std::uint32_t manualReplySize = 0;    // data bytes of a manual-transfer reply (0: the command is echoed)
    // The next response burst with this id (0x89, 0x8D, ...) is damaged on the air, once:
    std::uint8_t damagedResponse = 0;
    int lostFrom = 0;    // ... losing `lost` packets from this one on (1 = the first after the beacon;
    int lost = 0;        //     never the last), the packets after them keeping their sequence numbers,
    int cutPackets = 0;  // ... or ending this many packets early, its header still announcing them
    // After each block of the directory it sends, the directory becomes the next of these, as a device that
    // rewrites or grows it between blocks; once they are used up it stays as the last one.
    std::deque<std::vector<std::uint8_t>> directoryAfterBlocks;
  };
  struct Upload {
    std::uint16_t index;
    std::vector<std::uint8_t> bytes;
  };
  struct DownloadRequest {
    std::uint16_t index;
    std::uint32_t offset;
    bool initial;
  };

  explicit AntFsClient(const Config& config);

  Config config;
  Switches switches;
  std::map<std::uint16_t, std::vector<std::uint8_t>> files;

  // The client's radio frequency now (search frequency, or the link frequency once linked).
  std::uint8_t frequency() const { return frequency_; }
  std::uint8_t state() const { return state_; }
  // The 8-byte beacon of this period.
  std::vector<std::uint8_t> beacon();
  // One beacon period gone by, `sending` while the client's response burst is on the air.
  void passPeriod(bool sending);
  // An acknowledged message from the host; false when the client was not there to take it.
  bool receivedAck(const std::vector<std::uint8_t>& page);
  // A whole burst from the host (8-byte packets joined).
  bool receivedBurst(const std::vector<std::uint8_t>& bytes);
  // The packets of the next response burst (first one a beacon), or none. An empty packet is lost
  // on the air: it takes its place in the sequence, but nothing is sent.
  std::vector<std::vector<std::uint8_t>> takeResponseBurst();

  std::vector<std::vector<std::uint8_t>> commands;  // every command from the host, as received
  std::vector<DownloadRequest> downloadRequests;
  std::vector<Upload> uploads;
  std::vector<std::uint16_t> erased;

 private:
  void command(const std::vector<std::uint8_t>& bytes);
  void respond(std::vector<std::uint8_t> body);
  void download(const std::vector<std::uint8_t>& c);
  void uploadRequest(const std::vector<std::uint8_t>& c);
  void uploadData(const std::vector<std::uint8_t>& c);

  std::uint8_t state_ = 0;  // 0 link, 1 authentication, 2 transport, 3 busy
  std::uint8_t frequency_;
  std::uint32_t hostSerial_ = 0;
  int transportBeacons_ = 0;
  int quietPeriods_ = 0;  // linked, without a word from the host
  std::deque<std::vector<std::uint8_t>> responses_;
  std::uint16_t uploadIndex_ = 0;
  std::uint32_t uploadEnd_ = 0;
  std::map<std::uint16_t, std::vector<std::uint8_t>> uploadBuffers_;
};

}  // namespace kelvo::test
