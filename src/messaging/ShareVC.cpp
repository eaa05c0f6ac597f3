/*
 * Turns a ride's on-done texts into posts that the user can edit and send by hand, and finishes
 * the ride when it is opened for that. One process-wide object holds the mode and the ride, picks
 * the enabled services, and presents either a single form or a menu. A single form reports back to
 * that object, which sends at once. The menu keeps its own copies of the texts, is itself the
 * delegate of the forms it opens, and sends when its Share is pressed. Both routes then finish an
 * on-done ride and queue the files that the texts link to.
 */
#include "messaging/ShareVC.h"

#include <bitset>
#include <functional>
#include <utility>

#include "foundation/Analytics.h"
#include "foundation/AppShell.h"
#include "foundation/Applog.h"
#include "foundation/Helpers.h"
#include "foundation/Identity.h"
#include "foundation/NeighbourCalls.h"
#include "foundation/Units.h"
#include "foundation/ui/RightImageCell.h"
#include "foundation/ui/ScreenHelpers.h"
#include "gfx/Font.h"
#include "messaging/AutoMessage.h"
#include "messaging/DailymileShareVC.h"
#include "messaging/EmailUpdates.h"
#include "messaging/EmailUpdatesShareVC.h"
#include "ns/Format.h"
#include "recording/Model.h"
#include "social/dailymile/Dailymile.h"
#include "social/facebook/TXFacebook.h"
#include "social/twitter/Twitter.h"
#include "storage/Run.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/TableViewCell.h"

namespace kelvo {

namespace {

// The on-done texts of a ride for a transport.
std::string onDoneText(std::int32_t runID, std::int32_t transport) {
  return AutoMessage::autoMessageForRun_transport_type(runID, transport, kAutoMessageTypeOnDone)->string();
}

// The flow's mode and ride, the requests it sends and the delegate of its forms.
struct ShareVCGlobals : ComposeVCDelegate, EmailUpdatesShareVCDelegate, DailymileShareVCDelegate, TwitterApiDelegate {
  // The mode and the ride are read when a form is built and again when it is submitted or
  // cancelled, so they must stay unchanged while a single-service form is open. The menu takes its
  // own copies in its constructor.
  bool forOnDone = false;
  std::int32_t runID = -1;
  std::shared_ptr<ShareVC> shareVC;
  // The request objects are members because a request goes on after the method that started it has
  // returned; a local object would be gone before the answer came.
  std::unique_ptr<Twitter> twitter;
  std::unique_ptr<Dailymile> dailymile;
  std::shared_ptr<TXFacebook> txFacebook;
  std::shared_ptr<ComposeVC> composeVCTwitter, composeVCFacebook;
  std::shared_ptr<EmailUpdatesShareVC> emailUpdatesShareVC;
  std::shared_ptr<DailymileShareVC> dailymileShareVC;
  // The Share button of the on-done flow on screen; empty when none is (sent, cancelled, or never opened).
  std::function<void()> onDoneShare;

  // The navigation controllers also hold the forms, so a form can outlive this object. Clearing
  // the delegates first keeps a later Share or Cancel from calling into freed memory, and the
  // running tweet and Dailymile requests are cancelled.
  ~ShareVCGlobals() override {
    forgetForms();
    if (twitter) twitter->cancel();
    if (dailymile) dailymile->cancel();
  }
  // The menu is not in this list because it has no delegate here: it reaches this object through
  // gShareVCGlobals and checks that for null.
  void forgetForms() {
    for (auto* compose : {composeVCTwitter.get(), composeVCFacebook.get()})
      if (compose) compose->setDelegate(nullptr);
    if (emailUpdatesShareVC) emailUpdatesShareVC->setDelegate(nullptr);
    if (dailymileShareVC) dailymileShareVC->setDelegate(nullptr);
  }

