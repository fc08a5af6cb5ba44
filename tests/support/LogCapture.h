#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace ember::test {

// The lines ember::log wrote to standard output while fn ran (the log writes
// each line there whole, with its newline).
template <typename Fn> std::vector<std::string> captureLog(Fn fn) {
    ::testing::internal::CaptureStdout();
    fn();
    std::istringstream out(::testing::internal::GetCapturedStdout());
    std::vector<std::string> lines;
    for (std::string line; std::getline(out, line);)
        lines.push_back(line);
    return lines;
}

} // namespace ember::test
