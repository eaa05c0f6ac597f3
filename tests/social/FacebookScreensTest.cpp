// The Facebook tab on the shared feed screen and its settings screens: the
// wall's 300-row cap and its merge by IDs, the item menu, the settings table in
// English and Japanese, the white list, and the automatic post editor.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "FacebookTestSupport.h"
#include "foundation/codec/SBJSON.h"
#include "messaging/ComposeVC.h"
#include "social/facebook/FacebookPostVC.h"
#include "social/facebook/FacebookSettingsVC.h"
#include "social/facebook/FacebookVC.h"
#include "support/TestHost.h"
#include "ui/ActionSheet.h"
#include "ui/NavigationController.h"
#include "ui/TableViewCell.h"
#include "ui/Window.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

// Runs the Facebook tab, its menus, its settings and the post editor on a real window against a
// fake service, and checks table rows, stored settings and the calls sent. Wall times come from
// at(), which gives the tests' start time plus n seconds as a string of digits. A test sets the
// fake wall, shows a screen, refreshes and then compares the table's update log from a mark taken
// beforehand. Table row 0 is the toolbar, so item i of the array stands in row i + 1.
std::string at(int n) {
  return std::to_string(static_cast<long long>(TestHost::kDefaultStart.timeIntervalSince1970()) + n);
}

// n posts, the newest (highest number) first.
std::vector<FakeFacebook::WallPost> posts(int first, int n) {
  std::vector<FakeFacebook::WallPost> out;
  // Counts down, so posts(1, 3) gives 3, 2, 1. The number serves as both ID and time offset: a
  // higher number is a newer post, and two calls with overlapping ranges describe the same posts.
  for (int i = first + n - 1; i >= first; --i)
    out.push_back({"100001_" + std::to_string(i), at(i), "200002", "post " + std::to_string(i)});
  return out;
}

class FacebookScreensTest : public FacebookTest {
 protected:
  void SetUp() override {
    FacebookTest::SetUp();
    ui::View::resetAnimationsForTesting();
    window_ = std::make_unique<ui::Window>();
    window_->makeKeyAndVisible();
  }
  // Pending work runs first, while the screens still exist. The navigation controller and the
  // window go next, and the animation state is cleared once nothing is left on screen.
  void TearDown() override {
    ns::RunLoop::main().runUntilIdle();
    nav_.reset();
    window_.reset();
    ui::View::resetAnimationsForTesting();
    FacebookTest::TearDown();
  }
  // Replaces whatever screen was shown before. Running until idle lets the new one appear and
  // settle before the test touches it.
  void show(std::shared_ptr<ui::ViewController> vc) {
    nav_ = std::make_shared<ui::NavigationController>(vc);
    window_->setRootViewController(nav_);
    ns::RunLoop::main().runUntilIdle();
  }
  // One wall refresh, run until the tab merged it.
  bool refreshed() {
    // Counted before the refresh starts and compared with "greater than", because earlier
    // refreshes, including those a screen starts by itself, may already have posted the
    // notification.
    const std::size_t before = count("FacebookWallUpdatedNotification");
    FacebookWall::updateAndShowAlertOnError(false);
    return waitFor([&] { return count("FacebookWallUpdatedNotification") > before; });
  }
  // Copies the entries logged since the mark. The mark must be a size taken earlier from the same
  // table's log.
  static std::vector<std::string> rowUpdates(ui::TableView* table, std::size_t from) {
    const auto& log = table->updateLog();
    return std::vector<std::string>(log.begin() + static_cast<long>(from), log.end());
  }

  std::unique_ptr<ui::Window> window_;
  std::shared_ptr<ui::NavigationController> nav_;
};

