#pragma once
// Whether a screen's labels can show their whole text: each label's frame, as
// laid out, against what its text takes in its font as drawn.

#include <string>
#include <vector>

#include "ui/View.h"

namespace kelvo::test {

// The labels under `root` (hidden ones left out) that cut their text: narrower than a one-line text, or
// lower than the lines a wrapping text needs at the label's width. One line per label, naming its text,
// its frame and what the text needs.
std::vector<std::string> LabelsCutShort(ui::View& root);

}  // namespace kelvo::test
