// Starts an HTTP request and calls exit() while it is in flight, for the
// tests of what exit does with requests. Usage:
//   http_exit_probe cancelled-look-up|live-look-up
//   http_exit_probe leaked|static|exit-on-another-thread HTTPS_URL
//   http_exit_probe start-after-exit HTTP_URL
// The look-up cases request a name whose look-up is held (NameLookupHold),
// and cancel the request before exit or leave it alive. The https cases
// exit while the request's worker is held inside OpenSSL, opening the
// system's authorities (CaBundleHold), with the connection never destroyed,
// owned by a static, or alive on the main thread while another thread exits
// (status 3). start-after-exit loads the URL once, exits, and starts
// another request to it from an exit handler that runs after libcurl and
// OpenSSL have cleaned up, printing how many workers are left then. The
// last thing exit does, after libcurl and OpenSSL have cleaned up, is print
// on standard output how many look-ups and workers inside OpenSSL were
// still held, and let such a worker go on.
#include "host/app/RunLoop.h"
#include "host/net/HttpConnection.h"
#include "host/net/HttpConnectionTesting.h"
#include "tests/support/CaBundleHold.h"
#include "tests/support/NameLookupHold.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace {

// Made before main, so it is destroyed after libcurl and OpenSSL have cleaned up.
std::unique_ptr<host::HttpConnection> staticConnection;
// Never destroyed (and reachable, so no leak is reported).
host::HttpConnection* leakedConnection = nullptr;

// Never destroyed: what they hold may outlive exit's clean-up.
net_testing::NameLookupHold* lookUps = nullptr;
net_testing::CaBundleHold* authorities = nullptr;

// Longer than the test waits for the probe: a look-up exit waited for shows.
constexpr std::chrono::seconds kLookUpBound{60};
// A worker held inside OpenSSL goes on after this, or at the end of exit,
// whichever comes first. Exit may wait for it: nothing interrupts that work.
constexpr std::chrono::milliseconds kAuthoritiesBound{300};
// How long a worker let go at the end of exit has to run into what was
// cleaned up.
constexpr std::chrono::milliseconds kRunOn{100};
constexpr std::chrono::seconds kPatience{30};

struct Ignore : host::HttpConnectionDelegate {
    void connectionDidReceiveResponse(long, const host::HttpHeaders&) override {}
    void connectionDidReceiveData(const uint8_t*, size_t) override {}
    void connectionDidFailWithError(const host::HttpError&) override {}
    void connectionDidFinishLoading() override {}
};

// Recorded for the exit handler that starts a request.
const char* lateUrl = nullptr;

// Registered before any request starts, so it runs after libcurl's and
// OpenSSL's clean-up.
void startAfterExit() {
    host::HttpRequest request;
    request.url = lateUrl;
    leakedConnection = host::HttpConnection::start(request, new Ignore(), host::RunLoop::main()).release();
    std::printf("workers left after a start in exit: %zu\n", host::testing::httpWorkersLeft());
    std::fflush(stdout);
}

// Registered first, so it runs after libcurl's and OpenSSL's clean-up.
void atLastExit() {
    const int heldInOpenSsl = authorities ? authorities->held() : 0;
    std::printf("look-ups held: %d, workers held inside OpenSSL: %d\n", lookUps ? lookUps->held() : 0,
                heldInOpenSsl);
    std::fflush(stdout);
    if (heldInOpenSsl > 0) {
        authorities->release();
        std::this_thread::sleep_for(kRunOn);
    }
}

[[noreturn]] void quit(const char* why) {
    std::fprintf(stderr, "http_exit_probe: %s\n", why);
    std::_Exit(1);
}

std::unique_ptr<host::HttpConnection> startHeldLookUp(Ignore& delegate) {
    lookUps = new net_testing::NameLookupHold(kLookUpBound);
    host::HttpRequest request;
    request.url = std::string("http://") + net_testing::kHeldDomain + "/";
    auto connection = host::HttpConnection::start(request, &delegate, host::RunLoop::main());
    if (!lookUps->waitForHeld(1, kPatience)) quit("the look-up never started");
    return connection;
}

std::unique_ptr<host::HttpConnection> startHeldHttps(Ignore& delegate, const char* url) {
    authorities = new net_testing::CaBundleHold(kAuthoritiesBound);
    if (authorities->path().empty()) quit("libcurl names no certificate authorities");
    host::HttpRequest request;
    request.url = url;
    auto connection = host::HttpConnection::start(request, &delegate, host::RunLoop::main());
    if (!authorities->waitForHeld(1, kPatience)) quit("the authorities were never read");
    return connection;
}

// Loads `url` to its end, so libcurl is in use when exit comes.
void loadOnce(const char* url) {
    struct Ends : Ignore {
        bool ended = false;
        void connectionDidFailWithError(const host::HttpError&) override { ended = true; }
        void connectionDidFinishLoading() override { ended = true; }
    } delegate;
    host::HttpRequest request;
    request.url = url;
    auto connection = host::HttpConnection::start(request, &delegate, host::RunLoop::main());
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!delegate.ended) {
        if (std::chrono::steady_clock::now() > deadline) quit("the first request never ended");
        host::RunLoop::main().runOnce();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace

int main(int argc, char** argv) {
    std::atexit(atLastExit);
    const std::string which = argc > 1 ? argv[1] : "";
    Ignore delegate;
    if (which == "cancelled-look-up" && argc == 2) {
        startHeldLookUp(delegate).reset();
        std::exit(0);
    }
    if (which == "live-look-up" && argc == 2) {
        auto connection = startHeldLookUp(delegate);
        std::exit(0);
    }
    if (which == "leaked" && argc == 3) {
        leakedConnection = startHeldHttps(delegate, argv[2]).release();
        std::exit(0);
    }
    if (which == "static" && argc == 3) {
        staticConnection = startHeldHttps(delegate, argv[2]);
        std::exit(0);
    }
    if (which == "exit-on-another-thread" && argc == 3) {
        auto connection = startHeldHttps(delegate, argv[2]);
        std::thread([] { std::exit(3); }).detach();
        // The request stays alive until exit ends the process.
        for (;;) {
            host::RunLoop::main().runOnce();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    if (which == "start-after-exit" && argc == 3) {
        lateUrl = argv[2];
        std::atexit(startAfterExit);
        loadOnce(argv[2]);
        std::exit(0);
    }
    std::fprintf(stderr, "usage: http_exit_probe cancelled-look-up|live-look-up\n"
                         "       http_exit_probe leaked|static|exit-on-another-thread HTTPS_URL\n"
                         "       http_exit_probe start-after-exit HTTP_URL\n");
    return 2;
}