  // ---- the requests, shared by the menu and the single-service forms ----
  // On done the texts are the ride's done messages: they go as its automatic ones would have, one at a time
  // per service behind those still on their way (a done tweet never overtakes the stop tweet), each within
  // its time, and what is not sent is said as of them.
  void sendTweet(bool onDone, const std::string& text) {
    if (onDone) return AutoMessage::postText_transport_type(text, kAutoMessageTransportTwitter, kAutoMessageTypeOnDone);
    // Only a status sent by hand gets here. It replaces the previous one if that is still under
    // way, while the on-done path above returns without touching this member.
    if (twitter) twitter->cancel();
    twitter = std::make_unique<Twitter>();
    // The outcome comes back to the two twitterApi methods below, which show the alerts.
    twitter->setDelegate(this);
    twitter->apiStatusesUpdateWithStatus_inReplyToStatusID(text, std::nullopt);
  }
  // The ride is a parameter and not read from runID because the menu passes the ride it was built
  // for, while the single form passes the one held here.
  void sendDailymileEntry(bool onDone, std::int32_t run, const std::string& title, const std::string& message,
                          std::int32_t feel) {
    if (onDone) return Dailymile::sendAutoEntry(run, kAutoMessageTypeOnDone, title, message, feel);
    if (dailymile) dailymile->cancel();
    dailymile = std::make_unique<Dailymile>();
    dailymile->setAlertOnError(true);
    dailymile->apiEntriesWithRunID_title_message_feel(run, title, message, feel);
  }
  // On done, the ride's first wall post gets the text as a comment; otherwise it is the user's status.
  void sendFacebook(bool onDone, const std::string& text) {
    if (onDone)
      return AutoMessage::postText_transport_type(text, kAutoMessageTransportFacebook, kAutoMessageTypeOnDone);
    txFacebook = std::make_shared<TXFacebook>();
    txFacebook->setShowAlertOnError(true);
    std::optional<std::string> postID = onDone ? TXFacebook::onStartPostID() : std::nullopt;
    if (postID && !postID->empty())
      txFacebook->facebookAddComment_postID(text, *postID);
    else
      txFacebook->facebookSetStatus(text);
  }
  // An ordinary success stays silent; only a status that Twitter counts as a repeat of an earlier
  // one is reported to the user.
  void twitterApiSucceeded_response_isDuplicateUpdate(Twitter*, const ns::Value&, bool isDuplicateUpdate) override {
    if (isDuplicateUpdate) Twitter::showDuplicateAlert();
  }
  void twitterApiFailed_error_textResponse_textContentType(Twitter*, const std::optional<ns::Error>& error,
                                                           const std::optional<std::string>& textResponse,
                                                           const std::optional<std::string>& textContentType) override {
    Twitter::showTweetPostFailedAlertWithError_textResponse_textContentType(error, textResponse, textContentType);
  }

  // Finishes a ride being done without its automatic messages, and queues the files whose links the
  // sent services' on-done texts carry.
  void finishAndUploadLinks(std::int32_t flags) {
    // From here on the flow counts as closed, so shareOnDoneAsShown finds nothing to press and
    // cannot send the same texts twice.
    onDoneShare = nullptr;
    // The callers have already handed over the user's texts, so finishing with automatic messages
    // on would send the on-done texts a second time. A stored ride skips this step but still has
    // its linked files queued below.
    if (forOnDone) Model::doneAndWarn_discard_autoSendMessages(false, false, false);
    if (ShareVC::onDoneTextsHaveMapLink(flags)) Run::uploadKMLFileForRun(runID);
    if (ShareVC::onDoneTextsHaveGPXLink(flags)) Run::uploadGPXFileForRun(runID);
  }
  // Cancelling an on-done form drops the messages, not the ride: the ride is still finished. For a
  // stored ride nothing more happens than the form closing.
  void finishWithoutSending() {
    onDoneShare = nullptr;
    if (forOnDone) Model::doneAndWarn_discard_autoSendMessages(false, false, false);
  }

  // ---- the single-service forms ----
  void composeVCSubmit(ComposeVC* compose) override {
    // The two services share one form class, so the pointer tells them apart. A Twitter form that
    // had been replaced would no longer match and would be posted to Facebook; share() prevents
    // this by clearing the old form's delegate before it fills the slot again.
    if (compose == composeVCTwitter.get()) {
      applog("ShareVCGlobals composeVCSubmit", "twitter");
      sendTweet(forOnDone, compose->text());
      finishAndUploadLinks(ShareVC::kShareTwitter);
    } else {
      applog("ShareVCGlobals composeVCSubmit", "facebook");
      sendFacebook(forOnDone, compose->text());
      finishAndUploadLinks(ShareVC::kShareFacebook);
    }
  }
  bool composeVCCancel(ComposeVC*) override {
    finishWithoutSending();
    return true;
  }
  void emailUpdatesShareVCSubmit(EmailUpdatesShareVC* vc) override {
    applog("ShareVCGlobals emailUpdatesShareVCSubmit", "emailUpdates");
    // The e-mail goes the same way in both modes, so unlike the other senders it takes no onDone
    // flag.
    EmailUpdates::sendEmailMessage_subject_toList_autoMessageType(vc->message(), vc->subject(), vc->toList(),
                                                                  kAutoMessageTypeOnDone);
    finishAndUploadLinks(ShareVC::kShareEmailUpdates);
  }
  bool emailUpdatesShareVCCancel(EmailUpdatesShareVC*) override {
    finishWithoutSending();
    return true;
  }
  void dailymileShareVCSubmit(DailymileShareVC* vc) override {
    applog("ShareVCGlobals dailymileShareVCSubmit", "dailymile");
    // The feel is passed on as the form holds it; share() starts it at 0.
    sendDailymileEntry(forOnDone, runID, vc->workoutTitle(), vc->message(), vc->dailymileFeelID());
    finishAndUploadLinks(ShareVC::kShareDailymile);
  }
  bool dailymileShareVCCancel(DailymileShareVC*) override {
    finishWithoutSending();
    return true;
  }

