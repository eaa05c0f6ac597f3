#include "social/ServiceSettings.h"

#include <memory>
#include <optional>

#include "announcements/Speak.h"
#include "announcements/TXVoice.h"
#include "announcements/VoiceSettingsVC.h"
#include "foundation/Identity.h"
#include "ui/NavigationController.h"

namespace kelvo::servicesettings {

std::string whiteListRowText(std::string list) {
  if (list.size() > 15) list = list.substr(0, 15) + "...";
  return list;
}

std::string voiceRowDetail() {
  std::shared_ptr<TXVoice> voice = TXVoice::selectedVoice();
  return Speak::loaded() && voice ? voice->name() : LocStr("NoVoiceInstalled");
}

void openAnnouncementRow(ui::TableViewController* screen, int row, const std::string& service,
                         ChooseVCDelegate* chooser, EditTextViewVCDelegate* editor) {
  ui::NavigationController* nav = screen->navigationController();
  if (row == 0) {
    if (nav)
      nav->pushViewController_animated(std::make_shared<ChooseVC>(chooser, LocStr(service + "AnnounceOn"), true), true);
  } else if (row == 1) {
    auto edit = std::make_shared<EditTextViewVC>(editor, LocStr(service + "AnnounceOnly"),
                                                 std::optional<std::string>(LocStr(service + "WhiteListHelp")));
    screen->presentModalViewController_animated(std::make_shared<ui::NavigationController>(edit), true);
  } else if (nav) {
    nav->pushViewController_animated(std::make_shared<VoiceSettingsVC>(), true);
  }
}

}  // namespace kelvo::servicesettings
