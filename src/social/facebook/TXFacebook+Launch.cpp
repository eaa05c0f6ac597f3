// What the launch and the release of all classes call; process-wide state
// comes with the subsystem.
#include <memory>
#include <vector>

#include "foundation/Identity.h"
#include "social/facebook/TXFacebook.h"
#include "storage/SQLUpgradeFuncs.h"
#include "ui/AlertView.h"

namespace kelvo {

void TXFacebook::classInit() {
  // An upgrade replaced the stored login by tokens: the user must log in again.
  if (gSQLFacebookLogin) {
    auto alert = std::make_shared<ui::AlertView>(LocStr("FacebookLoginAgainTitle"), LocStr("FacebookLoginAgainMessage"),
                                                 nullptr, LocStr("OK"), std::vector<std::string>{});
    alert->show();
  }
}

void TXFacebook::classRelease() {}
std::string TXFacebook::accessToken() { return std::string(); }

}  // namespace kelvo
