// Reordering rows: the data source moves, the delegate may redirect or refuse.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/Application.h"
#include "ui/Driver.h"
#include "ui/TableView.h"
#include "ui/Window.h"

namespace KELVO_FILE_NS {

// An item list with an add row at its end that stays last.
struct Items : ui::TableViewDataSource, ui::TableViewDelegate {
  // The count is one more than the items, for the add row: three items give four rows, 0 to 3.
  std::int32_t tableView_numberOfRowsInSection(ui::TableView*, std::int32_t) override {
    return static_cast<std::int32_t>(items.size()) + 1;
  }
  std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override {
    return std::make_shared<ui::TableViewCell>(ui::kTableViewCellStyleDefault, "");
  }
  std::optional<bool> tableView_canMoveRowAtIndexPath(ui::TableView*, const ui::IndexPath& p) override {
    // The add row's index equals the item count, so with three items rows 0 to 2 may move and row
    // 3 may not.
    return p.row < static_cast<std::int32_t>(items.size());
  }
  void tableView_moveRowAtIndexPath_toIndexPath(ui::TableView*, const ui::IndexPath& from,
                                                const ui::IndexPath& to) override {
    // The item is copied out first because the erase destroys it in place. The target row counts
    // in the list after the removal: moving row 0 to 2 in a, b, c leaves b, c, and inserting at 2
    // appends, giving b, c, a.
    std::string item = items[static_cast<std::size_t>(from.row)];
    items.erase(items.begin() + from.row);
    items.insert(items.begin() + to.row, item);
  }
  std::optional<ui::IndexPath> tableView_targetIndexPathForMoveFromRowAtIndexPath_toProposedIndexPath(
      ui::TableView*, const ui::IndexPath& from, const ui::IndexPath& proposed) override {
    // Answering with the starting row is how the delegate refuses: the move has nowhere to go.
    if (refuse) return from;
    const std::int32_t last = static_cast<std::int32_t>(items.size()) - 1;
    // A place past the last item is pulled back to it, which keeps the insert in range: with three
    // items, proposed row 3 becomes row 2.
    return proposed.row > last ? ui::IndexPath{0, last} : proposed;
  }
  std::vector<std::string> items = {"a", "b", "c"};
  bool refuse = false;
};

TEST(TableMoveTest, RowsMoveWithinWhatTheDelegateAllows) {
  ui::Application::resetForTesting();
  ui::Window window;
  window.makeKeyAndVisible();
  auto table = std::make_shared<ui::TableView>(gfx::RectMake(0, 0, 320, 400), ui::kTableViewStylePlain);
  Items items;
  table->setDataSource(&items);
  table->setDelegate(&items);
  window.addSubview(table);
  table->reloadData();
  ui::Driver driver;

  EXPECT_FALSE(driver.moveRow(table.get(), {0, 0}, {0, 2}));  // not editing
  table->setEditing(true);
  EXPECT_TRUE(driver.moveRow(table.get(), {0, 0}, {0, 2}));
  EXPECT_EQ(items.items, (std::vector<std::string>{"b", "c", "a"}));
  // Below the add row lands on the last item's place; the add row itself does not move.
  EXPECT_TRUE(driver.moveRow(table.get(), {0, 0}, {0, 3}));
  // From b, c, a, row 0 was proposed for row 3 and redirected to row 2, so b went to the end.
  EXPECT_EQ(items.items, (std::vector<std::string>{"c", "a", "b"}));
  EXPECT_FALSE(driver.moveRow(table.get(), {0, 3}, {0, 0}));
  // Row 9 is outside the four rows, and the move fails although the delegate would have turned the
  // 9 into a 2.
  EXPECT_FALSE(driver.moveRow(table.get(), {0, 0}, {0, 9}));
  items.refuse = true;
  EXPECT_FALSE(driver.moveRow(table.get(), {0, 0}, {0, 1}));
  EXPECT_EQ(items.items, (std::vector<std::string>{"c", "a", "b"}));
  // Refused moves leave no entry, and the second one is logged with the redirected target 0.2, not
  // the proposed 0.3.
  EXPECT_EQ(table->updateLog(), (std::vector<std::string>{"move 0.0 0.2", "move 0.0 0.2"}));
  ui::Application::resetForTesting();
}

// A row half below the table's edge: a tap by its text scrolls it into sight and selects it, rather than
// landing on what lies under the table there.
struct Rows : ui::TableViewDataSource, ui::TableViewDelegate {
  std::int32_t tableView_numberOfRowsInSection(ui::TableView*, std::int32_t) override { return 9; }
  std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath& p) override {
    auto cell = std::make_shared<ui::TableViewCell>(ui::kTableViewCellStyleDefault, "");
    // The row number is in the text, so that a tap by text names exactly one row of a table.
    cell->textLabel()->setText("row " + std::to_string(p.row));
    return cell;
  }
  void tableView_didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath& p) override { selected.push_back(p.row); }
  std::vector<std::int32_t> selected;
};

TEST(TableMoveTest, ATapByTextScrollsARowIntoSightFirst) {
  ui::Application::resetForTesting();
  ui::Window window;
  window.makeKeyAndVisible();
  auto table = std::make_shared<ui::TableView>(gfx::RectMake(0, 0, 320, 367), ui::kTableViewStylePlain);
  // This table starts at y 367, just where the upper one ends, so a tap aimed below that edge
  // would land here.
  auto below = std::make_shared<ui::TableView>(gfx::RectMake(0, 367, 320, 113), ui::kTableViewStylePlain);
  // Each table gets its own record, so a tap that reaches the wrong one shows up in the other
  // list.
  Rows rows, under;
  table->setDataSource(&rows);
  table->setDelegate(&rows);
  below->setDataSource(&under);
  below->setDelegate(&under);
  window.addSubview(table);
  window.addSubview(below);
  table->reloadData();
  below->reloadData();
  ui::Driver driver;
  ASSERT_TRUE(driver.tapText("row 8"));
  EXPECT_EQ(rows.selected, (std::vector<std::int32_t>{8}));
  EXPECT_TRUE(under.selected.empty());
  // The offset started at the top, so a positive one shows that the table scrolled before the tap.
  EXPECT_GT(table->contentOffset().y, 0);
}

}  // namespace KELVO_FILE_NS
