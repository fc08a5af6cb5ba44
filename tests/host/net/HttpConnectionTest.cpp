#include "host/net/HttpConnection.h"

#include "host/app/ProcessState.h"
#include "host/app/RunLoop.h"
#include "host/net/HttpConnectionTesting.h"
#include "host/plist/Base64.h"
#include "tests/support/CaBundleHold.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/NameLookupHold.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <limits>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace {

using net_testing::LoopbackHttpServer;
using net_testing::TestCertificate;

// How long a test waits for a request that should end, and the time-out of
// requests that are not about time-outs: a bound for a test that hangs, never a
// measure. A loaded machine may take many seconds over a large body.
constexpr std::chrono::seconds kPatience{120};

// Everything a connection told, in order.
struct Recorder : host::HttpConnectionDelegate {
    std::vector<std::string> events;
    size_t largestChunk = 0;
    long status = 0;
    host::HttpHeaders headers;
    std::string body;
    int chunks = 0;
    host::HttpError error;
    bool done = false;

    void connectionDidReceiveResponse(long code, const host::HttpHeaders& fields) override {
        events.push_back("response");
        status = code;
        headers = fields;
    }
    void connectionDidReceiveData(const uint8_t* bytes, size_t size) override {
        if (events.empty() || events.back() != "data") events.push_back("data");
        body.append(reinterpret_cast<const char*>(bytes), size);
        largestChunk = std::max(largestChunk, size);
        ++chunks;
    }
    void connectionDidFailWithError(const host::HttpError& failure) override {
        events.push_back("fail");
        error = failure;
        done = true;
    }
    void connectionDidFinishLoading() override {
        events.push_back("finish");
        done = true;
    }
};

class HttpConnectionTest : public ::testing::Test {
protected:
    void SetUp() override { host::ProcessState::resetAll(); }
    void TearDown() override { host::ProcessState::resetAll(); }

