#pragma once
// ShareVC: sharing a ride's "on done" texts by hand, after the user has read and
// edited them, with every service that is set up. Opened from a stored ride
// (share) or from the done prompt (on done: sharing replaces the automatic
// on-done messages, and closing the flow finishes the ride). With one service
// its form opens directly; with several, this menu lists one section per
// service with the text that will be sent.

#include <cstdint>
#include <memory>
#include <string>

#include "messaging/ComposeVC.h"
#include "messaging/DailymileShareVC.h"
#include "messaging/EmailUpdatesShareVC.h"
#include "ui/TableViewController.h"

namespace kelvo {

class ShareVC : public ui::TableViewController,
                public ComposeVCDelegate,
                public EmailUpdatesShareVCDelegate,
                public DailymileShareVCDelegate {
  KELVO_CLASS(ShareVC, ui::TableViewController)
 public:
  // Service flags.
  static constexpr std::int32_t kShareTwitter = 1;
  static constexpr std::int32_t kShareFacebook = 2;
  static constexpr std::int32_t kShareEmailUpdates = 4;
  static constexpr std::int32_t kShareDailymile = 8;
  // The tag of the feel's picture in the Dailymile row.
  static constexpr int kFeelImageTag = 8105;

  static void classInit();
  static void classRelease();
  // Whether a screen was presented; false when no service qualifies.
  static bool shareForShareWithRunID(std::int32_t runID);
  // For a ride being finished: false when nothing is to be shared (the caller
  // then finishes the ride itself).
  static bool shareForOnDoneWithRunID(std::int32_t runID);
  // Presses Share on the on-done flow on screen (the menu, or the one service's form), as a rider who sends
  // the texts as they stand does: they are sent and the ride is finished. False when none is on screen.
  static bool shareOnDoneAsShown();
  // The services shown; pCount (may be null) receives their number.
  static std::int32_t getShowFlagsForShare(std::int32_t* pCount);
  static std::int32_t getShowFlagsForOnDone(std::int32_t* pCount);
  // Newlines become ","; empty pieces go, the others lose their white space; joined with ", ".
  static std::string processEmailToList(const std::string& toList);
  // Whether the on-done texts of the given services carry the map (KML) or GPX link, switched on or not.
  static bool onDoneTextsHaveMapLink(std::int32_t flags);
  static bool onDoneTextsHaveGPXLink(std::int32_t flags);

  ShareVC(bool forOnDone, std::int32_t runID, std::int32_t showFlags);
  ~ShareVC() override;

  std::int32_t showFlags() const { return showFlags_; }
  const std::string& twitterMessage() const { return twitterMessage_; }
  const std::string& facebookMessage() const { return facebookMessage_; }
  const std::string& emailUpdatesToList() const { return emailUpdatesToList_; }
  const std::string& emailUpdatesSubject() const { return emailUpdatesSubject_; }
  const std::string& emailUpdatesMessage() const { return emailUpdatesMessage_; }
  const std::string& dailymileTitle() const { return dailymileTitle_; }
  const std::string& dailymileMessage() const { return dailymileMessage_; }
  std::int32_t dailymileFeelID() const { return dailymileFeelID_; }

  void cancel(ns::Object* sender);
  void share(ns::Object* sender);

  void composeVCSubmit(ComposeVC* composeVC) override;
  void emailUpdatesShareVCSubmit(EmailUpdatesShareVC* vc) override;
  void dailymileShareVCSubmit(DailymileShareVC* vc) override;

  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  std::optional<std::int32_t> numberOfSectionsInTableView(ui::TableView*) override;
  std::int32_t tableView_numberOfRowsInSection(ui::TableView*, std::int32_t) override { return 1; }
  std::optional<std::string> tableView_titleForHeaderInSection(ui::TableView*, std::int32_t section) override;
  std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  std::optional<float> tableView_heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  void tableView_didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;

 private:
  // The service flag of a shown section, in the order Twitter, Facebook, Dailymile, e-mail.
  std::int32_t flagForSection(std::int32_t section) const;
  std::string rowText(std::int32_t flag) const;
  std::string rowDetail(std::int32_t flag) const;
  // The row of a service as the menu shows it.
  std::shared_ptr<ui::TableViewCell> makeCell(std::int32_t flag, const std::string& identifier) const;
  void close();

  bool forOnDone_;
  std::int32_t runID_;
  std::int32_t showFlags_, shareFlags_;
  std::string twitterMessage_, facebookMessage_;
  std::string emailUpdatesToList_, emailUpdatesSubject_, emailUpdatesMessage_;
  std::string dailymileTitle_, dailymileMessage_;
  std::int32_t dailymileFeelID_ = 0;
  std::shared_ptr<ComposeVC> composeVC_;
  std::int32_t composeFlag_ = 0;
  std::shared_ptr<EmailUpdatesShareVC> emailUpdatesShareVC_;
  std::shared_ptr<DailymileShareVC> dailymileShareVC_;
};

}  // namespace kelvo
