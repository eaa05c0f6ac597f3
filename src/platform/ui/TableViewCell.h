#pragma once
// ui::TableViewCell: one row of a table. Styles default, value1, value2 and
// subtitle lay out the text label, detail label and image view inside the
// content view; the accessory stands right of it and the editing control
// (while editing) left of it. Taps go to the table it belongs to.

#include <memory>
#include <string>

#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/View.h"

namespace ui {

class TableView;

enum TableViewCellStyle {
  kTableViewCellStyleDefault = 0,
  kTableViewCellStyleValue1,
  kTableViewCellStyleValue2,
  kTableViewCellStyleSubtitle
};
enum TableViewCellAccessoryType {
  kTableViewCellAccessoryNone = 0,
  kTableViewCellAccessoryDisclosureIndicator,
  kTableViewCellAccessoryDetailDisclosureButton,
  kTableViewCellAccessoryCheckmark,
};
enum TableViewCellEditingStyle {
  kTableViewCellEditingStyleNone = 0,
  kTableViewCellEditingStyleDelete,
  kTableViewCellEditingStyleInsert
};
enum TableViewCellSelectionStyle {
  kTableViewCellSelectionStyleNone = 0,
  kTableViewCellSelectionStyleBlue,
  kTableViewCellSelectionStyleGray
};

class TableViewCell : public View {
  KELVO_CLASS_NAMED("UITableViewCell", View)
 public:
  TableViewCell(TableViewCellStyle style, const std::string& reuseIdentifier);

  TableViewCellStyle style() const { return style_; }
  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  View* contentView() const { return contentView_.get(); }
  Label* textLabel() const { return textLabel_.get(); }
  // Null for the default style.
  Label* detailTextLabel() const { return detailTextLabel_.get(); }
  ImageView* imageView() const { return imageView_.get(); }

  TableViewCellAccessoryType accessoryType() const { return accessoryType_; }
  void setAccessoryType(TableViewCellAccessoryType t);
  const std::shared_ptr<View>& accessoryView() const { return accessoryView_; }
  void setAccessoryView(std::shared_ptr<View> v);
  TableViewCellAccessoryType editingAccessoryType() const { return editingAccessoryType_; }
  void setEditingAccessoryType(TableViewCellAccessoryType t);
  const std::shared_ptr<View>& editingAccessoryView() const { return editingAccessoryView_; }
  void setEditingAccessoryView(std::shared_ptr<View> v);
  TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
  void setSelectionStyle(TableViewCellSelectionStyle s) { selectionStyle_ = s; }
  bool isSelected() const { return selected_; }
  virtual void setSelected_animated(bool selected, bool animated);
  void setSelected(bool selected) { setSelected_animated(selected, false); }
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted_animated(bool highlighted, bool animated);
  bool isEditing() const { return editing_; }
  virtual void setEditing_animated(bool editing, bool animated);
  // The control shown while editing (set by the table).
  TableViewCellEditingStyle editingStyle() const { return editingStyle_; }
  void setEditingStyle(TableViewCellEditingStyle s) { editingStyle_ = s; }
  bool showsReorderControl() const { return showsReorderControl_; }
  void setShowsReorderControl(bool on) { showsReorderControl_ = on; }
  int indentationLevel() const { return indentationLevel_; }
  void setIndentationLevel(int n) { indentationLevel_ = n; }
  float indentationWidth() const { return indentationWidth_; }
  void setIndentationWidth(float w) { indentationWidth_ = w; }
  const std::shared_ptr<View>& backgroundView() const { return backgroundView_; }
  void setBackgroundView(std::shared_ptr<View> v);
  const std::shared_ptr<View>& selectedBackgroundView() const { return selectedBackgroundView_; }
  void setSelectedBackgroundView(std::shared_ptr<View> v) { selectedBackgroundView_ = std::move(v); }

  // Called before the table hands the cell out again from its reuse queue.
  virtual void prepareForReuse();

  TableView* tableView() const { return table_; }
  void setTableView(TableView* table) { table_ = table; }
  // The accessory area's button for the detail disclosure accessory (null otherwise).
  View* accessoryButton() const { return accessoryButton_.get(); }

  void layoutSubviews() override;
  void drawRect(gfx::Context& context) override;
  void touchesBegan_withEvent(const TouchSet& touches, Event* event) override;
  void touchesEnded_withEvent(const TouchSet& touches, Event* event) override;
  void touchesCancelled_withEvent(const TouchSet& touches, Event* event) override;
  void inspectProperties(std::vector<std::string>& out) const override;
  std::vector<std::string> inspectTexts() const override;

 protected:
  // The subtitle style's labels, one over the other and centred together in the content view, from x and
  // width wide. A label that may wrap is as tall as its lines at that width (nothing when empty); a one-line
  // label keeps one line.
  void stackLabels(float x, float width);

 private:
  void accessoryChanged();
  TableViewCellStyle style_;
  std::string reuseIdentifier_;
  std::shared_ptr<View> contentView_;
  std::shared_ptr<Label> textLabel_, detailTextLabel_;
  std::shared_ptr<ImageView> imageView_;
  TableViewCellAccessoryType accessoryType_ = kTableViewCellAccessoryNone;
  TableViewCellAccessoryType editingAccessoryType_ = kTableViewCellAccessoryNone;
  std::shared_ptr<View> accessoryView_, editingAccessoryView_, backgroundView_, selectedBackgroundView_;
  std::shared_ptr<View> accessoryButton_;
  TableViewCellSelectionStyle selectionStyle_ = kTableViewCellSelectionStyleBlue;
  TableViewCellEditingStyle editingStyle_ = kTableViewCellEditingStyleNone;
  bool selected_ = false, highlighted_ = false, editing_ = false, showsReorderControl_ = false;
  int indentationLevel_ = 0;
  float indentationWidth_ = 10;
  TableView* table_ = nullptr;
};

}  // namespace ui
