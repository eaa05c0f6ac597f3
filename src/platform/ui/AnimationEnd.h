#pragma once
// When the animations under way end: the fire date of the last completion still waiting for its timer.

#include <optional>

#include "ns/Date.h"

namespace ui {

// None when no completion waits (or a scheduler of its own runs them).
std::optional<ns::Date> pendingAnimationsEnd();

}  // namespace ui