TEST_F(FacebookScreensTest, BelowTheCapNewEntriesAreInsertedWhereTheyStand) {
  connect();
  facebook.setWall(posts(1, 40), {}, {{"200002", "Friend", ""}});
  auto vc = std::make_shared<FacebookVC>();
  show(vc);
  ASSERT_TRUE(refreshed());
  ASSERT_EQ(vc->array().size(), 40u);
  ui::TableView* table = vc->tableView().get();

  // Two new posts on an unchanged list below the cap: rows 1 and 2 come in, none go.
  std::size_t logged = table->updateLog().size();
  // Posts 1 to 40 come again with the same IDs and must be recognised; only 41 and 42 are new. In
  // "insert 0.1" the 0 is the section and the 1 the row.
  facebook.setWall(posts(1, 42), {}, {{"200002", "Friend", ""}});
  ASSERT_TRUE(refreshed());
  EXPECT_EQ(rowUpdates(table, logged), (std::vector<std::string>{"insert 0.1 bottom", "insert 0.2 bottom"}));
  EXPECT_EQ(table->numberOfRowsInSection(0), 43);
  EXPECT_EQ(vc->array().front().text, "post 42");

  // A comment on a shown post comes in after it.
  logged = table->updateLog().size();
  // At 50 seconds the comment is newer than post 42, yet it goes below that post, in row 2:
  // comments stay with their post instead of being sorted by time alone.
  facebook.setWall(posts(1, 42), {{"100001_42", "200002", at(50), "nice", "c1", ""}}, {{"200002", "Friend", ""}});
  ASSERT_TRUE(refreshed());
  EXPECT_EQ(rowUpdates(table, logged), std::vector<std::string>{"insert 0.2 bottom"});
}

// A wall reply as the service gives it, bypassing the query's limits: posts
// first..last, each with n comments, below newer posts bareFirst..bareLast
// without comments; newest first.
ns::Value wallReply(int first, int last, int n, int bareFirst = 0, int bareLast = -1) {
  std::string streams, comments;
  auto post = [&](int p) {
    streams += std::string(streams.empty() ? "" : ",") + "{\"post_id\":\"p" + std::to_string(p) +
               "\",\"created_time\":" + at(p * 10) + ",\"actor_id\":2,\"message\":\"post\"}";
  };
  // The default range 0 to -1 is empty, so no bare posts are added. To keep the reply newest
  // first, the bare numbers must lie above last, as 41 and 42 do above 40.
  for (int p = bareLast; p >= bareFirst; --p) post(p);
  for (int p = last; p >= first; --p) {
    post(p);
    for (int c = 0; c < n; ++c)
      comments += std::string(comments.empty() ? "" : ",") + "{\"post_id\":\"p" + std::to_string(p) +
                  "\",\"fromid\":2,\"time\":" + at(p * 10 + 1) + ",\"text\":\"c\",\"id\":\"c" + std::to_string(p) +
                  "_" + std::to_string(c) + "\"}";
  }
  // Streams and comments travel as two named result sets in one reply. The parsed value is
  // dereferenced at once, so the text built above must stay valid JSON.
  return *SBJSON().objectWithString("[{\"name\":\"streamQuery\",\"fql_result_set\":[" + streams +
                                    "]},{\"name\":\"commentQuery\",\"fql_result_set\":[" + comments + "]}]");
}

TEST_F(FacebookScreensTest, AtTheCapNewPostsPushOutTheLastRows) {
  connect();
  auto vc = std::make_shared<FacebookVC>();
  show(vc);
  ASSERT_TRUE(refreshed());  // the screen's own refresh of an empty wall
  // 40 posts with 7 comments each: 320 items, 300 rows below the toolbar.
  FacebookWall::shared()->request_didLoad(nullptr, wallReply(1, 40, 7));
  ASSERT_EQ(FacebookWall::wall()->size(), 320u);
  ASSERT_EQ(vc->array().size(), 300u);
  ui::TableView* table = vc->tableView().get();
  EXPECT_EQ(table->numberOfRowsInSection(0), 301);
  // Remembers the object's address only to compare it later; two posts arriving on top move it
  // from index 5 to index 7.
  const void* kept = vc->array()[5].source.get();

  const std::size_t logged = table->updateLog().size();
  FacebookWall::shared()->request_didLoad(nullptr, wallReply(1, 40, 7, 41, 42));
  // Deletions use the old row numbers and insertions the new ones. Rows 299 and 300 held the last
  // two of the 300 items, and two out, two in leaves 301 rows with the toolbar.
  EXPECT_EQ(rowUpdates(table, logged), (std::vector<std::string>{"delete 0.299 bottom", "delete 0.300 bottom",
                                                                 "insert 0.1 bottom", "insert 0.2 bottom"}));
  EXPECT_EQ(table->numberOfRowsInSection(0), 301);
  EXPECT_EQ(vc->array()[7].source.get(), kept) << "a shown entry stays the same object";
}

