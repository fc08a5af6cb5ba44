#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef struct evp_pkey_st EVP_PKEY;
typedef struct x509_st X509;

namespace net_testing {

// A self-signed certificate made on the spot (EC P-256, valid from an hour
// ago for a day) for 127.0.0.1 and localhost. Its key lives in memory only.
class TestCertificate {
public:
    explicit TestCertificate(const std::string& commonName);
    bool valid() const { return certificate_ != nullptr; }
    // The certificate as DER, as an application bundle would ship it.
    const std::vector<uint8_t>& der() const { return der_; }
    X509* certificate() const { return certificate_.get(); }
    EVP_PKEY* key() const { return key_.get(); }

private:
    std::shared_ptr<EVP_PKEY> key_;
    std::shared_ptr<X509> certificate_;
    std::vector<uint8_t> der_;
};

// An HTTP server on 127.0.0.1 (an ephemeral port) that the test starts and
// stops: one connection at a time, each closed after its response; with a
// certificate it speaks TLS only. The handler writes the raw response through
// `send`, so a test decides the status line, headers, framing and pacing.
class LoopbackHttpServer {
public:
    using Send = std::function<bool(const std::string& bytes)>;
    using Handler = std::function<void(const std::string& method, const std::string& path, const Send& send)>;

    explicit LoopbackHttpServer(Handler handler, const TestCertificate* tls = nullptr);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    bool listening() const { return port_ > 0; }
    int port() const { return port_; }
    // "http://127.0.0.1:<port><path>" (https with a certificate).
    std::string url(const std::string& path) const;
    // Requests whose head was read whole.
    int requestsServed() const { return served_.load(); }
    // TLS connections the client gave up during the handshake.
    int handshakesFailed() const { return handshakesFailed_.load(); }
    // Every request read whole, as received: its head and the body its
    // Content-Length announced (at most 1 MiB of it).
    std::vector<std::string> requests() const;

private:
    void serve();
    void handleConnection(int fd);

    Handler handler_;
    const TestCertificate* tls_;
    void* sslContext_ = nullptr; // SSL_CTX
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> served_{0};
    std::atomic<int> handshakesFailed_{0};
    mutable std::mutex requestsMutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

// Canned responses. The body of each is sent whole with a Content-Length.
std::string httpResponse(int status, const std::string& reason, const std::string& body,
                         const std::string& extraHeaders = "");

} // namespace net_testing
