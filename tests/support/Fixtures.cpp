#include "support/Fixtures.h"

#include "TestPaths.h"

namespace kelvo::test {

std::string fixturePath(const std::string& name) { return std::string(KELVO_TEST_FIXTURES) + "/" + name; }

std::string sharedDataPath(const std::string& name) { return std::string(KELVO_SHARED_DATA) + "/" + name; }

}  // namespace kelvo::test
