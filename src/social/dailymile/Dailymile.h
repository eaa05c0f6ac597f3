#pragma once
// Dailymile: the client of the Dailymile training log. Class-level operations
// keep the account and automatic-entry settings (the single-row table
// "dailymile", cached in DailymileGlobals), sign the user in through the
// browser (token in the redirect's fragment) and run the ride's automatic
// entries. An instance is one API call in flight: the caller holds it until its
// delegate has been told, and cancels it before dropping it early.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/net/HTTPAsyncConnection.h"
#include "gfx/Image.h"
#include "ns/Error.h"
#include "ns/Value.h"

namespace kelvo {

class Dailymile;
class AutoMessageRunHandler;

struct DailymileApiDelegate {
  virtual ~DailymileApiDelegate() = default;
  // response: a dictionary or array for JSON, a string for text, a dictionary for form fields, else null.
  virtual void dailymileApiSucceeded_response(Dailymile*, const ns::Value& /*response*/) {}
  virtual void dailymileApiFailed_error_textResponse_textContentType(
      Dailymile*, const std::optional<ns::Error>& /*error*/, const std::optional<std::string>& /*textResponse*/,
      const std::optional<std::string>& /*textContentType*/) {}
};

inline constexpr const char* kDailymilePostNotification = "DailymilePostNotification";
inline constexpr std::int32_t kDailymileAnnouncementsTypeOff = 0;
inline constexpr std::int32_t kDailymileAnnouncementsTypeAll = 1;
// Failure texts are cut to this many characters.
inline constexpr std::size_t kDailymileMaxTextResponse = 512;
// The text cut to kDailymileMaxTextResponse characters, never inside a UTF-8 sequence.
std::string DailymileCutText(const std::string& text);

class Dailymile : public HTTPAsyncConnectionDelegate {
 public:
  Dailymile() = default;
  ~Dailymile() override;
  Dailymile(const Dailymile&) = delete;
  Dailymile& operator=(const Dailymile&) = delete;

  void setAlertOnError(bool alert) { alertOnError_ = alert; }
  bool alertOnError() const { return alertOnError_; }
  void setDelegate(DailymileApiDelegate* delegate) { delegate_ = delegate; }
  // Seconds the whole of each later request (a ride's entry, its track) may take; 0: only the connection's own
  // timeout.
  void setTimeLimit(double seconds) { timeLimit_ = seconds; }
  DailymileApiDelegate* delegate() const { return delegate_; }

  // ---- API calls (each cancels the instance's previous request) ----
  void apiMe();
  void apiPersonEntries();
  void apiFriendsEntries();
  void apiNote(const std::string& text);
  void apiEntry_comment(const std::string& entryID, const std::string& text);
  void apiDeleteEntry(const std::string& entryID);
  // POSTs a new entry for the ride, or PUTs to the ride's stored entry; the track follows.
  void apiEntriesWithRunID_title_message_feel(std::int32_t runID, const std::string& title, const std::string& message,
                                              std::int32_t feel);
  // The same with the body built before (as the ride was at its event).
  void apiEntriesWithRunID_json(std::int32_t runID, const std::string& json);
  // The body of a ride's entry (JSON text).
  static std::string jsonForRunID_title_message_feel(std::int32_t runID, const std::string& title,
                                                     const std::string& message, std::int32_t feel);
  // Stops both requests; no delegate call follows.
  void cancel();

  HTTPAsyncConnection* connection() const { return connection_.get(); }
  HTTPAsyncConnection* connectionPutTrack() const { return connectionPutTrack_.get(); }

  void httpAsyncConnectionDidFinish(HTTPAsyncConnection* connection) override;
  void httpAsyncConnection_didFailWithError(HTTPAsyncConnection* connection, const ns::Error& error) override;

  // ---- settings (Dailymile.cpp) ----
  static bool dailymileEnabled();
  static void setDailymileEnabled(bool on);
  static std::string accessToken();
  static void setAccessToken(const std::string& token);
  static std::string username();
  static void setUsername(const std::string& name);
  static std::string displayName();
  static void setDisplayName(const std::string& name);
  // Event switches and item lists by send type (0 start, 1 stop, 2 continue, 3 done, 4 time, 5 distance).
  static bool sendOnStart();
  static void setSendOnStart(bool on);
  static bool sendOnStop();
  static void setSendOnStop(bool on);
  static bool sendOnContinue();
  static void setSendOnContinue(bool on);
  static bool sendOnDone();
  static void setSendOnDone(bool on);
  static std::int32_t sendAtTimeInterval();
  static void setSendAtTimeInterval(std::int32_t id);
  static std::int32_t sendAtDistanceInterval();
  static void setSendAtDistanceInterval(std::int32_t id);
  static std::string titleItemsWithType(std::int32_t type);
  static void setTitleItems_withType(const std::string& items, std::int32_t type);
  static std::string messageItemsWithType(std::int32_t type);
  static void setMessageItems_withType(const std::string& items, std::int32_t type);
  // The same lists by message type.
  static void setSendOnStartTitleItems(const std::string& items) { setTitleItems_withType(items, 0); }
  static void setSendOnStartMessageItems(const std::string& items) { setMessageItems_withType(items, 0); }
  static void setSendOnStopTitleItems(const std::string& items) { setTitleItems_withType(items, 1); }
  static void setSendOnStopMessageItems(const std::string& items) { setMessageItems_withType(items, 1); }
  static void setSendOnContinueTitleItems(const std::string& items) { setTitleItems_withType(items, 2); }
  static void setSendOnContinueMessageItems(const std::string& items) { setMessageItems_withType(items, 2); }
  static void setSendOnDoneTitleItems(const std::string& items) { setTitleItems_withType(items, 3); }
  static void setSendOnDoneMessageItems(const std::string& items) { setMessageItems_withType(items, 3); }
  static void setSendAtTimeIntervalTitleItems(const std::string& items) { setTitleItems_withType(items, 4); }
  static void setSendAtTimeIntervalMessageItems(const std::string& items) { setMessageItems_withType(items, 4); }
  static void setSendAtDistanceIntervalTitleItems(const std::string& items) { setTitleItems_withType(items, 5); }
  static void setSendAtDistanceIntervalMessageItems(const std::string& items) { setMessageItems_withType(items, 5); }
  // Always off with the interface in Japanese.
  static std::int32_t dailymileAnnouncementsType();
  static void setDailymileAnnouncementsType(std::int32_t type);
  static std::string userWhiteList();
  static void setUserWhiteList(const std::string& list);
  static bool promptOnDone();
  static void setPromptOnDone(bool on);

