// The generic screens driven as a user would: lists, editors, pickers, the
// editable table base, the two cell bases, the About page and the map overlay.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "foundation/Applog.h"
#include "foundation/Globals.h"
#include "foundation/ui/AboutVC.h"
#include "foundation/ui/ChooseVC.h"
#include "foundation/ui/DatePickerVC.h"
#include "foundation/ui/EditTableVC.h"
#include "foundation/ui/EditTextVC.h"
#include "foundation/ui/EditTextViewVC.h"
#include "foundation/ui/FastCell.h"
#include "foundation/ui/MapViewOverlay.h"
#include "foundation/ui/NumberPickerVC.h"
#include "foundation/ui/RightImageCell.h"
#include "foundation/ui/TimePickerVC.h"
#include "gfx/Image.h"
#include "gfx/RecordingContext.h"
#include "ns/RunLoop.h"
#include "support/LabelFit.h"
#include "support/TestHost.h"
#include "ui/Application.h"
#include "ui/Driver.h"
#include "ui/ImageView.h"
#include "ui/Inspect.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"

namespace kelvo {
namespace KELVO_FILE_NS {

// The order of members and steps matters here: host_ is built first and destroyed last, and the
// window lives only between SetUp and TearDown. A test's own delegates and screens are locals, so
// they are gone before TearDown runs.
class ScreensTest : public ::testing::Test {
 protected:
  // The application and animation state are reset before the window becomes key, so nothing
  // recorded by an earlier test shows up in this one.
  void SetUp() override {
    ui::Application::resetForTesting();
    ui::View::resetAnimationsForTesting();
    applogInit();
    window_ = std::make_unique<ui::Window>();
    window_->makeKeyAndVisible();
  }
  // The window goes first, so the screens it still holds are torn down while the log is open and
  // the application state is in place.
  void TearDown() override {
    window_.reset();
    applogRelease();
    // A global that the number wheel test sets to a comma; left that way it would change the texts
    // later tests expect.
    gDecimalSeparator = ".";
    ui::Application::resetForTesting();
    ui::View::resetAnimationsForTesting();
  }
  // A navigation stack with a plain root screen and `top` pushed on it.
  std::shared_ptr<ui::NavigationController> pushOnStack(std::shared_ptr<ui::ViewController> top) {
    // The plain root gives Back somewhere to go, and it makes `top` a pushed screen, which the
    // editors treat differently from the root of a modal stack. Tests reach this root as
    // viewControllers()[0].
    auto nav = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
    // A second call within one test replaces the former stack as the window's root; screens from
    // that stack live on only while the test holds them.
    window_->setRootViewController(nav);
    nav->pushViewController_animated(top, false);
    return nav;
  }
  test::TestHost host_;
  std::unique_ptr<ui::Window> window_;
};

// Keeps a choice list's data in memory and records the taps it is told about. The lists get a
// plain pointer to it, so it is declared before them. Rows index `names` unchecked, which leaves
// range checking to the list.
struct Items : ChooseVCDelegate {
  std::vector<std::string> names;
  std::set<int> selected;
  // With withNames off, `names` still sets the number of rows, but no row has a text.
  bool exclusive = true, withNames = true, withPictures = false;
  std::vector<int> taps;
  int chooseVCNumberOfRows(ChooseVC*) override { return static_cast<int>(names.size()); }
  bool chooseVC_selectionForRow(ChooseVC*, int row) override { return selected.count(row) > 0; }
  void chooseVC_setSelectionForRow(ChooseVC*, int row) override {
    taps.push_back(row);
    // An exclusive tap replaces the whole set. Otherwise the tap toggles: erase returns 1 if the
    // row was selected and the work is done, or 0, and then the row is inserted. With {0, 1}
    // selected, a tap on 0 leaves {1}.
    if (exclusive) {
      selected = {row};
    } else if (!selected.erase(row)) {
      selected.insert(row);
    }
  }
  std::optional<std::string> chooseVC_nameForRow(ChooseVC*, int row) override {
    if (!withNames) return std::nullopt;
    return names[static_cast<std::size_t>(row)];
  }
  std::shared_ptr<ui::View> chooseVC_imageViewForRow(ChooseVC*, int row) override {
    // Odd rows get no picture, so neighbouring rows differ and a picture left behind in a reused
    // cell can be noticed.
    if (!withPictures || row % 2) return nullptr;
    return std::make_shared<ui::ImageView>(gfx::Image::imageNamed("best.png"));
  }
};

TEST_F(ScreensTest, ChoiceListMarksTellsAndLeaves) {
  Items items;
  items.names = {"Miles", "Kilometres", "Nautical miles"};
  items.selected = {1};
  auto choose = std::make_shared<ChooseVC>(&items, "Units", true);
  auto nav = pushOnStack(choose);
  auto table = choose->tableView();
  EXPECT_EQ(table->style(), ui::kTableViewStyleGrouped);
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 1})->accessoryType(), ui::kTableViewCellAccessoryCheckmark);
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 0})->reuseIdentifier(), "ChooseVCCell");
  EXPECT_NE(applogText(5).find("vdaChooseVC"), std::string::npos);

  ui::Driver driver;
  // One tap has several effects to check: the delegate hears of row 2, the mark moves there from
  // row 1, the highlight goes, and the list pops itself with animation.
  ASSERT_TRUE(driver.selectRow(table.get(), {0, 2}));
  EXPECT_EQ(items.taps, (std::vector<int>{2}));
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 1})->accessoryType(), ui::kTableViewCellAccessoryNone);
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 2})->accessoryType(), ui::kTableViewCellAccessoryCheckmark);
  EXPECT_FALSE(table->indexPathForSelectedRow());
  EXPECT_EQ(nav->topViewController(), nav->viewControllers()[0].get());  // left the screen
  EXPECT_TRUE(nav->transitions().back().animated);
  // Lets the work of the animated pop finish before the next screen is pushed on the same stack.
  ns::RunLoop::main().runUntilIdle();

  // Back leaves the list and tells the delegate nothing.
  auto again = std::make_shared<ChooseVC>(&items, "Units", true);
  // This list shares `items` with the first one, so the recorded taps must still be just the
  // earlier {2} after Back.
  nav->pushViewController_animated(again, false);
  ASSERT_TRUE(driver.tapBack());
  EXPECT_EQ(items.taps, (std::vector<int>{2}));
  EXPECT_EQ(nav->topViewController(), nav->viewControllers()[0].get());
  ns::RunLoop::main().runUntilIdle();

  // Not exclusive: a tap on a selected row clears its mark and the screen stays.
  Items many;
  many.exclusive = false;
  many.names = {"Time", "Distance"};
  many.selected = {0, 1};
  auto multi = std::make_shared<ChooseVC>(&many, "Items", false);
  nav->pushViewController_animated(multi, false);
  // Both rows start selected. The tap takes 0 out of the set, so row 0 loses its mark while row 1
  // keeps its own.
  ASSERT_TRUE(driver.selectRow(multi->tableView().get(), {0, 0}));
  EXPECT_EQ(multi->tableView()->cellForRowAtIndexPath({0, 0})->accessoryType(), ui::kTableViewCellAccessoryNone);
  EXPECT_EQ(multi->tableView()->cellForRowAtIndexPath({0, 1})->accessoryType(), ui::kTableViewCellAccessoryCheckmark);
  EXPECT_EQ(nav->topViewController(), multi.get());
}

