/*
 * Joins names to folders fixed at compile time by macros, without checking that the file exists.
 */
#include "support/Fixtures.h"

#include "TestPaths.h"

namespace kelvo::test {

std::string fixturePath(const std::string& name) { return std::string(KELVO_TEST_FIXTURES) + "/" + name; }

std::string sourcePath(const std::string& relative) { return std::string(KELVO_SOURCE_DIR) + "/" + relative; }

}  // namespace kelvo::test