  // Builds the form for one service with that service's length limit and title. The starting text
  // is the ride's on-done text even when a stored ride is being shared, and Share here sends
  // directly, unlike the Save of the forms the menu opens.
  std::shared_ptr<ComposeVC> makeCompose(bool isTwitter) {
    auto compose = std::make_shared<ComposeVC>();
    compose->setTitle(LocStr(isTwitter ? "TabTwitter" : "TabFacebook"));
    compose->setSubmitBarButtonTitle(LocStr("Share"));
    compose->setCharLimit(isTwitter ? gTwitterMaxMessageLength : gFacebookMaxMessageLength);
    compose->setText(onDoneText(runID, isTwitter ? kAutoMessageTransportTwitter : kAutoMessageTransportFacebook));
    compose->setDelegate(this);
    return compose;
  }

  // Chooses the screen by the number of services. Flags 5 (Twitter 1 and e-mail 4) give a count of
  // 2 and open the menu; flags 4 alone give 1 and open the e-mail form. Expects forOnDone and
  // runID to be set already.
  bool share() {
    std::int32_t count = 0;
    std::int32_t flags = forOnDone ? ShareVC::getShowFlagsForOnDone(&count) : ShareVC::getShowFlagsForShare(&count);
    // Leaves before any form is built or replaced. In the on-done flow this false tells the caller
    // to finish the ride itself.
    if (count == 0) return false;
    std::shared_ptr<ui::ViewController> form;
    std::function<void()> press;
    if (count > 1) {
      shareVC = std::make_shared<ShareVC>(forOnDone, runID, flags);
      form = shareVC;
      // The press holds the screen weakly, so keeping it in onDoneShare does not keep a replaced
      // screen alive, and pressing after the screen has gone does nothing. The single-service
      // branches do the same.
      press = [menu = std::weak_ptr<ShareVC>(shareVC)] {
        if (auto shown = menu.lock()) shown->share(nullptr);
      };
    } else if (flags == ShareVC::kShareTwitter || flags == ShareVC::kShareFacebook) {
      std::shared_ptr<ComposeVC>& slot = flags == ShareVC::kShareTwitter ? composeVCTwitter : composeVCFacebook;
      // The old form may still be held elsewhere; without its delegate it can no longer submit
      // into this flow.
      if (slot) slot->setDelegate(nullptr);
      form = slot = makeCompose(flags == ShareVC::kShareTwitter);
      press = [compose = std::weak_ptr<ComposeVC>(slot)] {
        if (auto shown = compose.lock()) shown->submitAction(nullptr);
      };
    } else if (flags == ShareVC::kShareEmailUpdates) {
      if (emailUpdatesShareVC) emailUpdatesShareVC->setDelegate(nullptr);
      emailUpdatesShareVC = std::make_shared<EmailUpdatesShareVC>();
      emailUpdatesShareVC->setDelegate(this);
      // The form starts from the saved recipients and a subject made for this ride.
      emailUpdatesShareVC->setToList(EmailUpdates::toList());
      emailUpdatesShareVC->setSubject(Run::emailSubjectForRun_runFileType(runID, 0));
      emailUpdatesShareVC->setMessage(onDoneText(runID, kAutoMessageTransportEmail));
      form = emailUpdatesShareVC;
      press = [mail = std::weak_ptr<EmailUpdatesShareVC>(emailUpdatesShareVC)] {
        if (auto shown = mail.lock()) shown->share(nullptr);
      };
    } else {
      // With a count of 1 exactly one bit is set, and the three other services have been ruled
      // out, so only Dailymile is left. A fifth service would need a branch of its own before this
      // one.
      if (dailymileShareVC) dailymileShareVC->setDelegate(nullptr);
      dailymileShareVC = std::make_shared<DailymileShareVC>();
      dailymileShareVC->setDelegate(this);
      dailymileShareVC->setWorkoutTitle(onDoneText(runID, kAutoMessageTransportDailymileTitle));
      dailymileShareVC->setDailymileFeelID(0);
      dailymileShareVC->setMessage(onDoneText(runID, kAutoMessageTransportDailymileMessage));
      form = dailymileShareVC;
      press = [entry = std::weak_ptr<DailymileShareVC>(dailymileShareVC)] {
        if (auto shown = entry.lock()) shown->share(nullptr);
      };
    }
    const bool presented = AppShell::presentModalOverSelectedTab(std::make_shared<ui::NavigationController>(form));
    // The press is kept only if the screen really came up and the ride is being finished. A stored
    // ride's screen leaves it empty, so shareOnDoneAsShown cannot press that one.
    onDoneShare = presented && forOnDone ? std::move(press) : nullptr;
    return presented;
  }
};

// Null before classInit and after classRelease. The share entry points then return false, and the
// menu's cancel and share check it before each use.
std::unique_ptr<ShareVCGlobals> gShareVCGlobals;

// Counts the set bits among the lowest four, which cover the flags 1, 2, 4 and 8: flags 13 (8 + 4
// + 1) give 3. A flag of 16 or more would not be counted until the width is raised.
std::int32_t countFlags(std::int32_t flags) { return static_cast<std::int32_t>(std::bitset<4>(flags).count()); }

}  // namespace

void ShareVC::classInit() { gShareVCGlobals = std::make_unique<ShareVCGlobals>(); }

// Destroying the object also detaches its open forms and cancels its requests, through its
// destructor.
void ShareVC::classRelease() { gShareVCGlobals.reset(); }

// For a stored ride it is enough that a service is enabled. The on-done and prompt settings play
// no part, since the user asked to share.
std::int32_t ShareVC::getShowFlagsForShare(std::int32_t* pCount) {
  std::int32_t flags = (Twitter::twitterFullyEnabled() ? kShareTwitter : 0) |
                       (TXFacebook::facebookFullyEnabled() ? kShareFacebook : 0) |
                       (EmailUpdates::emailUpdatesFullyEnabled() ? kShareEmailUpdates : 0) |
                       (Dailymile::dailymileFullyEnabled() ? kShareDailymile : 0);
  if (pCount) *pCount = countFlags(flags);
  return flags;
}

// Lists the services that send on done, but only if at least one of them wants to ask first. With
// Twitter on and prompting and Facebook on without a prompt, the flags are 1 + 2 = 3 and the menu
// shows both; if neither prompts, the result is 0 and no screen opens.
std::int32_t ShareVC::getShowFlagsForOnDone(std::int32_t* pCount) {
  struct Service {
    std::int32_t flag;
    bool on, prompts;
  };
  // Without recipients the on-done e-mail goes nowhere, so it is no reason to stop the finish.
  const bool emailOn = EmailUpdates::emailUpdatesFullyEnabled() && EmailUpdates::emailUpdatesFullyEnabledWithToList() &&
                       EmailUpdates::sendOnDone();
  const bool twitterOn = Twitter::twitterFullyEnabled() && Twitter::tweetOnDone();
  const bool dailymileOn = Dailymile::dailymileFullyEnabled() && Dailymile::sendOnDone();
  const bool facebookOn = TXFacebook::facebookFullyEnabled() && TXFacebook::postOnDone();
  const Service services[] = {{kShareTwitter, twitterOn, Twitter::promptOnDone()},
                              {kShareFacebook, facebookOn, TXFacebook::promptOnDone()},
                              {kShareEmailUpdates, emailOn, EmailUpdates::promptOnDone()},
                              {kShareDailymile, dailymileOn, Dailymile::promptOnDone()}};
  bool asks = false;
  std::int32_t flags = 0;
  for (const Service& service : services) {
    // A service that is off must not count, even if its prompt setting is still on; otherwise it
    // would stop the finish for a message that is not going to be sent.
    if (!service.on) continue;
    flags |= service.flag;
    asks = asks || service.prompts;
  }
  // The decision falls on the whole set, not service by service. Sharing by hand finishes the ride
  // without automatic messages, so a service that does not prompt has to be in the flow too, or
  // its message would be lost.
  if (!asks) flags = 0;
  if (pCount) *pCount = countFlags(flags);
  return flags;
}

// Asks only the services in the given flags, so a link in the text of a service that is not being
// sent queues no upload. The question is about the on-done message type; text edited in a form is
// not passed in.
bool ShareVC::onDoneTextsHaveMapLink(std::int32_t flags) {
  return ((flags & kShareTwitter) &&
          Twitter::twitterAutoMessageTypeHasMapLink_enabled(kAutoMessageTypeOnDone, false)) ||
         ((flags & kShareFacebook) &&
          TXFacebook::facebookAutoMessageTypeHasMapLink_enabled(kAutoMessageTypeOnDone, false)) ||
         ((flags & kShareDailymile) &&
          Dailymile::dailymileAutoMessageTypeHasMapLink_enabled(kAutoMessageTypeOnDone, false)) ||
         ((flags & kShareEmailUpdates) &&
          EmailUpdates::emailUpdatesAutoMessageTypeHasMapLink_enabled(kAutoMessageTypeOnDone, false));
}

// Works like the map link check but is asked separately: the same texts may carry both links, and
// then both files are queued.
bool ShareVC::onDoneTextsHaveGPXLink(std::int32_t flags) {
  return ((flags & kShareTwitter) &&
          Twitter::twitterAutoMessageTypeHasGPXLink_enabled(kAutoMessageTypeOnDone, false)) ||
         ((flags & kShareFacebook) &&
          TXFacebook::facebookAutoMessageTypeHasGPXLink_enabled(kAutoMessageTypeOnDone, false)) ||
         ((flags & kShareDailymile) &&
          Dailymile::dailymileAutoMessageTypeHasGPXLink_enabled(kAutoMessageTypeOnDone, false)) ||
         ((flags & kShareEmailUpdates) &&
          EmailUpdates::emailUpdatesAutoMessageTypeHasGPXLink_enabled(kAutoMessageTypeOnDone, false));
}

bool ShareVC::shareForShareWithRunID(std::int32_t runID) {
  if (!gShareVCGlobals) return false;
  // Mode and ride must be set before share(), which reads both to pick the services and fill the
  // form.
  gShareVCGlobals->forOnDone = false;
  gShareVCGlobals->runID = runID;
  return gShareVCGlobals->share();
}

bool ShareVC::shareOnDoneAsShown() {
  if (!gShareVCGlobals || !gShareVCGlobals->onDoneShare) return false;
  // The press is moved out before it runs. The Share it triggers sets onDoneShare to null, and
  // clearing a function object while it is being called would destroy the closure in use.
  std::exchange(gShareVCGlobals->onDoneShare, nullptr)();
  return true;
}

bool ShareVC::shareForOnDoneWithRunID(std::int32_t runID) {
  NeighbourCalls::note(ns::format("ShareVC shareForOnDoneWithRunID %d", runID));
  if (!gShareVCGlobals) return false;
  // This mode makes Share and Cancel alike finish the ride, takes the service list from the
  // on-done settings and lets shareOnDoneAsShown press the screen.
  gShareVCGlobals->forOnDone = true;
  gShareVCGlobals->runID = runID;
  return gShareVCGlobals->share();
}

}  // namespace kelvo