// A name wraps over as many lines as it needs and its row is as tall as its lines: beside a check mark
// too, and an address, one long word, broken where it can be. A name on one line keeps the standard row.
TEST_F(ScreensTest, ChoiceListRowsShowTheirWholeNames) {
  Items items;
  items.exclusive = false;
  items.names = {"Miles", "Distance from Nearest Ride", "Distance from Competitor", "no-reply@share.kelvo.invalid",
                 "A name long enough to need three lines in the list's bold type, or more"};
  // Run once with no row selected and once with all five, because a check mark takes width from
  // the label and can force another line.
  for (const std::set<int>& selected : {std::set<int>{}, std::set<int>{0, 1, 2, 3, 4}}) {
    SCOPED_TRACE(selected.size());
    items.selected = selected;
    auto choose = std::make_shared<ChooseVC>(&items, "Names", false);
    pushOnStack(choose);
    // The plain pointer is good for this pass of the loop only, as `choose` owns the table.
    ui::TableView* table = choose->tableView().get();
    // Comparing with an empty list, rather than testing a count, makes a failure print the labels
    // that were cut.
    EXPECT_EQ(test::RowLabelsCutShort(*table), std::vector<std::string>{});
    // "Miles" fits on one line and keeps the standard 44 points. The last name needs more lines
    // than the second, so its row must be taller.
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).size.height, 44);
    EXPECT_GT(table->rectForRowAtIndexPath({0, 4}).size.height, table->rectForRowAtIndexPath({0, 1}).size.height);
  }
}

