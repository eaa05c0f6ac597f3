#pragma once
// External accessories: ea::AccessoryManager, ea::Accessory and ea::Session.
//
// An accessory here is a byte pipe behind a descriptor: one end of a
// socketpair whose other end a test drives (FakeDongle), or a serial tty in
// raw mode by hand. Whoever attaches it to the manager hands the descriptor
// over; it is closed when the accessory and every stream of its sessions are
// gone. A session opens an input and an output ns::Stream on the pipe; the
// streams report has-bytes, has-space, error and end on the run loop they are
// scheduled on (schedule them before opening), and their read/write and
// has-bytes/has-space calls may come from any thread.
//
// Connect and disconnect are announced on the main loop's next pass: the
// notifications (once registerForLocalNotifications was called) and the
// accessory delegate's accessoryDidDisconnect.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ns/Object.h"
#include "ns/Stream.h"

namespace ea {

inline constexpr const char* EAAccessoryDidConnectNotification = "EAAccessoryDidConnectNotification";
inline constexpr const char* EAAccessoryDidDisconnectNotification = "EAAccessoryDidDisconnectNotification";
// userInfo key of both notifications: the accessory (an ns::Object in the ns::Value).
inline constexpr const char* EAAccessoryKey = "EAAccessoryKey";

// The sensor dongle's name and accessory protocol, from the build configuration.
const char* dongleAccessoryName();
const char* dongleProtocolString();

class Accessory;
struct AccessoryPipe;

struct AccessoryDelegate {
  virtual ~AccessoryDelegate() = default;
  virtual void accessoryDidDisconnect(Accessory* accessory) { (void)accessory; }
};

class Accessory : public ns::Object {
  KELVO_CLASS_NAMED("EAAccessory", ns::Object)

 public:
  // Takes over fd (made non-blocking here).
  Accessory(std::string name, std::vector<std::string> protocolStrings, int fd);
  ~Accessory() override;
  Accessory(const Accessory&) = delete;
  Accessory& operator=(const Accessory&) = delete;

  const std::string& name() const { return name_; }
  const std::vector<std::string>& protocolStrings() const { return protocolStrings_; }
  bool isConnected() const { return connected_.load(); }
  unsigned connectionID() const { return connectionID_; }
  // Not retained; clear it before the delegate goes.
  AccessoryDelegate* delegate() const;
  void setDelegate(AccessoryDelegate* delegate);

 private:
  friend class AccessoryManager;
  friend class Session;
  std::string name_;
  std::vector<std::string> protocolStrings_;
  unsigned connectionID_ = 0;
  std::shared_ptr<AccessoryPipe> pipe_;
  std::atomic<bool> connected_{true};
  std::atomic<bool> sessionOpen_{false};
  mutable std::mutex mutex_;
  AccessoryDelegate* delegate_ = nullptr;
};

class AccessoryManager {
 public:
  static AccessoryManager& sharedAccessoryManager();

  std::vector<std::shared_ptr<Accessory>> connectedAccessories() const;
  void registerForLocalNotifications();
  void unregisterForLocalNotifications();

  // Plugs in an accessory behind fd (taken over); announced on the main loop's next pass.
  std::shared_ptr<Accessory> attachAccessory(std::string name, std::vector<std::string> protocolStrings, int fd);
  // A serial tty (or pty) set to raw mode, as the sensor dongle; nullptr (logged) when it cannot be opened.
  std::shared_ptr<Accessory> attachTty(const std::string& path);
  // Unplugs it: no new sessions; open streams see the end when the other side closes.
  void detachAccessory(const std::shared_ptr<Accessory>& accessory);

  // Tests: forget every accessory and the registration.
  static void resetForTesting();

 private:
  AccessoryManager() = default;
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<Accessory>> accessories_;
  bool registered_ = false;
  unsigned nextConnectionID_ = 1;
};

class Session {
 public:
  // Nullptr when the accessory is gone, does not speak the protocol or already has a session.
  static std::shared_ptr<Session> initWithAccessory_forProtocol(const std::shared_ptr<Accessory>& accessory,
                                                                const std::string& protocolString);
  ~Session();  // closes both streams and frees the accessory for a new session
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  const std::shared_ptr<Accessory>& accessory() const { return accessory_; }
  const std::string& protocolString() const { return protocolString_; }
  const std::shared_ptr<ns::InputStream>& inputStream() const { return inputStream_; }
  const std::shared_ptr<ns::OutputStream>& outputStream() const { return outputStream_; }

 private:
  Session() = default;
  std::shared_ptr<Accessory> accessory_;
  std::string protocolString_;
  std::shared_ptr<ns::InputStream> inputStream_;
  std::shared_ptr<ns::OutputStream> outputStream_;
};

}  // namespace ea
