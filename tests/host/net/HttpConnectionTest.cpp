#include "host/net/HttpConnection.h"

#include "host/app/RunLoop.h"
#include "tests/support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using net_testing::LoopbackHttpServer;
using net_testing::TestCertificate;

// Everything a connection told, in order.
struct Recorder : host::HttpConnectionDelegate {
    std::vector<std::string> events;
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
    void SetUp() override { host::RunLoop::main().reset(); }
    void TearDown() override { host::RunLoop::main().reset(); }

    // Runs the main loop until the request ends, at most 10 s.
    bool fetch(host::HttpRequest request, Recorder& recorder) {
        auto connection = host::HttpConnection::start(request, &recorder, host::RunLoop::main());
        if (!connection) return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!recorder.done && std::chrono::steady_clock::now() < deadline) {
            host::RunLoop::main().runOnce();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return recorder.done;
    }
    static host::HttpRequest get(const std::string& url) {
        host::HttpRequest request;
        request.url = url;
        request.timeoutSeconds = 5;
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
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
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

TEST_F(HttpConnectionTest, AUrlWithANulByteIsRefusedWhole) {
    LoopbackHttpServer server(
        [](const std::string&, const std::string& path, const auto& send) { respond(path, send); });
    Recorder recorder;
    ASSERT_TRUE(fetch(get(server.url("/empty") + std::string(1, '\0') + "/../missing"), recorder));
    EXPECT_EQ(recorder.events, std::vector<std::string>{"fail"});
    EXPECT_EQ(recorder.error.code, host::kHttpErrorBadRequest);
    EXPECT_EQ(server.requestsServed(), 0);
}

TEST(HttpTextTest, StatusTextsAndLoggedUrls) {
    EXPECT_EQ(host::localizedStringForStatusCode(204), "no content");
    EXPECT_EQ(host::localizedStringForStatusCode(404), "not found");
    EXPECT_EQ(host::localizedStringForStatusCode(499), "client error");
    EXPECT_EQ(host::urlForLog("https://user:secret@example.com/a?b@c"), "https://example.com/a?b@c");
    EXPECT_EQ(host::urlForLog("http://127.0.0.1:8/p"), "http://127.0.0.1:8/p");
}

} // namespace