TEST_F(ScreensTest, ChoiceListPicturesAndReuse) {
  Items items;
  items.withNames = false;
  items.withPictures = true;
  // Thirty blank names serve only to give thirty rows, enough to scroll some out of view.
  items.names = std::vector<std::string>(30, "");
  auto choose = std::make_shared<ChooseVC>(&items, "Icons", true);
  pushOnStack(choose);
  auto table = choose->tableView();
  auto* cell = table->cellForRowAtIndexPath({0, 0});
  ASSERT_TRUE(cell);
  // Without names the picture is a view of its own in the cell, found by its tag and centred: 160
  // is half of the 320 point width.
  ui::View* picture = cell->contentView()->viewWithTag(ChooseVC::kPictureTag);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->center(), gfx::PointMake(160, cell->contentView()->bounds().size.height / 2));
  EXPECT_FALSE(cell->contentView()->viewWithTag(ChooseVC::kPictureTag + 1));
  EXPECT_FALSE(table->cellForRowAtIndexPath({0, 1})->contentView()->viewWithTag(ChooseVC::kPictureTag));

  // Scrolling reuses cells: every odd row (no picture) must come without one.
  table->scrollToRowAtIndexPath_atScrollPosition_animated({0, 25}, ui::kTableViewScrollPositionBottom, false);
  table->layoutIfNeeded();
  for (const auto& path : table->indexPathsForVisibleRows()) {
    SCOPED_TRACE(path.row);
    int pictures = 0;
    // Counting the tagged views, instead of looking one up, also catches a second picture stacked
    // on a reused cell: an even row must have exactly one.
    for (auto& v : table->cellForRowAtIndexPath(path)->contentView()->subviews())
      pictures += v->tag() == ChooseVC::kPictureTag;
    EXPECT_EQ(pictures, path.row % 2 ? 0 : 1);
  }

  // With names the picture becomes the cell's own image.
  Items named;
  named.withPictures = true;
  named.names = {"Best", "Better"};
  auto list = std::make_shared<ChooseVC>(&named, "Named", true);
  pushOnStack(list);
  auto* first = list->tableView()->cellForRowAtIndexPath({0, 0});
  // The same delegate picture now sits in the cell's standard image view, beside the name, so the
  // tagged view must be absent.
  EXPECT_TRUE(first->imageView()->image());
  EXPECT_FALSE(first->contentView()->viewWithTag(ChooseVC::kPictureTag));
}

TEST_F(ScreensTest, ChoiceListScrollsTheSelectedRowToTheMiddle) {
  Items items;
  // Row 39 of 60 has plenty of rows on both sides, so the table can bring it to the middle without
  // running into either end of its content.
  for (int i = 0; i < 60; ++i) items.names.push_back("Row " + std::to_string(i));
  items.selected = {39};
  auto choose = std::make_shared<ChooseVC>(&items, "Long", true);
  pushOnStack(choose);
  auto table = choose->tableView();
  gfx::Rect row = table->rectForRowAtIndexPath({0, 39});
  // The row's rectangle is in content coordinates, so the visible middle is the scroll offset plus
  // half the table's height. The tolerance of 1 leaves room for rounding.
  float middle = table->contentOffset().y + table->bounds().size.height / 2;
  EXPECT_NEAR(gfx::RectGetMidY(row), middle, 1);

  // Wrong use: no delegate, a row out of range.
  auto empty = std::make_shared<ChooseVC>(nullptr, "Nothing", true);
  pushOnStack(empty);
  EXPECT_EQ(empty->tableView()->numberOfRowsInSection(0), 0);
  // With a null delegate the list reports zero rows, and a selection sent to it directly must
  // still be harmless.
  empty->tableView_didSelectRowAtIndexPath(empty->tableView().get(), {0, 3});
  // Row 99 does not exist among the 60, so the delegate must not hear of it; the empty `taps` and
  // the log entry show that the list itself stopped it.
  choose->tableView_didSelectRowAtIndexPath(table.get(), {0, 99});
  EXPECT_TRUE(items.taps.empty());
  EXPECT_NE(applogText(10).find("no row 99"), std::string::npos);
}

// Stands behind both text editors: one set of overrides serves the two delegate interfaces. It
// keeps the texts passed to checkName, which shows both what trimming produced and how often the
// editor asked.
struct Name : EditTextVCDelegate, EditTextViewVCDelegate {
  std::string value = "Bob";
  std::vector<std::string> checked;
  bool accept = true;
  // Unset means the delegate gives no answer on whether Save is enabled; a test sets it to force
  // the button off or on.
  std::optional<bool> enable;
  std::string name() override { return value; }
  bool checkName(const std::string& n) override {
    checked.push_back(n);
    return accept;
  }
  void setName(const std::string& n) override { value = n; }
  std::optional<bool> enableSaveForName(const std::string&) override { return enable; }
};

TEST_F(ScreensTest, OneLineEditorStoresTrimmedTextWhenLeft) {
  // Besides space and tab, the no-break space (two bytes in UTF-8) and the em space (three bytes)
  // are trimmed, so whole characters must be removed, not single bytes. Line breaks are kept, as
  // the next check shows.
  EXPECT_EQ(TrimBlanks(" \t\xC2\xA0 Anna\xE2\x80\x83 "), "Anna");
  EXPECT_EQ(TrimBlanks("\nAnna\n"), "\nAnna\n");
  EXPECT_EQ(TrimBlanks("   "), "");

  Name name;
  auto editor = std::make_shared<EditTextVC>(&name, "Initials");
  auto nav = pushOnStack(editor);
  EXPECT_EQ(editor->textField()->text(), "Bob");
  EXPECT_EQ(editor->textField()->placeholder(), "Initials");
  EXPECT_EQ(editor->textField()->frame(), gfx::RectMake(10, 50, 300, 40));
  EXPECT_FALSE(editor->navigationItem()->rightBarButtonItem());  // pushed: no Save
  ui::Driver driver;
  // Typing adds to the end of the text, so "Bob" is cleared first; otherwise the result would
  // start with it.
  editor->textField()->setText("");
  ASSERT_TRUE(driver.type(editor->textField(), "  Ann  "));
  // A pushed editor has no Save button, so going back is what stores the text, trimmed from "  Ann
  // " to "Ann".
  ASSERT_TRUE(driver.tapBack());
  EXPECT_EQ(name.value, "Ann");
  ns::RunLoop::main().runUntilIdle();

  // Blank text reaches the check empty, and a refused text is not stored.
  Name refusing;
  refusing.accept = false;
  auto second = std::make_shared<EditTextVC>(&refusing, "Name");
  nav->pushViewController_animated(second, false);
  second->textField()->setText(" \t ");
  second->saveAndExit();
  // Saved, then saved again as the screen goes away.
  EXPECT_EQ(refusing.checked, (std::vector<std::string>{"", ""}));
  EXPECT_EQ(refusing.value, "Bob");
  ns::RunLoop::main().runUntilIdle();
}