namespace kelvo {

// ---- the menu ----

namespace {

// The order of the sections and also of sending. It is not the order of the flag values: Dailymile
// (8) comes before e-mail (4). The section count, flagForSection and share all walk this array, so
// a service missing here would be neither shown nor sent.
constexpr std::int32_t kSectionOrder[] = {ShareVC::kShareTwitter, ShareVC::kShareFacebook, ShareVC::kShareDailymile,
                                          ShareVC::kShareEmailUpdates};

// These names go to the log and to notes, not to the screen; the headers come from
// tableView_titleForHeaderInSection.
std::string serviceName(std::int32_t flag) {
  switch (flag) {
    case ShareVC::kShareTwitter: return "twitter";
    case ShareVC::kShareFacebook: return "facebook";
    case ShareVC::kShareDailymile: return "dailymile";
    default: return "emailUpdates";
  }
}

}  // namespace

// The menu uses this for display in rowText. emailUpdatesToList_ keeps the list as it was entered,
// and that is what the form and the sending get.
std::string ShareVC::processEmailToList(const std::string& toList) {
  return CleanedListPieces(toList, " \t\r\n", ", ");
}

// Takes a copy of each shown service's text, which the user then edits in this menu; the texts of
// services not shown stay empty. shareFlags_ starts equal to showFlags_, so Share sends every
// service listed.
ShareVC::ShareVC(bool forOnDone, std::int32_t runID, std::int32_t showFlags)
    : ui::TableViewController(ui::kTableViewStyleGrouped),
      forOnDone_(forOnDone),
      runID_(runID),
      showFlags_(showFlags),
      shareFlags_(showFlags) {
  setTitle(LocStr("Share"));
  auto text = [runID](std::int32_t transport) {
    return AutoMessage::autoMessageForRun_transport_type(runID, transport, kAutoMessageTypeOnDone)->string();
  };
  if (showFlags_ & kShareTwitter) twitterMessage_ = text(kAutoMessageTransportTwitter);
  if (showFlags_ & kShareFacebook) facebookMessage_ = text(kAutoMessageTransportFacebook);
  if (showFlags_ & kShareEmailUpdates) {
    emailUpdatesToList_ = EmailUpdates::toList();
    emailUpdatesSubject_ = Run::emailSubjectForRun_runFileType(runID, 0);
    emailUpdatesMessage_ = text(kAutoMessageTransportEmail);
  }
  if (showFlags_ & kShareDailymile) {
    dailymileTitle_ = text(kAutoMessageTransportDailymileTitle);
    dailymileMessage_ = text(kAutoMessageTransportDailymileMessage);
  }
  // The toolbar's Cancel and Share stand in the navigation bar.
  navigationItem()->setLeftBarButtonItem(std::make_shared<ui::BarButtonItem>(
      LocStr("Cancel"), ui::kBarButtonItemStyleBordered, this, [this](ns::Object* sender) { cancel(sender); }));
  navigationItem()->setRightBarButtonItem(std::make_shared<ui::BarButtonItem>(
      LocStr("Share"), ui::kBarButtonItemStyleDone, this, [this](ns::Object* sender) { share(sender); }));
}

// A form may still be held by its navigation controller when the menu goes, and would otherwise
// report to a destroyed delegate.
ShareVC::~ShareVC() {
  if (composeVC_) composeVC_->setDelegate(nullptr);
  if (emailUpdatesShareVC_) emailUpdatesShareVC_->setDelegate(nullptr);
  if (dailymileShareVC_) dailymileShareVC_->setDelegate(nullptr);
}

// Counts only the shown services while walking kSectionOrder. With showFlags_ 12 (Dailymile 8 and
// e-mail 4), section 0 gives 8 and section 1 gives 4; a section past the last gives 0, which the
// header and row methods answer with no title and empty texts.
std::int32_t ShareVC::flagForSection(std::int32_t section) const {
  std::int32_t n = 0;
  for (std::int32_t flag : kSectionOrder) {
    if (!(showFlags_ & flag)) continue;
    if (n++ == section) return flag;
  }
  return 0;
}

// Counts over the same array as flagForSection, so each section from 0 to the count less one has a
// flag.
std::optional<std::int32_t> ShareVC::numberOfSectionsInTableView(ui::TableView*) {
  std::int32_t n = 0;
  for (std::int32_t flag : kSectionOrder) n += (showFlags_ & flag) ? 1 : 0;
  return n;
}

std::optional<std::string> ShareVC::tableView_titleForHeaderInSection(ui::TableView*, std::int32_t section) {
  switch (flagForSection(section)) {
    case kShareTwitter: return LocStr("TabTwitter");
    case kShareFacebook: return LocStr("TabFacebook");
    case kShareDailymile: return LocStr("TabDailymile");
    case kShareEmailUpdates: return LocStr("TabEmailUpdates");
    default: return std::nullopt;
  }
}

// The upper text of a row. For e-mail it is the recipients and the subject with a blank line
// between them; for Dailymile it is the title, with the message going to rowDetail.
std::string ShareVC::rowText(std::int32_t flag) const {
  switch (flag) {
    case kShareTwitter: return twitterMessage_;
    case kShareFacebook: return facebookMessage_;
    case kShareDailymile: return dailymileTitle_;
    case kShareEmailUpdates:
      return ns::format("%@ %@\n\n%@ %@", LocStr("EmailUpdatesToList"), processEmailToList(emailUpdatesToList_),
                        LocStr("EmailUpdatesSubject"), emailUpdatesSubject_);
    default: return "";
  }
}

// The lower text of a row. The e-mail message starts with a newline to set it off from the subject
// above; Twitter and Facebook have all their text in the upper label.
std::string ShareVC::rowDetail(std::int32_t flag) const {
  if (flag == kShareDailymile) return dailymileMessage_;
  if (flag == kShareEmailUpdates) return "\n" + emailUpdatesMessage_;
  return "";
}

// Builds both the cell on screen and the one used for measuring, so a change of font or text made
// here reaches the row height as well. Without a picture for the current feel, the Dailymile row
// is a plain cell like the others.
std::shared_ptr<ui::TableViewCell> ShareVC::makeCell(std::int32_t flag, const std::string& identifier) const {
  std::shared_ptr<ui::TableViewCell> cell;
  auto image = flag == kShareDailymile ? Dailymile::imageForDailymileFeelID(dailymileFeelID_) : nullptr;
  if (image) {
    auto feelCell = std::make_shared<RightImageCell>(ui::kTableViewCellStyleSubtitle, identifier);
    feelCell->setRightImage(image);
    feelCell->rightImageView()->setTag(kFeelImageTag);
    cell = feelCell;
  } else {
    cell = std::make_shared<ui::TableViewCell>(ui::kTableViewCellStyleSubtitle, identifier);
  }
  for (ui::Label* label : {cell->textLabel(), cell->detailTextLabel()}) {
    label->setFont(gfx::Font::systemFontOfSize(16));
    // No line limit together with word wrap lets a message of any length show in full; the row
    // height is measured to match.
    label->setNumberOfLines(0);
    label->setLineBreakMode(gfx::kLineBreakModeWordWrap);
  }
  cell->detailTextLabel()->setTextColor(cell->textLabel()->textColor());
  cell->textLabel()->setText(rowText(flag));
  cell->detailTextLabel()->setText(rowDetail(flag));
  cell->setAccessoryType(ui::kTableViewCellAccessoryDisclosureIndicator);
  return cell;
}

// A new cell is built on each call, so an edited text or a changed feel cannot leave anything
// behind from an earlier cell.
std::shared_ptr<ui::TableViewCell> ShareVC::tableView_cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath& path) {
  return makeCell(flagForSection(path.section), ns::format("ShareVCCell %d %d", path.section, path.row));
}

