#pragma once
// Twitter: the class side holds the account and the automatic-tweet settings
// (row 1 of the "twitter" table, cached by TwitterGlobals from classInit to
// classRelease), answers whether the service may be used and shows its error
// alerts. An instance is one caller's handle for API calls: each call kind has
// one signed request (a new call cancels the pending one of its kind only) and
// reports to the delegate, which is not retained; cancel() clears it first.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ns/Date.h"
#include "ns/Decimal.h"
#include "ns/Error.h"
#include "ns/Value.h"
#include "social/OAuth.h"

namespace kelvo {

class AutoMessageRunHandler;
class Twitter;

struct TwitterApiDelegate {
  virtual ~TwitterApiDelegate() = default;
  // The parsed reply: a dictionary of the token replies' fields, or the JSON object.
  virtual void twitterApiSucceeded_response_isDuplicateUpdate(Twitter* twitter, const ns::Value& response,
                                                              bool isDuplicateUpdate) = 0;
  virtual void twitterApiFailed_error_textResponse_textContentType(
      Twitter* twitter, const std::optional<ns::Error>& error, const std::optional<std::string>& textResponse,
      const std::optional<std::string>& textContentType) = 0;
};

class Twitter : public OAuthDelegate {
 public:
  // The API calls, in the order of their table.
  enum ApiMethod {
    kApiRequestToken = 0,
    kApiAuthenticate,
    kApiAccessToken,
    kApiStatusesUpdate,
    kApiStatusesMentions,
    kApiStatusesFriendsTimeline,
    kApiFriendshipsCreate,
    kApiMethodCount
  };
  // "GET" or "POST", and the whole URL of a call.
  static std::string apiMethod(ApiMethod m);
  static std::string apiURL(ApiMethod m);

  Twitter() = default;
  ~Twitter() override;
  Twitter(const Twitter&) = delete;
  Twitter& operator=(const Twitter&) = delete;

  // ---- class side: settings (Twitter.cpp) ----
  static std::string requestToken();
  static void setRequestToken(const std::string& v);
  static std::string requestTokenSecret();
  static void setRequestTokenSecret(const std::string& v);
  static std::string accessToken();
  static void setAccessToken(const std::string& v);
  static std::string accessTokenSecret();
  // A non-empty secret completes a sign-in: the timeline is fetched.
  static void setAccessTokenSecret(const std::string& v);
  static std::string userID();
  static void setUserID(const std::string& v);
  static std::string screenName();
  static void setScreenName(const std::string& v);
  static bool twitterEnabled();
  // Switching on fetches the timeline.
  static void setTwitterEnabled(bool v);
  static bool tweetOnStart();
  static void setTweetOnStart(bool v);
  static bool tweetOnStop();
  static void setTweetOnStop(bool v);
  static bool tweetOnContinue();
  static void setTweetOnContinue(bool v);
  static bool tweetOnDone();
  static void setTweetOnDone(bool v);
  static std::string tweetOnStartItems();
  static void setTweetOnStartItems(const std::string& v);
  static std::string tweetOnStopItems();
  static void setTweetOnStopItems(const std::string& v);
  static std::string tweetOnContinueItems();
  static void setTweetOnContinueItems(const std::string& v);
  static std::string tweetOnDoneItems();
  static void setTweetOnDoneItems(const std::string& v);
  static std::string tweetAtTimeIntervalItems();
  static void setTweetAtTimeIntervalItems(const std::string& v);
  static std::string tweetAtDistanceIntervalItems();
  static void setTweetAtDistanceIntervalItems(const std::string& v);
  static std::int32_t tweetAtTimeInterval();
  // Re-bases the running interval count, so a change mid-ride does not tweet at once.
  static void setTweetAtTimeInterval(std::int32_t v);
  static std::int32_t tweetAtDistanceInterval();
  static void setTweetAtDistanceInterval(std::int32_t v);
  // 0 off, 1 replies to the user only, 2 all; always 0 with the interface in Japanese.
  static std::int32_t twitterAnnouncementsType();
  static void setTwitterAnnouncementsType(std::int32_t v);
  // Names joined by ","; empty lets everyone pass.
  static std::string userWhiteList();
  static void setUserWhiteList(const std::string& v);
  static bool promptOnDone();
  static void setPromptOnDone(bool v);

  // ---- class side: state checks ----
  static bool twitterSignedIn();
  // Signed in, switched on and the application online.
  static bool twitterFullyEnabled();
  // Forgets the access token only; the rest of the account stays stored.
  static void twitterSignOut();
  static bool twitterCheckAndShowErrorAlert(bool show);
  static std::optional<ns::Date> dateFromString(const std::string& text);
  static std::string consumerKey();
  static std::string consumerSecret();