// As the root of a modal stack the editor has no Back button, so it shows Cancel and Save instead,
// with Save governed by the delegate's answer.
TEST_F(ScreensTest, OneLineEditorAsModalRootHasCancelAndSave) {
  Name name;
  // Set before the editor is made, so Save starts out disabled.
  name.enable = false;
  auto root = std::make_shared<ui::ViewController>();
  window_->setRootViewController(root);
  auto editor = std::make_shared<EditTextVC>(&name, "Support key");
  root->presentModalViewController_animated(std::make_shared<ui::NavigationController>(editor), true);
  auto save = editor->navigationItem()->rightBarButtonItem();
  ASSERT_TRUE(save && editor->navigationItem()->leftBarButtonItem());
  EXPECT_FALSE(save->isEnabled());
  // Changing the answer does not reach the button by itself. The editor asks again when the text
  // changes, which is why a letter is typed next.
  name.enable = true;
  ui::Driver driver;
  ASSERT_TRUE(driver.type(editor->textField(), "X"));
  EXPECT_TRUE(save->isEnabled());
  // The stored text is checked after Save and the modal screen after Cancel, so both buttons must
  // respond in this order.
  ASSERT_TRUE(driver.tapText("Save"));
  EXPECT_EQ(name.value, "BobX");
  ASSERT_TRUE(driver.tapText("Cancel"));
  EXPECT_EQ(root->modalViewController(), nullptr);
  ns::RunLoop::main().runUntilIdle();
}

TEST_F(ScreensTest, MultiLineEditorSavesOnlyAcceptedText) {
  Name name;
  name.value = "alice\nbob";
  auto editor = std::make_shared<EditTextViewVC>(&name, "White list", std::string("One name per line."));
  auto nav = pushOnStack(editor);
  EXPECT_EQ(editor->textView()->text(), "alice\nbob");
  ASSERT_TRUE(editor->subtitleLabel());
  EXPECT_EQ(editor->subtitleLabel()->frame(), gfx::RectMake(0, 150, 320, 50));
  // A refused save still puts the trimmed text back in the view but keeps the screen open. Cancel
  // then leaves without storing, so the old two lines remain.
  name.accept = false;
  editor->textView()->setText("  carol  ");
  editor->save(nullptr);
  EXPECT_EQ(editor->textView()->text(), "carol");
  EXPECT_EQ(nav->topViewController(), editor.get());  // stays open
  editor->cancel(nullptr);
  EXPECT_EQ(name.value, "alice\nbob");
  EXPECT_NE(nav->topViewController(), editor.get());
  ns::RunLoop::main().runUntilIdle();

  auto bare = std::make_shared<EditTextViewVC>(&name, "Plain", std::nullopt);
  nav->pushViewController_animated(bare, false);
  EXPECT_FALSE(bare->subtitleLabel());
  // Without a note no label is made, so the text view is the only subview.
  EXPECT_EQ(bare->view()->subviews().size(), 1u);
}

// Plays the owner of the values for the three kinds of picker: it hands the value over when the
// screen appears and takes it back when the screen goes. A test sets a field, pushes the picker,
// turns a wheel, goes back and reads the same field.
struct PickerLog : NumberPickerVCDelegate, TimePickerVCDelegate, DatePickerVCDelegate {
  double number = 0, seconds = 0;
  ns::Date date;
  void numberPickerVCViewWillAppear(NumberPickerVC* p) override { p->setDoubleValue(number); }
  void numberPickerVCViewWillDisappear(NumberPickerVC* p) override { number = p->doubleValue(); }
  void timePickerVCViewWillAppear(TimePickerVC* p) override { p->setTime(seconds); }
  void timePickerVCViewWillDisappear(TimePickerVC* p) override { seconds = p->time(); }
  void datePickerVCViewWillAppear(DatePickerVC* p) override { p->setDate(date); }
  void datePickerVCViewWillDisappear(DatePickerVC* p) override { date = p->date(); }
};

