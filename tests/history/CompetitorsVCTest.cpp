// The competitor screens in the launched application: adding through the
// editor (initials from the name, Save rules, duplicate names), the icon
// chooser's rows, deletions on the tab and in a run's list, and a run's pick.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "app/LaunchedAppSupport.h"
#include "foundation/Identity.h"
#include "gfx/Font.h"
#include "history/CompetitorsVC.h"
#include "storage/Activity.h"
#include "storage/Competitor.h"
#include "storage/Run.h"
#include "storage/SQLStatement.h"
#include "ui/Driver.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/TabBarController.h"
#include "ui/Window.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

class CompetitorsVCTest : public LaunchedScreensTest {
 protected:
  CompetitorsVC* show(std::int32_t runID) {
    auto list = std::make_shared<CompetitorsVC>(runID);
    auto nav = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
    host_->presentModalViewController_animated(nav, false);
    nav->pushViewController_animated(list, false);
    runFor(1);
    nav_ = nav.get();
    return list.get();
  }
  static std::int32_t addRun(std::int32_t competitorID, bool imported) {
    SQLStatement stmt(
        "INSERT INTO run (routeID, activityID, competitorID, startTime, runTime, distance, import, "
        "official, pathOnly) VALUES (0, ?, ?, '2026-01-01 07:00:00.000', 600, 3000, ?, 0, 0)");
    stmt.bindInt(Activity::selectedActivityID());
    stmt.bindInt(competitorID);
    stmt.bindBOOL(imported);
    stmt.step();
    SQLStatement last("SELECT max(runID) FROM run");
    last.step();
    return last.columnInt();
  }
  static std::int32_t addCompetitor(const std::string& name) {
    return Competitor::addCompetitorWithCompetitorIconID_name_initials_share(1, name, "", 1);
  }
  // Types text into the editor on top and leaves it with Back.
  void typeInEditor(const std::string& text) {
    auto* editor = dynamic_cast<EditTextVC*>(nav_->topViewController());
    ASSERT_NE(editor, nullptr);
    editor->textField()->setText(text);
    ASSERT_TRUE(driver_.tapBack());
    runFor(1);
  }

  ui::NavigationController* nav_ = nullptr;
  ui::Driver driver_;
};

// Adding from a run's list: "Ann Lee" gets "AL", Save is enabled once named,
// the run takes the new competitor only after Save; Cancel leaves it alone.
TEST_F(CompetitorsVCTest, AddingFromARunsList) {
  const std::int32_t runID = addRun(0, false);
  CompetitorsVC* list = show(runID);
  EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 1);
  EXPECT_EQ(list->tableView()->cellForRowAtIndexPath(ui::IndexPath{0, 0})->textLabel()->text(), LocStr("CompetitorMe"));
  list->edit();
  ASSERT_TRUE(driver_.selectRow(list->tableView().get(), ui::IndexPath{0, 0}));
  runFor(1);
  auto* editor = dynamic_cast<CompetitorVC*>(nav_->topViewController());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->tableView()->numberOfSections(), 1);
  EXPECT_FALSE(editor->saveButtonItem()->isEnabled());
  // Cancel: nothing stored, the run stays mine.
  editor->cancel();
  runFor(1);
  EXPECT_EQ(Competitor::count(), 1);
  EXPECT_EQ(Run::getCompetitorIDForRun(runID), 0);

  ASSERT_TRUE(driver_.selectRow(list->tableView().get(), ui::IndexPath{0, 0}));
  runFor(1);
  editor = dynamic_cast<CompetitorVC*>(nav_->topViewController());
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(driver_.selectRow(editor->tableView().get(), ui::IndexPath{0, 0}));
  runFor(1);
  typeInEditor("  Ann Lee ");
  EXPECT_EQ(editor->competitorEdit()->name, "Ann Lee");
  EXPECT_EQ(editor->competitorEdit()->initials, "AL");
  EXPECT_TRUE(editor->saveButtonItem()->isEnabled());
  // Five icons for another competitor, icons 1 to 5.
  ASSERT_TRUE(driver_.selectRow(editor->tableView().get(), ui::IndexPath{0, 2}));
  runFor(1);
  ASSERT_NE(editor->chooseVCIcon(), nullptr);
  EXPECT_EQ(editor->chooseVCNumberOfRows(editor->chooseVCIcon()), 5);
  ASSERT_TRUE(driver_.selectRow(editor->chooseVCIcon()->tableView().get(), ui::IndexPath{0, 4}));
  runFor(1);
  EXPECT_EQ(editor->competitorEdit()->competitorIconID, 5);
  EXPECT_EQ(nav_->topViewController(), editor);
  editor->saveButtonItem()->performAction();
  runFor(1);
  EXPECT_EQ(nav_->topViewController(), list);
  ASSERT_EQ(Competitor::count(), 2);
  const auto ann = Competitor::competitors()[1];
  EXPECT_EQ(ann->name(), "Ann Lee");
  EXPECT_EQ(ann->initials(), "AL");
  EXPECT_EQ(ann->competitorIconID(), 5);
  EXPECT_EQ(Run::getCompetitorIDForRun(runID), ann->competitorID());
  EXPECT_EQ(list->competitorEdit()->competitorID, -1);
}

