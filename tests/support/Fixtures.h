#pragma once

#include <string>

namespace kelvo::test {

// A file under tests/fixtures.
inline std::string fixturePath(const std::string& name) { return std::string(KELVO_TEST_FIXTURES) + "/" + name; }
// A file under the shared data folder beside the project (e.g. the demo ride).
inline std::string sharedDataPath(const std::string& name) { return std::string(KELVO_SHARED_DATA) + "/" + name; }

}  // namespace kelvo::test