// There is one wheel per digit, left + right in all. Rows repeat the digits 0 to 9, so a digit is
// the row modulo 10; a wheel is set to 500 plus its digit, which leaves room to turn both ways.
TEST_F(ScreensTest, NumberWheelsHoldDigits) {
  struct Case {
    std::int32_t left, right;
    double value;
    std::vector<std::int32_t> digits;
    const char* text;
    double back;
  };
  // 12.34 on three and one places becomes 012.3. 1234.5 has no wheel for its thousands, so the
  // text shows it whole but the wheels read 234.5. 0.125 is an exact tie in binary and must round
  // up to 0.13. A negative value becomes 0.
  const Case cases[] = {
      {3, 1, 12.34, {0, 1, 2, 3}, "12.3", 12.3},
      {3, 1, 1234.5, {2, 3, 4, 5}, "1234.5", 234.5},  // shown whole until a wheel turns
      {2, 2, 0.125, {0, 0, 1, 3}, "0.13", 0.13},
      {3, 0, 42, {0, 4, 2}, "42", 42},
      {2, 0, -7, {0, 0}, "0", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    NumberPickerVC picker("Weight", "", c.left, c.right);
    picker.setDoubleValue(c.value);
    ASSERT_EQ(picker.picker()->numberOfComponents(), c.left + c.right);
    for (std::int32_t i = 0; i < c.left + c.right; ++i) {
      EXPECT_EQ(picker.picker()->selectedRowInComponent(i), 500 + c.digits[static_cast<std::size_t>(i)]);
      EXPECT_EQ(picker.picker()->rowSizeForComponent(i), (gfx::Size{55, 50}));
    }
    EXPECT_EQ(picker.textField()->text(), c.text);
    // The value comes back from the wheels and not from the text, which is why `back` can differ
    // from what the field shows.
    EXPECT_DOUBLE_EQ(picker.doubleValue(), c.back);
  }
  gDecimalSeparator = ",";
  NumberPickerVC comma("Weight", "", 3, 1);
  comma.setDoubleValue(12.34);
  EXPECT_EQ(comma.textField()->text(), "12,3");
  // The last wheel before the separator carries it in its title. Row 503 gives digit 3, and row
  // 999 on the wheel after the separator gives a plain 9.
  EXPECT_EQ(comma.picker()->titleForRow(503, 2), " 3,");
  EXPECT_EQ(comma.picker()->titleForRow(1999 % 1000, 3), " 9");

  // The wheels stand at 0, 1, 2 and 3, so the result is 123 and not 12: the separator is ignored.
  EXPECT_EQ(comma.intValue(), 123);  // the digits as one integer, logged
  EXPECT_NE(applogText(3).find("NumberPickerVC initValue, Bad placesRight"), std::string::npos);
}

TEST_F(ScreensTest, PickersLayOutAndTalkToTheirDelegate) {
  PickerLog log;
  log.number = 72.5;
  auto number = std::make_shared<NumberPickerVC>("Weight", "Your weight in kilograms.", 3, 1);
  number->setDelegate(&log);
  auto nav = pushOnStack(number);
  // Taken from the view itself, since the expected positions depend on the height left to the
  // pushed screen.
  const float vh = number->view()->bounds().size.height;
  EXPECT_EQ(number->picker()->frame(), gfx::RectMake(0, vh - 216, 320, 216));
  EXPECT_TRUE(number->picker()->showsSelectionIndicator());
  const gfx::Rect note = number->subtitle()->frame();
  const gfx::Rect field = number->textField()->frame();
  // Field, gap of 5 and note are centred as one block above the 216 point wheels. In a view 416
  // high with a note 20 high, the field is at (416 - 216 - 5 - 45 - 20) / 2 = 65 and the note 45 +
  // 5 lower, at 115.
  EXPECT_EQ(field, gfx::RectMake(10, std::round((vh - 216 - 5 - 45 - note.size.height) / 2), 300, 45));
  EXPECT_EQ(note.origin, gfx::PointMake(10, field.origin.y + 50));
  EXPECT_FALSE(number->textField()->isEnabled());
  EXPECT_EQ(number->textField()->text(), "72.5");
  ui::Driver driver;
  // Wheel 1 holds the tens. Row 508 is digit 8, so 72.5 becomes 82.5, and the text follows without
  // the screen being left.
  ASSERT_TRUE(driver.spin(number->picker(), 1, 508));
  EXPECT_EQ(number->textField()->text(), "82.5");
  ASSERT_TRUE(driver.tapBack());
  EXPECT_DOUBLE_EQ(log.number, 82.5);

  // No note: the field alone in the middle above the wheels.
  log.seconds = 3725.4;
  auto time = std::make_shared<TimePickerVC>("Auto stop", "");
  time->setDelegate(&log);
  nav->pushViewController_animated(time, false);
  // The 50 is the field's 45 plus the gap of 5, which still counts without a note. The empty note
  // label exists but is not put into the view.
  EXPECT_EQ(time->textField()->frame().origin.y, std::round((vh - 216 - 50) / 2));
  EXPECT_EQ(time->subtitle()->superview(), nullptr);
  EXPECT_EQ(time->textField()->text(), "1:02:05");
  ASSERT_TRUE(driver.tapBack());
  // 1:02:05 is 3600 + 120 + 5 = 3725 seconds. The 0.4 is lost even though no wheel was turned,
  // because leaving the screen writes back what the wheels hold.
  EXPECT_EQ(log.seconds, 3725);

  log.date = ns::Date::dateWithTimeIntervalSince1970(1304236800.0);
  // The time zone is passed in, so the text does not depend on the machine's own zone.
  auto date = std::make_shared<DatePickerVC>("Start", "", ns::TimeZone::UTC());
  date->setDelegate(&log);
  nav->pushViewController_animated(date, false);
  EXPECT_EQ(date->textField()->font().pointSize(), 18);
  // Compared through the picker's own formatter, so the test does not fix a date format.
  EXPECT_EQ(date->textField()->text(), date->dateFormatter().stringFromDate(log.date));
  // Moves the date on by 3600 seconds, one hour, and expects the delegate to receive exactly that
  // after Back.
  ASSERT_TRUE(driver.spinDate(date->picker(), ns::Date::dateWithTimeIntervalSince1970(1304240400.0)));
  EXPECT_EQ(date->textField()->text(), date->dateFormatter().stringFromDate(date->date()));
  ASSERT_TRUE(driver.tapBack());
  EXPECT_EQ(log.date.timeIntervalSince1970(), 1304240400.0);
}

TEST_F(ScreensTest, DurationWheels) {
  struct Case {
    double seconds;
    std::int32_t hours, minutes, secs;
    double back;
  };
  // Seconds are rounded before they are split, so 59.5 carries into a full minute. Hours stop at
  // 99 while minutes and seconds are kept: 111:01:01 becomes 99:01:01. A negative time becomes
  // zero.
  const Case cases[] = {
      {3725.4, 1, 2, 5, 3725}, {111 * 3600 + 61, 99, 1, 1, 99 * 3600 + 61}, {59.5, 0, 1, 0, 60}, {-3, 0, 0, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    TimePickerVC picker("Time", "");
    picker.setTime(c.seconds);
    EXPECT_EQ(picker.picker()->selectedRowInComponent(0), c.hours);
    EXPECT_EQ(picker.picker()->selectedRowInComponent(1) % 60, c.minutes);
    EXPECT_EQ(picker.picker()->selectedRowInComponent(2) % 60, c.secs);
    // The minute and second wheels have 6000 rows, the 60 values a hundred times over. Starting at
    // row 3000 or later, a multiple of 60, leaves turns in both directions; the hour wheel has
    // just its 100 rows and does not repeat.
    EXPECT_GE(picker.picker()->selectedRowInComponent(1), 3000);
    EXPECT_EQ(picker.time(), c.back);
  }
  TimePickerVC picker("Time", "");
  EXPECT_EQ(picker.picker()->numberOfRowsInComponent(0), 100);
  EXPECT_EQ(picker.picker()->numberOfRowsInComponent(2), 6000);
  EXPECT_EQ(picker.picker()->titleForRow(7, 0), "  7");
  // 3065 modulo 60 is 5, padded with a zero, whereas hours are padded with blanks.
  EXPECT_EQ(picker.picker()->titleForRow(3065, 1), " 05");
}

// A small list built on the editable table base. The base contributes the add row while editing,
// and this struct adds its items after it and records the calls it gets as item indexes, not rows.
struct Runs : EditTableVC {
  std::vector<std::string> items{"Ride A", "Ride B", "Ride C", "Ride D"};
  std::vector<std::string> calls;
  std::int32_t tableView_numberOfRowsInSection(ui::TableView* t, std::int32_t s) override {
    return EditTableVC::tableView_numberOfRowsInSection(t, s) + static_cast<std::int32_t>(items.size());
  }
  std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView* t,
                                                                     const ui::IndexPath& p) override {
    // The base is asked first because the add row stands for no item; it must be settled before a
    // row is turned into an index into `items`.
    if (auto add = EditTableVC::tableView_cellForRowAtIndexPath(t, p)) {
      add->textLabel()->setText("Add Ride");
      return add;
    }
    auto cell = std::make_shared<ui::TableViewCell>(ui::kTableViewCellStyleDefault, "run");
    cell->textLabel()->setText(items[static_cast<std::size_t>(indexForIndexPath(p))]);
    return cell;
  }
  void editTableAdd() override { calls.push_back("add"); }
  void editTableSelect(std::int32_t i) override { calls.push_back("select " + std::to_string(i)); }
  void editTableDelete(std::int32_t i) override {
    calls.push_back("delete " + std::to_string(i));
    // The item goes before the row is removed, since the table's row count is computed from
    // `items` and has to agree with the removal.
    items.erase(items.begin() + i);
    // The index is mapped back to a row for the current mode: item 0 is row 1 while editing but
    // row 0 while browsing.
    tableView()->deleteRowsAtIndexPaths_withRowAnimation({indexPathForIndex(i)}, ui::kTableViewRowAnimationFade);
  }
};

TEST_F(ScreensTest, EditableTableMapsRowsAndSwitchesModes) {
  auto runs = std::make_shared<Runs>();
  auto nav = pushOnStack(runs);
  auto table = runs->tableView();
  ui::Driver driver;
  ASSERT_TRUE(driver.selectRow(table.get(), {0, 3}));
  EXPECT_EQ(runs->navigationItem()->rightBarButtonItem(), runs->editButtonItem());
  EXPECT_EQ(runs->editButtonItem()->title(), "Add/Edit");

  // Editing puts the add row at 0 and moves the items down by one, so four items make five rows.
  runs->edit();
  EXPECT_TRUE(runs->editingMode());
  EXPECT_TRUE(table->isEditing());
  EXPECT_TRUE(runs->navigationItem()->hidesBackButton());
  EXPECT_EQ(runs->navigationItem()->rightBarButtonItem(), runs->doneButtonItem());
  EXPECT_EQ(table->numberOfRowsInSection(0), 5);
  EXPECT_EQ(table->editingStyleForRow({0, 0}), ui::kTableViewCellEditingStyleInsert);
  EXPECT_EQ(table->editingStyleForRow({0, 2}), ui::kTableViewCellEditingStyleDelete);
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 0})->accessoryType(), ui::kTableViewCellAccessoryDisclosureIndicator);
  // The same row 3 that meant item 3 while browsing now means item 2. Row 0 is the add row, and
  // deleting row 1 removes item 0, "Ride A".
  ASSERT_TRUE(driver.selectRow(table.get(), {0, 3}));
  ASSERT_TRUE(driver.selectRow(table.get(), {0, 0}));
  ASSERT_TRUE(driver.commitDelete(table.get(), {0, 1}));
  EXPECT_EQ(table->numberOfRowsInSection(0), 4);

  runs->done();
  EXPECT_FALSE(runs->editingMode());
  EXPECT_FALSE(table->isEditing());
  EXPECT_FALSE(runs->navigationItem()->hidesBackButton());
  EXPECT_EQ(runs->navigationItem()->rightBarButtonItem(), runs->editButtonItem());
  // The log shows the three table updates in order: the add row comes in, the item row is deleted,
  // and the add row goes out again when editing ends.
  EXPECT_EQ(table->updateLog(), (std::vector<std::string>{"insert 0.0 top", "delete 0.1 fade", "delete 0.0 top"}));

  // A swipe while browsing deletes item i of row i and brings no add row.
  ASSERT_TRUE(driver.commitDelete(table.get(), {0, 1}));
  EXPECT_EQ(table->numberOfRowsInSection(0), 2);
  EXPECT_EQ(runs->calls, (std::vector<std::string>{"select 3", "select 2", "add", "delete 0", "delete 1"}));
  EXPECT_EQ(runs->items, (std::vector<std::string>{"Ride B", "Ride D"}));
}

