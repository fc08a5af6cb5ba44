/*
 * Tests ProcessState, a registry of named undo functions plus a separate list of teardowns for the
 * current run. resetAll runs the named undos newest first, then any leftover run teardowns, and
 * forgets them all; reset runs one named entry, remove drops one without running it, and endRun
 * runs only the run teardowns.
 */
#include "host/app/ProcessState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host {
namespace {

// A function-local static, so the plain function undos, which cannot capture, have somewhere to
// record.
std::vector<std::string>& undone() {
    static std::vector<std::string> list;
    return list;
}

void undoA() {
    undone().push_back("a");
}
void undoB() {
    undone().push_back("b");
}
void undoC() {
    undone().push_back("c");
}
// Undoing it makes another piece of state, as a teardown that reads a
// singleton after it was reset would.
void undoRemaking() {
    undone().push_back("remaking");
    ProcessState::add("test.remade", undoA);
}

class ProcessStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        ProcessState::resetAll();
        undone().clear();
    }
    void TearDown() override { ProcessState::resetAll(); }
};

TEST_F(ProcessStateTest, ResetAllUndoesNewestFirstOnceAndForgets) {
    ProcessState::add("test.a", undoA);
    ProcessState::add("test.b", undoB);
    ProcessState::add("test.c", undoC);
    // A name made again keeps its first place; a removed one is not run.
    ProcessState::add("test.a", undoC);
    ProcessState::add("test.gone", undoC);
    ProcessState::remove("test.gone");
    EXPECT_EQ(ProcessState::names(), (std::vector<std::string>{"test.a", "test.b", "test.c"}));
    EXPECT_TRUE(ProcessState::has("test.b"));

    // One entry alone, now.
    EXPECT_TRUE(ProcessState::reset("test.b"));
    EXPECT_EQ(undone(), (std::vector<std::string>{"b"}));
    // reset reports false once the name is gone.
    EXPECT_FALSE(ProcessState::reset("test.b"));
    ProcessState::add("test.b", undoB);

    ProcessState::resetAll();
    // The re-added test.b is now the newest, so it runs first, and test.a still runs undoA, not
    // the undoC passed with its second add.
    EXPECT_EQ(undone(), (std::vector<std::string>{"b", "b", "c", "a"}));
    EXPECT_TRUE(ProcessState::names().empty());
    EXPECT_FALSE(ProcessState::has("test.b"));

    ProcessState::resetAll();
    // A second resetAll finds nothing left to run.
    EXPECT_EQ(undone().size(), 4u);
}

TEST_F(ProcessStateTest, EndRunTearsDownOnlyTheRunNewestFirst) {
    ProcessState::add("test.a", undoA);
    ProcessState::addRunTeardown([] { undone().push_back("run 1"); });
    ProcessState::addRunTeardown([] {
        undone().push_back("run 2");
        // Made while the run ends: it belongs to the next run.
        ProcessState::addRunTeardown([] { undone().push_back("next run"); });
    });

    ProcessState::endRun();
    // Newest first; the teardown added while the run ends waits for the next endRun, and the
    // process entry test.a stays.
    EXPECT_EQ(undone(), (std::vector<std::string>{"run 2", "run 1"}));
    EXPECT_EQ(ProcessState::names(), (std::vector<std::string>{"test.a"}));

    ProcessState::endRun();
    EXPECT_EQ(undone().back(), "next run");
    ProcessState::endRun();
    EXPECT_EQ(undone().size(), 3u);
}

TEST_F(ProcessStateTest, ResetAllEndsALeftoverRunAfterTheProcessEntriesAndWhatResetsMakeAnew) {
    ProcessState::add("test.b", undoB);
    ProcessState::addRunTeardown([] { undone().push_back("run"); });
    ProcessState::add("test.remaking", undoRemaking);

    ProcessState::resetAll();
    // The entry that undoRemaking adds becomes the newest and is undone next, before test.b; the
    // leftover run teardown runs after every named entry.
    EXPECT_EQ(undone(), (std::vector<std::string>{"remaking", "a", "b", "run"}));
    EXPECT_TRUE(ProcessState::names().empty());
}

} // namespace
} // namespace host
