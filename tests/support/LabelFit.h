#pragma once
// Whether a screen's labels can show their whole text: each label's frame, as
// laid out, against what its text takes in its font as drawn, what stands on
// it, and whether a table's rows hold their labels and controls once.

#include <string>
#include <vector>

#include "ui/TableView.h"
#include "ui/View.h"

namespace kelvo::test {

// What keeps a text under `root` (hidden views left out) from being read whole, one line per fault:
// - labels that cut their text: narrower than a one-line text, or lower than the lines a wrapping text needs
//   at the label's width, or a wrapping text that needs more lines than the label's limit (its text, its
//   frame and what the text needs);
// - a button, or a picture of an icon's size, drawn over a label's text;
// - views standing out of a scroll view that does not clip its content;
// - controls laid past the edge of `root` where no scroll view can bring them in;
// - a control or a label that one row holds twice, one on the other (same class, tag and text).
std::vector<std::string> LabelsCutShort(ui::View& root);

// The cell of the row at `path`, scrolled to the top of `table` and laid out; null if the table has none.
ui::TableViewCell* ShownCell(ui::TableView& table, const ui::IndexPath& path);

// Every row of `table`, each scrolled into view in turn: its LabelsCutShort, and the labels that reach out
// of the row. One line per label, after the row's section and row ("1 3: ...").
std::vector<std::string> RowLabelsCutShort(ui::TableView& table);

}  // namespace kelvo::test