// Records the rectangles it is asked to draw, which shows how often and at what size the cell base
// calls for its content.
struct Canvas : FastCell {
  using FastCell::FastCell;
  std::vector<gfx::Rect> drawn;
  void drawContentView(const gfx::Rect& rect) override {
    drawn.push_back(rect);
    gfx::currentContext()->fillRect(rect);
  }
};

TEST_F(ScreensTest, CellBasesLayOutTheirViews) {
  auto fast = std::make_shared<Canvas>(ui::kTableViewCellStyleDefault, "feed");
  fast->setFrame(gfx::RectMake(0, 0, 320, 44));
  // The content view is one point shorter than the cell, and drawing must use that smaller area.
  EXPECT_EQ(fast->contentView()->frame(), gfx::RectMake(0, 0, 320, 43));
  EXPECT_EQ(fast->contentView()->superview(), fast.get());
  gfx::RecordingContext rc;
  ui::renderView(*fast, rc);
  EXPECT_EQ(fast->drawn, (std::vector<gfx::Rect>{gfx::RectMake(0, 0, 320, 43)}));
  // The flag is cleared first, so that finding it set can only come from the cell passing its own
  // setNeedsDisplay on to the content view.
  fast->contentView()->clearNeedsDisplay();
  fast->setNeedsDisplay();
  EXPECT_TRUE(fast->contentView()->needsDisplay());

  auto cell = std::make_shared<RightImageCell>(ui::kTableViewCellStyleSubtitle, "share");
  cell->setFrame(gfx::RectMake(0, 0, 300, 44));
  cell->textLabel()->setText("Twitter");
  cell->detailTextLabel()->setText("On");
  EXPECT_EQ(cell->rightImage(), nullptr);
  auto first = gfx::Image::imageNamed("Icon.png");
  cell->setRightImage(first);
  // A 30 x 20 picture.
  auto image = gfx::Image::imageNamed("actionSheetGradient")->stretchableImageWithLeftCapWidth_topCapHeight(0, 0);
  // An assertion that stops the test, because the layout numbers below rest on this size.
  ASSERT_EQ(image->size(), (gfx::Size{15, 20}));
  // Set over an earlier image, so this checks replacement too: the right image view must be in the
  // cell once and hold the new image.
  cell->setRightImage(image);
  cell->layoutIfNeeded();
  int imageViews = 0;
  for (auto& v : cell->contentView()->subviews()) imageViews += v.get() == cell->rightImageView();
  EXPECT_EQ(imageViews, 1);
  EXPECT_EQ(cell->rightImage(), image);
  // From the right edge: a margin of 5, the image of 15, then a gap of 5. The image starts at 280,
  // centred in height with 12 above and below, and the labels run from 10 to 275, a width of 265.
  EXPECT_EQ(cell->rightImageView()->frame(), gfx::RectMake(300 - 15 - 5, 12, 15, 20));
  EXPECT_EQ(cell->textLabel()->frame().origin.x, 10);
  EXPECT_EQ(cell->textLabel()->frame().size.width, 300 - 5 - 15 - 5 - 10);
  EXPECT_EQ(cell->detailTextLabel()->frame().size.width, cell->textLabel()->frame().size.width);
  EXPECT_EQ(first.use_count() >= 1, true);
}

