#pragma once
// Whether a screen's labels can show their whole text: each label's frame, as
// laid out, against what its text takes in its font as drawn; and whether a
// table's rows hold their labels.

#include <string>
#include <vector>

#include "ui/TableView.h"
#include "ui/View.h"

namespace kelvo::test {

// The labels under `root` (hidden ones left out) that cut their text: narrower than a one-line text, or
// lower than the lines a wrapping text needs at the label's width, or a wrapping text that needs more lines
// than the label's limit. One line per label, naming its text,
// its frame and what the text needs.
std::vector<std::string> LabelsCutShort(ui::View& root);

// The cell of the row at `path`, scrolled to the top of `table` and laid out; null if the table has none.
ui::TableViewCell* ShownCell(ui::TableView& table, const ui::IndexPath& path);

// Every row of `table`, each scrolled into view in turn: its LabelsCutShort, and the labels that reach out
// of the row. One line per label, after the row's section and row ("1 3: ...").
std::vector<std::string> RowLabelsCutShort(ui::TableView& table);

}  // namespace kelvo::test
