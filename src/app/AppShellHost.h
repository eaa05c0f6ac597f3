#pragma once
// The shell's answer to the layers below (foundation/AppShell.h): the
// delegate's class methods and the event log's composed entries. Registered
// once, when the first application delegate is made.

namespace kelvo {

void registerAppShellHost();

}  // namespace kelvo