TEST_F(FacebookScreensTest, AHiddenTabKeepsItsListUntilItAppearsAgain) {
  connect();
  facebook.setWall(posts(1, 3), {}, {{"200002", "Friend", ""}});
  auto vc = std::make_shared<FacebookVC>();
  show(vc);
  ASSERT_TRUE(refreshed());
  ASSERT_EQ(vc->array().size(), 3u);
  ui::TableView* table = vc->tableView().get();

  // Covered by another screen, the tab sees a refresh with two new posts and keeps its rows.
  nav_->pushViewController_animated(std::make_shared<ui::ViewController>(), false);
  ns::RunLoop::main().runUntilIdle();
  facebook.setWall(posts(1, 5), {}, {{"200002", "Friend", ""}});
  // Taken before the hidden refresh, so the comparison at the end also proves that the covered tab
  // logged no row change of its own.
  const std::size_t logged = table->updateLog().size();
  ASSERT_TRUE(refreshed());
  EXPECT_EQ(vc->array().size(), 3u);
  EXPECT_EQ(vc->array().front().text, "post 3");
  EXPECT_EQ(table->numberOfRowsInSection(0), 4);

  // Back on top, its own refresh brings the two posts in as new rows.
  const std::size_t notified = count("FacebookWallUpdatedNotification");
  nav_->popViewControllerAnimated(false);
  ASSERT_TRUE(waitFor([&] { return count("FacebookWallUpdatedNotification") > notified; }));
  EXPECT_EQ(rowUpdates(table, logged), (std::vector<std::string>{"insert 0.1 bottom", "insert 0.2 bottom"}));
  EXPECT_EQ(vc->array().front().text, "post 5");
}

TEST_F(FacebookScreensTest, WallRowsArePostCellsWithTheirOwnPictureSide) {
  connect();
  // One comment has a writer with an ID and a user entry. The other has ID 0 and only the name
  // Guest, which leads to the cell without a user ID checked at the end.
  facebook.setWall(
      posts(1, 1),
      {{"100001_1", "200002", at(5), "a comment", "c1", ""}, {"100001_1", "0", at(6), "hi", "c2", "Guest"}},
      {{"200002", "Friend", ""}});
  auto vc = std::make_shared<FacebookVC>();
  show(vc);
  ASSERT_TRUE(refreshed());
  ASSERT_EQ(vc->array().size(), 3u);
  ui::TableView* table = vc->tableView().get();
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 0})->reuseIdentifier(), "FacebookVCCellToolBar");
  std::vector<FacebookPostCell*> cells;
  // Starts at 1 to pass over the toolbar, which is no FacebookPostCell and would fail the cast.
  for (std::int32_t row = 1; row <= 3; ++row) {
    auto* cell = dynamic_cast<FacebookPostCell*>(table->cellForRowAtIndexPath({0, row}));
    ASSERT_NE(cell, nullptr) << row;
    EXPECT_EQ(cell->reuseIdentifier(), "FacebookPostVC");
    EXPECT_EQ(*vc->tableView_heightForRowAtIndexPath(table, {0, row}), 60) << "one short line";
    cells.push_back(cell);
  }
  EXPECT_FALSE(cells[0]->isComment());
  EXPECT_GT(cells[0]->picView()->frame().origin.x, cells[0]->messageLabel()->frame().origin.x) << "picture right";
  EXPECT_TRUE(cells[1]->isComment());
  EXPECT_EQ(cells[1]->userID(), "200002");
  EXPECT_LT(cells[1]->picView()->frame().origin.x, cells[1]->messageLabel()->frame().origin.x) << "picture left";
  // The guest has no ID and no picture: the unknown writer's picture stands in.
  EXPECT_EQ(cells[2]->nameLabel()->text(), "Guest");
  EXPECT_FALSE(cells[2]->userID());
  // Without this check the comparison below would also pass if both pictures were null.
  ASSERT_NE(vc->imageUnknown(), nullptr);
  EXPECT_EQ(cells[2]->picView()->image().get(), vc->imageUnknown());
}

