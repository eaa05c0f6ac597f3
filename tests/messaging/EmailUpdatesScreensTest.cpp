// The E-mail Updates tab and its settings, and the e-mail share form: opening
// the settings by itself once while updates are off, the overlays, a free
// update through the compose screen, cleaning the recipients, the single sender
// choice, and the share form's text.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../storage/RecordsTestSupport.h"
#include "foundation/Applog.h"
#include "foundation/Globals.h"
#include "foundation/Identity.h"
#include "messaging/AutoMessage.h"
#include "messaging/EmailUpdates.h"
#include "messaging/EmailUpdatesMailbox.h"
#include "messaging/EmailUpdatesShareVC.h"
#include "messaging/EmailUpdatesVC.h"
#include "messaging/ShareVC.h"
#include "ns/FileManager.h"
#include "ns/Format.h"
#include "ns/RunLoop.h"
#include "support/LabelFit.h"
#include "support/MailReader.h"
#include "transfer/UploadFile.h"
#include "ui/AlertView.h"
#include "ui/Application.h"
#include "ui/Driver.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/Switch.h"
#include "ui/TableViewCell.h"
#include "ui/Window.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

class EmailUpdatesScreensTest : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    ui::Application::resetForTesting();
    ui::View::resetAnimationsForTesting();
    // A process-wide flag that one test turns on. It is cleared here and again in TearDown, so
    // that neither an earlier test nor this one leaves the next one offline.
    gAppOffline = false;
    // These classes keep static state, so they are set up once per test, after the database of
    // RecordsTest and before any screen is built. TearDown releases them in the opposite order; a
    // class added here needs its release at the mirrored place there.
    UploadFile::classInit();
    AutoMessage::classInit();
    EmailUpdates::classInit();
    EmailUpdatesMailbox::classInit();
    window_ = std::make_unique<ui::Window>();
    window_->makeKeyAndVisible();
  }
  void TearDown() override {
    // Pending pushes, animations and callbacks finish while the window and the classes behind the
    // screens are still there. The window then goes before the classes are released, since its
    // controllers use them.
    ns::RunLoop::main().runUntilIdle();
    window_.reset();
    EmailUpdatesMailbox::classRelease();
    EmailUpdates::classRelease();
    AutoMessage::classRelease();
    UploadFile::classRelease();
    ui::Application::resetForTesting();
    ui::View::resetAnimationsForTesting();
    gAppOffline = false;
    RecordsTest::TearDown();
  }
  // Makes the tab the window's root and lets it settle. Idle is not the same as waiting: the
  // delayed opening of the settings has not happened yet when this returns, which the first test
  // relies on.
  std::shared_ptr<EmailUpdatesNC> showTab() {
    auto nc = std::make_shared<EmailUpdatesNC>();
    window_->setRootViewController(nc);
    ns::RunLoop::main().runUntilIdle();
    return nc;
  }
  // Reads the message from the overlay's first subview. An empty result means that there is no
  // overlay, that it has no subviews, or that its first subview is not a label, so a change in the
  // order of the overlay's subviews shows up here as missing text.
  static std::string overlayText(ui::ViewController* vc) {
    ui::View* overlay = vc->view()->viewWithTag(EmailUpdatesVC::kOverlayTag);
    if (!overlay || overlay->subviews().empty()) return "";
    auto* label = dynamic_cast<ui::Label*>(overlay->subviews().front().get());
    return label ? label->text() : "";
  }

  std::unique_ptr<ui::Window> window_;
  ui::Driver driver_;
};

TEST_F(EmailUpdatesScreensTest, WithUpdatesOffTheTabOpensTheSettingsOnce) {
  // Set before the tab is built, because the tab decides from this setting whether to show the
  // overlay and open the settings.
  EmailUpdates::setEmailUpdatesEnabled(false);
  auto nc = showTab();
  auto* tab = dynamic_cast<EmailUpdatesVC*>(nc->viewControllers().front().get());
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(overlayText(tab), LocStr("EmailUpdatesNotEnabledMsg"));
  // The push is delayed: the tab is still on top here, and the settings arrive only after the run
  // loop has been given another 0.1 seconds.
  EXPECT_EQ(nc->topViewController(), tab);
  ns::RunLoop::main().runFor(0.1);
  ns::RunLoop::main().runUntilIdle();
  auto* settings = dynamic_cast<EmailUpdatesSettingsVC*>(nc->topViewController());
  ASSERT_NE(settings, nullptr);

  // Turning updates on from the settings; back on the tab, no overlay and no second push.
  auto* table = settings->tableView().get();
  // Row 1 of section 0 carries the switch for updates as its accessory view. The test taps it
  // rather than calling the setter, so the path from the switch to the stored setting is covered
  // too.
  auto* sw = dynamic_cast<ui::Switch*>(table->cellForRowAtIndexPath(ui::IndexPath{0, 1})->accessoryView().get());
  ASSERT_NE(sw, nullptr);
  ASSERT_TRUE(driver_.tap(sw));
  EXPECT_TRUE(EmailUpdates::emailUpdatesEnabled());
  ASSERT_TRUE(driver_.tapBack());
  // A full second is ten times the wait that brought the settings up, long enough for a second
  // push to show itself.
  ns::RunLoop::main().runFor(1);
  EXPECT_EQ(nc->topViewController(), tab);
  EXPECT_EQ(overlayText(tab), "");
  // With nothing sent the list has one row of its own; the test of a free update sees two once a
  // message is in it.
  EXPECT_EQ(tab->tableView()->numberOfRowsInSection(0), 1);
}

