#include "tests/support/ChildProcess.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using net_testing::LoopbackHttpServer;
using net_testing::TestCertificate;

// The probe's look-ups are held for a minute; a probe that has not ended in
// half of that waited for one (or hangs) and is killed.
constexpr std::chrono::seconds kProbePatience{30};
// Each case runs several times: what exit does races with the threads the
// requests run on.
constexpr int kRuns = 5;

host::testing::ChildRun runProbe(const host::testing::TempFolder& folder,
                                 std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), HTTP_EXIT_PROBE);
    return host::testing::runChild(folder, std::move(arguments), environ, kProbePatience);
}

// Exit never waits for a name look-up, whether its request was cancelled
// before or is still alive: the look-up is still held when exit has ended.
TEST(HttpExitTest, ExitNeverWaitsForANameLookUp) {
    host::testing::TempFolder folder;
    for (const char* which : {"cancelled-look-up", "live-look-up"}) {
        for (int i = 0; i < kRuns; ++i) {
            SCOPED_TRACE(std::string(which) + ", run " + std::to_string(i));
            const host::testing::ChildRun run = runProbe(folder, {which});
            ASSERT_TRUE(run.ended);
            EXPECT_EQ(run.signal, 0) << run.errors;
            EXPECT_EQ(run.exitStatus, 0) << run.errors;
            EXPECT_EQ(run.output, "look-ups held: 1, workers held inside OpenSSL: 0\n");
            if (HasFailure()) return;
        }
    }
}

// An https request in flight at exit, its worker inside OpenSSL, ends
// before libcurl and OpenSSL clean up, whoever owns it and whichever thread
// exits: no worker is still inside OpenSSL once it has cleaned up, and the
// process ends with the status exit was given.
TEST(HttpExitTest, RequestsInFlightEndSafelyAtExit) {
    const TestCertificate served("127.0.0.1");
    ASSERT_TRUE(served.valid());
    host::testing::TempFolder folder;
    const std::pair<const char*, int> cases[] = {
        {"leaked", 0},
        {"static", 0},
        {"exit-on-another-thread", 3},
    };
    for (const auto& [which, status] : cases) {
        for (int i = 0; i < kRuns; ++i) {
            SCOPED_TRACE(std::string(which) + ", run " + std::to_string(i));
            // A server a run: each serves for a minute at most.
            LoopbackHttpServer server([](const std::string&, const std::string&, const auto&) {}, &served);
            ASSERT_TRUE(server.listening());
            const host::testing::ChildRun run = runProbe(folder, {which, server.url("/")});
            ASSERT_TRUE(run.ended);
            EXPECT_EQ(run.signal, 0) << run.errors;
            EXPECT_EQ(run.exitStatus, status) << run.errors;
            EXPECT_EQ(run.output, "look-ups held: 0, workers held inside OpenSSL: 0\n");
            if (HasFailure()) return;
        }
    }
}

// A request started once exit has cancelled every request, from what exit
// runs after libcurl and OpenSSL have cleaned up, is cancelled before it
// starts: no worker is left to touch either library, and the server sees
// only the request made before exit.
TEST(HttpExitTest, ARequestStartedAfterExitsCleanUpNeverStarts) {
    host::testing::TempFolder folder;
    LoopbackHttpServer server(
        [](const std::string&, const std::string&, const LoopbackHttpServer::Send& send) {
            send(net_testing::httpResponse(200, "OK", "served"));
        });
    ASSERT_TRUE(server.listening());
    const host::testing::ChildRun run = runProbe(folder, {"start-after-exit", server.url("/")});
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.signal, 0) << run.errors;
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(run.output, "workers left after a start in exit: 0\n"
                          "look-ups held: 0, workers held inside OpenSSL: 0\n");
    EXPECT_EQ(server.requestsServed(), 1);
}

} // namespace
