/*
 * Carries a browser sign-in through its steps and shows the progress in a settings table.
 * Confirming the action sheet requests a token, its success leads to apiAuthenticate(), and
 * handleSignIn() later turns the return URL into an access-token request whose success ends the
 * sign-in. The steps record their progress in gTwitterSignInState, from which the account row and
 * the footer take their text. The callbacks tell the two requests apart by pointer.
 */
#include "social/twitter/TwitterSettingsVC.h"

#include <algorithm>
#include <vector>

#include "foundation/Analytics.h"
#include "foundation/Globals.h"
#include "foundation/Identity.h"
#include "foundation/ui/ScreenHelpers.h"
#include "ns/Format.h"
#include "ns/NotificationCenter.h"
#include "social/twitter/TwitterFriendsTimeline.h"
#include "social/twitter/TwitterTweetVC.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/NavigationController.h"
#include "ui/TableViewCell.h"

namespace kelvo {

// Being global, the state outlives the screen, so refreshAccountState() and handleSignIn() bring
// it back in line with the stored account.
std::int32_t gTwitterSignInState = kTwitterSignedOut;

TwitterSettingsVC::TwitterSettingsVC(bool popUpOnSignIn)
    : ServiceSettingsVC(
          {"Twitter",
           {"TwitterAnnouncementsTypeOff", "TwitterAnnouncementsTypeRepliesOnly", "TwitterAnnouncementsTypeAll"},
           &Twitter::twitterAnnouncementsType,
           &Twitter::setTwitterAnnouncementsType,
           &Twitter::userWhiteList,
           &Twitter::setUserWhiteList,
           &TwitterSettingsVC::cleanWhiteList}),
      popUpOnSignIn_(popUpOnSignIn) {
  setTitle(LocStr("TwitterSettings"));
  // The handler captures this, so the destructor has to remove the observer.
  ns::NotificationCenter::defaultCenter().addObserver(this, "ApplicationHandleOpenURLNotification",
                                                      [this](const ns::Notification&) { handleSignIn(); });
}

std::shared_ptr<TwitterSettingsVC> TwitterSettingsVC::initWithPopUpOnSignIn(bool popUpOnSignIn) {
  return std::make_shared<TwitterSettingsVC>(popUpOnSignIn);
}

TwitterSettingsVC::~TwitterSettingsVC() {
  ns::NotificationCenter::defaultCenter().removeObserver(this);
  // The sheet is shared and may outlive this screen, so it must not keep a pointer to it.
  if (actionSheet_) actionSheet_->setDelegate(nullptr);
  // Loops over the addresses of the members because a unique_ptr cannot be copied into the list.
  for (auto* call : {&twitterApiRequestToken_, &twitterApiSignInWithTwitter_})
    if (*call) (*call)->cancel();
}

// Takes the member by reference and empties it at once, so the slot is free for a new request
// while the old object lives on in finished_.
void TwitterSettingsVC::releaseCall(std::unique_ptr<Twitter>& call) {
  // The call may be the one whose callback is running: it is freed on the next pass.
  finished_ = std::move(call);
  perform_.after(0, "releaseFinished", [this] { finished_.reset(); });
}

void TwitterSettingsVC::setSignInState(std::int32_t state) {
  gTwitterSignInState = state;
  // Without a loaded view there is no table to refresh; the cells read the state when they are
  // made.
  if (isViewLoaded()) tableView()->reloadData();
}

// Settles the state to signed in or signed out, which drops a pending or failed sign-in from
// display. It does not reload the table.
void TwitterSettingsVC::refreshAccountState() {
  gTwitterSignInState = Twitter::twitterSignedIn() ? kTwitterSignedIn : kTwitterSignedOut;
}

void TwitterSettingsVC::viewDidAppear(bool animated) {
  ui::TableViewController::viewDidAppear(animated);
  Analytics::logEvent("vdaTwitterSettingsVC");
  // A return from the browser that came while this screen was not shown.
  perform_.after(0.1, "handleSignIn", [this] { handleSignIn(); });
}

// Runs on the open-URL notification and again after each appearance, so it has to cope with being
// called when there is nothing to pick up.
void TwitterSettingsVC::handleSignIn() {
  if (Twitter::twitterSignedIn()) {
    setSignInState(kTwitterSignedIn);
    return;
  }
  // The call is kept just for result 2, where a request is under way; otherwise it is destroyed on
  // return.
  auto call = std::make_unique<Twitter>();
  call->setDelegate(this);
  switch (call->apiSignInWithTwitter()) {
    case 2:
      // A newer return URL replaces the request still running, which is cancelled before the
      // assignment destroys it.
      if (twitterApiSignInWithTwitter_) twitterApiSignInWithTwitter_->cancel();
      twitterApiSignInWithTwitter_ = std::move(call);
      setSignInState(kTwitterSigningIn);
      break;
    case 1: setSignInState(kTwitterSignInError); break;
    default:
      // No return URL: an access-token request already on its way keeps going.
      if (!twitterApiSignInWithTwitter_) setSignInState(kTwitterSignedOut);
      break;
  }
}

void TwitterSettingsVC::signInOrOut() {
  if (IsAppOffline(true)) return;
  if (!Twitter::twitterEnabled()) {
    showNotEnabledAlert("TwitterNotEnabledMsg");
    return;
  }
  // The sheet about to be replaced must not report a late tap here.
  if (actionSheet_) actionSheet_->setDelegate(nullptr);
  // Whichever action is offered takes the destructive button's place, so the click handler has a
  // single index to compare.
  const bool signedIn = Twitter::twitterSignedIn();
  actionSheet_ = std::make_shared<ui::ActionSheet>(
      signedIn ? "" : LocStr("TwitterSignInWithTwitter"), this, std::optional<std::string>(LocStr("Cancel")),
      std::optional<std::string>(LocStr(signedIn ? "TwitterSignOutWithTwitter" : "SwitchToBrowser")),
      std::vector<std::string>{});
  showAccountSheet(*actionSheet_);
}

void TwitterSettingsVC::actionSheet_clickedButtonAtIndex(ui::ActionSheet* sheet, std::int32_t buttonIndex) {
  if (buttonIndex != sheet->destructiveButtonIndex()) return;
  // The account is asked again instead of relying on the sheet's wording, as a sign-in may have
  // finished while the sheet was open.
  if (Twitter::twitterSignedIn()) {
    Twitter::twitterSignOut();
    setSignInState(kTwitterSignedOut);
    return;
  }
  if (twitterApiRequestToken_) twitterApiRequestToken_->cancel();
  twitterApiRequestToken_ = std::make_unique<Twitter>();
  twitterApiRequestToken_->setDelegate(this);
  twitterApiRequestToken_->apiRequestToken();
  setSignInState(kTwitterSigningIn);
}

void TwitterSettingsVC::twitterApiSucceeded_response_isDuplicateUpdate(Twitter* twitter, const ns::Value&, bool) {
  if (twitter == twitterApiRequestToken_.get()) {
    releaseCall(twitterApiRequestToken_);
    // After a token arrives the state stays at signing in until the browser returns; if the
    // hand-over fails, it becomes an error.
    setSignInState(Twitter::apiAuthenticate() ? kTwitterSigningIn : kTwitterSignInError);
    return;
  }
  if (twitter != twitterApiSignInWithTwitter_.get()) return;
  releaseCall(twitterApiSignInWithTwitter_);
  // With Twitter switched off the account still shows as signed in, but the screen does not pop
  // and no timeline is requested.
  if (!Twitter::twitterEnabled()) {
    setSignInState(kTwitterSignedIn);
    return;
  }
  if (popUpOnSignIn_) {
    // The navigation controller is looked up when the delay ends, because the screen may have left
    // it by then.
    perform_.after(0.1, "popUp", [this] {
      if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
    });
  }
  setSignInState(Twitter::twitterSignedIn() ? kTwitterSignedIn : kTwitterSignedOut);
  TwitterFriendsTimeline::updateAndShowAlertOnError(false);
}

void TwitterSettingsVC::twitterApiFailed_error_textResponse_textContentType(
    Twitter* twitter, const std::optional<ns::Error>& error, const std::optional<std::string>& textResponse,
    const std::optional<std::string>&) {
  // Worked out before releaseCall() empties the members, since the texts and the slot to release
  // both depend on it.
  const bool requestToken = twitter == twitterApiRequestToken_.get();
  if (!requestToken && twitter != twitterApiSignInWithTwitter_.get()) return;
  // The error's description comes first, then the response text; with neither, the message without
  // a format is used.
  std::optional<std::string> detail = error ? std::optional<std::string>(error->localizedDescription) : textResponse;
  const char* messageFmt = requestToken ? "RequestTokenFailedMessageFmt" : "SignInFailedMessageFmt";
  const char* messagePlain = requestToken ? "RequestTokenFailedMessage" : "SignInFailedMessage";
  const std::string message = detail ? ns::format(LocStr(messageFmt).c_str(), *detail) : LocStr(messagePlain);
  Twitter::showErrorAlertWithTitle_message(LocStr(requestToken ? "RequestTokenFailedTitle" : "SignInFailedTitle"),
                                           message);
  releaseCall(requestToken ? twitterApiRequestToken_ : twitterApiSignInWithTwitter_);
  setSignInState(kTwitterSignInError);
}

// ---- the table ----

std::shared_ptr<ui::TableViewCell> TwitterSettingsVC::tableView_cellForRowAtIndexPath(ui::TableView*,
                                                                                      const ui::IndexPath& path) {
  // Section 2 holds the announcement choices. The identifier below joins section and row into one
  // number, so section 2, row 1 gives 2000001.
  const bool detail = path.section == 2;
  auto cell =
      std::make_shared<ui::TableViewCell>(detail ? ui::kTableViewCellStyleValue1 : ui::kTableViewCellStyleDefault,
                                          ns::format("%d", path.section * 1000000 + path.row));
  cell->setAccessoryType(ui::kTableViewCellAccessoryDisclosureIndicator);
  if (path.section == 0 && path.row == 0) {
    // Indexed by TwitterSignInState, so the order must follow the enum. The error state has the
    // same text as signed out, because a tap then starts a new sign-in.
    static constexpr const char* kTexts[4] = {"TwitterSignInWithTwitter", "TwitterSignOutWithTwitter",
                                              "TwitterSigningInWithTwitter", "TwitterSignInWithTwitter"};
    // Keeps the index inside the four texts whatever the global holds.
    const std::int32_t state = std::clamp(gTwitterSignInState, 0, 3);
    cell->textLabel()->setText(LocStr(kTexts[state]));
    cell->imageView()->setImage(gfx::Image::imageNamed("twitterIcon.png"));
    ShrinkRowTitleToFit(*cell->textLabel());
    if (state == kTwitterSigningIn) {
      auto spinner = std::make_shared<ui::ActivityIndicatorView>(ui::kActivityIndicatorViewStyleGray);
      spinner->startAnimating();
      cell->setAccessoryView(spinner);
    }
  } else if (path.section == 0) {
    // The table is reloaded after a change because the footer of this section depends on the
    // switch.
    setUpSwitchCell(*cell, "TwitterTweetOn", Twitter::twitterEnabled(), [this](bool on) {
      Twitter::setTwitterEnabled(on);
      tableView()->reloadData();
    });
  } else if (path.section == 1) {
    cell->textLabel()->setText(LocStr("TwitterTweetSettings"));
  } else {
    setUpAnnouncementCell(*cell, path.row);
  }
  return cell;
}

std::optional<std::string> TwitterSettingsVC::tableView_titleForFooterInSection(ui::TableView*, std::int32_t section) {
  // The footer tells the account name or the sign-in error; signed out and signing in have none,
  // nor does a switched-off Twitter.
  if (section != 0 || !Twitter::twitterEnabled()) return std::nullopt;
  if (gTwitterSignInState == kTwitterSignedIn)
    return ns::format(LocStr("TwitterSignedInAsFmt").c_str(), Twitter::screenName());
  if (gTwitterSignInState == kTwitterSignInError) return LocStr("TwitterSignInError");
  return std::nullopt;
}

std::shared_ptr<ui::ViewController> TwitterSettingsVC::messageSettingsVC() {
  return std::make_shared<TwitterTweetVC>();
}

std::string TwitterSettingsVC::cleanWhiteList(const std::string& text) { return servicesettings::cleanNameList(text); }

}  // namespace kelvo
