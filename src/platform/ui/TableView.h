/*
 * Declares the table, the cell geometry it remembers and the two interfaces it talks to. An
 * IndexPath names a row in these calls and also orders the map of visible cells. The data source
 * has to answer for row counts and cells; its other questions and all of the delegate's have
 * default answers, and an empty optional among them keeps "no answer" apart from a real 0 or
 * false. Cells talk back too: on a touch they look up their own path with indexPathForCell and
 * pass it to userSelectRow or userTappedAccessory.
 */
#pragma once
// ui::TableView: rows in sections, asked of a data source and shaped by a
// delegate (neither owned). Only the rows in view have cells; cells that
// scroll out go to a reuse queue by identifier. Row updates are checked
// against the data source's new counts: a mismatch is logged and the table
// reloads instead of failing.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/ScrollView.h"
#include "ui/TableViewCell.h"

namespace ui {

class TableView;

// The defaulted comparison goes through the fields in declaration order, so section counts first
// and row second: {0, 9} sorts before {1, 0}. Swapping the two fields would change the order of
// visible_ and the meaning of each brace initialiser.
struct IndexPath {
  std::int32_t section = 0;
  std::int32_t row = 0;
  // The arguments come row first but the struct is filled section first:
  // indexPathForRow_inSection(3, 1) gives {1, 3}.
  static IndexPath indexPathForRow_inSection(std::int32_t row, std::int32_t section) { return {section, row}; }
  friend constexpr bool operator==(const IndexPath&, const IndexPath&) = default;
  friend constexpr auto operator<=>(const IndexPath&, const IndexPath&) = default;
  std::string description() const;
};

enum TableViewStyle { kTableViewStylePlain = 0, kTableViewStyleGrouped };
enum TableViewRowAnimation {
  // Zero is a fade, not "no animation": a value-initialised TableViewRowAnimation therefore asks
  // for a fade, and kTableViewRowAnimationNone has to be passed by name.
  kTableViewRowAnimationFade = 0,
  kTableViewRowAnimationRight,
  kTableViewRowAnimationLeft,
  kTableViewRowAnimationTop,
  kTableViewRowAnimationBottom,
  kTableViewRowAnimationNone,
  kTableViewRowAnimationMiddle
};
enum TableViewScrollPosition {
  kTableViewScrollPositionNone = 0,
  kTableViewScrollPositionTop,
  kTableViewScrollPositionMiddle,
  kTableViewScrollPositionBottom
};
enum TableViewCellSeparatorStyle { kTableViewCellSeparatorStyleNone = 0, kTableViewCellSeparatorStyleSingleLine };

// Only the two pure virtual methods must be written. Each call carries the table that asks, so one
// object can serve several tables and tell them apart.
struct TableViewDataSource {
  virtual ~TableViewDataSource() = default;
  virtual std::int32_t tableView_numberOfRowsInSection(TableView*, std::int32_t section) = 0;
  virtual std::shared_ptr<TableViewCell> tableView_cellForRowAtIndexPath(TableView*, const IndexPath&) = 0;
  // An empty optional says the source has no opinion, which stays distinct from a real answer of 0
  // sections.
  virtual std::optional<std::int32_t> numberOfSectionsInTableView(TableView*) { return std::nullopt; }
  virtual std::optional<std::string> tableView_titleForHeaderInSection(TableView*, std::int32_t) {
    return std::nullopt;
  }
  virtual std::optional<std::string> tableView_titleForFooterInSection(TableView*, std::int32_t) {
    return std::nullopt;
  }
  virtual std::optional<bool> tableView_canEditRowAtIndexPath(TableView*, const IndexPath&) { return std::nullopt; }
  virtual std::optional<bool> tableView_canMoveRowAtIndexPath(TableView*, const IndexPath&) { return std::nullopt; }
  // The empty default ignores the edit. A source that lets rows be inserted or deleted has to
  // override this and change its own data here.
  virtual void tableView_commitEditingStyle_forRowAtIndexPath(TableView*, TableViewCellEditingStyle, const IndexPath&) {
  }
  virtual void tableView_moveRowAtIndexPath_toIndexPath(TableView*, const IndexPath&, const IndexPath&) {}
};

// Deriving from ScrollViewDelegate lets one object receive both the scrolling callbacks and the
// row callbacks.
struct TableViewDelegate : ScrollViewDelegate {
  // A height of 0 is a valid answer and differs from nullopt, so a delegate can answer for some
  // rows and leave out others.
  virtual std::optional<float> tableView_heightForRowAtIndexPath(TableView*, const IndexPath&) { return std::nullopt; }
  virtual std::optional<float> tableView_heightForHeaderInSection(TableView*, std::int32_t) { return std::nullopt; }
  virtual std::optional<float> tableView_heightForFooterInSection(TableView*, std::int32_t) { return std::nullopt; }
  virtual std::shared_ptr<View> tableView_viewForHeaderInSection(TableView*, std::int32_t) { return nullptr; }
  virtual std::shared_ptr<View> tableView_viewForFooterInSection(TableView*, std::int32_t) { return nullptr; }
  // The row to select instead; nullopt selects nothing. Not answering keeps the row.
  virtual std::optional<IndexPath> tableView_willSelectRowAtIndexPath(TableView*, const IndexPath& indexPath) {
    return indexPath;
  }
  virtual void tableView_didSelectRowAtIndexPath(TableView*, const IndexPath&) {}
  virtual void tableView_didDeselectRowAtIndexPath(TableView*, const IndexPath&) {}
  virtual void tableView_accessoryButtonTappedForRowWithIndexPath(TableView*, const IndexPath&) {}
  virtual std::optional<TableViewCellEditingStyle> tableView_editingStyleForRowAtIndexPath(TableView*,
                                                                                           const IndexPath&) {
    return std::nullopt;
  }
  virtual std::optional<std::string> tableView_titleForDeleteConfirmationButtonForRowAtIndexPath(TableView*,
                                                                                                 const IndexPath&) {
    return std::nullopt;
  }
  virtual std::optional<bool> tableView_shouldIndentWhileEditingRowAtIndexPath(TableView*, const IndexPath&) {
    return std::nullopt;
  }
  virtual void tableView_willDisplayCell_forRowAtIndexPath(TableView*, TableViewCell*, const IndexPath&) {}
  // Where a row dragged from `from` to `proposed` lands; answering another path (e.g. `from`) refuses the move.
  virtual std::optional<IndexPath> tableView_targetIndexPathForMoveFromRowAtIndexPath_toProposedIndexPath(
      TableView*, const IndexPath&, const IndexPath& proposed) {
    return proposed;
  }
  virtual void tableView_willBeginEditingRowAtIndexPath(TableView*, const IndexPath&) {}
  virtual void tableView_didEndEditingRowAtIndexPath(TableView*, const IndexPath&) {}
};

class TableView : public ScrollView {
  KELVO_CLASS_NAMED("UITableView", ScrollView)
 public:
  TableView(const gfx::Rect& frame, TableViewStyle style);
  ~TableView() override;

  TableViewStyle style() const { return style_; }
  TableViewDataSource* dataSource() const { return dataSource_; }
  // Stores the pointer and nothing else: no rows are counted until the table loads. The table
  // holds no reference, so the source must outlive its use here or be reset to null first.
  void setDataSource(TableViewDataSource* d) { dataSource_ = d; }
  TableViewDelegate* delegate() const { return delegate_; }
  void setDelegate(TableViewDelegate* d);

  float rowHeight() const { return rowHeight_; }
  // Like the other inline setters, this changes the stored value alone. Geometry already held in
  // sections_ keeps the old heights until the sections are computed again.
  void setRowHeight(float h) { rowHeight_ = h; }
  float sectionHeaderHeight() const { return sectionHeaderHeight_; }
  void setSectionHeaderHeight(float h) { sectionHeaderHeight_ = h; }
  float sectionFooterHeight() const { return sectionFooterHeight_; }
  void setSectionFooterHeight(float h) { sectionFooterHeight_ = h; }
  TableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
  void setSeparatorStyle(TableViewCellSeparatorStyle s) { separatorStyle_ = s; }
  const gfx::Color& separatorColor() const { return separatorColor_; }
  void setSeparatorColor(const gfx::Color& c) { separatorColor_ = c; }
  const std::shared_ptr<View>& tableHeaderView() const { return headerView_; }
  void setTableHeaderView(std::shared_ptr<View> v);
  const std::shared_ptr<View>& tableFooterView() const { return footerView_; }
  void setTableFooterView(std::shared_ptr<View> v);
  bool allowsSelection() const { return allowsSelection_; }
  // Turning this off leaves selected_ as it is. A cell reads the flag when a touch begins, to
  // decide whether to highlight itself.
  void setAllowsSelection(bool on) { allowsSelection_ = on; }
  bool allowsSelectionDuringEditing() const { return allowsSelectionDuringEditing_; }
  void setAllowsSelectionDuringEditing(bool on) { allowsSelectionDuringEditing_ = on; }

  void reloadData();
  void reloadSectionIndexTitles() {}
  // Answers from sections_ without asking the data source. It is 0 before the sections are first
  // computed, and after a change in the source's data it keeps the old count until they are
  // computed again.
  std::int32_t numberOfSections() const { return static_cast<std::int32_t>(sections_.size()); }
  std::int32_t numberOfRowsInSection(std::int32_t section) const;
  gfx::Rect rectForRowAtIndexPath(const IndexPath& indexPath) const;
  gfx::Rect rectForSection(std::int32_t section) const;
  std::optional<IndexPath> indexPathForRowAtPoint(const gfx::Point& point) const;

  // Cells of the rows in view, top to bottom.
  std::vector<TableViewCell*> visibleCells() const;
  std::vector<IndexPath> indexPathsForVisibleRows() const;
  // The cell of a row in view, else null.
  TableViewCell* cellForRowAtIndexPath(const IndexPath& indexPath) const;
  // Cells do not store their own path; they ask for it at the moment of a touch, so the answer
  // follows the row they show now. Callers must test the optional, as both handlers in the cell
  // do.
  std::optional<IndexPath> indexPathForCell(const TableViewCell* cell) const;
  std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);

  void beginUpdates();
  void endUpdates();
  void insertRowsAtIndexPaths_withRowAnimation(const std::vector<IndexPath>& paths, TableViewRowAnimation animation);
  void deleteRowsAtIndexPaths_withRowAnimation(const std::vector<IndexPath>& paths, TableViewRowAnimation animation);
  void reloadRowsAtIndexPaths_withRowAnimation(const std::vector<IndexPath>& paths, TableViewRowAnimation animation);
  void insertSections_withRowAnimation(const std::vector<std::int32_t>& sections, TableViewRowAnimation animation);
  void deleteSections_withRowAnimation(const std::vector<std::int32_t>& sections, TableViewRowAnimation animation);
  void reloadSections_withRowAnimation(const std::vector<std::int32_t>& sections, TableViewRowAnimation animation);
  // Every row update made, e.g. "insert 0.0 top", "delete 1.2 fade" (inspection).
  const std::vector<std::string>& updateLog() const { return updateLog_; }

  // The selection is a single optional, so at most one row is selected at a time.
  std::optional<IndexPath> indexPathForSelectedRow() const { return selected_; }
  // Takes the same optional type that indexPathForSelectedRow returns, so a saved selection, even
  // an empty one, can be passed back without unpacking it.
  void selectRowAtIndexPath_animated_scrollPosition(const std::optional<IndexPath>& indexPath, bool animated,
                                                    TableViewScrollPosition position);
  void deselectRowAtIndexPath_animated(const IndexPath& indexPath, bool animated);
  void scrollToRowAtIndexPath_atScrollPosition_animated(const IndexPath& indexPath, TableViewScrollPosition position,
                                                        bool animated);

  bool isEditing() const { return editing_; }
  virtual void setEditing_animated(bool editing, bool animated);
  // Goes through the virtual setEditing_animated, so a subclass that overrides that one method
  // sees both ways of switching the mode.
  void setEditing(bool editing) { setEditing_animated(editing, false); }
  // The editing control a row shows (delete unless the delegate says otherwise).
  TableViewCellEditingStyle editingStyleForRow(const IndexPath& indexPath);

  // What a user's tap on a row does: will-select, select, did-select.
  void userSelectRow(const IndexPath& indexPath);
  // A cell's detail disclosure button ends up here, with the path it looked up when it was tapped.
  void userTappedAccessory(const IndexPath& indexPath);
  // What confirming the row's editing control does (delete or insert).
  void userCommitEditing(const IndexPath& indexPath);
  // What dragging a row's reorder control does in editing mode: the delegate may redirect the
  // proposed place; the data source then moves the row. The place it landed, nullopt when it stayed.
  std::optional<IndexPath> userMoveRow(const IndexPath& from, const IndexPath& to);

  void layoutSubviews() override;
  void inspectProperties(std::vector<std::string>& out) const override;

 protected:
  // Scrolling and resizing both change which rows lie in view, so the table overrides the hook for
  // each.
  void contentOffsetChanged() override;
  void frameSizeChanged(const gfx::Size& oldSize) override;

 private:
  // Measured layout of one section. Rows may differ in height, so a row's place cannot be had by
  // multiplying; rowTops and rowHeights are parallel lists with the row as index. Heights of 44,
  // 60 and 44 put the tops 0, 44 and 104 below the first row's top.
  struct Section {
    std::int32_t rows = 0;
    float top = 0, headerHeight = 0, footerHeight = 0;
    std::string headerTitle, footerTitle;
    std::vector<float> rowTops, rowHeights;
  };
  void computeSections();
  void tileCells();
  void recycle(const std::shared_ptr<TableViewCell>& cell);
  bool validPath(const IndexPath& p) const;
  void checkUpdates();

  TableViewStyle style_;
  TableViewDataSource* dataSource_ = nullptr;
  TableViewDelegate* delegate_ = nullptr;
  float rowHeight_ = 44, sectionHeaderHeight_ = 22, sectionFooterHeight_ = 22;
  TableViewCellSeparatorStyle separatorStyle_ = kTableViewCellSeparatorStyleSingleLine;
  gfx::Color separatorColor_{0.88f, 0.88f, 0.88f, 1};
  std::shared_ptr<View> headerView_, footerView_;
  bool allowsSelection_ = true, allowsSelectionDuringEditing_ = false, editing_ = false;
  bool loaded_ = false;
  std::vector<Section> sections_;
  // Ordered by IndexPath, so a plain walk gives the cells top to bottom. The shared pointer keeps
  // a cell alive while it is listed, and the key, not the cell, records which row it shows.
  std::map<IndexPath, std::shared_ptr<TableViewCell>> visible_;
  std::vector<std::shared_ptr<View>> sectionViews_;
  // One list per identifier, so cells should share an identifier only if they are built alike. A
  // cell's prepareForReuse clears selection and highlight but leaves texts, image and accessories,
  // which the data source must set again.
  std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> reuse_;
  // Holds a path rather than a cell, so the selection does not depend on the row having a cell at
  // the moment.
  std::optional<IndexPath> selected_;
  // A count rather than a flag, which lets beginUpdates and endUpdates pairs nest.
  int updateDepth_ = 0;
  // With old counts {3, 5}, inserting two rows in section 0 and deleting one from section 1 makes
  // this {5, 4}.
  std::vector<std::int32_t> expectedRows_;  // per old section, adjusted by the updates made
  // Net change in the number of sections: two inserted and one deleted give +1.
  std::int32_t expectedSectionDelta_ = 0;
  bool sectionsChanged_ = false;
  // updateLog() hands out a reference to this list, so a caller sees later entries appear and must
  // copy it to keep a snapshot.
  std::vector<std::string> updateLog_;
  bool tiling_ = false;
};

}  // namespace ui
