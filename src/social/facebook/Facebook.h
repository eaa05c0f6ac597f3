#pragma once
// Facebook: the session with Facebook. It holds the user's access token and its
// expiry, obtains them by user-agent authorisation (through another application,
// the browser, or the in-app login dialog), takes the token back from the
// redirect URL, and sends REST method calls and Graph requests as FBRequests.
// Its session delegate is not retained; the login dialog reports to the session.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ns/Date.h"
#include "ns/Error.h"
#include "ns/URL.h"
#include "social/facebook/FBRequest.h"

namespace kelvo {

class FBDialog;
struct FBDialogDelegate;

// Every operation is optional.
struct FBSessionDelegate {
  virtual ~FBSessionDelegate() = default;
  virtual void fbDidLogin() {}
  // cancelled: the user cancelled, rather than the login failing.
  virtual void fbDidNotLogin(bool /*cancelled*/) {}
  virtual void fbDidLogout() {}
};

struct FBLoginDialogDelegate {
  virtual ~FBLoginDialogDelegate() = default;
  // expirationDate: none when the service gave no lifetime.
  virtual void fbDialogLogin_expirationDate(const std::string& token,
                                            const std::optional<ns::Date>& expirationDate) = 0;
  virtual void fbDialogNotLogin(bool cancelled) = 0;
};

// When a token of unlimited lifetime expires.
ns::Date FacebookDistantFuture();

class Facebook : public FBLoginDialogDelegate {
 public:
  // appId: the application ID (decimal digits).
  explicit Facebook(std::string appId);
  ~Facebook() override;
  Facebook(const Facebook&) = delete;
  Facebook& operator=(const Facebook&) = delete;

  // "https://<dialog site>/dialog/", "https://<REST host>/method/", "https://<Graph host>/".
  static std::string kDialogBaseURL();
  static std::string kRestserverBaseURL();
  static std::string kGraphBaseURL();
  // The login site's plain-http address, whose cookies logout deletes.
  static std::string loginSiteURL();

  const std::optional<std::string>& accessToken() const { return accessToken_; }
  void setAccessToken(const std::optional<std::string>& token) { accessToken_ = token; }
  const std::optional<ns::Date>& expirationDate() const { return expirationDate_; }
  void setExpirationDate(const std::optional<ns::Date>& date) { expirationDate_ = date; }
  FBSessionDelegate* sessionDelegate() const { return sessionDelegate_; }
  void setSessionDelegate(FBSessionDelegate* d) { sessionDelegate_ = d; }
  const std::shared_ptr<FBRequest>& request() const { return request_; }
  const std::shared_ptr<FBDialog>& loginDialog() const { return loginDialog_; }
  const std::shared_ptr<FBDialog>& fbDialog() const { return fbDialog_; }
  const std::string& appId() const { return appId_; }
  const std::vector<std::string>& permissions() const { return permissions_; }

  void authorize_delegate(const std::vector<std::string>& permissions, FBSessionDelegate* delegate);
  // appAuth: try the other application; browserAuth: then try the browser. Without
  // background support, or when neither opened, the in-app login dialog shows.
  void authorizeWithFBAppAuth_browserAuth(bool appAuth, bool browserAuth);
  // True when the URL is the session's redirect ("fb<appId>://authorize…") and was handled.
  bool handleOpenURL(const ns::URL& url);
  bool isSessionValid() const;
  void logout(FBSessionDelegate* delegate);

  // timeLimit: seconds the whole exchange may take (0: only the connection's own timeout).
  std::shared_ptr<FBRequest> requestWithMethodName_andParams_andHttpMethod_andDelegate(const std::string& methodName,
                                                                                       FBParams params,
                                                                                       const std::string& httpMethod,
                                                                                       FBRequestDelegate* delegate,
                                                                                       double timeLimit = 0);
  // params must hold "method"; without it nothing is sent (logged) and the result is null.
  std::shared_ptr<FBRequest> requestWithParams_andDelegate(FBParams params, FBRequestDelegate* delegate);
  std::shared_ptr<FBRequest> requestWithGraphPath_andParams_andHttpMethod_andDelegate(const std::string& graphPath,
                                                                                      FBParams params,
                                                                                      const std::string& httpMethod,
                                                                                      FBRequestDelegate* delegate);
  std::shared_ptr<FBRequest> requestWithGraphPath_andParams_andDelegate(const std::string& graphPath, FBParams params,
                                                                        FBRequestDelegate* delegate);
  std::shared_ptr<FBRequest> requestWithGraphPath_andDelegate(const std::string& graphPath,
                                                              FBRequestDelegate* delegate);
  std::shared_ptr<FBRequest> openUrl_params_httpMethod_delegate(const std::string& url, FBParams params,
                                                                const std::string& httpMethod,
                                                                FBRequestDelegate* delegate, double timeLimit = 0);

  void dialog_andDelegate(const std::string& action, FBDialogDelegate* delegate);
  void dialog_andParams_andDelegate(const std::string& action, std::map<std::string, std::string> params,
                                    FBDialogDelegate* delegate);

  void fbDialogLogin_expirationDate(const std::string& token, const std::optional<ns::Date>& expirationDate) override;
  void fbDialogNotLogin(bool cancelled) override;

 private:
  std::optional<std::string> accessToken_;
  std::optional<ns::Date> expirationDate_;
  FBSessionDelegate* sessionDelegate_ = nullptr;
  std::shared_ptr<FBRequest> request_;
  std::shared_ptr<FBDialog> loginDialog_;
  std::shared_ptr<FBDialog> fbDialog_;
  std::string appId_;
  std::vector<std::string> permissions_;
};

}  // namespace kelvo
