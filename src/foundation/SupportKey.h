#pragma once
// Support-mode access: a short code, valid for one device and two calendar months
// (UTC), opens the diagnostic features. Level 1 opens the support tab and extra
// run-screen displays; level 2 also the full support menus.

#include <string>

namespace kelvo {

std::string SupportKeyPath();
void SupportKeyWrite(const std::string& code);
// The stored code without its final newline; "" when there is none.
std::string SupportKeyRead();
std::string SupportHash(const std::string& salt, const std::string& month);
bool SupportEnabled(int level);

}  // namespace kelvo