TEST_F(ScreensTest, AboutPageCentresIconAndTextAndFadesThePicture) {
  auto about = std::make_shared<AboutVC>();
  about->view()->setFrame(gfx::RectMake(0, 0, 320, 367));
  window_->setRootViewController(about);
  ui::View* page = about->view().get();
  // Set again after the page became the window's root, so the numbers below hold whatever size it
  // was given there. Calling viewWillAppear by hand then lays the page out for this height.
  about->view()->setFrame(gfx::RectMake(0, 0, 320, 367));
  about->viewWillAppear(false);
  auto* text = dynamic_cast<ui::Label*>(page->viewWithTag(AboutVC::kTextTag));
  ASSERT_TRUE(text);
  EXPECT_NE(text->text().find("Pedaltrace"), std::string::npos);
  const gfx::Size t = text->frame().size;
  // Icon and text are centred as one block; 67 is the icon's 57 plus a gap of 10. With a text 100
  // high the block starts at (367 - 167) / 2 = 100.
  const float y0 = (367 - (t.height + 67)) / 2;
  EXPECT_EQ(page->viewWithTag(AboutVC::kIconTag)->frame(), gfx::RectMake(131.5f, y0, 57, 57));
  EXPECT_EQ(text->frame().origin, gfx::PointMake(20, y0 + 67));
  ui::View* picture = page->viewWithTag(AboutVC::kPictureTag);
  EXPECT_EQ(gfx::RectGetMaxY(picture->frame()), 367);
  EXPECT_EQ(picture->frame().origin.x, 0);
  EXPECT_EQ(picture->alpha(), 0);

  ui::Driver driver;
  // The alpha reads as its target as soon as an animation begins, so it is 1 right after the tap.
  // It is still 1 after half a second and back to 0 by one and a half.
  ASSERT_TRUE(driver.tap(page->viewWithTag(AboutVC::kIconTag)));
  EXPECT_EQ(picture->alpha(), 1);
  ns::RunLoop::main().runFor(0.5);
  EXPECT_EQ(picture->alpha(), 1);
  ns::RunLoop::main().runFor(1.0);
  EXPECT_EQ(picture->alpha(), 0);
  const auto& names = ui::View::committedAnimations();
  // Only the last two animations are compared, as others may have been committed before; the list
  // must hold at least two for this to be valid.
  EXPECT_EQ(std::vector<std::string>(names.end() - 2, names.end()), (std::vector<std::string>{"Easter", "Easter2"}));
}

