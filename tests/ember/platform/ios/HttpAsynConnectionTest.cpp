#include "ember/platform/ios/HttpAsynConnection.h"

#include "ember/foundation/base/AutoreleasePool.h"
#include "host/app/ProcessState.h"
#include "host/app/RunLoop.h"
#include "tests/support/LogCapture.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TempBundle.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace ember {
namespace {

using net_testing::LoopbackHttpServer;
using net_testing::TestCertificate;

void respond(const std::string& path, const LoopbackHttpServer::Send& send) {
    if (path == "/empty") {
        send("HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
    } else if (path == "/chunks") {
        send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nSet-Cookie: a=1\r\nSet-Cookie: b=2\r\n"
             "Connection: close\r\n\r\n");
        for (const char* piece : {"4\r\n\xE5\xAF\x86\xE5\r\n", "5\r\n\xAE\xA4 ok\r\n"}) {
            send(piece);
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
        send("0\r\n\r\n");
    } else if (path == "/moved") {
        send("HTTP/1.1 302 Found\r\nLocation: /empty\r\nContent-Length: 0\r\n\r\n");
    } else if (path == "/cut") {
        send("HTTP/1.1 500 Internal Server Error\r\nX-Cut: 1\r\n");
    } else {
        send(net_testing::httpResponse(404, "Not Found", "no such room"));
    }
}

class HttpAsynConnectionTest : public ::testing::Test {
protected:
    void SetUp() override { host::ProcessState::resetAll(); }
    void TearDown() override { host::ProcessState::resetAll(); }

    // As a caller does: start, then run the loop until finish. The time-out
    // and the wait only bound a test that hangs: a loaded machine may be slow.
    HttpAsynConnection* load(const std::string& url, const std::string& sslFile = "",
                             HttpAsynConnection* connection = HttpAsynConnection::create()) {
        connection->setSrcURL(url);
        connection->setSslFile(sslFile);
        host::HttpRequest request;
        request.url = url;
        request.timeoutSeconds = 120;
        connection->startRequest(request);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!connection->finish() && std::chrono::steady_clock::now() < deadline) {
            host::RunLoop::main().runOnce();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return connection;
    }
};

TEST_F(HttpAsynConnectionTest, StatusCodesOutside200To299AreResponseErrors) {
    LoopbackHttpServer server(
        [](const std::string&, const std::string& path, const auto& send) { respond(path, send); });
    ASSERT_TRUE(server.listening());

    HttpAsynConnection* empty = load(server.url("/empty"));
    ASSERT_TRUE(empty->finish());
    EXPECT_EQ(empty->responseCode(), 204);
    EXPECT_FALSE(empty->responseError().isSet());
    EXPECT_FALSE(empty->connError().isSet());
    EXPECT_EQ(empty->statusString(), "no content");
    EXPECT_TRUE(empty->responseData().empty());
    EXPECT_EQ(empty->getDataTime(), 0);

    HttpAsynConnection* missing = load(server.url("/missing"));
    ASSERT_TRUE(missing->finish());
    EXPECT_EQ(missing->responseCode(), 404);
    EXPECT_EQ(missing->responseError().domain, "EMBackendDomain");
    EXPECT_EQ(missing->responseError().code, 404);
    EXPECT_EQ(missing->responseError().localizedDescription, "Bad HTTP Response Code");
    EXPECT_EQ(missing->statusString(), "not found");
    EXPECT_EQ(std::string(missing->responseData().begin(), missing->responseData().end()), "no such room");
    EXPECT_FALSE(missing->connError().isSet());
}

TEST_F(HttpAsynConnectionTest, ABodyInChunksIsGatheredAndCounted) {
    LoopbackHttpServer server(
        [](const std::string&, const std::string& path, const auto& send) { respond(path, send); });
    std::vector<std::string> lines;
    HttpAsynConnection* connection = nullptr;
    lines = test::captureLog([&] { connection = load(server.url("/chunks")); });
    ASSERT_TRUE(connection->finish());
    EXPECT_EQ(connection->responseCode(), 200);
    EXPECT_EQ(connection->statusString(), "OK");
    EXPECT_EQ(std::string(connection->responseData().begin(), connection->responseData().end()), "密室 ok");
    EXPECT_GE(connection->getDataTime(), 2);
    EXPECT_EQ(connection->responseHeader().at("Set-Cookie"), "a=1, b=2");
    EXPECT_EQ(connection->responseHeader().at("Transfer-Encoding"), "chunked");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Starting to load " + server.url("/chunks"));
    EXPECT_EQ(lines[1], "Received response from request to url " + server.url("/chunks"));
}

TEST_F(HttpAsynConnectionTest, TheLogShowsNoPasswordOfTheUrl) {
    LoopbackHttpServer server(
        [](const std::string&, const std::string& path, const auto& send) { respond(path, send); });
    const std::string url = "http:/user:secret@127.0.0.1:" + std::to_string(server.port()) + "/empty";
    HttpAsynConnection* connection = nullptr;
    const std::vector<std::string> lines = test::captureLog([&] { connection = load(url); });
    ASSERT_TRUE(connection->finish());
    EXPECT_EQ(connection->responseCode(), 204);
    EXPECT_EQ(lines,
              (std::vector<std::string>{"Starting to load " + server.url("/empty"),
                                        "Received response from request to url " + server.url("/empty")}));
}

TEST_F(HttpAsynConnectionTest, OnlyTheBundlesPinnedCertificateIsTrusted) {
    const TestCertificate served("127.0.0.1");
    const TestCertificate other("127.0.0.1");
    TempBundle bundle;
    bundle.write("certs/server.der", std::string(served.der().begin(), served.der().end()));
    bundle.write("other.der", std::string(other.der().begin(), other.der().end()));
    bundle.write("broken.der", "not a certificate");
    LoopbackHttpServer server(
        [](const std::string&, const std::string& path, const auto& send) { respond(path, send); }, &served);
    ASSERT_TRUE(server.listening());

    HttpAsynConnection* pinned = load(server.url("/empty"), "certs/server");
    ASSERT_TRUE(pinned->finish());
    EXPECT_FALSE(pinned->connError().isSet()) << pinned->connError().localizedDescription;
    EXPECT_EQ(pinned->responseCode(), 204);

    // A refused certificate is a failed connection, never a response.
    for (const char* sslFile : {"", "other", "broken", "absent"}) {
        SCOPED_TRACE(sslFile);
        HttpAsynConnection* refused = load(server.url("/empty"), sslFile);
        ASSERT_TRUE(refused->finish());
        EXPECT_TRUE(refused->connError().isSet());
        EXPECT_EQ(refused->responseCode(), 0);
        EXPECT_FALSE(refused->responseError().isSet());
    }
    EXPECT_EQ(server.requestsServed(), 1);
}

TEST_F(HttpAsynConnectionTest, TheFinalUrlIsWhereTheResponseCameFrom) {
    LoopbackHttpServer server(
        [](const std::string&, const std::string& path, const auto& send) { respond(path, send); });
    HttpAsynConnection* connection = load(server.url("/moved"));
    ASSERT_TRUE(connection->finish());
    EXPECT_EQ(connection->responseCode(), 204);
    EXPECT_EQ(connection->srcURL(), server.url("/moved"));
    EXPECT_EQ(connection->finalURL(), server.url("/empty"));
}

TEST_F(HttpAsynConnectionTest, AResponseCutInItsHeadersIsAFailedConnection) {
    LoopbackHttpServer server(
        [](const std::string&, const std::string& path, const auto& send) { respond(path, send); });
    HttpAsynConnection* connection = load(server.url("/moved"));
    ASSERT_TRUE(connection->finish());
    ASSERT_EQ(connection->responseCode(), 204);

    // Nothing of the response before is left to read as this one's.
    load(server.url("/cut"), "", connection);
    ASSERT_TRUE(connection->finish());
    EXPECT_TRUE(connection->connError().isSet());
    EXPECT_EQ(connection->responseCode(), 0);
    EXPECT_FALSE(connection->responseError().isSet());
    EXPECT_TRUE(connection->statusString().empty());
    EXPECT_TRUE(connection->responseHeader().empty());
    EXPECT_TRUE(connection->finalURL().empty());
}

TEST_F(HttpAsynConnectionTest, ReleasingARunningConnectionCancelsIt) {
    LoopbackHttpServer server([](const std::string&, const std::string&, const auto& send) {
        send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\nConnection: close\r\n\r\nab");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    });
    HttpAsynConnection* connection = HttpAsynConnection::create();
    host::HttpRequest request;
    request.url = server.url("/slow");
    connection->startRequest(request);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (connection->getDataTime() == 0 && std::chrono::steady_clock::now() < deadline) {
        host::RunLoop::main().runOnce();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(connection->responseCode(), 200);
    EXPECT_TRUE(connection->isRunning());
    PoolManager::getInstance()->getCurrentPool()->clear(); // the last reference, mid-body
    for (int i = 0; i < 20; ++i) {
        host::RunLoop::main().runOnce();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

} // namespace
} // namespace ember
