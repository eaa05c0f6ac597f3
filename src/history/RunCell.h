#pragma once
// The row of every run list, drawn by hand: RunCellData (a run with its
// display strings and icon), RunCellView (draws it) and RunCell (the table
// cell holding the view). Which texts go where depends on the list (the cell
// type) and, for a route's runs, on what runs are ranked by (gBestRunHas).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "gfx/Image.h"
#include "storage/Run.h"
#include "storage/SpecialRuns.h"
#include "ui/TableViewCell.h"
#include "ui/View.h"

namespace kelvo {

class RunCellData : public Run {
  KELVO_CLASS(RunCellData, Run)
 public:
  // initWithRunCellType:runID:
  RunCellData(std::int32_t runCellType, std::int32_t runID);

  // Fills the display strings.
  void refresh();
  static std::shared_ptr<gfx::Image> imageForRunCellDataIcon(std::int32_t icon);
  static std::shared_ptr<gfx::Image> imageForDisposition(std::int32_t disposition);
  // A route leaderboard's row: the competitor's pin, else the marked run's icon, else best, median or worst.
  static std::shared_ptr<RunCellData> leaderboardRow(std::int32_t runID, std::int32_t markedRunID,
                                                     const SpecialRuns& special);

  std::int32_t runCellType() const { return runCellType_; }
  void setRunCellType(std::int32_t t) { runCellType_ = t; }
  const std::shared_ptr<gfx::Image>& image() const { return image_; }
  void setImage(std::shared_ptr<gfx::Image> image) { image_ = std::move(image); }
  const std::optional<std::string>& strStartDate() const { return strStartDate_; }
  const std::string& strRouteName() const { return strRouteName_; }
  const std::string& strStartTime() const { return strStartTime_; }
  const std::string& strRunTime() const { return strRunTime_; }
  const std::string& strDistance() const { return strDistance_; }
  const std::string& strSpeedPace() const { return strSpeedPace_; }
  const std::string& strAscent() const { return strAscent_; }

 private:
  std::int32_t runCellType_;
  std::shared_ptr<gfx::Image> image_;
  std::optional<std::string> strStartDate_;
  std::string strRouteName_, strStartTime_, strRunTime_, strDistance_, strSpeedPace_, strAscent_;
};

class RunCellView : public ui::View {
  KELVO_CLASS(RunCellView, ui::View)
 public:
  explicit RunCellView(const gfx::Rect& frame);

  static float heightForRunCellData(const RunCellData& data);
  const std::shared_ptr<RunCellData>& runCellData() const { return runCellData_; }
  void setRunCellData(std::shared_ptr<RunCellData> data);
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool on);

  void drawRect(gfx::Context& context) override;

 private:
  std::shared_ptr<RunCellData> runCellData_;
  bool highlighted_ = false;
};

class RunCell : public ui::TableViewCell {
  KELVO_CLASS(RunCell, ui::TableViewCell)
 public:
  RunCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier);

  RunCellView* runCellView() const { return runCellView_.get(); }
  void setRunCellData(std::shared_ptr<RunCellData> data) { runCellView_->setRunCellData(std::move(data)); }
  void redisplay() { runCellView_->setNeedsDisplay(); }

 private:
  std::shared_ptr<RunCellView> runCellView_;
};

}  // namespace kelvo