// The row is as tall as its labels and 10 more, however few lines they take; a row whose texts were
// emptied keeps those 10 points to be tapped.
std::optional<float> ShareVC::tableView_heightForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& path) {
  // Measures a throwaway cell from the same builder, so the height follows the current texts and
  // the feel picture.
  return RowHeightShowingLabels(*table, path, *makeCell(flagForSection(path.section), ""), 10);
}

void ShareVC::viewWillAppear(bool) {
  if (auto* nav = navigationController()) nav->navigationBar()->setBarStyle(ui::kBarStyleBlack);
  tableView()->reloadData();
}

void ShareVC::viewDidAppear(bool) {
  Analytics::logEvent("vdaShareVC");
  // The menu is back in front, so the text form is finished with; composeVCSubmit has already
  // copied its text if it was saved. The delegate is cleared first in case something else still
  // holds the form.
  if (composeVC_) composeVC_->setDelegate(nullptr);
  composeVC_.reset();
}

// Opens the form of the tapped service, filled from the menu's copies so that earlier edits are
// kept. The menu is the delegate, so saving only updates those copies and nothing is sent yet.
void ShareVC::tableView_didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& path) {
  table->deselectRowAtIndexPath_animated(path, true);
  std::int32_t flag = flagForSection(path.section);
  if (flag == kShareTwitter || flag == kShareFacebook) {
    composeVC_ = std::make_shared<ComposeVC>();
    composeVC_->setTitle(LocStr(flag == kShareTwitter ? "TabTwitter" : "TabFacebook"));
    composeVC_->setSubmitBarButtonSystemItem(ui::kBarButtonSystemItemSave);
    composeVC_->setText(flag == kShareTwitter ? twitterMessage_ : facebookMessage_);
    composeVC_->setDelegate(this);
    // One form class serves both services, so the choice is remembered here for composeVCSubmit.
    // It must be set before the form can be saved.
    composeFlag_ = flag;
    presentModalViewController_animated(std::make_shared<ui::NavigationController>(composeVC_), true);
  } else if (flag == kShareEmailUpdates) {
    // The e-mail and Dailymile forms stay referenced until the next one replaces them, so the old
    // one is detached here and not in viewDidAppear.
    if (emailUpdatesShareVC_) emailUpdatesShareVC_->setDelegate(nullptr);
    emailUpdatesShareVC_ = std::make_shared<EmailUpdatesShareVC>();
    emailUpdatesShareVC_->setToList(emailUpdatesToList_);
    emailUpdatesShareVC_->setSubject(emailUpdatesSubject_);
    emailUpdatesShareVC_->setMessage(emailUpdatesMessage_);
    emailUpdatesShareVC_->setDelegate(this);
    presentModalViewController_animated(std::make_shared<ui::NavigationController>(emailUpdatesShareVC_), true);
  } else if (flag == kShareDailymile) {
    if (dailymileShareVC_) dailymileShareVC_->setDelegate(nullptr);
    dailymileShareVC_ = std::make_shared<DailymileShareVC>();
    dailymileShareVC_->setWorkoutTitle(dailymileTitle_);
    dailymileShareVC_->setDailymileFeelID(dailymileFeelID_);
    dailymileShareVC_->setMessage(dailymileMessage_);
    dailymileShareVC_->setDelegate(this);
    presentModalViewController_animated(std::make_shared<ui::NavigationController>(dailymileShareVC_), true);
  }
}