  // ---- class side: automatic tweets (Twitter+Launch.cpp) ----
  static void classInit();
  static void classRelease();
  static void resetAutoTweetSettings();
  // continued: the stopped ride is resumed.
  static void startRun(bool continued);
  static void stopRun();
  // Forgets the ride; with tweet the on-done message is sent.
  static void doneRunWithTweet(bool tweet);
  // The run handler of the automatic tweets; null outside classInit .. classRelease.
  static AutoMessageRunHandler* runHandler();
  // The item list of a message type (0-5); nullopt for any other.
  static std::optional<std::string> twitterGetItemListWithType(std::int32_t type);
  static bool twitterAutoMessageTypeHasMapLink_enabled(std::int32_t type, bool enabled);
  static bool twitterAutoMessageTypeHasGPXLink_enabled(std::int32_t type, bool enabled);
  static bool twitterAnyEnabledAutoMessageTypeHasMapLink();
  static bool twitterAnyEnabledAutoMessageTypeOtherThanOnDoneHasMapLink();

  // ---- class side: sign-in ----
  // Opens the browser on the sign-in page for the stored request token; NO when there is none.
  static bool apiAuthenticate();

  // ---- class side: alerts ----
  static std::string messageFromError_textResponse_textContentType_pTitle(
      const std::optional<ns::Error>& error, const std::optional<std::string>& textResponse,
      const std::optional<std::string>& textContentType, std::string* pTitle);
  static void showErrorAlertWithError_textResponse_textContentType(const std::optional<ns::Error>& error,
                                                                   const std::optional<std::string>& textResponse,
                                                                   const std::optional<std::string>& textContentType);
  static void showErrorAlertWithTitle_message(const std::optional<std::string>& title,
                                              const std::optional<std::string>& message);
  static void showTweetPostFailedAlertWithError_textResponse_textContentType(
      const std::optional<ns::Error>& error, const std::optional<std::string>& textResponse,
      const std::optional<std::string>& textContentType);
  static void showDuplicateAlert();

  // ---- instance side ----
  TwitterApiDelegate* delegate() const { return delegate_; }
  void setDelegate(TwitterApiDelegate* d) { delegate_ = d; }
  bool showAlertOnError() const { return showAlertOnError_; }
  void setShowAlertOnError(bool show) { showAlertOnError_ = show; }

  void apiRequestToken();
  // 0: no return URL of the sign-in; 1: the reply of another sign-in; 2: the access token is asked for.
  std::int32_t apiSignInWithTwitter();
  void apiStatusesUpdateWithStatus_inReplyToStatusID(const std::string& status,
                                                     const std::optional<ns::Decimal>& inReplyToStatusID);
  void apiStatusesMentionsWithSinceID_maxID_pCount_pPage(const std::optional<ns::Decimal>& sinceID,
                                                         const std::optional<ns::Decimal>& maxID,
                                                         const std::int32_t* pCount, const std::int32_t* pPage);
  void apiStatusesFriendsTimelineWithSinceID_maxID_pCount_pPage(const std::optional<ns::Decimal>& sinceID,
                                                                const std::optional<ns::Decimal>& maxID,
                                                                const std::int32_t* pCount, const std::int32_t* pPage);
  void apiStatusesFriendshipsCreateWithScreenName(const std::string& screenName);
  void cancel();
  // A call of this instance went out and its reply (or failure) is still to come.
  bool loading() const;
  // Seconds the whole of each later call may take (0: only the connection's own timeout).
  void setTimeLimit(double seconds) { timeLimit_ = seconds; }

  void oAuthSucceeded_response(OAuth* request, const std::optional<std::string>& response) override;
  void oAuthFailed_error_textResponse_textContentType(OAuth* request, const std::optional<ns::Error>& error,
                                                      const std::optional<std::string>& textResponse,
                                                      const std::optional<std::string>& textContentType) override;

  // Tests fix the nonce and time of the requests through this.
  using OAuthFactory = std::unique_ptr<OAuth> (*)();
  static void setOAuthFactoryForTesting(OAuthFactory factory);

 private:
  enum Kind {
    oAuthApiRequestToken,
    oAuthApiSignInWithTwitter,
    oAuthApiStatusesUpdate,
    oAuthApiStatusesMentions,
    oAuthApiStatusesFriendsTimeline,
    oAuthApiStatusesFriendshipsCreate,
    kKindCount
  };
  OAuth& newRequest(Kind kind);
  void signedCall(Kind kind, ApiMethod method, const OAuth::Params& params);
  void timelineCall(Kind kind, ApiMethod method, const std::optional<ns::Decimal>& sinceID,
                    const std::optional<ns::Decimal>& maxID, const std::int32_t* pCount, const std::int32_t* pPage);
  void tokenReply(Kind kind, const std::optional<std::string>& response);

  TwitterApiDelegate* delegate_ = nullptr;
  bool showAlertOnError_ = false;
  double timeLimit_ = 0;
  std::unique_ptr<OAuth> requests_[kKindCount];
};

}  // namespace kelvo
