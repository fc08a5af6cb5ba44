// libFuzzer entry: the input is what a server on 127.0.0.1 (in this process)
// answers, one response per request of a chain of redirects ("\n--\n"
// between them, the last one repeated); its first byte picks the method, the
// body limit and whether headers go to another origin.
// The harness checks the delegate's contract: a response, its data and
// finish, or an error (after a response and data or alone), exactly once.
//
// Location values are rewritten to a fixed set of targets on this machine
// (the server itself, a closed port, https on the plain server, file:), so a
// mutated host name never reaches the resolver.
#include "host/app/RunLoop.h"
#include "host/net/HttpConnection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::string> responses;
size_t nextResponse = 0;

std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The input's responses with every Location value replaced by a target the
// value's first byte picks, followed by the value's letters and digits as path.
std::vector<std::string> splitResponses(const std::string& text, int port) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t cut = text.find("\n--\n", start);
        parts.push_back(text.substr(start, cut == std::string::npos ? std::string::npos : cut - start));
        if (cut == std::string::npos || parts.size() == 12) break;
        start = cut + 4;
    }
    const std::string here = "127.0.0.1:" + std::to_string(port);
    for (std::string& part : parts) {
        std::string rewritten;
        size_t lineStart = 0;
        while (lineStart < part.size()) {
            size_t end = part.find('\n', lineStart);
            end = end == std::string::npos ? part.size() : end + 1;
            std::string line = part.substr(lineStart, end - lineStart);
            const size_t colon = line.find(':');
            if (colon != std::string::npos &&
                lower(line.substr(0, colon)).find("location") != std::string::npos) {
                std::string path;
                for (size_t i = colon + 2; i < line.size(); ++i) {
                    const unsigned char c = static_cast<unsigned char>(line[i]);
                    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) path += static_cast<char>(c);
                }
                const unsigned char pick =
                    colon + 1 < line.size() ? static_cast<unsigned char>(line[colon + 1]) : 0;
                static const char* const targets[] = {
                    "/", "http://HERE/", "https://HERE/", "http://127.0.0.1:1/", "file:///",
                    "",  "//HERE/",      "HTTP://HERE/"};
                std::string target = targets[pick % 8];
                const size_t mark = target.find("HERE");
                if (mark != std::string::npos) target.replace(mark, 4, here);
                const bool crlf = line.size() >= 2 && line[line.size() - 2] == '\r';
                line = line.substr(0, colon + 1) + " " + target + path +
                       (end < part.size() || line.back() == '\n' ? (crlf ? "\r\n" : "\n") : "");
            }
            rewritten += line;
            lineStart = end;
        }
        part = rewritten;
    }
    return parts;
}

struct Checker : host::HttpConnectionDelegate {
    size_t maxBody = 0;
    int responses = 0;
    size_t body = 0;
    bool ended = false;

    [[noreturn]] static void broken(const char* what) {
        std::fprintf(stderr, "delegate contract broken: %s\n", what);
        std::abort();
    }
    void connectionDidReceiveResponse(long, const host::HttpHeaders&) override {
        if (ended) broken("a response after the end");
        if (responses++ > 0) broken("a second response");
    }
    void connectionDidReceiveData(const uint8_t*, size_t size) override {
        if (ended) broken("data after the end");
        if (responses == 0) broken("data before the response");
        if (size == 0 || size > host::kHttpMaxPieceBytes) broken("a piece of data out of bounds");
        body += size;
        if (body > maxBody) broken("more body than the maximum");
    }
    void connectionDidFailWithError(const host::HttpError& error) override {
        if (ended) broken("a second end");
        if (!error.isSet() || error.code == 0) broken("an error without a domain or a code");
        ended = true;
    }
    void connectionDidFinishLoading() override {
        if (ended) broken("a second end");
        if (responses == 0) broken("finish without a response");
        ended = true;
    }
};

// The server runs on the fuzzer's thread, between passes of the run loop:
// fewer threads to hand over to than a server of its own, so more runs.
struct Server {
    int listenFd = -1;
    int port = 0;

    bool open() {
        listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        if (listenFd < 0 || ::bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(listenFd, 16) != 0 ||
            ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return false;
        port = ntohs(address.sin_port);
        return true;
    }

    // Waits up to waitMs for a connection; answers it with the next response
    // once its request head is read (0.2 s at most), then closes it. A TLS
    // handshake (a redirect to https) is closed at once.
    void serveOne(int waitMs) {
        pollfd waiting{listenFd, POLLIN, 0};
        if (::poll(&waiting, 1, waitMs) <= 0) return;
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        timeval timeout{0, 200000};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
            const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
            if (n <= 0) break;
            head.append(buffer, static_cast<size_t>(n));
            if (head[0] == '\x16') break;
        }
        if (head.find("\r\n\r\n") != std::string::npos && !responses.empty()) {
            const std::string& response = responses[std::min(nextResponse++, responses.size() - 1)];
            for (size_t sent = 0; sent < response.size();) {
                const ssize_t n = ::send(fd, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<size_t>(n);
            }
        }
        ::close(fd);
    }
};

Server server;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Nothing may leave the machine through a proxy the environment names.
    for (const char* name :
         {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        unsetenv(name);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    if (server.listenFd < 0 && !server.open()) std::abort();
    const uint8_t options = data[0];
    responses = splitResponses(std::string(reinterpret_cast<const char*>(data + 1), size - 1), server.port);
    nextResponse = 0;
    host::HttpRequest request;
    request.url = "http://127.0.0.1:" + std::to_string(server.port) + "/start";
    static const char* const methods[] = {"GET", "HEAD", "POST", "PUT"};
    request.method = methods[options & 3];
    if (request.method == "POST" || request.method == "PUT") request.body = "fuzz";
    request.maxBodyBytes = (options & 4) ? 64 : 1 << 20;
    request.carryHeadersAndBodyAcrossOrigins = (options & 8) != 0;
    request.timeoutSeconds = 5;
    // A redirect to https then fails in the handshake without reading the
    // system's authorities first, which takes about a second.
    request.pinCertificate = true;
    request.pinnedCertificateDer = {0x30, 0x03, 0x02, 0x01, 0x01};

    static host::RunLoop loop;
    loop.reset();
    Checker checker;
    checker.maxBody = request.maxBodyBytes;
    auto connection = host::HttpConnection::start(request, &checker, loop);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!checker.ended && std::chrono::steady_clock::now() < deadline) {
        loop.runOnce();
        if (!checker.ended) server.serveOne(1);
    }
    if (!checker.ended) Checker::broken("no end within 20 s of a 5 s time-out");
    connection.reset();
    loop.runOnce();
    return 0;
}