// Me: six icons, "CompetitorMe" taken by my empty name, never deleted.
TEST_F(CompetitorsVCTest, MeAndDuplicateNames) {
  auto me = CompetitorEdit::initWithCompetitorID(0);
  CompetitorVC editor(me);
  EXPECT_TRUE(me->validate());  // me may keep an empty name
  auto other = CompetitorEdit::initToAdd();
  for (const std::string& name : {std::string(""), LocStr("CompetitorMe")}) {
    other->name = name;
    EXPECT_FALSE(other->validate()) << name;
  }
  other->name = "Bob";
  EXPECT_TRUE(other->validate());
  addCompetitor("Bob");
  EXPECT_FALSE(other->validate());
  // Another competitor keeps its own name.
  auto bob = CompetitorEdit::initWithCompetitorID(Competitor::competitors()[1]->competitorID());
  EXPECT_TRUE(bob->validate());

  CompetitorsVC* list = show(-1);
  list->edit();
  ASSERT_TRUE(driver_.selectRow(list->tableView().get(), ui::IndexPath{0, 1}));
  runFor(1);
  auto* meEditor = dynamic_cast<CompetitorVC*>(nav_->topViewController());
  ASSERT_NE(meEditor, nullptr);
  EXPECT_EQ(meEditor->competitorEdit()->competitorID, 0);
  EXPECT_TRUE(meEditor->saveButtonItem()->isEnabled());
  ASSERT_TRUE(driver_.selectRow(meEditor->tableView().get(), ui::IndexPath{0, 2}));
  runFor(1);
  EXPECT_EQ(meEditor->chooseVCNumberOfRows(meEditor->chooseVCIcon()), 6);
  ASSERT_TRUE(driver_.tapBack());
  meEditor->cancel();
  runFor(1);

  ASSERT_TRUE(driver_.commitDelete(list->tableView().get(), ui::IndexPath{0, 1}));
  ASSERT_NE(topAlert(), nullptr);
  EXPECT_EQ(topAlert()->title(), LocStr("CannotDeleteCompetitorMeTitle"));
  ASSERT_TRUE(driver_.answerAlert(0));
  EXPECT_NE(Competitor::competitorWithCompetitorID(0), nullptr);
  list->done();
  // Outside editing me has no delete control.
  EXPECT_EQ(list->tableView()->editingStyleForRow(ui::IndexPath{0, 0}), ui::kTableViewCellEditingStyleNone);
}

TEST_F(CompetitorsVCTest, Deletions) {
  const std::int32_t idle = addCompetitor("Aaa idle");
  const std::int32_t busy = addCompetitor("Bbb busy");
  const std::int32_t ownRun = addRun(busy, false);
  const std::int32_t importedRun = addRun(busy, true);
  // On the tab: no runs, at once; runs, after "OK", with the non-imported runs.
  CompetitorsVC* list = show(-1);
  ASSERT_EQ(list->tableView()->numberOfRowsInSection(0), 3);
  ASSERT_TRUE(driver_.commitDelete(list->tableView().get(), ui::IndexPath{0, 1}));
  EXPECT_EQ(list->alertViewRemove(), nullptr);
  EXPECT_EQ(Competitor::competitorWithCompetitorID(idle), nullptr);
  EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 2);
  host_->dismissModalViewControllerAnimated(false);
  runFor(1);

  // In the imported run's list: deleting its competitor hands the run to me.
  list = show(importedRun);
  EXPECT_EQ(list->tableView()->cellForRowAtIndexPath(ui::IndexPath{0, 1})->accessoryType(),
            ui::kTableViewCellAccessoryCheckmark);
  ASSERT_TRUE(driver_.commitDelete(list->tableView().get(), ui::IndexPath{0, 1}));
  ASSERT_NE(list->alertViewRemove(), nullptr);
  EXPECT_EQ(list->alertViewRemove()->title(), LocStr("Sure"));
  ASSERT_TRUE(driver_.answerAlert(1));
  EXPECT_EQ(Competitor::competitorWithCompetitorID(busy), nullptr);
  EXPECT_FALSE(Run::exists(ownRun));
  ASSERT_TRUE(Run::exists(importedRun));
  EXPECT_EQ(Run::getCompetitorIDForRun(importedRun), 0);
  EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 1);
}