// Stores the edited text with the service noted in composeFlag_ when the form was opened; the
// reload shows it and has the row measured again.
void ShareVC::composeVCSubmit(ComposeVC* composeVC) {
  (composeFlag_ == kShareTwitter ? twitterMessage_ : facebookMessage_) = composeVC->text();
  tableView()->reloadData();
}

void ShareVC::dailymileShareVCSubmit(DailymileShareVC* vc) {
  dailymileTitle_ = vc->workoutTitle();
  dailymileMessage_ = vc->message();
  // The feel also decides whether the row shows a picture, so the reload may swap a plain cell for
  // one with an image.
  dailymileFeelID_ = vc->dailymileFeelID();
  tableView()->reloadData();
}

// The recipients are stored exactly as the form returns them; rowText tidies them for display.
void ShareVC::emailUpdatesShareVCSubmit(EmailUpdatesShareVC* vc) {
  emailUpdatesToList_ = vc->toList();
  emailUpdatesSubject_ = vc->subject();
  emailUpdatesMessage_ = vc->message();
  tableView()->reloadData();
}

void ShareVC::close() {
  // Dismissing can drop the last reference to this menu while its own button action is still
  // running, so it is held until the next pass. Locking the weak pointer gives null when no shared
  // pointer owns the menu, where shared_from_this would throw.
  KeepAliveUntilNextPass(weak_from_this().lock());
  dismissModalViewControllerAnimated(true);
}

