#pragma once

#include <string>

namespace kelvo::test {

// A file under tests/fixtures.
std::string fixturePath(const std::string& name);
// A file under the shared data folder beside the project (e.g. the demo ride).
std::string sharedDataPath(const std::string& name);

}  // namespace kelvo::test
