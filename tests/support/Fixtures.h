#pragma once

#include <string>

namespace kelvo::test {

// A file under tests/fixtures.
std::string fixturePath(const std::string& name);
// A file of the checkout, by its path from the top (e.g. "resources/demo/demo-ride.gpx").
std::string sourcePath(const std::string& relative);

}  // namespace kelvo::test