TEST_F(FacebookScreensTest, TheItemMenuCommentsOnThePost) {
  connect();
  facebook.setWall(posts(1, 1), {{"100001_1", "200002", at(5), "a comment", "c1", ""}}, {{"200002", "Friend", ""}});
  auto vc = std::make_shared<FacebookVC>();
  show(vc);
  ASSERT_TRUE(refreshed());
  ASSERT_EQ(vc->array().size(), 2u);
  // The index counts items, not table rows: 0 is the post and 1 its comment.
  vc->feedDidSelectItem(1);  // the comment
  ASSERT_TRUE(vc->actionSheet());
  EXPECT_EQ(vc->actionSheet()->numberOfButtons(), 2) << "comment and cancel; no voice loaded to speak";
  vc->actionSheet()->userClickedButtonAtIndex(vc->actionSheet()->firstOtherButtonIndex());
  ns::RunLoop::main().runUntilIdle();
  // The composer comes up inside a navigation controller of its own, so it is reached through the
  // modal controller's top screen.
  auto* compose = dynamic_cast<ComposeVC*>(
      dynamic_cast<ui::NavigationController*>(vc->modalViewController().get())->topViewController());
  ASSERT_NE(compose, nullptr);
  EXPECT_EQ(compose->title(), LocStr("FacebookComment"));
  EXPECT_EQ(compose->charLimit(), 255);
  compose->setText("me too");
  compose->submitAction(nullptr);
  ASSERT_TRUE(waitFor([&] { return facebook.callsTo("/method/stream.addComment").size() == 1; }));
  EXPECT_EQ(facebook.callsTo("/method/stream.addComment")[0].params["post_id"], "100001_1")
      << "a comment on a comment goes to its post";
  EXPECT_EQ(facebook.callsTo("/method/stream.addComment")[0].params["comment"], "me too");

  // Gives the first composer time to go away; otherwise the modal controller found below could
  // still be the old one.
  ns::RunLoop::main().runFor(1.0);
  // Opened without an item, the composer writes a new status, so the text goes to status.set
  // instead of stream.addComment.
  vc->compose();
  ns::RunLoop::main().runUntilIdle();
  compose = dynamic_cast<ComposeVC*>(
      dynamic_cast<ui::NavigationController*>(vc->modalViewController().get())->topViewController());
  ASSERT_NE(compose, nullptr);
  compose->setText("riding");
  compose->submitAction(nullptr);
  ASSERT_TRUE(waitFor([&] { return facebook.callsTo("/method/status.set").size() == 1; }));
  EXPECT_EQ(facebook.callsTo("/method/status.set")[0].params["status"], "riding");
  // The comment and the status each post this notification once, so the total since the start of
  // the test is 2.
  ASSERT_TRUE(waitFor([&] { return count("FacebookPostNotification") == 2; }));
  EXPECT_TRUE(facebook.refused().empty());
}

