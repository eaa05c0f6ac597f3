/*
 * Exercises a UIKit-like view library end to end: rendering, geometry, hit testing, controls,
 * tables, navigation, alerts, tree dumps and tabs. Tests build views or controllers in memory,
 * drive them through direct calls or a ui::Driver that acts like a user, then check frames,
 * recorded drawing or a log of callbacks. Small recording types (Rows, Screen, AlertLog, TabLog)
 * stand on the application side and write down callbacks in the order they arrive, so order is
 * part of what is tested. The library keeps process-wide state, so the fixture resets it around
 * each test. Where the driver is used with windows, the window is made key and visible first.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "gfx/RecordingContext.h"
#include "ui/AlertView.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/Driver.h"
#include "ui/Inspect.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/TabBarController.h"
#include "ui/TableViewController.h"
#include "ui/Window.h"

namespace KELVO_FILE_NS {

// The application object is shared by the whole process, so alerts and other state left by one
// test would reach the next. Resetting on both sides also protects a test from whatever ran before
// the fixture was first used, and leaves nothing behind after the last one.
class UiTest : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    ui::Application::resetForTesting();
    ui::View::resetAnimationsForTesting();
  }
};

std::shared_ptr<ui::View> makeView(float x, float y, float w, float h) {
  return std::make_shared<ui::View>(gfx::RectMake(x, y, w, h));
}

TEST_F(UiTest, RenderingWalksTheTreeWithTransformsAndBackgrounds) {
  auto root = makeView(0, 0, 100, 100);
  auto child = makeView(10, 20, 30, 40);
  child->setBackgroundColor(gfx::Color::redColor());
  auto hidden = makeView(0, 0, 5, 5);
  hidden->setBackgroundColor(gfx::Color::blueColor());
  hidden->setHidden(true);
  root->addSubview(child);
  root->addSubview(hidden);
  child->setClipsToBounds(true);
  gfx::RecordingContext rc;
  ui::renderView(*root, rc);
  std::string text = rc.text();
  // The child's origin appears once, as the translate; clip and fill are then in its own
  // coordinates, starting at 0 0. The clip has to come before the fill to have an effect. The test
  // searches for this run of lines instead of comparing the whole text, so output for the root
  // around it does not matter.
  EXPECT_NE(text.find("translate 10 20\nsave\nclipRect 0 0 30 40\nfillRect 0 0 30 40 rgba(1,0,0,1)\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("rgba(0,0,1,1)"), std::string::npos);  // hidden views draw nothing
}

TEST_F(UiTest, GeometryConversionAndAutoresizing) {
  auto root = makeView(0, 0, 320, 480);
  auto a = makeView(10, 20, 100, 100);
  auto b = makeView(5, 5, 50, 50);
  root->addSubview(a);
  a->addSubview(b);
  // Going up the tree adds each origin: x is 1 + 5 + 10 = 16 and y is 2 + 5 + 20 = 27. The next
  // check runs the same path backwards.
  EXPECT_EQ(b->convertPoint_toView({1, 2}, root.get()), (gfx::Point{16, 27}));
  EXPECT_EQ(root->convertPoint_toView({16, 27}, b.get()), (gfx::Point{1, 2}));
  a->setBounds(gfx::RectMake(0, 10, 100, 100));  // scrolled by 10
  // The bounds origin is subtracted on the way up. The point (0, 0) in b is (5, 5) in a, (5, -5)
  // after the scroll, and (15, 15) once a's frame origin (10, 20) is added. With a null target and
  // no window the result is in the coordinates of the topmost view.
  EXPECT_EQ(b->convertPoint_toView({0, 0}, nullptr), (gfx::Point{15, 15}));

  auto stretchy = makeView(10, 10, 80, 30);
  stretchy->setAutoresizingMask(ui::kViewAutoresizingFlexibleWidth | ui::kViewAutoresizingFlexibleTopMargin);
  a->addSubview(stretchy);
  // The parent grows by 50 in width and 100 in height. The flexible width takes the first, 80 + 50
  // = 130, and the flexible top margin takes the second, 10 + 100 = 110; the height stays 30
  // because it is not in the mask.
  a->setFrame(gfx::RectMake(10, 20, 150, 200));
  EXPECT_EQ(stretchy->frame(), gfx::RectMake(10, 110, 130, 30));
  // A view cannot become its own descendant.
  b->addSubview(a);
  // b already sits inside a, so adding a to b would make a cycle. The call has to leave the tree
  // as it was, with a still under root.
  EXPECT_EQ(a->superview(), root.get());
}

TEST_F(UiTest, HitTestingFindsTheTopmostInteractiveView) {
  auto root = makeView(0, 0, 320, 480);
  auto under = makeView(0, 0, 100, 100);
  auto over = makeView(50, 50, 100, 100);
  auto label = std::make_shared<ui::Label>(gfx::RectMake(0, 0, 20, 20));  // not interactive by default
  root->addSubview(under);
  root->addSubview(over);
  over->addSubview(label);
  // The point lies in both siblings, and the one added later is on top. It is also inside the
  // label, at (10, 10) of its 20 by 20 area, but a view that takes no interaction is passed over
  // and its parent gets the hit.
  EXPECT_EQ(root->hitTest_withEvent({60, 60}, nullptr), over.get());
  EXPECT_EQ(root->hitTest_withEvent({10, 10}, nullptr), under.get());
  // A point outside the root gives null, not the root itself.
  EXPECT_EQ(root->hitTest_withEvent({400, 10}, nullptr), nullptr);
  // Hidden, interaction disabled and zero alpha each take a view out of hit testing, and the touch
  // falls through to the sibling beneath. Each state is undone before the next is tried so that
  // one cause is tested at a time.
  over->setHidden(true);
  EXPECT_EQ(root->hitTest_withEvent({60, 60}, nullptr), under.get());
  over->setHidden(false);
  over->setUserInteractionEnabled(false);
  EXPECT_EQ(root->hitTest_withEvent({60, 60}, nullptr), under.get());
  over->setUserInteractionEnabled(true);
  over->setAlpha(0);
  EXPECT_EQ(root->hitTest_withEvent({60, 60}, nullptr), under.get());
  // A scaled view is hit where it is drawn.
  over->setAlpha(1);
  // Scaling works about the centre (100, 100), so the 100 point side becomes 200 and runs from 0
  // to 200. The point (190, 190) is beyond the unscaled edge at 150, so it is hit only if the
  // transform is taken into account.
  over->setTransform(gfx::AffineTransform::makeScale(2, 2));  // covers 0..200
  EXPECT_EQ(over->frame(), gfx::RectMake(0, 0, 200, 200));
  EXPECT_EQ(root->hitTest_withEvent({190, 190}, nullptr), over.get());
}

TEST_F(UiTest, TapsReachTargetActionsThroughHitTesting) {
  ui::Window window;
  window.makeKeyAndVisible();
  auto button = ui::Button::buttonWithType(ui::kButtonTypeRoundedRect);
  button->setFrame(gfx::RectMake(20, 100, 280, 44));
  button->setTitle_forState("Start", ui::kControlStateNormal);
  button->setTitle_forState("Busy", ui::kControlStateDisabled);
  window.addSubview(button);
  std::vector<std::string> calls;
  // Its address serves as the identity of the target; the value is not used. The same address has
  // to be passed again to remove an action.
  int token = 0;
  button->addTarget_action_forControlEvents(
      &token, [&](ns::Object* sender) { calls.push_back(std::string("up:") + sender->className()); },
      ui::kControlEventTouchUpInside);
  button->addTarget_action_forControlEvents(
      &token, [&](ns::Object*) { calls.push_back("down"); }, ui::kControlEventTouchDown);

  ui::Driver driver;
  EXPECT_TRUE(driver.tapText("Start"));
  // One tap sends touch-down first and touch-up-inside after it, whatever the order in which the
  // actions were added.
  EXPECT_EQ(calls, (std::vector<std::string>{"down", "up:UIButton"}));
  EXPECT_FALSE(button->isHighlighted());

  button->setEnabled(false);
  EXPECT_EQ(button->currentTitle(), "Busy");
  // The driver reports that it made the tap even though the button is disabled; the unchanged call
  // count is what shows that no action ran.
  EXPECT_TRUE(driver.tap(button.get()));
  EXPECT_EQ(calls.size(), 2u);  // a disabled button sends nothing

  button->setEnabled(true);
  // Both actions share the token, so the event mask decides which goes. The touch-up action has to
  // survive, as the next tap shows.
  button->removeTarget_action_forControlEvents(&token, ui::kControlEventTouchDown);
  driver.tap(button.get());
  EXPECT_EQ(calls.back(), "up:UIButton");
  EXPECT_EQ(button->actionCountForControlEvents(ui::kControlEventTouchDown), 0u);
  EXPECT_FALSE(driver.tapText("Nothing shows this"));
}

// A list of named rows that records what the table asks.
struct Rows : ui::TableViewDataSource, ui::TableViewDelegate {
  std::vector<std::string> names;
  // Counts cells built from scratch, not those taken from the reuse queue, so a test can tell
  // whether reuse works.
  int cellsMade = 0;
  std::vector<std::string> events;
  std::int32_t tableView_numberOfRowsInSection(ui::TableView*, std::int32_t) override {
    return static_cast<std::int32_t>(names.size());
  }
  // Tries the reuse queue first and builds a cell only when it is empty. The identifier given to
  // the new cell must match the one asked for, or the cell would never be found again.
  std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView* t,
                                                                     const ui::IndexPath& p) override {
    auto cell = t->dequeueReusableCellWithIdentifier("Row");
    if (!cell) {
      cell = std::make_shared<ui::TableViewCell>(ui::kTableViewCellStyleValue1, "Row");
      ++cellsMade;
    }
    // Set on every call, because a reused cell still carries the text of the row it showed before.
    // at() throws if the table asks for a row past the end of the names.
    cell->textLabel()->setText(names.at(static_cast<std::size_t>(p.row)));
    return cell;
  }
  void tableView_commitEditingStyle_forRowAtIndexPath(ui::TableView* t, ui::TableViewCellEditingStyle style,
                                                      const ui::IndexPath& p) override {
    if (style != ui::kTableViewCellEditingStyleDelete) return;
    // The name goes before the table is told, because the table compares its new row count with
    // what the data source reports. In the other order the counts would disagree.
    names.erase(names.begin() + p.row);
    t->deleteRowsAtIndexPaths_withRowAnimation({p}, ui::kTableViewRowAnimationFade);
  }
  std::optional<ui::IndexPath> tableView_willSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath& p) override {
    if (p.row == 1) return std::nullopt;  // row 1 cannot be selected
    return p;
  }
  void tableView_didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath& p) override {
    // The path is written as section.row, so row 52 of section 0 is logged as "select 0.52".
    events.push_back("select " + p.description());
  }
};

TEST_F(UiTest, TableAsksOnlyForVisibleRowsAndReusesCells) {
  ui::Window window;
  window.makeKeyAndVisible();
  Rows rows;
  for (int i = 0; i < 100; ++i) rows.names.push_back("Row " + std::to_string(i));
  auto table = std::make_shared<ui::TableView>(gfx::RectMake(0, 20, 320, 460), ui::kTableViewStylePlain);
  table->setDataSource(&rows);
  table->setDelegate(&rows);
  window.addSubview(table);
  table->reloadData();
  // 460 / 44 is about 10.45, so ten rows fit whole and an eleventh shows in part. The cells made
  // must match this number, not the 100 rows.
  EXPECT_EQ(table->visibleCells().size(), 11u);  // 460 / 44 rows, the last one partly
  EXPECT_EQ(table->contentSize().height, 4400);
  EXPECT_EQ(rows.cellsMade, 11);

  table->scrollToRowAtIndexPath_atScrollPosition_animated({0, 50}, ui::kTableViewScrollPositionMiddle, false);
  // Row 50 starts at 50 * 44 = 2200 and its centre is 22 further down. Taking off half the table
  // height, 230, puts that centre in the middle: the offset is 1992.
  EXPECT_FLOAT_EQ(table->contentOffset().y, 50 * 44 + 22 - 230);
  EXPECT_TRUE(table->cellForRowAtIndexPath({0, 50}));
  EXPECT_FALSE(table->cellForRowAtIndexPath({0, 0}));
  // Rows 45 to 55 are now in view, again eleven, so nearly all their cells can come from the ones
  // that scrolled out. The limit leaves room for two extra cells.
  EXPECT_LE(rows.cellsMade, 13);  // scrolled-out cells came back from the reuse queue
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 50})->textLabel()->text(), "Row 50");

  ui::Driver driver;
  EXPECT_TRUE(driver.selectRow(table.get(), {0, 52}));
  // The driver returns true because the row exists and was tapped. The refusal shows in the
  // unchanged event list and in the selection, which stays on row 52.
  EXPECT_TRUE(driver.selectRow(table.get(), {0, 1}));  // refused by will-select
  EXPECT_EQ(rows.events, (std::vector<std::string>{"select 0.52"}));
  EXPECT_EQ(table->indexPathForSelectedRow(), (ui::IndexPath{0, 52}));
  EXPECT_FALSE(driver.selectRow(table.get(), {0, 500}));  // logged no-op
}

// A reused cell given a new accessory view, or a new editing one, shows that one only.
TEST_F(UiTest, ANewAccessoryViewReplacesTheOld) {
  ui::TableViewCell cell(ui::kTableViewCellStyleDefault, "cell");
  cell.setFrame(gfx::RectMake(0, 0, 320, 44));
  // Counts how often a view occurs among the subviews, so the checks catch a view added twice as
  // well as one left behind.
  auto in = [&cell](const std::shared_ptr<ui::View>& view) {
    return std::count(cell.subviews().begin(), cell.subviews().end(), view);
  };
  auto first = makeView(0, 0, 94, 27), second = makeView(0, 0, 94, 27), editing = makeView(0, 0, 30, 30),
       editingAgain = makeView(0, 0, 30, 30);
  cell.setAccessoryView(first);
  cell.setAccessoryView(second);
  // Setting the same view again must neither drop it nor add it a second time.
  cell.setAccessoryView(second);
  EXPECT_EQ(in(first), 0);
  EXPECT_EQ(in(second), 1);
  cell.setEditingAccessoryView(editing);
  // Entering editing puts the editing accessory in place of the normal one. The replacement that
  // follows therefore happens while the old view is on screen, which is the case where it could be
  // left behind.
  cell.setEditing_animated(true, false);
  cell.setEditingAccessoryView(editingAgain);
  EXPECT_EQ(in(editing), 0);
  EXPECT_EQ(in(editingAgain), 1);
  EXPECT_EQ(in(second), 0);
}

TEST_F(UiTest, DeletingRowsChecksTheDataSource) {
  Rows rows;
  rows.names = {"a", "b", "c"};
  auto table = std::make_shared<ui::TableView>(gfx::RectMake(0, 0, 320, 460), ui::kTableViewStylePlain);
  table->setDataSource(&rows);
  table->setDelegate(&rows);
  table->reloadData();
  table->selectRowAtIndexPath_animated_scrollPosition(ui::IndexPath{0, 2}, false, ui::kTableViewScrollPositionNone);
  ui::Driver driver;
  // The request passes through the driver to the table and on to Rows, which erases the name and
  // reports the deletion back. Three rows less one is two, which agrees with the data source, so
  // the update is applied as a row change and logged.
  EXPECT_TRUE(driver.commitDelete(table.get(), {0, 0}));
  EXPECT_EQ(rows.names, (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(table->numberOfRowsInSection(0), 2);
  EXPECT_EQ(table->updateLog(), (std::vector<std::string>{"delete 0.0 fade"}));
  // Row 2, "c", was selected and row 0 above it was deleted, so the selection follows "c" to row
  // 1.
  EXPECT_EQ(table->indexPathForSelectedRow(), (ui::IndexPath{0, 1}));  // the selection moved up with its row
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 0})->textLabel()->text(), "b");

  // An update that does not match the data source is logged and the table reloads.
  rows.names.push_back("d");
  rows.names.push_back("e");
  // Two names were added but one insertion is reported: the table expects 2 + 1 = 3 rows and the
  // data source says 4. The table must end with the data source's count.
  table->insertRowsAtIndexPaths_withRowAnimation({{0, 2}}, ui::kTableViewRowAnimationTop);
  EXPECT_EQ(table->numberOfRowsInSection(0), 4);
  EXPECT_EQ(table->visibleCells().size(), 4u);

  table->setEditing_animated(true, false);
  EXPECT_TRUE(table->cellForRowAtIndexPath({0, 0})->isEditing());
  // Rows names no editing style of its own, so Delete is what a row gets by default.
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 0})->editingStyle(), ui::kTableViewCellEditingStyleDelete);
}

struct Screen : ui::ViewController {
  // Borrowed, not owned: the vector must outlive the screen's callbacks. Several screens can share
  // one, which is how the order of events between two screens is recorded.
  std::vector<std::string>* log;
  explicit Screen(std::vector<std::string>* l, const std::string& title) : log(l) { setTitle(title); }
  void viewDidLoad() override { log->push_back(title() + " load"); }
  // The one callback that records its animated flag, so tests can see that the flag is passed on.
  void viewWillAppear(bool a) override { log->push_back(title() + " willAppear" + (a ? " animated" : "")); }
  void viewDidAppear(bool) override { log->push_back(title() + " didAppear"); }
  void viewWillDisappear(bool) override { log->push_back(title() + " willDisappear"); }
  void viewDidDisappear(bool) override { log->push_back(title() + " didDisappear"); }
};

TEST_F(UiTest, NavigationStackPushesPopsAndTellsAppearance) {
  std::vector<std::string> log;
  ui::Window window;
  window.makeKeyAndVisible();
  auto root = std::make_shared<Screen>(&log, "Root");
  auto nav = std::make_shared<ui::NavigationController>(root);
  window.setRootViewController(nav);
  // Installing a controller in a visible window loads its view and runs both appearance callbacks
  // at once, without waiting for a run loop.
  EXPECT_EQ(log, (std::vector<std::string>{"Root load", "Root willAppear", "Root didAppear"}));
  log.clear();

  auto detail = std::make_shared<Screen>(&log, "Detail");
  nav->pushViewController_animated(detail, true);
  // The new view is loaded before either screen is told anything, both "will" calls come before
  // both "did" calls, and the leaving screen goes first in each pair.
  EXPECT_EQ(log, (std::vector<std::string>{"Detail load", "Root willDisappear", "Detail willAppear animated",
                                           "Root didDisappear", "Detail didAppear"}));
  EXPECT_EQ(detail->navigationController(), nav.get());
  // The navigation view is 460 high; the 44 point bar at its top leaves 416 for the content.
  EXPECT_EQ(detail->view()->frame(), gfx::RectMake(0, 44, 320, 416));
  // An assert, because the next line dereferences the button. The button's title comes from the
  // screen below, the bar's title from the screen on top.
  ASSERT_TRUE(nav->navigationBar()->backButton());
  EXPECT_EQ(nav->navigationBar()->backButton()->currentTitle(), "Root");
  EXPECT_EQ(nav->navigationBar()->titleLabel()->text(), "Detail");

  ui::Driver driver;
  log.clear();
  EXPECT_TRUE(driver.tapBack());
  EXPECT_EQ(nav->topViewController(), root.get());
  EXPECT_EQ(log, (std::vector<std::string>{"Detail willDisappear", "Root willAppear animated", "Detail didDisappear",
                                           "Root didAppear"}));
  EXPECT_EQ(detail->navigationController(), nullptr);
  // Entry 0 is the push of Detail and entry 1 the pop made by the back button.
  ASSERT_EQ(nav->transitions().size(), 2u);
  EXPECT_EQ(nav->transitions()[1].kind, "pop");
  EXPECT_TRUE(nav->transitions()[1].animated);
  EXPECT_FALSE(driver.tapBack());  // nothing above the root
  // The root cannot be popped; the attempt returns null and leaves the stack alone.
  EXPECT_EQ(nav->popViewControllerAnimated(false), nullptr);

  // Modal: the presented screen covers the window until dismissed from inside.
  auto modalRoot = std::make_shared<Screen>(&log, "Edit");
  auto modalNav = std::make_shared<ui::NavigationController>(modalRoot);
  root->presentModalViewController_animated(modalNav, true);
  EXPECT_EQ(root->modalViewController(), modalNav);
  EXPECT_TRUE(modalRoot->isVisible());
  EXPECT_EQ(modalNav->view()->window(), &window);
  // Called on a screen inside the presented navigation controller, not on the presenter, so the
  // request has to find its way up to root, which made the presentation.
  modalRoot->dismissModalViewControllerAnimated(true);
  EXPECT_EQ(root->modalViewController(), nullptr);
  EXPECT_EQ(modalNav->view()->superview(), nullptr);
  EXPECT_TRUE(root->isVisible());
}

// A container opened under More is a navigation controller on the More stack:
// one bar shows, its root leads back to the More list, and its own pushes
// and pops go on under that one bar.
TEST_F(UiTest, NavigationControllerOnAnotherShowsOneBar) {
  std::vector<std::string> log;
  ui::Window window;
  window.makeKeyAndVisible();
  auto list = std::make_shared<Screen>(&log, "More");
  auto outer = std::make_shared<ui::NavigationController>(list);
  window.setRootViewController(outer);
  auto root = std::make_shared<Screen>(&log, "Competitors");
  auto inner = std::make_shared<ui::NavigationController>(root);
  inner->setTitle("Competitors");
  outer->pushViewController_animated(inner, true);

  // The inner controller brings its own bar, so the outer one hides and gives up its space: the
  // inner view takes the full 460 from the top, and its root starts below the single bar at 44.
  EXPECT_TRUE(outer->navigationBar()->isHidden());
  EXPECT_FALSE(inner->navigationBar()->isHidden());
  EXPECT_EQ(inner->view()->frame(), gfx::RectMake(0, 0, 320, 460));
  EXPECT_EQ(root->view()->frame(), gfx::RectMake(0, 44, 320, 416));
  ASSERT_TRUE(inner->navigationBar()->backButton());
  // At the root of the inner stack, the back button is named after the screen beneath the
  // container on the outer stack.
  EXPECT_EQ(inner->navigationBar()->backButton()->currentTitle(), "More");
  EXPECT_EQ(inner->navigationBar()->titleLabel()->text(), "Competitors");

  auto detail = std::make_shared<Screen>(&log, "Ann");
  inner->pushViewController_animated(detail, false);
  EXPECT_TRUE(outer->navigationBar()->isHidden());
  EXPECT_EQ(inner->navigationBar()->backButton()->currentTitle(), "Competitors");
  ui::Driver driver;
  // The first tap pops within the inner stack and must leave the outer one untouched. The second,
  // with the inner stack at its root, pops the container itself.
  EXPECT_TRUE(driver.tapBack());
  EXPECT_EQ(inner->topViewController(), root.get());
  EXPECT_EQ(outer->topViewController(), inner.get());
  EXPECT_TRUE(driver.tapBack());  // the root's back button leaves the container
  EXPECT_EQ(outer->topViewController(), list.get());
  EXPECT_FALSE(outer->navigationBar()->isHidden());
  // The popped container must have let go of its parent, since below it becomes the window's root
  // and would otherwise still act as a nested one.
  EXPECT_EQ(inner->parentViewController(), nullptr);

  // On its own again, the container's root has no back button.
  window.setRootViewController(inner);
  EXPECT_FALSE(inner->navigationBar()->backButton());
  EXPECT_FALSE(inner->navigationBar()->isHidden());
}

// A title view wider than the gap between the bar's buttons is narrowed into
// it; one that fits keeps its width, centred, and grows back when the buttons go.
TEST_F(UiTest, TitleViewStaysBetweenTheBarButtons) {
  ui::Window window;
  window.makeKeyAndVisible();
  auto screen = std::make_shared<ui::ViewController>();
  auto nav = std::make_shared<ui::NavigationController>(screen);
  window.setRootViewController(nav);
  auto title = std::make_shared<ui::View>(gfx::RectMake(0, 0, 210, 30));
  // Borrowed from the screen, which stays alive for the whole test.
  ui::NavigationItem* item = screen->navigationItem().get();
  item->setLeftBarButtonItem(std::make_shared<ui::BarButtonItem>(ui::kBarButtonSystemItemCancel, nullptr, nullptr));
  item->setRightBarButtonItem(
      std::make_shared<ui::BarButtonItem>("Settings", ui::kBarButtonItemStyleBordered, nullptr, nullptr));
  item->setTitleView(title);
  ui::NavigationBar* bar = nav->navigationBar();
  // Layout is run by hand so that the frames read next reflect the item as it is now.
  bar->layoutSubviews();
  const gfx::Rect left = bar->leftButton()->frame(), right = bar->rightButton()->frame();
  const gfx::Rect t = title->frame();
  EXPECT_GE(t.origin.x, left.origin.x + left.size.width + 5);
  EXPECT_LE(t.origin.x + t.size.width, right.origin.x - 5);
  // The title view is wider than the gap, so it gets exactly the gap: from 5 points right of the
  // left button to 5 points left of the right one. Its height is not touched.
  EXPECT_EQ(t.size.width, right.origin.x - 5 - (left.origin.x + left.size.width + 5));
  EXPECT_EQ(t.size.height, 30);

  item->setLeftBarButtonItem(nullptr);
  item->setRightBarButtonItem(nullptr);
  bar->layoutSubviews();
  // Back at its full width, (320 - 210) / 2 = 55 from the side and (44 - 30) / 2 = 7 from the top.
  // The bar must work from the original width of 210, not from the narrowed one.
  EXPECT_EQ(title->frame(), gfx::RectMake(55, 7, 210, 30));
}

// A disabled bar button (a new route's Save before it has a name) is drawn faded: its title and its
// frame, whatever its style; enabled again, it is drawn as before.
TEST_F(UiTest, DisabledBarButtonsAreDrawnFaded) {
  ui::Window window;
  window.makeKeyAndVisible();
  auto screen = std::make_shared<ui::ViewController>();
  auto nav = std::make_shared<ui::NavigationController>(screen);
  window.setRootViewController(nav);
  ui::NavigationBar* bar = nav->navigationBar();
  for (auto style : {ui::kBarButtonItemStyleBordered, ui::kBarButtonItemStyleDone}) {
    SCOPED_TRACE(style);
    auto save = std::make_shared<ui::BarButtonItem>(ui::kBarButtonSystemItemSave, nullptr, nullptr);
    save->setStyle(style);
    screen->navigationItem()->setRightBarButtonItem(save);
    // Lays out the bar and records the right button's drawing in a fresh context, so two results
    // can be compared line by line. The button is fetched again after layout, and the title colour
    // is read separately because the title is a label of its own.
    auto drawn = [bar] {
      bar->layoutSubviews();
      gfx::RecordingContext context;
      bar->rightButton()->drawRect(context);
      return std::make_pair(bar->rightButton()->titleLabel()->textColor(), context.lines());
    };
    const auto [enabledTitle, enabledFrame] = drawn();
    save->setEnabled(false);
    const auto [disabledTitle, disabledFrame] = drawn();
    EXPECT_EQ(enabledTitle.a, 1.0f);
    EXPECT_LT(disabledTitle.a, 0.5f);
    EXPECT_NE(disabledFrame, enabledFrame);
    save->setEnabled(true);
    // Equal drawing after the round trip shows that fading is worked out from the enabled state
    // and does not build up or stick.
    EXPECT_EQ(drawn().second, enabledFrame);
  }
}

// A title wider than the room the centre leaves moves off the centre into the room between the buttons,
// shrinking only when that is too small; a back title too long for a bar button becomes "Back".
TEST_F(UiTest, TitlesAndBackTitlesShowWhole) {
  ui::Window window;
  window.makeKeyAndVisible();
  auto below = std::make_shared<ui::ViewController>();
  below->setTitle("Announcements");
  auto nav = std::make_shared<ui::NavigationController>(below);
  window.setRootViewController(nav);
  auto screen = std::make_shared<ui::ViewController>();
  screen->setTitle("Distance Units");
  screen->navigationItem()->setRightBarButtonItem(
      std::make_shared<ui::BarButtonItem>(ui::kBarButtonSystemItemDone, nullptr, nullptr));
  nav->pushViewController_animated(screen, false);
  ui::NavigationBar* bar = nav->navigationBar();
  bar->layoutSubviews();
  ASSERT_TRUE(bar->backButton());
  // "Announcements" is too long for a bar button, so the generic word takes its place instead of a
  // cut-off title.
  EXPECT_EQ(bar->backButton()->titleForState(0), "Back");
  // Finds the title by type among the bar's direct subviews and gives null if there is none. It is
  // called again after the second layout so that no pointer from before it is used.
  auto titleLabel = [bar] {
    for (const auto& sub : bar->subviews())
      if (auto* label = dynamic_cast<ui::Label*>(sub.get())) return label;
    return static_cast<ui::Label*>(nullptr);
  };
  ui::Label* title = titleLabel();
  ASSERT_TRUE(title);
  const gfx::Rect back = bar->backButton()->frame(), done = bar->rightButton()->frame();
  EXPECT_EQ(title->actualFontSize(), 20);
  // At full font size, a frame at least as wide as the measured text means nothing is cut off. The
  // two checks after it keep a 5 point margin to each button.
  EXPECT_GE(title->frame().size.width, gfx::sizeWithFont(title->text(), title->font()).width);
  EXPECT_GE(title->frame().origin.x, gfx::RectGetMaxX(back) + 5);
  EXPECT_LE(gfx::RectGetMaxX(title->frame()), done.origin.x - 5);

  screen->setTitle("A title far wider than any bar");
  bar->layoutSubviews();
  title = titleLabel();
  ASSERT_TRUE(title);
  // Now the text is wider than the room, so the label takes the whole gap and the font shrinks,
  // but not below 12. The button frames measured earlier still hold because only the title has
  // changed.
  EXPECT_EQ(title->frame().size.width, done.origin.x - 5 - (gfx::RectGetMaxX(back) + 5));
  EXPECT_LT(title->actualFontSize(), 20);
  EXPECT_GE(title->actualFontSize(), 12);
}

// Logs both callbacks in one list, so their order can be checked as well as the button index.
struct AlertLog : ui::AlertViewDelegate {
  std::vector<std::string> calls;
  void alertView_clickedButtonAtIndex(ui::AlertView*, std::int32_t i) override {
    calls.push_back("clicked " + std::to_string(i));
  }
  void alertView_didDismissWithButtonIndex(ui::AlertView*, std::int32_t i) override {
    calls.push_back("dismissed " + std::to_string(i));
  }
};

TEST_F(UiTest, AlertIsHeldLaidOutRenderedAndAnswered) {
  ui::Window window;
  window.setBackgroundColor(gfx::Color::whiteColor());
  window.makeKeyAndVisible();
  AlertLog delegate;
  // The inner scope drops the test's own strong reference. The lock after it succeeds only if
  // showing the alert made something else keep it alive.
  std::weak_ptr<ui::AlertView> weak;
  {
    auto alert = std::make_shared<ui::AlertView>("Sure", "Delete this ride?", &delegate, std::string("Cancel"),
                                                 std::vector<std::string>{"OK"});
    alert->show();
    weak = alert;
  }
  auto alert = weak.lock();
  ASSERT_TRUE(alert);  // the application holds it
  // The alert is centred across the window: (320 - 284) / 2 = 18.
  EXPECT_EQ(alert->frame().origin.x, 18);
  EXPECT_EQ(alert->frame().size.width, 284);
  EXPECT_EQ(alert->buttonAtIndex(0)->frame().size.height, 43);
  EXPECT_EQ(alert->buttonAtIndex(0)->frame().origin.y, alert->buttonAtIndex(1)->frame().origin.y);  // side by side
  EXPECT_GT(alert->buttonAtIndex(0)->frame().origin.y, gfx::RectGetMaxY(alert->messageLabel()->frame()));

  auto path = (std::filesystem::temp_directory_path() / "kelvo_ui_alert.png").string();
  ASSERT_TRUE(ui::renderPNG(window, path, 2));
  cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
  // On a failed load cairo returns an error surface rather than null, so the status has to be
  // checked before the size or data is used.
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  // The scale of 2 turns the 320 by 480 window into 640 by 960 pixels.
  EXPECT_EQ(cairo_image_surface_get_width(png), 640);
  EXPECT_EQ(cairo_image_surface_get_height(png), 960);
  // Takes pixel coordinates, not points. A row starts at y times the stride, which may be larger
  // than the width times 4. Cairo stores a pixel as a native 32-bit word, so alpha is in the top
  // byte, then red, green and blue, on any byte order.
  auto pixel = [&](int x, int y) {
    std::uint32_t p;
    std::memcpy(&p, cairo_image_surface_get_data(png) + y * cairo_image_surface_get_stride(png) + x * 4, 4);
    return p;
  };
  std::uint32_t corner = pixel(4, 4);  // white dimmed by the alert's shade
  EXPECT_EQ(corner >> 24, 0xffu);
  // 153 is 60 percent of 255: white under a shade that takes away two fifths of the light. The
  // tolerance allows for rounding.
  EXPECT_NEAR(static_cast<int>(corner & 0xff), 153, 3);
  gfx::Rect f = alert->frame();
  // Points are doubled to match the scale of the image. Six points inside the left edge, x is (18
  // + 6) * 2 = 48, a place near the border and away from the centred text.
  std::uint32_t inside = pixel(static_cast<int>(f.origin.x + 6) * 2, static_cast<int>(gfx::RectGetMidY(f)) * 2);
  EXPECT_GT(inside & 0xff, (inside >> 16) & 0xff);  // the alert's blue
  cairo_surface_destroy(png);
  std::filesystem::remove(path);

  ui::Driver driver;
  EXPECT_FALSE(driver.tapText("Nothing"));
  EXPECT_TRUE(driver.answerAlertTitled("OK"));
  // Cancel takes index 0 and the other titles follow, so OK is 1. The click is reported before the
  // dismissal.
  EXPECT_EQ(delegate.calls, (std::vector<std::string>{"clicked 1", "dismissed 1"}));
  EXPECT_TRUE(ui::Application::sharedApplication().visibleAlerts().empty());
  EXPECT_FALSE(alert->isVisible());
  EXPECT_FALSE(driver.answerAlert(0));  // no alert any more
}

TEST_F(UiTest, DumpTreeShowsClassFrameAndProperties) {
  auto root = makeView(0, 0, 320, 480);
  auto label = std::make_shared<ui::Label>(gfx::RectMake(10, 20, 300, 44));
  label->setText("Distance \"km\"");
  label->setTag(7);
  auto cell = std::make_shared<ui::TableViewCell>(ui::kTableViewCellStyleDefault, "x");
  cell->textLabel()->setText("Row");
  cell->setAccessoryType(ui::kTableViewCellAccessoryCheckmark);
  cell->setHidden(true);
  root->addSubview(label);
  root->addSubview(cell);
  // Each level is indented by two spaces, quotes in text are escaped, and hidden views are listed
  // and marked although rendering skips them. The accessory is 20 wide at x 293 and centred in the
  // row, (44 - 20) / 2 = 12. The content view ends at 287, before the accessory, and its label is
  // inset by 10 on both sides: 287 - 20 = 267.
  EXPECT_EQ(ui::dumpTree(*root),
            "UIView {0,0,320,480}\n"
            "  UILabel {10,20,300,44} text=\"Distance \\\"km\\\"\" tag=7\n"
            "  UITableViewCell {0,0,320,44} text=\"Row\" accessory=checkmark hidden\n"
            "    UIView {0,0,287,44}\n"
            "      UIImageView {0,0,0,0}\n"
            "      UILabel {10,0,267,44} text=\"Row\"\n"
            "    UITableViewCellAccessory {293,12,20,20} checkmark\n");
}

struct TabLog : ui::TabBarControllerDelegate {
  std::vector<std::string> calls;
  // Refuses the controller titled "Locked" and allows the rest. The question is logged before the
  // answer, so a refusal shows as a "should" with no "did" after it.
  std::optional<bool> tabBarController_shouldSelectViewController(ui::TabBarController*,
                                                                  ui::ViewController* c) override {
    calls.push_back(std::string("should ") + c->title());
    return c->title() != "Locked";
  }
  void tabBarController_didSelectViewController(ui::TabBarController*, ui::ViewController* c) override {
    calls.push_back(std::string("did ") + c->title());
  }
};

TEST_F(UiTest, TabBarShowsFourTabsAndMore) {
  std::vector<std::string> log;
  ui::Window window;
  window.makeKeyAndVisible();
  auto tabs = std::make_shared<ui::TabBarController>();
  std::vector<std::shared_ptr<ui::ViewController>> controllers;
  for (const char* t : {"Run", "Map", "Graphs", "Locked", "Settings", "Help"})
    controllers.push_back(std::make_shared<Screen>(&log, t));
  tabs->setViewControllers(controllers);
  TabLog delegate;
  tabs->setDelegate(&delegate);
  window.setRootViewController(tabs);
  // Six controllers do not fit, so the first four keep their own tabs and the fifth tab is More,
  // which holds Settings and Help.
  ASSERT_EQ(tabs->tabBar()->items().size(), 5u);
  EXPECT_EQ(tabs->tabBar()->items()[4]->title(), "More");
  EXPECT_TRUE(controllers[0]->isVisible());

  ui::Driver driver;
  EXPECT_TRUE(driver.selectTabTitled("Map"));
  // True means that the tab was found and tapped. The delegate then refuses, so the index stays on
  // Map and no "did Locked" is logged.
  EXPECT_TRUE(driver.selectTabTitled("Locked"));
  EXPECT_EQ(tabs->selectedIndex(), 1);
  EXPECT_EQ(delegate.calls, (std::vector<std::string>{"should Map", "did Map", "should Locked"}));
  EXPECT_TRUE(controllers[1]->isVisible());
  EXPECT_FALSE(controllers[0]->isVisible());

  // Controllers beyond the fourth open inside More.
  tabs->setSelectedIndex(5);
  // Index 5 counts in the full list of controllers, not in the five tabs, so it means Help, which
  // opens on top of the More list.
  EXPECT_EQ(tabs->moreNavigationController()->topViewController(), controllers[5].get());
  EXPECT_TRUE(controllers[5]->isVisible());
  // Help now sits in the navigation controller of More, so the lookup has to climb through it to
  // reach the tab bar controller.
  EXPECT_EQ(controllers[5]->tabBarController(), tabs.get());

  std::vector<std::shared_ptr<ui::ViewController>> reordered = {controllers[5], controllers[1], controllers[2],
                                                                controllers[3], controllers[4], controllers[0]};
  // Run and Help change places. Help was open inside More at this point, so it has to move from
  // there to a tab of its own.
  tabs->customizeViewControllers(reordered);
  EXPECT_EQ(tabs->tabBar()->items()[0]->title(), "Help");
}

}  // namespace KELVO_FILE_NS
