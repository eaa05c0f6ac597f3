#pragma once
// TotalCell: a table cell with a count badge at its right edge, a white number
// on a stretchable rounded image. The badge views are made by the first count
// and dropped when the cell is reused, so a reused cell shows no badge until
// it is given a count again.

#include <cstdint>
#include <memory>
#include <string>

#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TableViewCell.h"

namespace kelvo {

class TotalCell : public ui::TableViewCell {
  KELVO_CLASS(TotalCell, ui::TableViewCell)
 public:
  TotalCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier);

  std::int32_t totalCellCount() const { return totalCellCount_; }
  void setTotalCellCount(std::int32_t count);
  ui::Label* totalLabel() const { return totalLabel_.get(); }
  ui::ImageView* totalImageView() const { return totalImageView_.get(); }

  void layoutSubviews() override;
  void prepareForReuse() override;

 private:
  std::int32_t totalCellCount_ = 0;
  std::shared_ptr<ui::Label> totalLabel_;
  std::shared_ptr<ui::ImageView> totalImageView_;
};

}  // namespace kelvo