TEST_F(FacebookScreensTest, SettingsRowsWhiteListAndJapanese) {
  connect();
  auto settings = std::make_shared<FacebookSettingsVC>(false);
  show(settings);
  ui::TableView* table = settings->tableView().get();
  EXPECT_EQ(table->numberOfSections(), 3);
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 0})->textLabel()->text(), LocStr("FacebookLogout"));
  EXPECT_EQ(settings->tableView_titleForFooterInSection(table, 0),
            ns::format(LocStr("FacebookLoggedInAsFmt").c_str(), "Rider One"));
  // Commas and line breaks both separate names, spaces around a name are dropped, and so are the
  // empty entries left by the double line break and the last comma.
  settings->setName("ann, bob\n\ncarl,");
  EXPECT_EQ(TXFacebook::userWhiteList(), "ann,bob,carl");
  EXPECT_EQ(queryString("SELECT userWhiteList FROM facebook"), "ann,bob,carl");
  TXFacebook::setUserWhiteList("someone,somebody,anyone");
  // The list was changed behind the screen's back, so the table has to be told to read it again.
  table->reloadData();
  // The row shows the first 15 characters and three dots: "someone," is 8 and "somebod" 7.
  EXPECT_EQ(table->cellForRowAtIndexPath({2, 1})->detailTextLabel()->text(), "someone,somebod...");
  // Stands in for the chooser: picking row 0 stores 0, and the settings row shows the "off" text
  // without a reload from the test.
  settings->chooseVC_setSelectionForRow(nullptr, 0);
  EXPECT_EQ(queryString("SELECT facebookAnnouncementsType FROM facebook"), "0");
  EXPECT_EQ(table->cellForRowAtIndexPath({2, 0})->detailTextLabel()->text(), LocStr("FacebookAnnouncementsTypeOff"));

  // Logging out from the login row.
  settings->loginOrLogout();
  ASSERT_TRUE(settings->actionSheet());
  // Presses the destructive button by calling the handler directly. The login row must switch its
  // text in the same table, without a new screen.
  settings->actionSheet_clickedButtonAtIndex(settings->actionSheet(),
                                             settings->actionSheet()->destructiveButtonIndex());
  EXPECT_FALSE(TXFacebook::facebookConnected());
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 0})->textLabel()->text(), LocStr("FacebookLogin"));

  // The language is changed before the new screens are built. In Japanese the settings have two
  // sections instead of three.
  useLanguage("ja");
  auto japanese = std::make_shared<FacebookSettingsVC>(false);
  show(japanese);
  EXPECT_EQ(japanese->tableView()->numberOfSections(), 2);
  // The log-out above ended the connection, and the wall needs one again.
  connect();
  facebook.setWall(posts(1, 1), {}, {});
  auto vc = std::make_shared<FacebookVC>();
  show(vc);
  ASSERT_TRUE(refreshed());
  vc->feedDidSelectItem(0);
  ASSERT_TRUE(vc->actionSheet());
  EXPECT_EQ(vc->actionSheet()->numberOfButtons(), 2) << "comment and cancel only";
}

TEST_F(FacebookScreensTest, ThePostEditorShowsWhatDoesNotFitAndResets) {
  auto overview = std::make_shared<FacebookPostVC>();
  show(overview);
  EXPECT_EQ(overview->title(), LocStr("FacebookPost"));
  // Long enough, with some items repeated, to push the message past 255 characters, and set before
  // the editor is created so that it starts with this list.
  TXFacebook::setPostAtTimeIntervalItems("11,0,2,3,4,5,12,9,10,18,19,7,6,1,8,20,13,14,15,21,22,23,11,0,2,3,4,5,9,10");
  auto detail = FacebookPostDetailVC::initWithAutoMessageType_andTitle(4, LocStr("AutoMessageAtTimeInterval"));
  show(detail);
  const std::int32_t full = detail->autoMessage()->fullLength();
  ASSERT_GT(full, 255);
  // The label shows the room left and goes negative when the message is too long: a length of 300
  // would read -45.
  EXPECT_EQ(detail->countLabel()->text(), std::to_string(255 - full));
  const std::int32_t firstOut = detail->autoMessage()->firstOmittedItemIndex();
  // At least the first item must fit, because row 0 serves below as the example of a row in the
  // normal colour.
  ASSERT_GE(firstOut, 1);
  ui::TableView* choice = detail->choiceTableView();
  // Asks the screen for the cell directly, so the row need not be scrolled into view.
  auto cellAt = [&](std::int32_t row) {
    return detail->tableView_cellForRowAtIndexPath(choice, ui::IndexPath{0, row});
  };
  EXPECT_NE(cellAt(firstOut)->textLabel()->textColor(), cellAt(0)->textLabel()->textColor());
  EXPECT_EQ(cellAt(firstOut)->textLabel()->textColor(), detail->countLabel()->textColor()) << "both red";

  // Turned off first so that the reset has something to change; it must come back on together with
  // the default item list.
  TXFacebook::setPromptOnDone(false);
  TXFacebook::resetAutoPostSettings();
  EXPECT_EQ(TXFacebook::postAtTimeIntervalItems(), "11,0,2,4,5,9,12");
  EXPECT_TRUE(TXFacebook::promptOnDone());
}

