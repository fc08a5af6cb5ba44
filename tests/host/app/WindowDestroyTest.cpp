#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/XvfbServer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace host::testing {
namespace {

// Another client destroys the window, which it had unmapped before: no request
// the program makes about it fails, and the window closes at the next poll
// all the same, on its DestroyNotify.
TEST(WindowDestroyTest, AWindowClosesOnItsDestroyNotify) {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed";
    TempFolder folder;
    XvfbServer server(folder / "xvfb.txt");
    ASSERT_FALSE(server.display().empty()) << readFixture(folder / "xvfb.txt");
    ChildEnvironment environment({"DISPLAY=" + server.display()}, {"WAYLAND_DISPLAY"});

    const ChildRun run =
        runChild(folder, {WINDOW_DESTROY_PROBE}, environment.envp(), std::chrono::minutes(3));
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(run.output, "after the unmap: open\nafter the destroy: closed\n") << run.errors;
    EXPECT_NE(run.errors.find("the window was destroyed by another program"), std::string::npos)
        << run.errors;
    EXPECT_EQ(run.errors.find("X Error"), std::string::npos) << run.errors;
}

} // namespace
} // namespace host::testing