TEST_F(EmailUpdatesScreensTest, OfflineTheTabOnlyShowsTheOfflineOverlayAndAlert) {
  gAppOffline = true;
  auto nc = showTab();
  auto* tab = dynamic_cast<EmailUpdatesVC*>(nc->viewControllers().front().get());
  EXPECT_EQ(overlayText(tab), ns::format(LocStr("AppOfflineTitleFmt").c_str(), GetAppName()));
  // Called directly, without a button. Offline it must end in an alert and present no compose
  // screen.
  tab->compose(nullptr);
  EXPECT_EQ(tab->modalViewController(), nullptr);
  EXPECT_NE(ui::Application::sharedApplication().topAlert(), nullptr);
  // Waits well past the 0.1 seconds after which the settings open when the tab is online with
  // updates off.
  ns::RunLoop::main().runFor(1);
  EXPECT_EQ(nc->topViewController(), tab) << "offline the settings do not open by themselves";
}

TEST_F(EmailUpdatesScreensTest, AFreeUpdateGoesToTheStoredListAndIntoTheList) {
  EmailUpdates::setToList("ann@example.com");
  auto nc = showTab();
  auto* tab = dynamic_cast<EmailUpdatesVC*>(nc->viewControllers().front().get());
  tab->compose(nullptr);
  ASSERT_NE(tab->composeVCCompose(), nullptr);
  tab->composeVCCompose()->setText("Half way, feeling good");
  // The send button of the compose screen is found by its localized title, so the text travels
  // through the screen's own submit path and not through a direct call.
  ASSERT_TRUE(driver_.tapText(LocStr("Send")));
  ns::RunLoop::main().runUntilIdle();
  EXPECT_EQ(queuedMails("emailUpdatesUnknownEmail.txt").size(), 1u);
  // The array is optional, so both its presence and its size are asserted before front() is used;
  // a plain EXPECT would go on and dereference nothing.
  ASSERT_TRUE(tab->array().has_value());
  ASSERT_EQ(tab->array()->size(), 1u);
  // The row carries the general subject of the updates, not the words typed by the user.
  EXPECT_EQ(tab->array()->front()->subject, EmailUpdates::emailUpdatesSubject());
  // One row of its own plus the one message.
  EXPECT_EQ(tab->tableView()->numberOfRowsInSection(0), 2);
}

TEST_F(EmailUpdatesScreensTest, RecipientsAreCleanedAndASingleSenderStaysNoReply) {
  // Commas and line breaks both separate addresses, and the result is joined with a comma and a
  // space.
  EXPECT_EQ(EmailUpdatesSettingsVC::cleanToList("a@example.com,b@example.com\nc@example.com"),
            "a@example.com, b@example.com, c@example.com");
  // Between the two addresses lie three blank pieces: an empty one, one of two spaces, and another
  // empty one. The expected text keeps a single blank entry for them, and the line break at the
  // end adds none.
  EXPECT_EQ(EmailUpdatesSettingsVC::cleanToList(" a@example.com ,,  ,\nb@example.com\n"),
            "a@example.com, , b@example.com");
  auto settings = std::make_shared<EmailUpdatesSettingsVC>();
  auto nc = std::make_shared<ui::NavigationController>(settings);
  window_->setRootViewController(nc);
  ns::RunLoop::main().runUntilIdle();
  // Despite its name, setName receives the recipients as typed. They are cleaned before they are
  // stored, so toList returns the same text as the first cleanToList check.
  settings->setName("a@example.com,b@example.com\nc@example.com");
  EXPECT_EQ(EmailUpdates::toList(), "a@example.com, b@example.com, c@example.com");

  // No registered address: the no-reply address shows whole beside its title; one sender, selected;
  // choosing it keeps the no-reply address.
  EXPECT_EQ(LabelsCutShort(*settings->tableView()->cellForRowAtIndexPath(ui::IndexPath{2, 0})),
            std::vector<std::string>{});
  ASSERT_TRUE(driver_.selectRow(settings->tableView().get(), ui::IndexPath{2, 0}));
  ns::RunLoop::main().runUntilIdle();
  auto* chooser = dynamic_cast<ChooseVC*>(nc->topViewController());
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(chooser->tableView()->numberOfRowsInSection(0), 1);
  // Asks the settings directly, as the chooser does for its rows, whether row 0 is the current
  // choice.
  EXPECT_TRUE(settings->chooseVC_selectionForRow(chooser, 0));
  EXPECT_EQ(RowLabelsCutShort(*chooser->tableView()), std::vector<std::string>{}) << "the address shows whole";
  ASSERT_TRUE(driver_.selectRow(chooser->tableView().get(), ui::IndexPath{0, 0}));
  EXPECT_TRUE(EmailUpdates::fromNoReply());
}