// Throws away the edited texts. An on-done ride is still finished, without its automatic messages;
// for a stored ride the menu only closes.
void ShareVC::cancel(ns::Object*) {
  if (forOnDone_ && gShareVCGlobals) gShareVCGlobals->onDoneShare = nullptr;
  if (forOnDone_) Model::doneAndWarn_discard_autoSendMessages(false, false, false);
  close();
}

// Sends each service's text in section order, then finishes an on-done ride, queues the linked
// files and closes. With shareFlags_ 9 (Twitter 1 and Dailymile 8) the tweet goes first, then the
// entry, and only those two services are asked about links.
void ShareVC::share(ns::Object*) {
  // Cleared before anything is sent, so the flow cannot be pressed again from elsewhere while it
  // is sending or finishing. A stored ride's menu leaves the press alone, as it does not own it.
  if (forOnDone_ && gShareVCGlobals) gShareVCGlobals->onDoneShare = nullptr;
  for (std::int32_t flag : kSectionOrder) {
    if (!(shareFlags_ & flag)) continue;
    applog("ShareVC share", "%@", serviceName(flag));
    if (flag == kShareEmailUpdates) {
      // E-mail is handled before the null check because it needs nothing from gShareVCGlobals; the
      // other three services send through that object.
      EmailUpdates::sendEmailMessage_subject_toList_autoMessageType(emailUpdatesMessage_, emailUpdatesSubject_,
                                                                    emailUpdatesToList_, kAutoMessageTypeOnDone);
    } else if (!gShareVCGlobals) {
      NeighbourCalls::note("ShareVC share " + serviceName(flag));
    } else if (flag == kShareFacebook) {
      gShareVCGlobals->sendFacebook(forOnDone_, facebookMessage_);
    } else if (flag == kShareTwitter) {
      gShareVCGlobals->sendTweet(forOnDone_, twitterMessage_);
    } else {
      gShareVCGlobals->sendDailymileEntry(forOnDone_, runID_, dailymileTitle_, dailymileMessage_, dailymileFeelID_);
    }
  }
  // Automatic messages are off because the loop above has just sent the texts as the user left
  // them.
  if (forOnDone_) Model::doneAndWarn_discard_autoSendMessages(false, false, false);
  if (onDoneTextsHaveMapLink(shareFlags_)) Run::uploadKMLFileForRun(runID_);
  if (onDoneTextsHaveGPXLink(shareFlags_)) Run::uploadGPXFileForRun(runID_);
  close();
}

}  // namespace kelvo