// Every name ends before its row's icon, whichever way it runs, in and out of editing: a short one
// whole, a long one cut with an ellipsis.
TEST_F(CompetitorsVCTest, NamesEndBeforeTheirIcon) {
  struct Case {
    const char* name;
    bool cut;
  };
  const Case cases[] = {
      {"Ann", false},
      {"\u05D3\u05D5\u05D3 \u05DB\u05D4\u05DF", false},                    // Hebrew
      {"\u0645\u062D\u0645\u062F \u0627\u0644\u0639\u0644\u064A", false},  // Arabic
      {"Maximiliane Alexandra von Hohenberg-Schwarzenfeld", true},         // long, left to right
      {"\u05D3\u05D5\u05D3 \u05DB\u05D4\u05DF \u05D1\u05DF \u05D0\u05D1\u05E8\u05D4\u05DD "
       "\u05D9\u05E6\u05D7\u05E7 \u05D9\u05E2\u05E7\u05D1 \u05DE\u05E9\u05D4 \u05D0\u05D4\u05E8\u05DF",
       true},  // long, right to left
  };
  for (const Case& c : cases) addCompetitor(c.name);
  CompetitorsVC* list = show(-1);
  for (const bool editing : {false, true}) {
    if (editing) {
      list->edit();
      runFor(1);
    }
    for (std::int32_t row = editing ? 1 : 0; row < list->tableView()->numberOfRowsInSection(0); ++row) {
      ui::TableViewCell* cell = list->tableView()->cellForRowAtIndexPath(ui::IndexPath{0, row});
      ASSERT_NE(cell, nullptr);
      cell->layoutIfNeeded();
      const ui::Label* label = cell->textLabel();
      SCOPED_TRACE(label->text() + (editing ? ", editing" : ""));
      const ui::View* icon = nullptr;
      for (const auto& sub : cell->contentView()->subviews()) {
        if (dynamic_cast<const ui::ImageView*>(sub.get()) && sub.get() != cell->imageView()) icon = sub.get();
      }
      ASSERT_NE(icon, nullptr);
      const gfx::Rect box = label->convertRect_toView(label->bounds(), cell);
      const gfx::Rect iconBox = icon->convertRect_toView(icon->bounds(), cell);
      EXPECT_LE(box.origin.x + box.size.width, iconBox.origin.x);
      // What the label draws: its text laid out in its width, cut at the tail when it does not fit.
      const gfx::Font font = label->font();
      const float whole = gfx::sizeWithFont(label->text(), font).width;
      const float drawn =
          gfx::sizeWithFont_forWidth_lineBreakMode(label->text(), font, box.size.width, label->lineBreakMode()).width;
      EXPECT_LE(drawn, box.size.width);
      const auto it =
          std::find_if(std::begin(cases), std::end(cases), [&](const Case& k) { return label->text() == k.name; });
      const bool cut = it != std::end(cases) && it->cut;
      if (cut)
        EXPECT_LT(drawn, whole);
      else
        EXPECT_EQ(drawn, whole);
    }
  }
}

// "AddEdit" then Done: the add row goes and every competitor is back in its
// own row, so a tap opens the competitor it shows.
TEST_F(CompetitorsVCTest, DoneTakesTheAddRowAway) {
  addCompetitor("Bob");
  CompetitorsVC* list = show(-1);
  auto text = [&](int row) {
    ui::TableViewCell* cell = list->tableView()->cellForRowAtIndexPath(ui::IndexPath{0, row});
    return cell ? cell->textLabel()->text() : std::string("(none)");
  };
  const std::string me = text(0);
  ASSERT_EQ(text(1), "Bob");
  list->edit();
  runFor(1);
  EXPECT_EQ(text(0), LocStr("CompetitorAddCompetitor"));
  EXPECT_EQ(text(2), "Bob");
  list->done();
  runFor(1);
  ASSERT_EQ(list->tableView()->numberOfRowsInSection(0), 2);
  EXPECT_EQ(text(0), me);
  EXPECT_EQ(text(1), "Bob");
  ASSERT_TRUE(driver_.selectRow(list->tableView().get(), ui::IndexPath{0, 1}));
  runFor(1);
  auto* opened = dynamic_cast<CompetitorVC*>(nav_->topViewController());
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->competitorEdit()->name, "Bob");
}

TEST_F(CompetitorsVCTest, ARunsListAssignsAndCloses) {
  const std::int32_t bob = addCompetitor("Bob");
  const std::int32_t runID = addRun(0, false);
  CompetitorsVC* list = show(runID);
  ASSERT_TRUE(driver_.selectRow(list->tableView().get(), ui::IndexPath{0, 1}));
  runFor(1);
  EXPECT_EQ(Run::getCompetitorIDForRun(runID), bob);
  EXPECT_NE(nav_->topViewController(), list);
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
