#pragma once
// What the Twitter, Facebook and Dailymile settings screens share: their
// announcement section (how items are read aloud, from whom, in which voice).

#include <string>

#include "foundation/ChooseVC.h"
#include "foundation/EditTextViewVC.h"
#include "ui/TableViewController.h"

namespace kelvo::servicesettings {

// The white list as its row shows it: at most 15 characters, then "...".
std::string whiteListRowText(std::string list);
// The voice row's detail: the selected voice's name, or that none is installed.
std::string voiceRowDetail();
// A tap in the announcement section: row 0 pushes the mode chooser, row 1 presents the white-list editor,
// row 2 pushes the voice settings. The keys are the service's ("Twitter" + "AnnounceOn", ...).
void openAnnouncementRow(ui::TableViewController* screen, int row, const std::string& service,
                         ChooseVCDelegate* chooser, EditTextViewVCDelegate* editor);

}  // namespace kelvo::servicesettings
