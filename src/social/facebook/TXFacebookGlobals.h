#pragma once
// TXFacebookGlobals: the cached row of the "facebook" settings table, the one
// session with its delegate, and the run handler of the automatic posts; made by
// TXFacebook::classInit and released by TXFacebook::classRelease. Private to the
// Facebook client's sources.

#include <cstdint>
#include <memory>
#include <string>

#include "messaging/AutoMessageRunHandler.h"
#include "social/facebook/FBRequest.h"
#include "social/facebook/Facebook.h"

namespace kelvo {

struct TXFacebookSettings {
  bool facebookEnabled = true;
  std::string accessToken;
  double expirationInterval = 0;
  std::string uid, userName;
  bool postOnStart = true;
  std::string postOnStartItems = "-1";
  bool postOnStop = false;
  std::string postOnStopItems = "-1";
  bool postOnContinue = false;
  std::string postOnContinueItems = "-1";
  bool postOnDone = true;
  std::string postOnDoneItems = "-1";
  std::int32_t postAtTimeInterval = 0;
  std::string postAtTimeIntervalItems = "-1";
  std::int32_t postAtDistanceInterval = 0;
  std::string postAtDistanceIntervalItems = "-1";
  std::int32_t facebookAnnouncementsType = 1;
  std::string userWhiteList;
  bool promptOnDone = false;
};

class TXFacebookGlobals : public FBSessionDelegate, public FBRequestDelegate {
 public:
  TXFacebookGlobals();
  ~TXFacebookGlobals() override;
  TXFacebookGlobals(const TXFacebookGlobals&) = delete;
  TXFacebookGlobals& operator=(const TXFacebookGlobals&) = delete;

  // Reads row 1; keeps the defaults when there is no database or no row.
  void load();

  void fbDidLogin() override;
  void fbDidNotLogin(bool cancelled) override;
  void fbDidLogout() override;
  void request_didLoad(FBRequest* request, const ns::Value& result) override;
  void request_didFailWithError(FBRequest* request, const ns::Error& error) override;

  TXFacebookSettings settings;
  std::unique_ptr<Facebook> facebook;
  // When the automatic posts go out during a ride (transport 1).
  std::unique_ptr<AutoMessageRunHandler> runHandler;

 private:
  void handleOpenURL();
  std::shared_ptr<FBRequest> meRequest_;
};

// Null outside classInit .. classRelease; the settings then read as a new row's.
TXFacebookGlobals* TXFacebookGlobalsShared();

}  // namespace kelvo
