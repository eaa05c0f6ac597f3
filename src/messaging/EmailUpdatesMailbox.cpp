#include "messaging/EmailUpdatesMailbox.h"

namespace kelvo {

void EmailUpdatesMailbox::classInit() {}
void EmailUpdatesMailbox::classRelease() {}
std::optional<std::vector<ns::Value>> EmailUpdatesMailbox::messages() { return std::nullopt; }
void EmailUpdatesMailbox::update() {}

}  // namespace kelvo
