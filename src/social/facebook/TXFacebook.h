#pragma once
// TXFacebook: the Facebook client. The class side keeps the account and the
// automatic-post settings (row 1 of the "facebook" table, cached from classInit
// to classRelease), owns the one session, says whether Facebook may be used,
// connects and logs out, and turns errors into alerts. An instance is one API
// call (publish a wall post, add a comment, set the status) and its request's
// delegate; made with std::make_shared, it is kept alive until its reply came.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ns/Error.h"
#include "social/facebook/FBRequest.h"

namespace kelvo {

class AutoMessageRunHandler;
class Facebook;

inline constexpr std::int32_t kFacebookAnnouncementsTypeOff = 0;
inline constexpr std::int32_t kFacebookAnnouncementsTypeAll = 1;

class TXFacebook : public FBRequestDelegate, public std::enable_shared_from_this<TXFacebook> {
 public:
  TXFacebook() = default;
  ~TXFacebook() override;
  TXFacebook(const TXFacebook&) = delete;
  TXFacebook& operator=(const TXFacebook&) = delete;

  // ---- class side: life and settings ----
  static void classInit();
  static void classRelease();
  static bool facebookEnabled();
  // Restores or clears the session, and switching on refreshes the wall with alerts.
  static void setFacebookEnabled(bool v);
  static std::string accessToken();
  static void setAccessToken(const std::string& v);
  // Seconds since the reference date.
  static double expirationInterval();
  static void setExpirationInterval(double v);
  static std::string uid();
  static void setUID(const std::string& v);
  static std::string userName();
  static void setUserName(const std::string& v);
  static bool postOnStart();
  static void setPostOnStart(bool v);
  static std::string postOnStartItems();
  static void setPostOnStartItems(const std::string& v);
  static bool postOnStop();
  static void setPostOnStop(bool v);
  static std::string postOnStopItems();
  static void setPostOnStopItems(const std::string& v);
  static bool postOnContinue();
  static void setPostOnContinue(bool v);
  static std::string postOnContinueItems();
  static void setPostOnContinueItems(const std::string& v);
  static bool postOnDone();
  static void setPostOnDone(bool v);
  static std::string postOnDoneItems();
  static void setPostOnDoneItems(const std::string& v);
  static std::int32_t postAtTimeInterval();
  // Re-bases the running interval count, so a change mid-ride does not post at once.
  static void setPostAtTimeInterval(std::int32_t v);
  static std::string postAtTimeIntervalItems();
  static void setPostAtTimeIntervalItems(const std::string& v);
  static std::int32_t postAtDistanceInterval();
  static void setPostAtDistanceInterval(std::int32_t v);
  static std::string postAtDistanceIntervalItems();
  static void setPostAtDistanceIntervalItems(const std::string& v);
  // Reading new wall posts aloud: 0 off, 1 all; always 0 with the interface in Japanese.
  static std::int32_t facebookAnnouncementsType();
  static void setFacebookAnnouncementsType(std::int32_t v);
  // Names joined by ","; empty lets everyone pass.
  static std::string userWhiteList();
  static void setUserWhiteList(const std::string& v);
  static bool promptOnDone();
  static void setPromptOnDone(bool v);
  // The ride's first post, which later messages comment on (the "kelvo" row); none when empty.
  static std::optional<std::string> onStartPostID();
  static void setOnStartPostID(const std::optional<std::string>& postID);

  // ---- class side: session ----
  // The edition's application ID (12 decimal digits).
  static std::string appID();
  // The session; null outside classInit .. classRelease.
  static Facebook* facebook();
  static bool facebookConnected();
  // Switched on, connected and the application online.
  static bool facebookFullyEnabled();
  static void facebookConnect();
  static void facebookLogout();
  static bool facebookCheckAndShowErrorAlert(bool show);
  // Restores the stored token into the session, or clears the session's (switched off or offline).
  static void handleSession();

  // ---- class side: automatic posts ----
  // The item list of an automatic message type (0-5); nullopt for any other.
  static std::optional<std::string> facebookGetItemListWithType(std::int32_t type);
  static bool facebookAutoMessageTypeHasMapLink_enabled(std::int32_t type, bool enabled);
  static bool facebookAutoMessageTypeHasGPXLink_enabled(std::int32_t type, bool enabled);
  static bool facebookAnyEnabledAutoMessageTypeHasMapLink();
  static bool facebookAnyEnabledAutoMessageTypeOtherThanOnDoneHasMapLink();
  static void resetAutoPostSettings();
  // continued: the stopped ride is resumed.
  static void startRun(bool continued);
  static void stopRun();
  // Forgets the ride; with post the on-done message is sent.
  static void doneRunWithPost(bool post);
  // The run handler of the automatic posts; null outside classInit .. classRelease.
  static AutoMessageRunHandler* runHandler();

  // ---- class side: errors ----
  static std::string messageFromError_pTitle(const std::optional<ns::Error>& error, std::string* pTitle);
  // Error 190 (expired or revoked token): one alert, then logout; true when handled.
  static bool sessionExpiredWithError(const ns::Error& error);
  static void showErrorAlertWithError(const std::optional<ns::Error>& error);
  static void showErrorAlertWithTitle_message(const std::optional<std::string>& title,
                                              const std::optional<std::string>& message);

  // ---- instance side: one API call ----
  bool showAlertOnError() const { return showAlertOnError_; }
  void setShowAlertOnError(bool show) { showAlertOnError_ = show; }
  void facebookStreamPublishAndSaveOnStartPostID(const std::string& text);
  void facebookAddComment_postID(const std::string& text, const std::string& postID);
  void facebookSetStatus(const std::string& text);
  FBRequest* request() const { return request_.get(); }
  // Called once the call's reply (or failure: its error) has been handled; not for a call that sent nothing.
  void setOnFinished(std::function<void(const std::optional<ns::Error>&)> onFinished) {
    onFinished_ = std::move(onFinished);
  }
  // Seconds the whole of each later call may take (0: only the connection's own timeout).
  void setTimeLimit(double seconds) { timeLimit_ = seconds; }

  void request_didLoad(FBRequest* request, const ns::Value& result) override;
  void request_didFailWithError(FBRequest* request, const ns::Error& error) override;

 private:
  void call(const std::string& method, FBParams params);
  void handleLoad(FBRequest* request, const ns::Value& result);
  void finished(const std::optional<ns::Error>& error);

  bool showAlertOnError_ = false;
  double timeLimit_ = 0;
  std::function<void(const std::optional<ns::Error>&)> onFinished_;
  std::shared_ptr<FBRequest> request_;
};

}  // namespace kelvo
