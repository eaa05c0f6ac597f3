#pragma once
// A body of database work inside the transaction its caller began, which keeps what it wrote when it fails.

#include <functional>

namespace kelvo {

// Runs body and commits the transaction the caller began, also when body throws: what was written up to the
// failure stays, as it would have without the transaction, and the exception goes on to the caller.
void SQLCommitAfter(const std::function<void()>& body);

}  // namespace kelvo