// Overrides only submit, so cancelling falls to whatever the base struct provides; the second half
// of the next test depends on that.
struct ShareListener : EmailUpdatesShareVCDelegate {
  std::string message;
  void emailUpdatesShareVCSubmit(EmailUpdatesShareVC* vc) override { message = vc->message(); }
};

TEST_F(EmailUpdatesScreensTest, TheShareFormKeepsTwoEmptyLinesForTheUser) {
  auto root = std::make_shared<ui::ViewController>();
  window_->setRootViewController(root);
  ShareListener listener;
  auto form = std::make_shared<EmailUpdatesShareVC>();
  form->setDelegate(&listener);
  form->setMessage("Ride finished");
  // The form puts two line breaks ahead of the message, and the text view can be read before the
  // form is presented.
  EXPECT_EQ(form->messageView()->text(), "\n\nRide finished");
  root->presentModalViewController_animated(std::make_shared<ui::NavigationController>(form), true);
  ns::RunLoop::main().runUntilIdle();
  ASSERT_TRUE(driver_.tapText(LocStr("Share")));
  ns::RunLoop::main().runUntilIdle();
  // With nothing typed into the free lines, the delegate gets the message without the two leading
  // line breaks.
  EXPECT_EQ(listener.message, "Ride finished");
  EXPECT_EQ(root->modalViewController(), nullptr);

  // A delegate without the cancel method: the form only closes.
  form = std::make_shared<EmailUpdatesShareVC>();
  form->setDelegate(&listener);
  root->presentModalViewController_animated(std::make_shared<ui::NavigationController>(form), true);
  ns::RunLoop::main().runUntilIdle();
  form->cancel(nullptr);
  ns::RunLoop::main().runUntilIdle();
  EXPECT_EQ(root->modalViewController(), nullptr);
}

TEST_F(EmailUpdatesScreensTest, TheShareMenuShowsEachServiceAndSendsTheEditedEmail) {
  // Line breaks and commas separate here too, and the piece holding only a space stays as a blank
  // entry.
  EXPECT_EQ(ShareVC::processEmailToList("a@example.com\nb@example.com, ,c@example.com"),
            "a@example.com, b@example.com, , c@example.com");
  std::int32_t run = addRun(0, 600, 3000);
  // Stored with a line break on purpose: the menu's row below must show the list in its comma
  // form.
  EmailUpdates::setToList("a@example.com\nb@example.com");
  auto root = std::make_shared<ui::ViewController>();
  window_->setRootViewController(root);
  // The services are bit flags joined with |, and each one set gets its own section. Two flags
  // give two sections, with e-mail in section 1.
  auto menu = std::make_shared<ShareVC>(false, run, ShareVC::kShareEmailUpdates | ShareVC::kShareTwitter);
  root->presentModalViewController_animated(std::make_shared<ui::NavigationController>(menu), true);
  ns::RunLoop::main().runUntilIdle();
  ui::TableView* table = menu->tableView().get();
  ASSERT_EQ(table->numberOfSections(), 2);
  EXPECT_EQ(table->numberOfRowsInSection(0), 1);
  auto* email = table->cellForRowAtIndexPath(ui::IndexPath{1, 0});
  ASSERT_NE(email, nullptr);
  EXPECT_EQ(email->textLabel()->text(), LocStr("EmailUpdatesToList") + " a@example.com, b@example.com\n\n" +
                                            LocStr("EmailUpdatesSubject") + " " +
                                            kelvo::Run::emailSubjectForRun_runFileType(run, 0));
  EXPECT_EQ(email->detailTextLabel()->text(), "\n" + menu->emailUpdatesMessage());

  // Edited in the e-mail form, then shared.
  ASSERT_TRUE(driver_.selectRow(table, ui::IndexPath{1, 0}));
  ns::RunLoop::main().runUntilIdle();
  // The form opens as a modal of the menu inside a navigation controller of its own, so the form
  // is that controller's top screen.
  auto* form = dynamic_cast<EmailUpdatesShareVC*>(
      dynamic_cast<ui::NavigationController*>(menu->modalViewController().get())->topViewController());
  ASSERT_NE(form, nullptr);
  form->setToList("c@example.com");
  // Sharing the form hands the edited recipients back to the menu, which stays open for its own
  // share step.
  form->share(nullptr);
  ns::RunLoop::main().runUntilIdle();
  EXPECT_EQ(menu->emailUpdatesToList(), "c@example.com");
  menu->share(nullptr);
  ns::RunLoop::main().runUntilIdle();
  const std::vector<std::string> mails = queuedMails("emailUpdatesOnDoneEmail.txt");
  // Two share calls, one mail: the form's share must not queue one in addition to the menu's.
  ASSERT_EQ(mails.size(), 1u);
  // Only the first line is compared, the one with the recipients. It must name the edited address
  // and neither of the two stored ones.
  EXPECT_EQ(mails[0].substr(0, mails[0].find('\n')), "To: c@example.com");
  EXPECT_EQ(root->modalViewController(), nullptr);
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
