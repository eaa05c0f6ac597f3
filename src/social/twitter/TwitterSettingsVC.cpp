#include "social/twitter/TwitterSettingsVC.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "announcements/Speak.h"
#include "announcements/TXVoice.h"
#include "announcements/VoiceSettingsVC.h"
#include "foundation/Analytics.h"
#include "foundation/Globals.h"
#include "foundation/Identity.h"
#include "ns/Format.h"
#include "ns/NotificationCenter.h"
#include "social/ServiceSettings.h"
#include "social/twitter/TwitterFriendsTimeline.h"
#include "social/twitter/TwitterTweetVC.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/Switch.h"
#include "ui/TabBarController.h"
#include "ui/TableViewCell.h"

namespace kelvo {

std::int32_t gTwitterSignInState = kTwitterSignedOut;

namespace {

constexpr const char* kAnnouncementTypeKeys[3] = {"TwitterAnnouncementsTypeOff", "TwitterAnnouncementsTypeRepliesOnly",
                                                  "TwitterAnnouncementsTypeAll"};

std::string trimmed(const std::string& s) {
  auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  auto b = std::find_if_not(s.begin(), s.end(), blank);
  auto e = std::find_if_not(s.rbegin(), s.rend(), blank).base();
  return b < e ? std::string(b, e) : std::string();
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

TwitterSettingsVC::TwitterSettingsVC(bool popUpOnSignIn)
    : ui::TableViewController(ui::kTableViewStyleGrouped), popUpOnSignIn_(popUpOnSignIn) {
  setTitle(LocStr("TwitterSettings"));
  ns::NotificationCenter::defaultCenter().addObserver(this, "ApplicationHandleOpenURLNotification",
                                                      [this](const ns::Notification&) { handleSignIn(); });
}

std::shared_ptr<TwitterSettingsVC> TwitterSettingsVC::initWithPopUpOnSignIn(bool popUpOnSignIn) {
  return std::make_shared<TwitterSettingsVC>(popUpOnSignIn);
}

TwitterSettingsVC::~TwitterSettingsVC() {
  ns::NotificationCenter::defaultCenter().removeObserver(this);
  if (actionSheet_) actionSheet_->setDelegate(nullptr);
  for (auto* call : {&twitterApiRequestToken_, &twitterApiSignInWithTwitter_})
    if (*call) (*call)->cancel();
}

bool TwitterSettingsVC::japanese() const { return lower(GetSupportedLanguage()) == "ja"; }

void TwitterSettingsVC::releaseCall(std::unique_ptr<Twitter>& call) {
  // The call may be the one whose callback is running: it is freed on the next pass.
  finished_ = std::move(call);
  perform_.after(0, "releaseFinished", [this] { finished_.reset(); });
}

void TwitterSettingsVC::setSignInState(std::int32_t state) {
  gTwitterSignInState = state;
  if (isViewLoaded()) tableView()->reloadData();
}

void TwitterSettingsVC::viewWillAppear(bool animated) {
  ui::TableViewController::viewWillAppear(animated);
  if (auto* nav = navigationController()) nav->navigationBar()->setBarStyle(ui::kBarStyleBlack);
  gTwitterSignInState = Twitter::twitterSignedIn() ? kTwitterSignedIn : kTwitterSignedOut;
  tableView()->reloadData();
}

void TwitterSettingsVC::viewDidAppear(bool animated) {
  ui::TableViewController::viewDidAppear(animated);
  Analytics::logEvent("vdaTwitterSettingsVC");
  // A return from the browser that came while this screen was not shown.
  perform_.after(0.1, "handleSignIn", [this] { handleSignIn(); });
}

void TwitterSettingsVC::handleSignIn() {
  if (Twitter::twitterSignedIn()) {
    setSignInState(kTwitterSignedIn);
    return;
  }
  auto call = std::make_unique<Twitter>();
  call->setDelegate(this);
  switch (call->apiSignInWithTwitter()) {
    case 2:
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
    auto alert = std::make_shared<ui::AlertView>(LocStr("TwitterNotEnabledMsg"), "", nullptr, LocStr("OK"),
                                                 std::vector<std::string>{});
    alert->show();
    return;
  }
  if (actionSheet_) actionSheet_->setDelegate(nullptr);
  const bool signedIn = Twitter::twitterSignedIn();
  actionSheet_ = std::make_shared<ui::ActionSheet>(
      signedIn ? "" : LocStr("TwitterSignInWithTwitter"), this, std::optional<std::string>(LocStr("Cancel")),
      std::optional<std::string>(LocStr(signedIn ? "TwitterSignOutWithTwitter" : "SwitchToBrowser")),
      std::vector<std::string>{});
  if (ui::TabBarController* tabs = tabBarController())
    actionSheet_->showFromTabBar(tabs->tabBar());
  else
    actionSheet_->showInView(view().get());
}

void TwitterSettingsVC::actionSheet_clickedButtonAtIndex(ui::ActionSheet* sheet, std::int32_t buttonIndex) {
  if (buttonIndex != sheet->destructiveButtonIndex()) return;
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
    setSignInState(Twitter::apiAuthenticate() ? kTwitterSigningIn : kTwitterSignInError);
    return;
  }
  if (twitter != twitterApiSignInWithTwitter_.get()) return;
  releaseCall(twitterApiSignInWithTwitter_);
  if (!Twitter::twitterEnabled()) {
    setSignInState(kTwitterSignedIn);
    return;
  }
  if (popUpOnSignIn_) {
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
  const bool requestToken = twitter == twitterApiRequestToken_.get();
  if (!requestToken && twitter != twitterApiSignInWithTwitter_.get()) return;
  const std::string prefix = requestToken ? "RequestTokenFailed" : "SignInFailed";
  std::optional<std::string> detail = error ? std::optional<std::string>(error->localizedDescription) : textResponse;
  const std::string message =
      detail ? ns::format(LocStr(prefix + "MessageFmt").c_str(), *detail) : LocStr(prefix + "Message");
  Twitter::showErrorAlertWithTitle_message(LocStr(prefix + "Title"), message);
  releaseCall(requestToken ? twitterApiRequestToken_ : twitterApiSignInWithTwitter_);
  setSignInState(kTwitterSignInError);
}

// ---- the table ----

std::optional<std::int32_t> TwitterSettingsVC::numberOfSectionsInTableView(ui::TableView*) {
  return japanese() ? 2 : 3;
}

std::int32_t TwitterSettingsVC::tableView_numberOfRowsInSection(ui::TableView*, std::int32_t section) {
  switch (section) {
    case 0: return 2;
    case 1: return 1;
    default: return 3;
  }
}

std::shared_ptr<ui::TableViewCell> TwitterSettingsVC::tableView_cellForRowAtIndexPath(ui::TableView*,
                                                                                      const ui::IndexPath& path) {
  const bool detail = path.section == 2;
  auto cell =
      std::make_shared<ui::TableViewCell>(detail ? ui::kTableViewCellStyleValue1 : ui::kTableViewCellStyleDefault,
                                          ns::format("%d", path.section * 1000000 + path.row));
  cell->setAccessoryType(ui::kTableViewCellAccessoryDisclosureIndicator);
  if (path.section == 0 && path.row == 0) {
    static constexpr const char* kTexts[4] = {"TwitterSignInWithTwitter", "TwitterSignOutWithTwitter",
                                              "TwitterSigningInWithTwitter", "TwitterSignInWithTwitter"};
    const std::int32_t state = std::clamp(gTwitterSignInState, 0, 3);
    cell->textLabel()->setText(LocStr(kTexts[state]));
    cell->imageView()->setImage(gfx::Image::imageNamed("twitterIcon.png"));
    if (state == kTwitterSigningIn) {
      auto spinner = std::make_shared<ui::ActivityIndicatorView>(ui::kActivityIndicatorViewStyleGray);
      spinner->startAnimating();
      cell->setAccessoryView(spinner);
    }
  } else if (path.section == 0) {
    cell->textLabel()->setText(LocStr("TwitterTweetOn"));
    cell->setSelectionStyle(ui::kTableViewCellSelectionStyleNone);
    auto toggle = std::make_shared<ui::Switch>();
    toggle->setOn(Twitter::twitterEnabled());
    ui::Switch* raw = toggle.get();
    toggle->addTarget_action_forControlEvents(
        this,
        [this, raw](ns::Object*) {
          Twitter::setTwitterEnabled(raw->isOn());
          tableView()->reloadData();
        },
        ui::kControlEventValueChanged);
    cell->setAccessoryView(toggle);
  } else if (path.section == 1) {
    cell->textLabel()->setText(LocStr("TwitterTweetSettings"));
  } else if (path.row == 0) {
    cell->textLabel()->setText(LocStr("TwitterAnnounceOn"));
    cell->detailTextLabel()->setText(
        LocStr(kAnnouncementTypeKeys[std::clamp(Twitter::twitterAnnouncementsType(), 0, 2)]));
  } else if (path.row == 1) {
    cell->textLabel()->setText(LocStr("TwitterAnnounceOnly"));
    const std::string list = servicesettings::whiteListRowText(Twitter::userWhiteList());
    cell->detailTextLabel()->setText(list);
  } else {
    cell->textLabel()->setText(LocStr("Voice"));
    cell->detailTextLabel()->setText(servicesettings::voiceRowDetail());
  }
  return cell;
}

std::optional<std::string> TwitterSettingsVC::tableView_titleForFooterInSection(ui::TableView*, std::int32_t section) {
  if (section != 0 || !Twitter::twitterEnabled()) return std::nullopt;
  if (gTwitterSignInState == kTwitterSignedIn)
    return ns::format(LocStr("TwitterSignedInAsFmt").c_str(), Twitter::screenName());
  if (gTwitterSignInState == kTwitterSignInError) return LocStr("TwitterSignInError");
  return std::nullopt;
}

std::optional<ui::IndexPath> TwitterSettingsVC::tableView_willSelectRowAtIndexPath(ui::TableView*,
                                                                                   const ui::IndexPath& path) {
  if (path.section == 0 && path.row == 1) return std::nullopt;
  return path;
}

void TwitterSettingsVC::tableView_didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& path) {
  table->deselectRowAtIndexPath_animated(path, true);
  ui::NavigationController* nav = navigationController();
  if (path.section == 0) {
    signInOrOut();
  } else if (path.section == 1) {
    if (nav) nav->pushViewController_animated(std::make_shared<TwitterTweetVC>(), true);
  } else {
    servicesettings::openAnnouncementRow(this, path.row, "Twitter", this, this);
  }
}

bool TwitterSettingsVC::chooseVC_selectionForRow(ChooseVC*, int row) {
  return Twitter::twitterAnnouncementsType() == row;
}

void TwitterSettingsVC::chooseVC_setSelectionForRow(ChooseVC*, int row) {
  Twitter::setTwitterAnnouncementsType(row);
  if (isViewLoaded()) tableView()->reloadData();
}

std::optional<std::string> TwitterSettingsVC::chooseVC_nameForRow(ChooseVC*, int row) {
  if (row < 0 || row > 2) return std::nullopt;
  return LocStr(kAnnouncementTypeKeys[row]);
}

std::string TwitterSettingsVC::cleanWhiteList(const std::string& text) {
  std::string joined = text;
  std::replace(joined.begin(), joined.end(), '\n', ',');
  std::string out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = joined.find(',', start);
    const std::string name =
        trimmed(joined.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (!name.empty()) out += (out.empty() ? "" : ",") + name;
    if (comma == std::string::npos) return out;
    start = comma + 1;
  }
}

void TwitterSettingsVC::setName(const std::string& name) {
  Twitter::setUserWhiteList(cleanWhiteList(name));
  if (isViewLoaded()) tableView()->reloadData();
}

}  // namespace kelvo