// A view that also answers the overlay's questions about the map. The overlay gets no pointer to
// it: being its subview is the only link between them.
struct Map : ui::View, MapViewOverlayHost {
  using ui::View::View;
  bool zoom = false, scroll = false;
  bool zoomEnabled() const override { return zoom; }
  bool scrollEnabled() const override { return scroll; }
};
struct Touches : MapViewOverlayDelegate {
  int count = 0;
  void mapViewOverlayTouchesBegan(MapViewOverlay*) override { ++count; }
};

TEST_F(ScreensTest, MapOverlayLetsTouchesThroughWhileTheMapMoves) {
  auto map = std::make_shared<Map>(gfx::RectMake(0, 0, 320, 400));
  auto overlay = std::make_shared<MapViewOverlay>(gfx::RectMake(0, 0, 320, 400));
  map->addSubview(overlay);
  Touches touches;
  overlay->setDelegate(&touches);
  struct Case {
    bool zoom, scroll, claims;
  };
  // The overlay claims a touch only with both zooming and scrolling off. With either one on, the
  // hit test must pass it by so that the map can take the gesture.
  for (const Case& c : {Case{false, false, true}, Case{true, false, false}, Case{false, true, false}}) {
    map->zoom = c.zoom;
    map->scroll = c.scroll;
    EXPECT_EQ(overlay->pointInside_withEvent({10, 10}, nullptr), c.claims);
    EXPECT_EQ(map->hitTest_withEvent({10, 10}, nullptr) == overlay.get(), c.claims);
  }
  // Three cases with two queries each make six notices, so the delegate is told even when the
  // touch is let through. The check is "at least" because a hit test may ask more than once.
  EXPECT_GE(touches.count, 6);
  MapViewOverlay alone(gfx::RectMake(0, 0, 10, 10));
  EXPECT_TRUE(alone.pointInside_withEvent({1, 1}, nullptr));  // no map below: claims, no delegate to tell
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo
