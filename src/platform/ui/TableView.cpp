/*
 * Turns the data source's answers into row positions and keeps cells for just the rows in view.
 * reloadData asks for counts, titles and heights, stores them in sections_ and then calls
 * tileCells, which fetches cells for rows that meet the visible bounds and recycles the others
 * through reuse_. Scrolling only tiles again from sections_, so a change in the data appears after
 * reloadData or at the end of an update batch, which reloads too. The methods starting with user
 * act out a touch and call the delegate and data source in order.
 */
#include "ui/TableView.h"

#include <algorithm>
#include <cmath>

#include "ns/Log.h"
#include "ui/Label.h"

namespace ui {

// Left and right margin of rows in a grouped table: 320 wide leaves rows of 300 starting at x =
// 10.
static constexpr float kGroupedInset = 10;
static constexpr float kGroupedHeaderWithTitle = 46, kGroupedHeaderPlain = 10, kGroupedFooterWithTitle = 30;
static constexpr float kPlainHeaderWithTitle = 22;

std::string IndexPath::description() const { return std::to_string(section) + "." + std::to_string(row); }

static const char* animationName(TableViewRowAnimation a) {
  static const char* const kNames[] = {"fade", "right", "left", "top", "bottom", "none", "middle"};
  return a >= 0 && a <= 6 ? kNames[a] : "?";
}

TableView::TableView(const gfx::Rect& frame, TableViewStyle style) : ScrollView(frame), style_(style) {
  setBackgroundColor(style == kTableViewStyleGrouped ? gfx::Color::groupTableViewBackgroundColor()
                                                     : gfx::Color::whiteColor());
  setAutoresizingMask(kViewAutoresizingFlexibleWidth | kViewAutoresizingFlexibleHeight);
}

// Cells are shared and may outlive the table, so visible and queued ones alike lose their pointer
// to it.
TableView::~TableView() {
  for (auto& [ip, cell] : visible_) cell->setTableView(nullptr);
  for (auto& [id, cells] : reuse_)
    for (auto& cell : cells) cell->setTableView(nullptr);
}

void TableView::setDelegate(TableViewDelegate* d) {
  delegate_ = d;
  ScrollView::setDelegate(d);
}

void TableView::setTableHeaderView(std::shared_ptr<View> v) {
  if (headerView_) headerView_->removeFromSuperview();
  headerView_ = std::move(v);
  if (headerView_) addSubview(headerView_);
  // The header's height shifts every row, so the positions must be worked out again; before the
  // first load there are none.
  if (loaded_) reloadData();
}

void TableView::setTableFooterView(std::shared_ptr<View> v) {
  if (footerView_) footerView_->removeFromSuperview();
  footerView_ = std::move(v);
  if (footerView_) addSubview(footerView_);
  if (loaded_) reloadData();
}

// Walks down the content with y and records where each part starts. Example: a plain section with
// a title, no footer, no header view and two rows of 44 has its rows at 22 and 66, and the next
// section starts at 110.
void TableView::computeSections() {
  sections_.clear();
  if (!dataSource_) return;
  std::int32_t count = dataSource_->numberOfSectionsInTableView(this).value_or(1);
  if (count < 0) {
    ns::Log("TableView: negative section count %@", count);
    count = 0;
  }
  bool grouped = style_ == kTableViewStyleGrouped;
  float y = headerView_ ? headerView_->frame().size.height : 0;
  for (std::int32_t s = 0; s < count; ++s) {
    Section sec;
    sec.rows = std::max(0, dataSource_->tableView_numberOfRowsInSection(this, s));
    sec.headerTitle = dataSource_->tableView_titleForHeaderInSection(this, s).value_or("");
    sec.footerTitle = dataSource_->tableView_titleForFooterInSection(this, s).value_or("");
    std::optional<float> hh = delegate_ ? delegate_->tableView_heightForHeaderInSection(this, s) : std::nullopt;
    std::optional<float> fh = delegate_ ? delegate_->tableView_heightForFooterInSection(this, s) : std::nullopt;
    // A height from the delegate wins, even 0; otherwise the style and whether there is a title
    // decide.
    sec.headerHeight = hh        ? *hh
                       : grouped ? (sec.headerTitle.empty() ? kGroupedHeaderPlain : kGroupedHeaderWithTitle)
                                 : (sec.headerTitle.empty() ? 0 : kPlainHeaderWithTitle);
    sec.footerHeight = fh        ? *fh
                       : grouped ? (sec.footerTitle.empty() ? 0 : kGroupedFooterWithTitle)
                                 : (sec.footerTitle.empty() ? 0 : kPlainHeaderWithTitle);
    sec.top = y;
    y += sec.headerHeight;
    for (std::int32_t r = 0; r < sec.rows; ++r) {
      float h = rowHeight_;
      if (delegate_)
        if (auto dh = delegate_->tableView_heightForRowAtIndexPath(this, {s, r})) h = *dh;
      sec.rowTops.push_back(y);
      sec.rowHeights.push_back(h);
      y += h;
    }
    y += sec.footerHeight;
    sections_.push_back(std::move(sec));
  }
  if (grouped && count > 0) y += kGroupedHeaderPlain;
  if (footerView_) {
    gfx::Rect f = footerView_->frame();
    footerView_->setFrame(gfx::RectMake(0, y, bounds().size.width, f.size.height));
    y += f.size.height;
  }
  if (headerView_) {
    gfx::Rect f = headerView_->frame();
    headerView_->setFrame(gfx::RectMake(0, 0, bounds().size.width, f.size.height));
  }
  setContentSize({bounds().size.width, y});
}

void TableView::reloadData() {
  loaded_ = true;
  // The cells go back to the queue and visible_ is emptied, so tiling asks the data source for
  // each visible row afresh.
  for (auto& [ip, cell] : visible_) recycle(cell);
  visible_.clear();
  computeSections();
  // The selection stays on its path, whatever row the new data has there, and goes if the path no
  // longer exists.
  if (selected_ && !validPath(*selected_)) selected_.reset();
  // Keep the offset inside the new content.
  gfx::Point o = contentOffset(), max = maximumContentOffset();
  if (o.y > max.y) setContentOffset({o.x, max.y});
  tileCells();
}

void TableView::recycle(const std::shared_ptr<TableViewCell>& cell) {
  cell->removeFromSuperview();
  // A cell without an identifier could not be found by a later dequeue, so it is let go; a queued
  // one keeps its table pointer until the table is destroyed.
  if (!cell->reuseIdentifier().empty())
    reuse_[cell->reuseIdentifier()].push_back(cell);
  else
    cell->setTableView(nullptr);
}

// Null tells the data source to make a cell itself. A queued cell is taken off the queue, so it
// cannot be handed out twice, and gets prepareForReuse before it is returned.
std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const std::string& identifier) {
  auto it = reuse_.find(identifier);
  if (it == reuse_.end() || it->second.empty()) return nullptr;
  auto cell = it->second.back();
  it->second.pop_back();
  cell->prepareForReuse();
  return cell;
}