// The wall cell alone, one cell reused for every case as the table would
// (no screen: laid out for a phone-wide table of 320 points).
TEST(FacebookPostCellTest, PictureSideGroundAndHeight) {
  auto cell = std::make_shared<FacebookPostCell>(nullptr, std::weak_ptr<const bool>());
  std::string longText;
  // Repeats a 46-character phrase 12 times, 552 characters in all, to force several lines.
  for (int i = 0; i < 12; ++i) longText += "rolling hills and a headwind all the way home ";
  struct Case {
    const char* what;
    bool comment;
    std::string text;
    float pictureX, labelX;
  };
  // Post and comment alternate around a long text, so a side, ground or height left over from the
  // previous case would show. The positions come from a width of 320: a post's picture starts at
  // 320 - 5 - 48 = 267, and a comment's text at 5 + 48 + 5 = 58.
  const std::vector<Case> cases = {
      {"short post", false, "out for a ride", 267, 5},
      {"short comment", true, "nice", 5, 58},
      {"long comment", true, longText, 5, 58},
      {"post after a comment", false, longText, 267, 5},
  };
  const gfx::Color comment = gfx::Color::colorWithRed_green_blue_alpha(0.95f, 0.97f, 1.0f, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto post = std::make_shared<FacebookPost>();
    post->isComment = c.comment;
    post->postID = "p1";
    post->text = c.text;
    post->userName = "Friend";
    post->time = ns::Date::dateWithTimeIntervalSinceNow(-600);
    FeedItem item;
    item.name = post->userName;
    item.text = post->text;
    item.date = post->time;
    // The item has name, text and date set on it here, but whether it is a comment is set only on
    // the post, which the cell reaches through source.
    item.source = post;
    cell->setItem(item);

    EXPECT_EQ(cell->isComment(), c.comment);
    EXPECT_EQ(cell->picView()->frame(), gfx::RectMake(c.pictureX, 5, 48, 48));
    const gfx::Rect name = cell->nameLabel()->frame(), age = cell->sinceTextLabel()->frame();
    const gfx::Rect text = cell->messageLabel()->frame();
    EXPECT_EQ(name.origin, gfx::PointMake(c.labelX, 5));
    EXPECT_FALSE(cell->sinceTextLabel()->text().empty());
    EXPECT_EQ(age.origin.y, 5);
    // The text column is 257 wide. For a post it ends at 262, 5 points before the picture; for a
    // comment it ends at 315, 5 points before the table's edge.
    EXPECT_EQ(age.origin.x + age.size.width, c.labelX + 257) << "the age at the name line's right end";
    EXPECT_LE(name.origin.x + name.size.width, age.origin.x);
    EXPECT_EQ(text.origin, gfx::PointMake(c.labelX, name.origin.y + name.size.height));
    EXPECT_EQ(text.size.width, 257);
    EXPECT_EQ(cell->backgroundColor(), c.comment ? comment : gfx::Color::whiteColor());

    const float rowHeight = FacebookPostCell::rowHeightForText(c.text);
    // The cell is never lower than its picture's bottom edge, 5 + 48 = 53, and grows only when the
    // text reaches further down.
    EXPECT_EQ(cell->height(), std::max(53.0f, text.origin.y + text.size.height));
    if (c.text == longText) {
      EXPECT_GT(text.size.height, 4 * name.size.height) << "the text wraps";
      // The row height is worked out from the text alone, without a cell: the wrapped text's
      // height plus 30, while a short text gives 60, more than the 53 the cell itself needs.
      EXPECT_EQ(rowHeight, text.size.height + 30);
    } else {
      EXPECT_EQ(rowHeight, 60);
      EXPECT_EQ(cell->height(), 53);
    }
  }
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
