/*
 * Tests how log() output reaches a Console. Console::setActive fills one static slot that decides
 * which console, if any, receives log lines, and a console keeps them only while its debugmsg
 * command is on. takeDebugMessages hands back the kept lines, capped at kMaxDebugMessages, with
 * the oldest dropped first. log also prints to standard output, so each call is wrapped in
 * captureStdout. TearDown clears the slot, so a console from one test is never left registered for
 * the next.
 */
#include "ember/graphics/director/Console.h"

#include "ember/foundation/debug/Log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace ember {
namespace {

class ConsoleLogTest : public ::testing::Test {
protected:
    // Clears the static active slot so that no test leaves a pointer to its destroyed stack
    // console behind.
    void TearDown() override { Console::setActive(nullptr); }

    // Runs fn with standard output captured and answers what it wrote.
    template <typename Fn> static std::string captureStdout(Fn fn) {
        ::testing::internal::CaptureStdout();
        fn();
        return ::testing::internal::GetCapturedStdout();
    }
};

TEST_F(ConsoleLogTest, ForwardsToTheActiveConsoleOnlyWhileForwardingIsOn) {
    Console console;
    Console::setActive(&console);
    std::string reply;

    // Forwarding is off by default, so this line is printed but not kept.
    captureStdout([] { log("before"); });
    EXPECT_TRUE(console.takeDebugMessages().empty());

    ASSERT_TRUE(console.runCommand("debugmsg on", reply));
    EXPECT_EQ(reply, "");
    // Lines are kept after formatting, with the trailing newline that log adds.
    captureStdout([] { log("door %d", 7); });
    EXPECT_EQ(console.takeDebugMessages(), std::vector<std::string>{"door 7\n"});

    // With no argument, debugmsg reports its state instead of changing it.
    ASSERT_TRUE(console.runCommand("debugmsg", reply));
    EXPECT_EQ(reply, "Debug message is: on\n");

    console.runCommand("debugmsg off", reply);
    captureStdout([] { log("after"); });
    EXPECT_TRUE(console.takeDebugMessages().empty());
}

TEST_F(ConsoleLogTest, KeepsOnlyTheNewestMessages) {
    Console console;
    Console::setActive(&console);
    std::string reply;
    console.runCommand("debugmsg on", reply);

    // Five lines more than the cap: the oldest five, 0 to 4, are dropped, so the kept list runs
    // from "5" to total - 1.
    const int total = static_cast<int>(Console::kMaxDebugMessages) + 5;
    captureStdout([&] {
        for (int i = 0; i < total; ++i)
            log("%d", i);
    });

    std::vector<std::string> messages = console.takeDebugMessages();
    ASSERT_EQ(messages.size(), Console::kMaxDebugMessages);
    EXPECT_EQ(messages.front(), "5\n");
    EXPECT_EQ(messages.back(), std::to_string(total - 1) + "\n");
}

TEST_F(ConsoleLogTest, AnInactiveConsoleReceivesNothing) {
    Console active;
    Console other;
    std::string reply;
    active.runCommand("debugmsg on", reply);
    other.runCommand("debugmsg on", reply);
    // Both consoles have forwarding on, so only the active slot decides which one receives each
    // line.
    Console::setActive(&active);

    captureStdout([] { log("one"); });
    // With the slot empty, "two" goes only to standard output.
    Console::setActive(nullptr);
    captureStdout([] { log("two"); });

    EXPECT_EQ(active.takeDebugMessages(), std::vector<std::string>{"one\n"});
    EXPECT_TRUE(other.takeDebugMessages().empty());
}

TEST_F(ConsoleLogTest, ADestroyedConsoleStopsBeingActive) {
    {
        // Destroying the active console empties the slot, and a later log call still prints
        // normally.
        Console console;
        Console::setActive(&console);
        EXPECT_EQ(Console::getActive(), &console);
    }
    EXPECT_EQ(Console::getActive(), nullptr);
    std::string out = captureStdout([] { log("still fine"); });
    EXPECT_EQ(out, "still fine\n");
}

// Consoles come and go while other threads log; the sanitizer build turns a
// use of a destroyed console into a failure. The consoles start coming only
// once every thread has logged, so a busy machine that starts the threads
// late still has them logging while the consoles change.
TEST_F(ConsoleLogTest, LogOnOtherThreadsWhileConsolesComeAndGo) {
    constexpr int threadCount = 3;
    std::atomic<bool> done{false};
    std::atomic<int> logging{0};
    std::string out = captureStdout([&] {
        std::vector<std::thread> threads;
        for (int t = 0; t < threadCount; ++t) {
            // Each thread stops after 2000 lines or once done is set, whichever comes first.
            threads.emplace_back([&done, &logging, t] {
                for (int i = 0; i < 2000 && !done.load(); ++i) {
                    log("thread %d line %d", t, i);
                    // The count rises only after a thread's first line, so the wait below ends
                    // only when every thread is already inside its loop.
                    if (i == 0) logging.fetch_add(1);
                }
            });
        }
        while (logging.load() < threadCount)
            std::this_thread::yield();
        std::string reply;
        for (int round = 0; round < 200; ++round) {
            auto* console = new Console();
            console->runCommand("debugmsg on", reply);
            // The console is active for a single yield, so lines from the other threads race
            // against both setActive calls.
            Console::setActive(console);
            std::this_thread::yield();
            Console::setActive(nullptr);
            // The cap must hold even while other threads append to the same console.
            EXPECT_LE(console->takeDebugMessages().size(), Console::kMaxDebugMessages);
            delete console;
        }
        // Ends the threads early once the rounds finish, and joins them inside the capture so
        // their output lands in out.
        done.store(true);
        for (std::thread& thread : threads)
            thread.join();
    });
    // Every round unset its console, so the slot ends empty.
    EXPECT_EQ(Console::getActive(), nullptr);
    EXPECT_FALSE(out.empty());
}

} // namespace
} // namespace ember