// Checks against the stored sections_, not the data source, so a path is judged by the last load.
// The section test must come first, as it guards the index into sections_.
bool TableView::validPath(const IndexPath& p) const {
  return p.section >= 0 && p.section < numberOfSections() && p.row >= 0 &&
         p.row < sections_[static_cast<std::size_t>(p.section)].rows;
}

std::int32_t TableView::numberOfRowsInSection(std::int32_t section) const {
  if (section < 0 || section >= numberOfSections()) {
    ns::Log("TableView numberOfRowsInSection: no section %@", section);
    return 0;
  }
  return sections_[static_cast<std::size_t>(section)].rows;
}

gfx::Rect TableView::rectForRowAtIndexPath(const IndexPath& p) const {
  if (!validPath(p)) return gfx::RectZero;
  auto& s = sections_[static_cast<std::size_t>(p.section)];
  float inset = style_ == kTableViewStyleGrouped ? kGroupedInset : 0;
  return gfx::RectMake(inset, s.rowTops[static_cast<std::size_t>(p.row)], bounds().size.width - 2 * inset,
                       s.rowHeights[static_cast<std::size_t>(p.row)]);
}

gfx::Rect TableView::rectForSection(std::int32_t section) const {
  if (section < 0 || section >= numberOfSections()) return gfx::RectZero;
  auto& s = sections_[static_cast<std::size_t>(section)];
  float h = s.headerHeight + s.footerHeight;
  for (float rh : s.rowHeights) h += rh;
  return gfx::RectMake(0, s.top, bounds().size.width, h);
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(const gfx::Point& p) const {
  for (std::int32_t s = 0; s < numberOfSections(); ++s)
    for (std::int32_t r = 0; r < sections_[static_cast<std::size_t>(s)].rows; ++r)
      if (gfx::RectContainsPoint(rectForRowAtIndexPath({s, r}), p)) return IndexPath{s, r};
  return std::nullopt;
}

// The data source can rule editing out before the delegate is asked; if neither answers, the row
// can be deleted.
TableViewCellEditingStyle TableView::editingStyleForRow(const IndexPath& p) {
  if (dataSource_ && !dataSource_->tableView_canEditRowAtIndexPath(this, p).value_or(true))
    return kTableViewCellEditingStyleNone;
  if (delegate_)
    if (auto s = delegate_->tableView_editingStyleForRowAtIndexPath(this, p)) return *s;
  return kTableViewCellEditingStyleDelete;
}

void TableView::tileCells() {
  // If adding a view or calling the delegate leads back here while visible_ is half updated, the
  // flag makes the nested call do nothing.
  if (tiling_ || !loaded_) return;
  tiling_ = true;
  gfx::Rect visibleRect = bounds();
  // Section titles are rebuilt each time; they are few.
  for (auto& v : sectionViews_) v->removeFromSuperview();
  sectionViews_.clear();
  // Cells that left the view go to the reuse queue first, so new rows can take them.
  for (auto it = visible_.begin(); it != visible_.end();) {
    if (!validPath(it->first) || !gfx::RectIntersectsRect(rectForRowAtIndexPath(it->first), visibleRect)) {
      recycle(it->second);
      it = visible_.erase(it);
    } else {
      ++it;
    }
  }
  // Cells still in use move from visible_ to keep; what is left in visible_ at the end has no row
  // in view and is recycled.
  std::map<IndexPath, std::shared_ptr<TableViewCell>> keep;
  bool grouped = style_ == kTableViewStyleGrouped;
  for (std::int32_t s = 0; s < numberOfSections(); ++s) {
    auto& sec = sections_[static_cast<std::size_t>(s)];
    auto addTitle = [&](std::shared_ptr<View> custom, const std::string& title, float y, float h, bool header) {
      if (h <= 0 || !gfx::RectIntersectsRect(gfx::RectMake(0, y, bounds().size.width, h), visibleRect)) return;
      std::shared_ptr<View> v = custom;
      if (!v && !title.empty()) {
        auto label = std::make_shared<Label>();
        label->setText(title);
        if (grouped) {
          label->setBackgroundColor(gfx::Color::clearColor());
          label->setFont(header ? gfx::Font::boldSystemFontOfSize(17) : gfx::Font::systemFontOfSize(15));
          label->setTextColor({0.3f, 0.34f, 0.42f, 1});
          label->setShadowColor(gfx::Color::whiteColor());
          label->setShadowOffset({0, 1});
          if (!header) label->setTextAlignment(gfx::kTextAlignmentCenter);
          // A header label sits at the bottom of its space: with h = 46 it runs from y + 10 to y +
          // 36, leaving 10 above the first row. A footer label starts 4 below the last row.
          label->setFrame(gfx::RectMake(20, y + (header ? h - 36 : 4), bounds().size.width - 40, 26));
        } else {
          label->setBackgroundColor({0.6f, 0.65f, 0.7f, 0.9f});
          label->setTextColor(gfx::Color::whiteColor());
          label->setFont(gfx::Font::boldSystemFontOfSize(18));
          label->setFrame(gfx::RectMake(0, y, bounds().size.width, h));
        }
        v = label;
      } else if (v) {
        v->setFrame(gfx::RectMake(0, y, bounds().size.width, h));
      }
      if (!v) return;
      sectionViews_.push_back(v);
      addSubview(v);
    };
    if (delegate_ || !sec.headerTitle.empty())
      addTitle(delegate_ ? delegate_->tableView_viewForHeaderInSection(this, s) : nullptr, sec.headerTitle, sec.top,
               sec.headerHeight, true);
    for (std::int32_t r = 0; r < sec.rows; ++r) {
      IndexPath ip{s, r};
      gfx::Rect rect = rectForRowAtIndexPath(ip);
      if (!gfx::RectIntersectsRect(rect, visibleRect)) continue;
      std::shared_ptr<TableViewCell> cell;
      // A row that was already in view keeps its cell and the data source is not asked, so new
      // data needs a reload to show.
      if (auto it = visible_.find(ip); it != visible_.end()) {
        cell = it->second;
        visible_.erase(it);
      } else {
        cell = dataSource_ ? dataSource_->tableView_cellForRowAtIndexPath(this, ip) : nullptr;
        if (!cell) {
          ns::Log("TableView: the data source gave no cell for row %@", ip.description());
          cell = std::make_shared<TableViewCell>(kTableViewCellStyleDefault, "");
        }
        // A reused cell may carry another row's state, so editing and selection are set again
        // here. The delegate is called last and can change the result.
        cell->setTableView(this);
        cell->setEditingStyle(editing_ ? editingStyleForRow(ip) : kTableViewCellEditingStyleNone);
        cell->setEditing_animated(editing_ && cell->editingStyle() != kTableViewCellEditingStyleNone, false);
        cell->setSelected_animated(selected_ && *selected_ == ip, false);
        if (delegate_) delegate_->tableView_willDisplayCell_forRowAtIndexPath(this, cell.get(), ip);
      }
      cell->setFrame(rect);
      // Index 0 puts cells behind the section titles, which are added on top.
      if (cell->superview() != this) insertSubview_atIndex(cell, 0);
      keep[ip] = cell;
    }
    float footerY = sec.top + sec.headerHeight;
    for (float h : sec.rowHeights) footerY += h;
    if (delegate_ || !sec.footerTitle.empty())
      addTitle(delegate_ ? delegate_->tableView_viewForFooterInSection(this, s) : nullptr, sec.footerTitle, footerY,
               sec.footerHeight, false);
  }
  for (auto& [ip, cell] : visible_) recycle(cell);
  visible_ = std::move(keep);
  tiling_ = false;
}

void TableView::contentOffsetChanged() { tileCells(); }

void TableView::frameSizeChanged(const gfx::Size& oldSize) {
  ScrollView::frameSizeChanged(oldSize);
  // Row and section rectangles depend on the width, so they are worked out again; a change of
  // height alone alters only which rows are in view.
  if (loaded_ && oldSize.width != bounds().size.width) {
    computeSections();
    for (auto& [ip, cell] : visible_) cell->setFrame(rectForRowAtIndexPath(ip));
  }
  tileCells();
}

// The first layout loads the data, so the data source can be set after the table is made.
void TableView::layoutSubviews() {
  if (!loaded_)
    reloadData();
  else
    tileCells();
}

std::vector<TableViewCell*> TableView::visibleCells() const {
  std::vector<TableViewCell*> out;
  for (auto& [ip, cell] : visible_) out.push_back(cell.get());
  return out;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const {
  std::vector<IndexPath> out;
  for (auto& [ip, cell] : visible_) out.push_back(ip);
  return out;
}

TableViewCell* TableView::cellForRowAtIndexPath(const IndexPath& p) const {
  auto it = visible_.find(p);
  return it == visible_.end() ? nullptr : it->second.get();
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell* cell) const {
  for (auto& [ip, c] : visible_)
    if (c.get() == cell) return ip;
  return std::nullopt;
}

void TableView::beginUpdates() {
  if (updateDepth_++ == 0) {
    expectedRows_.clear();
    // Counts before the batch, which the insert and delete calls adjust; nested beginUpdates calls
    // keep this snapshot.
    for (auto& s : sections_) expectedRows_.push_back(s.rows);
    expectedSectionDelta_ = 0;
    sectionsChanged_ = false;
  }
}

void TableView::endUpdates() {
  if (updateDepth_ == 0) {
    ns::Log("TableView endUpdates without beginUpdates");
    return;
  }
  if (--updateDepth_ == 0) checkUpdates();
}

// The data source must already hold the changes when the outermost endUpdates runs. Example: 3
// rows and one insert make 4 expected, so an answer of 3 is logged. The table reloads whether the
// counts match or not.
void TableView::checkUpdates() {
  std::int32_t newSections = dataSource_ ? dataSource_->numberOfSectionsInTableView(this).value_or(1) : 0;
  bool ok = newSections == numberOfSections() + expectedSectionDelta_;
  // Once sections were inserted, deleted or reloaded, the row counts taken before the batch are no
  // longer a fair measure, so rows are not compared.
  if (ok && !sectionsChanged_) {
    for (std::int32_t s = 0; s < newSections && s < static_cast<std::int32_t>(expectedRows_.size()); ++s) {
      std::int32_t now = dataSource_->tableView_numberOfRowsInSection(this, s);
      if (now != expectedRows_[static_cast<std::size_t>(s)]) {
        ns::Log("TableView update: section %@ has %@ rows, %@ expected after the updates", s, now,
                expectedRows_[static_cast<std::size_t>(s)]);
        ok = false;
      }
    }
  }
  if (!ok) ns::Log("TableView update: counts do not match the updates; reloading");
  reloadData();
}

// A single call outside a batch gets one of its own and so is checked and reloaded at once; inside
// a batch, f only records its changes.
static void batch(TableView* t, int depth, const std::function<void()>& f) {
  if (depth == 0) t->beginUpdates();
  f();
  if (depth == 0) t->endUpdates();
}

void TableView::insertRowsAtIndexPaths_withRowAnimation(const std::vector<IndexPath>& paths, TableViewRowAnimation a) {
  batch(this, updateDepth_, [&] {
    for (auto& p : paths) {
      updateLog_.push_back("insert " + p.description() + " " + animationName(a));
      if (p.section >= 0 && p.section < static_cast<std::int32_t>(expectedRows_.size()))
        ++expectedRows_[static_cast<std::size_t>(p.section)];
      // Keeps the selection on the same data: with row 2 selected, an insert at row 1 moves it to
      // 3. Paths are applied one by one in the given order.
      if (selected_ && selected_->section == p.section && selected_->row >= p.row) ++selected_->row;
    }
  });
}

void TableView::deleteRowsAtIndexPaths_withRowAnimation(const std::vector<IndexPath>& paths, TableViewRowAnimation a) {
  batch(this, updateDepth_, [&] {
    for (auto& p : paths) {
      updateLog_.push_back("delete " + p.description() + " " + animationName(a));
      if (p.section >= 0 && p.section < static_cast<std::int32_t>(expectedRows_.size()))
        --expectedRows_[static_cast<std::size_t>(p.section)];
      // Deleting the selected row clears the selection; deleting row 1 with row 3 selected moves
      // it to 2.
      if (selected_ && *selected_ == p)
        selected_.reset();
      else if (selected_ && selected_->section == p.section && selected_->row > p.row)
        --selected_->row;
    }
  });
}

// Row counts do not change, so the call just logs; the new cells come from the reload that ends
// the batch.
void TableView::reloadRowsAtIndexPaths_withRowAnimation(const std::vector<IndexPath>& paths, TableViewRowAnimation a) {
  batch(this, updateDepth_, [&] {
    for (auto& p : paths) updateLog_.push_back("reload " + p.description() + " " + animationName(a));
  });
}

void TableView::insertSections_withRowAnimation(const std::vector<std::int32_t>& sections, TableViewRowAnimation a) {
  batch(this, updateDepth_, [&] {
    for (auto s : sections) updateLog_.push_back("insertSection " + std::to_string(s) + " " + animationName(a));
    expectedSectionDelta_ += static_cast<std::int32_t>(sections.size());
    sectionsChanged_ = true;
  });
}

void TableView::deleteSections_withRowAnimation(const std::vector<std::int32_t>& sections, TableViewRowAnimation a) {
  batch(this, updateDepth_, [&] {
    for (auto s : sections) updateLog_.push_back("deleteSection " + std::to_string(s) + " " + animationName(a));
    expectedSectionDelta_ -= static_cast<std::int32_t>(sections.size());
    sectionsChanged_ = true;
  });
}

void TableView::reloadSections_withRowAnimation(const std::vector<std::int32_t>& sections, TableViewRowAnimation a) {
  batch(this, updateDepth_, [&] {
    for (auto s : sections) updateLog_.push_back("reloadSection " + std::to_string(s) + " " + animationName(a));
    // A reloaded section may have a different number of rows, so the row check is turned off.
    sectionsChanged_ = true;
  });
}

// Selects from code, without the will-select and did-select callbacks. The old selection is
// dropped first, so an empty or unknown path leaves nothing selected.
void TableView::selectRowAtIndexPath_animated_scrollPosition(const std::optional<IndexPath>& p, bool animated,
                                                             TableViewScrollPosition position) {
  if (!loaded_) reloadData();
  if (selected_)
    if (auto* cell = cellForRowAtIndexPath(*selected_)) cell->setSelected_animated(false, animated);
  selected_.reset();
  if (!p) return;
  if (!validPath(*p)) {
    ns::Log("TableView selectRow: no row %@", p->description());
    return;
  }
  selected_ = p;
  if (position != kTableViewScrollPositionNone)
    scrollToRowAtIndexPath_atScrollPosition_animated(*p, position, animated);
  // The cell may be missing if the row is out of view; tileCells then marks it from selected_ when
  // it comes in.
  if (auto* cell = cellForRowAtIndexPath(*p)) cell->setSelected_animated(true, animated);
}

void TableView::deselectRowAtIndexPath_animated(const IndexPath& p, bool animated) {
  if (!selected_ || *selected_ != p) return;
  selected_.reset();
  if (auto* cell = cellForRowAtIndexPath(p)) cell->setSelected_animated(false, animated);
}

void TableView::scrollToRowAtIndexPath_atScrollPosition_animated(const IndexPath& p, TableViewScrollPosition position,
                                                                 bool animated) {
  if (!loaded_) reloadData();
  if (!validPath(p)) {
    ns::Log("TableView scrollToRow: no row %@", p.description());
    return;
  }
  gfx::Rect r = rectForRowAtIndexPath(p);
  float h = bounds().size.height, y = contentOffset().y;
  switch (position) {
    case kTableViewScrollPositionTop: y = r.origin.y; break;
    case kTableViewScrollPositionMiddle: y = gfx::RectGetMidY(r) - h / 2; break;
    case kTableViewScrollPositionBottom: y = gfx::RectGetMaxY(r) - h; break;
    // Moves no further than needed: with h = 400 and y = 100, a row from 480 to 524 gives y = 124,
    // and a row already in full view leaves y alone.
    case kTableViewScrollPositionNone:
      if (r.origin.y < y)
        y = r.origin.y;
      else if (gfx::RectGetMaxY(r) > y + h)
        y = gfx::RectGetMaxY(r) - h;
      break;
  }
  y = std::clamp(y, 0.0f, maximumContentOffset().y);
  setContentOffset_animated({contentOffset().x, y}, animated);
}

void TableView::setEditing_animated(bool editing, bool animated) {
  editing_ = editing;
  // Rows out of view need nothing now; tileCells sets their editing state when they appear.
  for (auto& [ip, cell] : visible_) {
    cell->setEditingStyle(editing ? editingStyleForRow(ip) : kTableViewCellEditingStyleNone);
    cell->setEditing_animated(editing && cell->editingStyle() != kTableViewCellEditingStyleNone, animated);
  }
}

void TableView::userSelectRow(const IndexPath& p) {
  if (!loaded_) reloadData();
  if (!validPath(p)) {
    ns::Log("TableView selectRow: no row %@", p.description());
    return;
  }
  if (editing_ ? !allowsSelectionDuringEditing_ : !allowsSelection_) return;
  // The delegate can put another row in place of the tapped one, or refuse with an empty answer.
  std::optional<IndexPath> target = delegate_ ? delegate_->tableView_willSelectRowAtIndexPath(this, p) : p;
  if (!target) return;
  // A second tap on the selected row skips the deselect step but still reports did-select.
  if (selected_ && *selected_ != *target) {
    // A copy, because the deselect call takes its path by reference and empties selected_ before
    // using it again.
    IndexPath old = *selected_;
    deselectRowAtIndexPath_animated(old, false);
    if (delegate_) delegate_->tableView_didDeselectRowAtIndexPath(this, old);
  }
  selectRowAtIndexPath_animated_scrollPosition(*target, false, kTableViewScrollPositionNone);
  if (delegate_) delegate_->tableView_didSelectRowAtIndexPath(this, *target);
}

void TableView::userTappedAccessory(const IndexPath& p) {
  if (validPath(p) && delegate_) delegate_->tableView_accessoryButtonTappedForRowWithIndexPath(this, p);
}

void TableView::userCommitEditing(const IndexPath& p) {
  if (!loaded_) reloadData();
  if (!validPath(p)) {
    ns::Log("TableView commit: no row %@", p.description());
    return;
  }
  TableViewCellEditingStyle style = editingStyleForRow(p);
  if (style == kTableViewCellEditingStyleNone || !dataSource_) {
    ns::Log("TableView commit: row %@ cannot be edited", p.description());
    return;
  }
  // Outside editing mode the commit stands for a swipe, which the delegate sees bracketed by
  // will-begin and did-end.
  bool swiped = !editing_;
  if (swiped && delegate_) delegate_->tableView_willBeginEditingRowAtIndexPath(this, p);
  // The table removes nothing itself; the data source must change its data and then tell the
  // table, as with deleteRowsAtIndexPaths_withRowAnimation.
  dataSource_->tableView_commitEditingStyle_forRowAtIndexPath(this, style, p);
  if (swiped && delegate_) delegate_->tableView_didEndEditingRowAtIndexPath(this, p);
}

std::optional<IndexPath> TableView::userMoveRow(const IndexPath& from, const IndexPath& to) {
  if (!loaded_) reloadData();
  // Within one section the moved row leaves a gap, so with 3 rows the last target is 2; in another
  // section with 3 rows it is 3, which appends.
  if (!editing_ || !dataSource_ || !validPath(from) || to.section < 0 || to.section >= numberOfSections() ||
      to.row < 0 || to.row > sections_[static_cast<std::size_t>(to.section)].rows - (to.section == from.section)) {
    ns::Log("TableView move: no move from %@ to %@", from.description(), to.description());
    return std::nullopt;
  }
  if (!dataSource_->tableView_canMoveRowAtIndexPath(this, from).value_or(true)) {
    ns::Log("TableView move: row %@ cannot be moved", from.description());
    return std::nullopt;
  }
  IndexPath target = to;
  if (delegate_) {
    auto redirected = delegate_->tableView_targetIndexPathForMoveFromRowAtIndexPath_toProposedIndexPath(this, from, to);
    if (!redirected) return std::nullopt;
    target = *redirected;
  }
  if (target == from) return std::nullopt;
  // The data source reorders its data before the reload reads it back.
  dataSource_->tableView_moveRowAtIndexPath_toIndexPath(this, from, target);
  updateLog_.push_back("move " + from.description() + " " + target.description());
  reloadData();
  return target;
}

void TableView::inspectProperties(std::vector<std::string>& out) const {
  out.push_back("sections=" + std::to_string(numberOfSections()));
  if (editing_) out.push_back("editing");
  ScrollView::inspectProperties(out);
}

}  // namespace ui