    // Runs the main loop until the request ends, at most kPatience.
    bool fetch(host::HttpRequest request, Recorder& recorder, std::string* finalUrl = nullptr) {
        auto connection = host::HttpConnection::start(request, &recorder, host::RunLoop::main());
        if (!connection) return false;
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (!recorder.done && std::chrono::steady_clock::now() < deadline) {
            host::RunLoop::main().runOnce();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (finalUrl) *finalUrl = connection->finalUrl();
        return recorder.done;
    }
    static host::HttpRequest get(const std::string& url) {
        host::HttpRequest request;
        request.url = url;
        request.timeoutSeconds = std::chrono::duration<double>(kPatience).count();
        return request;
    }
};

void respond(const std::string& path, const LoopbackHttpServer::Send& send) {
    if (path == "/empty") {
        send("HTTP/1.1 204 No Content\r\nX-Kind: empty\r\nConnection: close\r\n\r\n");
    } else if (path == "/chunks") {
        send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
        for (const char* piece : {"5\r\nhello\r\n", "6\r\n, room\r\n", "2\r\n!\n\r\n"}) {
            send(piece);
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
        send("0\r\n\r\n");
    } else if (path == "/moved") {
        send("HTTP/1.1 302 Found\r\nLocation: /empty\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    } else if (path == "/to-file") {
        send("HTTP/1.1 302 Found\r\nLocation: file:///etc/hostname\r\nContent-Length: 0\r\nConnection: "
             "close\r\n\r\n");
    } else if (path == "/slow") {
        send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\nab");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    } else {
        send(net_testing::httpResponse(404, "Not Found", "no such room"));
    }
}

TEST_F(HttpConnectionTest, StatusHeadersAndBodiesArriveInOrder) {
    LoopbackHttpServer server(
        [](const std::string&, const std::string& path, const auto& send) { respond(path, send); });
    ASSERT_TRUE(server.listening());
    struct Case {
        std::string path;
        long status;
        std::string body;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"/empty", 204, "", {"response", "finish"}},
        {"/missing", 404, "no such room", {"response", "data", "finish"}},
        {"/chunks", 200, "hello, room!\n", {"response", "data", "finish"}},
        {"/moved", 204, "", {"response", "finish"}}, // the redirect itself is not reported
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Recorder recorder;
        ASSERT_TRUE(fetch(get(server.url(c.path)), recorder));
        EXPECT_EQ(recorder.events, c.events);
        EXPECT_EQ(recorder.status, c.status);
        EXPECT_EQ(recorder.body, c.body);
        EXPECT_FALSE(recorder.error.isSet()) << recorder.error.description;
    }
    Recorder headers;
    ASSERT_TRUE(fetch(get(server.url("/empty")), headers));
    EXPECT_NE(std::find(headers.headers.begin(), headers.headers.end(),
                        std::make_pair(std::string("X-Kind"), std::string("empty"))),
              headers.headers.end());
}

TEST_F(HttpConnectionTest, AChunkedBodyArrivesInSeveralPieces) {
    LoopbackHttpServer server(
        [](const std::string&, const std::string& path, const auto& send) { respond(path, send); });
    Recorder recorder;
    ASSERT_TRUE(fetch(get(server.url("/chunks")), recorder));
    EXPECT_EQ(recorder.body, "hello, room!\n");
    EXPECT_GE(recorder.chunks, 2);
}

TEST_F(HttpConnectionTest, OnlyAPinnedOrTrustedCertificateIsAccepted) {
    const TestCertificate served("127.0.0.1");
    const TestCertificate other("127.0.0.1");
    ASSERT_TRUE(served.valid() && other.valid());
    LoopbackHttpServer server(
        [](const std::string&, const std::string& path, const auto& send) { respond(path, send); }, &served);
    ASSERT_TRUE(server.listening());

    host::HttpRequest pinned = get(server.url("/empty"));
    pinned.pinCertificate = true;
    pinned.pinnedCertificateDer = served.der();
    Recorder accepted;
    ASSERT_TRUE(fetch(pinned, accepted));
    EXPECT_EQ(accepted.events, (std::vector<std::string>{"response", "finish"}));
    EXPECT_EQ(accepted.status, 204);

    struct Refusal {
        const char* why;
        bool pin;
        std::vector<uint8_t> der;
    };
    const Refusal refusals[] = {
        {"self-signed, nothing pinned", false, {}},
        {"another certificate pinned", true, other.der()},
        {"a pinned file that is no certificate", true, {0x30, 0x03, 0x02, 0x01, 0x01}},
        {"pinning asked for without a certificate", true, {}},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.why);
        host::HttpRequest request = get(server.url("/empty"));
        request.pinCertificate = r.pin;
        request.pinnedCertificateDer = r.der;
        Recorder refused;
        ASSERT_TRUE(fetch(request, refused));
        EXPECT_EQ(refused.events, std::vector<std::string>{"fail"});
        EXPECT_EQ(refused.status, 0);
        EXPECT_EQ(refused.error.domain, host::kHttpErrorDomain);
        EXPECT_NE(refused.error.code, 0);
    }
    EXPECT_EQ(server.requestsServed(), 1);
    // The first two were refused in the handshake, by the client.
    EXPECT_GE(server.handshakesFailed(), 2);
}

TEST_F(HttpConnectionTest, RequestsThatWouldChangeTheirFramingOrSchemeAreRefused) {
    LoopbackHttpServer server(
        [](const std::string&, const std::string& path, const auto& send) { respond(path, send); });
    host::HttpRequest badMethod = get(server.url("/empty"));
    badMethod.method = "GET /x HTTP/1.1\r\nX-Evil: 1\r\n";
    host::HttpRequest badHeader = get(server.url("/empty"));
    badHeader.headers.emplace_back("X-Name", "value\r\nX-Evil: 1");
    for (const host::HttpRequest& request : {badMethod, badHeader}) {
        Recorder recorder;
        ASSERT_TRUE(fetch(request, recorder));
        EXPECT_EQ(recorder.events, std::vector<std::string>{"fail"});
        EXPECT_EQ(recorder.error.code, host::kHttpErrorBadRequest);
    }
    EXPECT_EQ(server.requestsServed(), 0);
    for (const std::string& url : {std::string("file:///etc/hostname"), server.url("/to-file")}) {
        SCOPED_TRACE(url);
        Recorder recorder;
        ASSERT_TRUE(fetch(get(url), recorder));
        EXPECT_EQ(recorder.events.back(), "fail");
        EXPECT_TRUE(recorder.body.empty());
    }
}

TEST_F(HttpConnectionTest, DestroyingAConnectionStopsItsCallbacks) {
    LoopbackHttpServer server(
        [](const std::string&, const std::string& path, const auto& send) { respond(path, send); });
    Recorder recorder;
    {
        auto connection =
            host::HttpConnection::start(get(server.url("/slow")), &recorder, host::RunLoop::main());
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (recorder.events.empty() && std::chrono::steady_clock::now() < deadline) {
            host::RunLoop::main().runOnce();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(recorder.events.front(), "response");
    }
    const size_t seen = recorder.events.size();
    for (int i = 0; i < 50; ++i) {
        host::RunLoop::main().runOnce();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(recorder.events.size(), seen);
    EXPECT_FALSE(recorder.done);
}

TEST_F(HttpConnectionTest, HeadersThatFrameTheRequestAreTheLibrarysOwn) {
    LoopbackHttpServer server(
        [](const std::string&, const std::string& path, const auto& send) { respond(path, send); });
    for (const char* name : {"Content-Length", "content-length", "Transfer-Encoding", "TE", "Trailer", "Host",
                             "Connection", "Keep-Alive", "Proxy-Connection", "Upgrade", "Expect"}) {
        SCOPED_TRACE(name);
        host::HttpRequest request = get(server.url("/empty"));
        request.method = "POST";
        request.body = "0123456789GET /smuggled HTTP/1.1\r\n\r\n";
        request.headers = {{name, "10"}};
        Recorder recorder;
        ASSERT_TRUE(fetch(request, recorder));
        EXPECT_EQ(recorder.events, std::vector<std::string>{"fail"});
        EXPECT_EQ(recorder.error.code, host::kHttpErrorBadRequest);
    }
    EXPECT_EQ(server.requestsServed(), 0);

    host::HttpRequest plain = get(server.url("/empty"));
    plain.headers = {{"Content-Type", "text/plain"}, {"X-Content-Length", "10"}};
    Recorder recorder;
    ASSERT_TRUE(fetch(plain, recorder));
    EXPECT_EQ(recorder.status, 204);
}

TEST_F(HttpConnectionTest, CredentialsTheLibrarySendsAreNotInTheLoggedUrl) {
    LoopbackHttpServer server(
        [](const std::string&, const std::string& path, const auto& send) { respond(path, send); });
    ASSERT_TRUE(server.listening());
    const std::string authority = "127.0.0.1:" + std::to_string(server.port());
    for (const std::string& url :
         {"user:secret@" + authority + "/empty", "http:/user:secret@" + authority + "/empty",
          "http:\\\\user:secret@" + authority + "/empty", "http://user:secret@" + authority + "/empty"}) {
        SCOPED_TRACE(url);
        Recorder recorder;
        ASSERT_TRUE(fetch(get(url), recorder));
        EXPECT_EQ(recorder.status, 204);
        const std::string seen = server.requests().back();
        const std::string field = "Authorization: Basic ";
        const size_t start = seen.find(field);
        ASSERT_NE(start, std::string::npos) << seen;
        std::vector<uint8_t> credentials;
        ASSERT_TRUE(host::decodeBase64(
            seen.substr(start + field.size(), seen.find("\r\n", start) - start - field.size()), credentials));
        EXPECT_NE(std::string(credentials.begin(), credentials.end()).find("secret"), std::string::npos);
        EXPECT_EQ(host::urlForLog(url), server.url("/empty"));
    }
}

TEST_F(HttpConnectionTest, AUrlWithANulByteIsRefusedWhole) {
    LoopbackHttpServer server(
        [](const std::string&, const std::string& path, const auto& send) { respond(path, send); });
    Recorder recorder;
    ASSERT_TRUE(fetch(get(server.url("/empty") + std::string(1, '\0') + "/../missing"), recorder));
    EXPECT_EQ(recorder.events, std::vector<std::string>{"fail"});
    EXPECT_EQ(recorder.error.code, host::kHttpErrorBadRequest);
    EXPECT_EQ(server.requestsServed(), 0);
}

TEST_F(HttpConnectionTest, ARequestThatStartsOnHttpsNeverLeavesIt) {
    const TestCertificate served("127.0.0.1");
    ASSERT_TRUE(served.valid());
    LoopbackHttpServer plain(
        [](const std::string&, const std::string& path, const auto& send) { respond(path, send); });
    const std::string plainUrl = plain.url("/empty");
    LoopbackHttpServer secure(
        [&](const std::string&, const std::string& path, const auto& send) {
            if (path == "/down") {
                send("HTTP/1.1 302 Found\r\nLocation: " + plainUrl + "\r\nContent-Length: 0\r\n\r\n");
            } else if (path == "/same") {
                send("HTTP/1.1 301 Moved\r\nLocation: /empty\r\nContent-Length: 0\r\n\r\n");
            } else {
                respond(path, send);
            }
        },
        &served);
    ASSERT_TRUE(plain.listening() && secure.listening());

    host::HttpRequest down = get(secure.url("/down"));
    down.pinCertificate = true;
    down.pinnedCertificateDer = served.der();
    Recorder refused;
    ASSERT_TRUE(fetch(down, refused));
    EXPECT_EQ(refused.events, std::vector<std::string>{"fail"});
    EXPECT_EQ(refused.error.code, host::kHttpErrorRedirectRefused);
    EXPECT_EQ(plain.requestsServed(), 0);

    // Within https, and from http up to https, redirects are followed.
    const std::string upUrl = secure.url("/same");
    LoopbackHttpServer up([&](const std::string&, const std::string&, const auto& send) {
        send("HTTP/1.1 307 Temporary\r\nLocation: " + upUrl + "\r\nContent-Length: 0\r\n\r\n");
    });
    for (const std::string& url : {secure.url("/same"), up.url("/up")}) {
        SCOPED_TRACE(url);
        host::HttpRequest request = get(url);
        request.pinCertificate = true;
        request.pinnedCertificateDer = served.der();
        Recorder recorder;
        std::string finalUrl;
        ASSERT_TRUE(fetch(request, recorder, &finalUrl));
        EXPECT_EQ(recorder.events, (std::vector<std::string>{"response", "finish"}));
        EXPECT_EQ(recorder.status, 204);
        EXPECT_EQ(finalUrl, secure.url("/empty"));
    }
}

TEST_F(HttpConnectionTest, ARedirectToAnotherOriginLeavesTheCallersHeadersAndBodyBehind) {
    LoopbackHttpServer other([](const std::string&, const std::string&, const auto& send) {
        send(net_testing::httpResponse(200, "OK", "other"));
    });
    const std::string otherUrl = other.url("/landing");
    LoopbackHttpServer first([&](const std::string&, const std::string& path, const auto& send) {
        const std::string status = path.substr(1, 3);
        const std::string target = path.size() > 4 && path[4] == 's' ? "/landing" : otherUrl;
        if (path == "/landing")
            send(net_testing::httpResponse(200, "OK", "first"));
        else
            send("HTTP/1.1 " + status + " Moved\r\nLocation: " + target + "\r\nContent-Length: 0\r\n\r\n");
    });
    ASSERT_TRUE(first.listening() && other.listening());

    struct Case {
        const char* why;
        std::string path;
        std::string method;
        std::string body;
        bool carry;
        std::vector<std::string> events;
        std::string landedMethod; // "" when the other origin saw no request
        bool keysAlong;
        bool bodyAlong;
    };
    const Case cases[] = {
        {"GET moved away", "/302", "GET", "", false, {"response", "data", "finish"}, "GET", false, false},
        {"POST seen other",
         "/303",
         "POST",
         "secret body",
         false,
         {"response", "data", "finish"},
         "GET",
         false,
         false},
        {"POST moved as POST", "/307", "POST", "secret body", false, {"fail"}, "", false, false},
        {"POST moved as POST, asked to carry",
         "/308",
         "POST",
         "secret body",
         true,
         {"response", "data", "finish"},
         "POST",
         true,
         true},
        {"GET moved away, asked to carry",
         "/301",
         "GET",
         "",
         true,
         {"response", "data", "finish"},
         "GET",
         true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const int before = other.requestsServed();
        host::HttpRequest request = get(first.url(c.path));
        request.method = c.method;
        request.body = c.body;
        request.carryHeadersAndBodyAcrossOrigins = c.carry;
        request.headers = {{"X-Api-Key", "k-123"}, {"Accept", "text/plain"}};
        Recorder recorder;
        std::string finalUrl;
        ASSERT_TRUE(fetch(request, recorder, &finalUrl));
        EXPECT_EQ(recorder.events, c.events);
        if (c.landedMethod.empty()) {
            EXPECT_EQ(recorder.error.code, host::kHttpErrorRedirectRefused);
            EXPECT_EQ(other.requestsServed(), before);
            continue;
        }
        EXPECT_EQ(recorder.body, "other");
        EXPECT_EQ(finalUrl, otherUrl);
        const auto requests = other.requests();
        ASSERT_EQ(requests.size(), static_cast<size_t>(before + 1));
        const std::string& seen = requests.back();
        EXPECT_EQ(seen.substr(0, seen.find(' ')), c.landedMethod);
        EXPECT_NE(seen.find("Accept: text/plain\r\n"), std::string::npos) << seen;
        EXPECT_EQ(seen.find("k-123") != std::string::npos, c.keysAlong) << seen;
        EXPECT_EQ(seen.find("secret body") != std::string::npos, c.bodyAlong) << seen;
    }

    // Within one origin everything goes along.
    host::HttpRequest same = get(first.url("/307s"));
    same.method = "POST";
    same.body = "secret body";
    same.headers = {{"X-Api-Key", "k-123"}};
    Recorder recorder;
    std::string finalUrl;
    ASSERT_TRUE(fetch(same, recorder, &finalUrl));
    EXPECT_EQ(recorder.body, "first");
    EXPECT_EQ(finalUrl, first.url("/landing"));
    const std::string landed = first.requests().back();
    EXPECT_EQ(landed.substr(0, landed.find(' ')), "POST");
    EXPECT_NE(landed.find("k-123"), std::string::npos);
    EXPECT_NE(landed.find("secret body"), std::string::npos);
}

TEST_F(HttpConnectionTest, OnlyTheFiveRedirectStatusesWithALocationAreFollowed) {
    LoopbackHttpServer server([](const std::string&, const std::string& path, const auto& send) {
        if (path == "/end") {
            send(net_testing::httpResponse(200, "OK", "end"));
        } else if (path == "/302-empty") {
            send("HTTP/1.1 302 Found\r\nLocation: \r\nContent-Length: 4\r\n\r\nbody");
        } else if (path == "/301-none") {
            send("HTTP/1.1 301 Moved\r\nContent-Length: 4\r\n\r\nbody");
        } else if (path == "/loop") {
            send("HTTP/1.1 302 Found\r\nLocation: /loop\r\nContent-Length: 0\r\n\r\n");
        } else {
            const std::string status = path.substr(1);
            send("HTTP/1.1 " + status + " Other\r\nLocation: /end\r\nContent-Length: 4\r\n\r\nbody");
        }
    });
    struct Case {
        std::string path;
        long status;
        std::string body;
    };
    const Case cases[] = {
        {"/300", 300, "body"}, {"/304", 304, ""},           {"/305", 305, "body"},      {"/306", 306, "body"},
        {"/301", 200, "end"},  {"/302", 200, "end"},        {"/303", 200, "end"},       {"/307", 200, "end"},
        {"/308", 200, "end"},  {"/302-empty", 302, "body"}, {"/301-none", 301, "body"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Recorder recorder;
        ASSERT_TRUE(fetch(get(server.url(c.path)), recorder));
        EXPECT_EQ(recorder.events.front(), "response");
        EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "response"), 1);
        EXPECT_EQ(recorder.events.back(), "finish");
        EXPECT_EQ(recorder.status, c.status);
        EXPECT_EQ(recorder.body, c.body);
    }
    Recorder loop;
    ASSERT_TRUE(fetch(get(server.url("/loop")), loop));
    EXPECT_EQ(loop.events, std::vector<std::string>{"fail"});
    // Two requests for each followed case, one for each other; ten redirects
    // followed in the loop, the eleventh refused.
    EXPECT_EQ(server.requestsServed(), 5 * 2 + 6 + 11);
}

TEST_F(HttpConnectionTest, AResponseCutInsideItsHeaderBlockIsAnError) {
    const std::vector<std::string> cuts = {
        "",
        "HTTP/1.1 500 Internal Server Error\r\n",
        "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n",
        "HTTP/1.1 200 OK\r\nContent-Type: text/pl",
        "HTTP/1.1 100 Continue\r\n\r\n",
        "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 500 Oops\r\nX-A: b\r\n",
        "HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\n",
    };
    size_t next = 0;
    LoopbackHttpServer server(
        [&](const std::string&, const std::string&, const auto& send) { send(cuts[next]); });
    for (next = 0; next < cuts.size(); ++next) {
        SCOPED_TRACE(cuts[next]);
        Recorder recorder;
        ASSERT_TRUE(fetch(get(server.url("/cut")), recorder));
        EXPECT_EQ(recorder.events, std::vector<std::string>{"fail"});
        EXPECT_TRUE(recorder.error.isSet());
        EXPECT_EQ(recorder.status, 0);
    }
}

TEST_F(HttpConnectionTest, CancellingWakesAWorkerThatWaitsOnASilentServer) {
    std::atomic<bool> release{false};
    LoopbackHttpServer server([&](const std::string&, const std::string&, const auto&) {
        // Answers nothing until the test ends (a minute at most).
        for (int i = 0; i < 6000 && !release.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    Recorder recorder;
    host::HttpRequest request = get(server.url("/silent"));
    // Nothing but the cancel can end this request in time.
    request.timeoutSeconds = std::numeric_limits<double>::infinity();
    auto connection = host::HttpConnection::start(request, &recorder, host::RunLoop::main());
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (server.requestsServed() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(server.requestsServed(), 1);

    std::promise<void> cancelled;
    std::thread canceller([&] {
        connection.reset();
        cancelled.set_value();
    });
    // A hang guard only: the cancel wakes the worker rather than waiting for it.
    const bool returned = cancelled.get_future().wait_for(kPatience) == std::future_status::ready;
    release.store(true);
    canceller.join();
    EXPECT_TRUE(returned);
    host::RunLoop::main().runOnce();
    EXPECT_TRUE(recorder.events.empty());
}

// Waits at most kPatience for the workers of cancelled connections to end
// and be joined.
bool noCancelledWorkerLeft() {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (host::testing::cancelledHttpWorkersLeft() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return host::testing::cancelledHttpWorkersLeft() == 0;
}

TEST_F(HttpConnectionTest, CancellingNeverWaitsForAWorkerInsideLibcurlsOwnWork) {
    const TestCertificate served("127.0.0.1");
    ASSERT_TRUE(served.valid());
    LoopbackHttpServer server(
        [](const std::string&, const std::string& path, const auto& send) { respond(path, send); }, &served);
    ASSERT_TRUE(server.listening());
    // Workers of requests that trust the system's authorities read them
    // inside libcurl, where no wake-up reaches; the hold keeps them there
    // (its bound only guards against a hang).
    net_testing::CaBundleHold hold(kPatience);
    ASSERT_FALSE(hold.path().empty());
    ASSERT_TRUE(noCancelledWorkerLeft());
    Recorder destroyed;
    Recorder cancelled;
    auto first = host::HttpConnection::start(get(server.url("/empty")), &destroyed, host::RunLoop::main());
    auto second = host::HttpConnection::start(get(server.url("/empty")), &cancelled, host::RunLoop::main());
    ASSERT_TRUE(hold.waitForHeld(2, kPatience));

    first.reset();
    second->cancel();
    // Both returned while their workers were still held.
    EXPECT_EQ(hold.held(), 2);
    EXPECT_EQ(host::testing::cancelledHttpWorkersLeft(), 2u);

    hold.release();
    EXPECT_TRUE(noCancelledWorkerLeft());
    host::RunLoop::main().runOnce();
    EXPECT_TRUE(destroyed.events.empty());
    EXPECT_TRUE(cancelled.events.empty());
    second.reset();
}

TEST_F(HttpConnectionTest, CancellingNeverWaitsForANameLookUp) {
    // Held longer than the test waits for the worker below.
    net_testing::NameLookupHold hold(2 * kPatience);
    ASSERT_TRUE(noCancelledWorkerLeft());
    Recorder recorder;
    auto connection = host::HttpConnection::start(
        get(std::string("http://") + net_testing::kHeldDomain + "/"), &recorder, host::RunLoop::main());
    ASSERT_TRUE(hold.waitForHeld(1, kPatience));

    connection.reset();
    // The worker ended and was joined, the look-up left to its own thread.
    EXPECT_TRUE(noCancelledWorkerLeft());
    EXPECT_EQ(hold.held(), 1);
    hold.release();
    host::RunLoop::main().runOnce();
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(HttpConnectionTest, TheTimeoutBoundsTheWholeRequest) {
    std::atomic<bool> release{false};
    LoopbackHttpServer server([&](const std::string&, const std::string&, const auto& send) {
        // Two bytes every 100 ms: never stalled, done after 20 s.
        send("HTTP/1.1 200 OK\r\nContent-Length: 400\r\n\r\n");
        for (int i = 0; i < 200 && !release.load(); ++i) {
            if (!send("ab")) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    host::HttpRequest trickle = get(server.url("/trickle"));
    trickle.timeoutSeconds = 1;
    Recorder recorder;
    ASSERT_TRUE(fetch(trickle, recorder));
    release.store(true);
    // The response may or may not have come before the time-out on a busy machine.
    EXPECT_EQ(recorder.events.back(), "fail");
    EXPECT_EQ(recorder.error.code, 28); // libcurl's "timeout was reached"
}

TEST_F(HttpConnectionTest, TimeoutsTooLongForTheClockAreTheLongestThereIs) {
    LoopbackHttpServer server(
        [](const std::string&, const std::string& path, const auto& send) { respond(path, send); });
    // Not a number is the default, as are zero and below.
    for (double seconds : {1e300, std::numeric_limits<double>::infinity(), std::nan(""), -1.0, 1e9}) {
        SCOPED_TRACE(seconds);
        host::HttpRequest request = get(server.url("/empty"));
        request.timeoutSeconds = seconds;
        Recorder accepted;
        ASSERT_TRUE(fetch(request, accepted));
        EXPECT_EQ(accepted.events, (std::vector<std::string>{"response", "finish"}));
    }
}

// Runs the main loop until the recorder is done, sleeping between passes, at
// most kPatience; answers the number of passes.
int runUntilDone(const Recorder& recorder) {
    int passes = 0;
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!recorder.done && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        host::RunLoop::main().runOnce();
        ++passes;
    }
    return passes;
}

TEST_F(HttpConnectionTest, ABodyPastTheMaximumFailsTheRequest) {
    LoopbackHttpServer server([](const std::string&, const std::string& path, const auto& send) {
        if (path == "/announced") {
            send(net_testing::httpResponse(200, "OK", std::string(5000, 'x')));
        } else if (path == "/exact") {
            send(net_testing::httpResponse(200, "OK", std::string(1000, 'x')));
        } else {
            // Chunked and without end, until the client hangs up (10 MB at most).
            send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
            const std::string chunk = "100\r\n" + std::string(256, 'y') + "\r\n";
            for (int i = 0; i < 40000; ++i)
                if (!send(chunk)) return;
        }
    });
    for (const char* path : {"/announced", "/endless"}) {
        SCOPED_TRACE(path);
        host::HttpRequest request = get(server.url(path));
        request.maxBodyBytes = 1000;
        Recorder recorder;
        ASSERT_TRUE(fetch(request, recorder));
        EXPECT_EQ(recorder.events.back(), "fail");
        EXPECT_EQ(recorder.error.code, host::kHttpErrorTooLarge);
        EXPECT_LE(recorder.body.size(), 1000u);
    }
    host::HttpRequest exact = get(server.url("/exact"));
    exact.maxBodyBytes = 1000;
    Recorder recorder;
    ASSERT_TRUE(fetch(exact, recorder));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"response", "data", "finish"}));
    EXPECT_EQ(recorder.body.size(), 1000u);
}

TEST_F(HttpConnectionTest, TinyChunksArriveGatheredIntoBoundedPieces) {
    const size_t size = 200000;
    std::atomic<bool> sent{false};
    LoopbackHttpServer server([&](const std::string&, const std::string&, const auto& send) {
        send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
        for (size_t i = 0; i < size; ++i)
            if (!send("1\r\nz\r\n")) return;
        send("0\r\n\r\n");
        sent.store(true);
    });
    Recorder recorder;
    auto connection = host::HttpConnection::start(get(server.url("/tiny")), &recorder, host::RunLoop::main());
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!sent.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const int passes = runUntilDone(recorder);
    ASSERT_EQ(recorder.events, (std::vector<std::string>{"response", "data", "finish"}));
    EXPECT_EQ(recorder.body, std::string(size, 'z'));
    EXPECT_LE(recorder.largestChunk, host::kHttpMaxPieceBytes);
    // Each pass hands on what gathered since the last one, in whole pieces.
    EXPECT_LE(recorder.chunks, passes + static_cast<int>(size / host::kHttpMaxPieceBytes) + 1);
}

TEST_F(HttpConnectionTest, AReaderThatDoesNotKeepUpHoldsTheServerBack) {
    // Far more than the client's buffer and the sockets' hold together.
    const size_t size = 64u << 20;
    std::atomic<size_t> written{0};
    std::atomic<bool> gaveUp{false};
    LoopbackHttpServer server([&](const std::string&, const std::string&, const auto& send) {
        send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size) + "\r\n\r\n");
        const std::string block(64u << 10, 'w');
        while (written.load() < size) {
            // Sends give up after 2 s without progress.
            if (!send(block)) break;
            written += block.size();
        }
        gaveUp.store(true);
    });
    Recorder recorder;
    host::HttpRequest request = get(server.url("/big"));
    request.maxBodyBytes = 2 * size;
    request.timeoutSeconds = 60;
    auto connection = host::HttpConnection::start(request, &recorder, host::RunLoop::main());
    // The main loop does not run: nothing is read on its behalf past a bound.
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!gaveUp.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(gaveUp.load());
    EXPECT_LT(written.load(), size / 2);
    runUntilDone(recorder);
    EXPECT_EQ(recorder.events.front(), "response");
    EXPECT_EQ(recorder.events.back(), "fail");
    // A block the server gave up on may have gone out in part.
    EXPECT_GE(recorder.body.size(), written.load());
    EXPECT_LT(recorder.body.size(), written.load() + (64u << 10));
    EXPECT_LE(recorder.largestChunk, host::kHttpMaxPieceBytes);
}

TEST_F(HttpConnectionTest, OnePassOfTheLoopHandsOnABoundedAmount) {
    const size_t size = 8u << 20;
    std::atomic<bool> sent{false};
    LoopbackHttpServer server([&](const std::string&, const std::string&, const auto& send) {
        send(net_testing::httpResponse(200, "OK", std::string(size, 'p')));
        sent.store(true);
    });
    struct Counter : Recorder {
        size_t thisPass = 0;
        void connectionDidReceiveData(const uint8_t* bytes, size_t count) override {
            Recorder::connectionDidReceiveData(bytes, count);
            thisPass += count;
        }
    } recorder;
    host::HttpRequest request = get(server.url("/big"));
    auto connection = host::HttpConnection::start(request, &recorder, host::RunLoop::main());
    size_t largestPass = 0;
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!recorder.done && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(sent.load() ? 1 : 20));
        recorder.thisPass = 0;
        host::RunLoop::main().runOnce();
        largestPass = std::max(largestPass, recorder.thisPass);
    }
    ASSERT_TRUE(recorder.done);
    EXPECT_EQ(recorder.events.front(), "response");
    // The server gives up on a client that has not read for 2 s, which a
    // loaded machine can make happen; more than a pass's worth came before.
    ASSERT_GT(recorder.body.size(), host::kHttpMaxBytesPerPass);
    EXPECT_LE(largestPass, host::kHttpMaxBytesPerPass);
}

// A class's count of its cancelled workers, when it offers one.
template <typename T, typename = void> struct CountsCancelledWorkers : std::false_type {};
template <typename T>
struct CountsCancelledWorkers<T, std::void_t<decltype(T::cancelledWorkersLeft())>> : std::true_type {};

TEST(HttpApiTest, TheConnectionOffersCallersNoHookForTests) {
    EXPECT_FALSE(CountsCancelledWorkers<host::HttpConnection>::value);
}

TEST(HttpTextTest, StatusTexts) {
    EXPECT_EQ(host::localizedStringForStatusCode(204), "no content");
    EXPECT_EQ(host::localizedStringForStatusCode(404), "not found");
    EXPECT_EQ(host::localizedStringForStatusCode(499), "client error");
}

TEST(HttpTextTest, LoggedUrlsCarryNoCredentialsWhateverTheirForm) {
    const std::pair<std::string, std::string> cases[] = {
        {"https://user:secret@example.com/a?b@c", "https://example.com/a?b@c"},
        {"http://127.0.0.1:8/p", "http://127.0.0.1:8/p"},
        {"https://example.com/p?to=a@b#c@d", "https://example.com/p?to=a@b#c@d"},
        {"http://example.com:80/p", "http://example.com:80/p"},
        // Forms libcurl reads credentials from too.
        {"user:secret@example.com/p", "http://example.com/p"},
        {"user:secret@example.com", "http://example.com/"},
        {"http:/user:secret@example.com/p", "http://example.com/p"},
        {"http:\\\\user:secret@example.com/p", "http://example.com/p"},
        {"http:user:secret@example.com/p", "http://example.com/p"},
        {"HTTP:///user:secret@example.com/p", "http://example.com/p"},
        {"https://:secret@example.com", "https://example.com/"},
        {"https://user:se%3Acret@example.com/p", "https://example.com/p"},
        {"ftp://user:secret@example.com/p", "ftp://example.com/p"},
        // Text libcurl refuses.
        {"http://user:sec@ret@example.com/p", "example.com/p"},
        {"https://user:secret@example.com/a b", "example.com/a b"},
        {"https://example.com/a b", "https://example.com/a b"},
        {"", ""},
    };
    for (const auto& [url, shown] : cases) {
        SCOPED_TRACE(url);
        EXPECT_EQ(host::urlForLog(url), shown);
    }
}

} // namespace