  // ---- checks and helpers ----
  static bool dailymileLoggedIn();
  // Switched on, signed in and not offline.
  static bool dailymileFullyEnabled();
  static void dailymileLogout();
  static bool dailymileCheckAndShowErrorAlert(bool show);
  // The title (transport 5) or message (other transports) item list of a send type; nullopt for other types.
  static std::optional<std::string> dailymileGetItemListWithType_transport(std::int32_t type, std::int32_t transport);
  static bool dailymileAutoMessageTypeHasMapLink_enabled(std::int32_t type, bool enabled);
  static bool dailymileAutoMessageTypeHasGPXLink_enabled(std::int32_t type, bool enabled);
  static bool dailymileAnyEnabledAutoMessageTypeHasMapLink();
  static bool dailymileAnyEnabledAutoMessageTypeOtherThanOnDoneHasMapLink();
  static std::string stringForDailymileFeelID(std::int32_t feelID);
  // "feeling_<word>_active.png"; "" outside 0-6.
  static std::string imageNameForDailymileFeelID(std::int32_t feelID);
  // The feel's bundle image; null outside 0-6.
  static std::shared_ptr<gfx::Image> imageForDailymileFeelID(std::int32_t feelID);
  static std::string dailymileActivityTypeForActivityTypeID(std::int32_t activityTypeID);
  static std::string dailymileUnitsForActivityDistanceMeasure(std::int32_t measure);
  static void resetAutoSendSettings();

  // ---- sign-in ----
  // Opens the authorize page in the browser; whether it opened.
  static bool apiAuthorize();
  // Takes the token from the URL the application was opened with.
  static bool handleLogin();
  // The redirect's part: the fragment's fields, "access_token" or "error".
  static bool handleLoginURL(const std::string& url);
  // The fields of the URL's fragment (percent escapes decoded); nullopt without "#".
  static std::optional<std::map<std::string, std::string>> loginFieldsFromURL(const std::string& url);
  static std::string redirectURI();
  static std::string clientID();
  static std::string clientSecret();
  static std::string apiBaseURL();

  // ---- error texts ----
  static std::string messageFromError_textResponse_textContentType_pTitle(
      const std::optional<ns::Error>& error, const std::optional<std::string>& textResponse,
      const std::optional<std::string>& textContentType, std::string* pTitle);
  static void showErrorAlertWithError_textResponse_textContentType(const std::optional<ns::Error>& error,
                                                                   const std::optional<std::string>& textResponse,
                                                                   const std::optional<std::string>& textContentType);
  static void showErrorAlertWithTitle_message(const std::optional<std::string>& title,
                                              const std::optional<std::string>& message);

  static void classInit();
  static void classRelease();

  // ---- the ride's automatic entries (Dailymile+Run.cpp) ----
  // continued: a resume.
  static void startRun(bool continued);
  static void stopRun();
  static void doneRunWithSend(bool send);
  static AutoMessageRunHandler* runHandler();
  // The automatic message dispatch: sends a ride's entry of a message type (0-5) on an instance kept until its
  // reply. The body is built now, as the ride is at the message's event; `feel` is the rider's (0 unless
  // chosen by hand, as the on-done share does).
  static void sendAutoEntry(std::int32_t runID, std::int32_t type, const std::string& title, const std::string& message,
                            std::int32_t feel = 0);
  // The same with the body built earlier (jsonForRunID_title_message_feel), when the message was made.
  static void sendAutoEntryBody(std::int32_t runID, std::int32_t type, const std::string& json);
  static std::size_t autoEntriesInFlight();
  // Every entry on its way cut off or dropped, and said not sent with the reason.
  static void giveUpAutoEntries(const std::string& reason);
  // The entries on their way, named for the rider, the one being sent first.
  static std::vector<std::string> autoEntriesOnTheirWay();

 private:
  void startConnection(const std::string& method, const std::string& pathAndQuery,
                       const std::optional<std::string>& jsonBody);

  bool alertOnError_ = false;
  double timeLimit_ = 0;
  DailymileApiDelegate* delegate_ = nullptr;
  std::shared_ptr<HTTPAsyncConnection> connection_;
  std::shared_ptr<HTTPAsyncConnection> connectionPutTrack_;
  bool sendPostNotification_ = false;
  bool saveRunEntryID_ = false;
  bool putTrack_ = false;
  std::int32_t runID_ = -1;
};

}  // namespace kelvo
