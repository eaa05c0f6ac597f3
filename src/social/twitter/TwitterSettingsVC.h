#pragma once
// TwitterSettingsVC: sign in and out, Twitter on or off, the automatic tweet
// settings and which statuses are read aloud. The sign-in goes through the
// browser: the request token is kept in the settings row, so the return URL may
// arrive in a later run of the application; it is picked up on the open-URL
// notification and 0.1 s after each appearance. Settings are stored at once.

#include <cstdint>
#include <memory>
#include <string>

#include "ns/PerformQueue.h"
#include "social/ServiceSettings.h"
#include "social/twitter/Twitter.h"
#include "ui/ActionSheet.h"

namespace kelvo {

// The sign-in's progress, one value for the whole application.
enum TwitterSignInState { kTwitterSignedOut = 0, kTwitterSignedIn = 1, kTwitterSigningIn = 2, kTwitterSignInError = 3 };
extern std::int32_t gTwitterSignInState;

class TwitterSettingsVC : public ServiceSettingsVC, public TwitterApiDelegate, public ui::ActionSheetDelegate {
  KELVO_CLASS(TwitterSettingsVC, ServiceSettingsVC)
 public:
  // popUpOnSignIn: go back to the previous screen once a sign-in completes.
  explicit TwitterSettingsVC(bool popUpOnSignIn);
  static std::shared_ptr<TwitterSettingsVC> initWithPopUpOnSignIn(bool popUpOnSignIn);
  ~TwitterSettingsVC() override;

  // Answers the return URL of the browser, if one is pending.
  void handleSignIn();
  // The sign-in cell's tap.
  void signInOrOut();
  void setSignInState(std::int32_t state);
  ui::ActionSheet* actionSheet() const { return actionSheet_.get(); }

  void viewDidAppear(bool animated) override;

  std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  std::optional<std::string> tableView_titleForFooterInSection(ui::TableView*, std::int32_t section) override;

  void twitterApiSucceeded_response_isDuplicateUpdate(Twitter* twitter, const ns::Value& response,
                                                      bool isDuplicateUpdate) override;
  void twitterApiFailed_error_textResponse_textContentType(Twitter* twitter, const std::optional<ns::Error>& error,
                                                           const std::optional<std::string>& textResponse,
                                                           const std::optional<std::string>& textContentType) override;

  void actionSheet_clickedButtonAtIndex(ui::ActionSheet* sheet, std::int32_t buttonIndex) override;

  // What the white list's editor stores: newlines and commas separate names; blanks around them and empty
  // names go.
  static std::string cleanWhiteList(const std::string& text);

 protected:
  void refreshAccountState() override;
  void accountRowTapped() override { signInOrOut(); }
  std::shared_ptr<ui::ViewController> messageSettingsVC() override;

 private:
  void releaseCall(std::unique_ptr<Twitter>& call);

  bool popUpOnSignIn_;
  std::unique_ptr<Twitter> twitterApiRequestToken_;
  std::unique_ptr<Twitter> twitterApiSignInWithTwitter_;
  // Calls that ended from their own callback, freed on the next pass.
  std::unique_ptr<Twitter> finished_;
  std::shared_ptr<ui::ActionSheet> actionSheet_;
  ns::PerformQueue perform_;
};

}  // namespace kelvo
