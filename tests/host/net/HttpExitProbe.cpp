// Starts an HTTP request and calls exit() while it is in flight, for the
// tests of what exit does with requests. Usage:
//   http_exit_probe cancelled-look-up|live-look-up
// The request asks for a name whose look-up is held (NameLookupHold), and is
// cancelled before exit or left alive. The last thing exit does, after
// libcurl and OpenSSL have cleaned up, is print on standard output how many
// look-ups were still held.
#include "host/app/RunLoop.h"
#include "host/net/HttpConnection.h"
#include "tests/support/NameLookupHold.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Never destroyed: what it holds may outlive exit's clean-up.
net_testing::NameLookupHold* lookUps = nullptr;

// Longer than the test waits for the probe: a look-up exit waited for shows.
constexpr std::chrono::seconds kLookUpBound{60};
constexpr std::chrono::seconds kPatience{30};

struct Ignore : host::HttpConnectionDelegate {
    void connectionDidReceiveResponse(long, const host::HttpHeaders&) override {}
    void connectionDidReceiveData(const uint8_t*, size_t) override {}
    void connectionDidFailWithError(const host::HttpError&) override {}
    void connectionDidFinishLoading() override {}
};

// Registered first, so it runs after libcurl's and OpenSSL's clean-up.
void atLastExit() {
    std::printf("look-ups held: %d\n", lookUps ? lookUps->held() : 0);
    std::fflush(stdout);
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
    std::fprintf(stderr, "usage: http_exit_probe cancelled-look-up|live-look-up\n");
    return 2;
}
