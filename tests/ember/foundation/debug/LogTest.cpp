/*
 * Checks log: it writes the formatted line plus a newline to standard output, cuts long text, and
 * passes each finished line to an installed forwarder until null is installed. TearDown removes
 * the forwarder so it cannot outlive its test.
 */
#include "ember/foundation/debug/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ember {
namespace {

// Where recordForwarded stores lines; null makes it drop them.
std::vector<std::string>* forwarded = nullptr;

void recordForwarded(const char* text, size_t length) {
    if (forwarded) forwarded->emplace_back(text, length);
}

class LogTest : public ::testing::Test {
protected:
    void TearDown() override {
        setLogForwarder(nullptr);
        forwarded = nullptr;
    }

    // Runs fn with standard output captured and answers what it wrote.
    template <typename Fn> static std::string captureStdout(Fn fn) {
        ::testing::internal::CaptureStdout();
        fn();
        return ::testing::internal::GetCapturedStdout();
    }
};

TEST_F(LogTest, WritesTheFormattedLineWithANewline) {
    std::string out = captureStdout([] { log("room %d: %s", 3, "cellar"); });
    EXPECT_EQ(out, "room 3: cellar\n");
}

TEST_F(LogTest, CutsLongTextAt16380Characters) {
    std::string longText(20000, 'x');
    std::string out = captureStdout([&] { log("%s", longText.c_str()); });
    // 16380 kept characters plus the newline make 16381 bytes.
    ASSERT_EQ(out.size(), 16381u);
    EXPECT_EQ(out, std::string(16380, 'x') + "\n");
}

TEST_F(LogTest, TheInstalledForwarderGetsEachFinishedLineAndNullStopsIt) {
    std::vector<std::string> lines;
    forwarded = &lines;
    // Filling lines needs an installed forwarder; setting the target alone forwards nothing.
    captureStdout([] { log("nobody listens"); });
    EXPECT_TRUE(lines.empty());

    setLogForwarder(&recordForwarded);
    std::string out = captureStdout([] { log("door %d", 7); });
    EXPECT_EQ(out, "door 7\n");
    // The forwarder gets the same text, newline included.
    EXPECT_EQ(lines, std::vector<std::string>{"door 7\n"});

    setLogForwarder(nullptr);
    captureStdout([] { log("after"); });
    EXPECT_EQ(lines, std::vector<std::string>{"door 7\n"});
}

} // namespace
} // namespace ember
