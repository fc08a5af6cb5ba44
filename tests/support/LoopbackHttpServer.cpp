#include "tests/support/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>

namespace net_testing {

TestCertificate::TestCertificate(const std::string& commonName) {
    // Serial numbers count up within the process, so two certificates made in one run never share
    // a serial.
    static std::atomic<long> serial{1};
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    // On any failure the constructor returns early. certificate_ is assigned last, only after
    // signing and DER encoding have succeeded.
    if (key == nullptr) return;
    key_.reset(key, EVP_PKEY_free);
    X509* x509 = X509_new();
    if (x509 == nullptr) return;
    std::shared_ptr<X509> certificate(x509, X509_free);
    X509_set_version(x509, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x509), serial++);
    // The certificate is valid from an hour in the past to a day ahead, given in seconds, so small
    // clock differences do not reject it.
    X509_gmtime_adj(X509_getm_notBefore(x509), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x509), 86400);
    X509_set_pubkey(x509, key);
    X509_NAME* name = X509_get_subject_name(x509);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
    X509_set_issuer_name(x509, name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, x509, x509, nullptr, nullptr, 0);
    for (auto [nid, value] : {std::pair<int, const char*>{NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
                              {NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
        if (extension == nullptr) return;
        X509_add_ext(x509, extension, -1);
        X509_EXTENSION_free(extension);
    }
    if (X509_sign(x509, key, EVP_sha256()) == 0) return;
    unsigned char* der = nullptr;
    const int length = i2d_X509(x509, &der);
    if (length <= 0) return;
    der_.assign(der, der + length);
    OPENSSL_free(der);
    certificate_ = std::move(certificate);
}

LoopbackHttpServer::LoopbackHttpServer(Handler handler, const TestCertificate* tls)
    : handler_(std::move(handler)), tls_(tls) {
    if (tls_) {
        SSL_CTX* context = SSL_CTX_new(TLS_server_method());
        // If the certificate cannot be loaded, no socket is opened and no thread is started.
        if (context == nullptr || !tls_->valid() ||
            SSL_CTX_use_certificate(context, tls_->certificate()) != 1 ||
            SSL_CTX_use_PrivateKey(context, tls_->key()) != 1) {
            SSL_CTX_free(context);
            return;
        }
        sslContext_ = context;
    }
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the kernel for a free port, which getsockname then reads back.
    address.sin_port = 0;
    socklen_t size = sizeof(address);
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listenFd_, 8) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return;
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    // serve checks stop_ between polls of at most 20 ms, so join waits for the connection in
    // progress and at most one more poll.
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
    if (listenFd_ >= 0) ::close(listenFd_);
    SSL_CTX_free(static_cast<SSL_CTX*>(sslContext_));
}

std::vector<std::string> LoopbackHttpServer::requests() const {
    std::lock_guard<std::mutex> lock(requestsMutex_);
    return requests_;
}

namespace {

// The Content-Length a request head announces, 0 when it has none.
size_t announcedLength(const std::string& head) {
    std::string lower = head;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The field is searched together with its preceding CRLF, so it matches only at the start of a
    // header line. The 17 skips the matched text, so "Content-Length: 5" yields 5 once strtoul
    // skips the space.
    const size_t field = lower.find("\r\ncontent-length:");
    if (field == std::string::npos) return 0;
    return std::strtoul(lower.c_str() + field + 17, nullptr, 10);
}

} // namespace

std::string LoopbackHttpServer::url(const std::string& path) const {
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

void LoopbackHttpServer::serve() {
    // A client that hangs up mid-response must not end the test process.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    // Bounded: the server stops with the test, at the latest after a minute.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!stop_.load() && std::chrono::steady_clock::now() < deadline) {
        pollfd waiting{listenFd_, POLLIN, 0};
        if (::poll(&waiting, 1, 20) <= 0) continue;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // Two-second send and receive timeouts stop a silent client from holding the only serving
        // thread.
        timeval timeout{2, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
        handleConnection(fd);
        ::close(fd);
    }
}

void LoopbackHttpServer::handleConnection(int fd) {
    SSL* ssl = nullptr;
    if (sslContext_) {
        ssl = SSL_new(static_cast<SSL_CTX*>(sslContext_));
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) != 1) {
            // A failed handshake is counted, but no request is recorded and the handler is not
            // called.
            ++handshakesFailed_;
            ERR_clear_error();
            SSL_free(ssl);
            return;
        }
    }
    auto receive = [&](char* buffer, int size) {
        return ssl ? SSL_read(ssl, buffer, size)
                   : static_cast<int>(::recv(fd, buffer, static_cast<size_t>(size), 0));
    };
    const Send send = [&](const std::string& bytes) {
        size_t sent = 0;
        while (sent < bytes.size()) {
            const int chunk = static_cast<int>(bytes.size() - sent);
            const int n = ssl ? SSL_write(ssl, bytes.data() + sent, chunk)
                              : static_cast<int>(::send(fd, bytes.data() + sent, static_cast<size_t>(chunk),
                                                        MSG_NOSIGNAL));
            if (n <= 0) return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    };
    std::string head;
    char buffer[4096];
    // Reads until the blank line that ends the head, stopping early at 64 KiB or when the peer
    // closes or times out.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
        const int n = receive(buffer, sizeof(buffer));
        if (n <= 0) break;
        head.append(buffer, static_cast<size_t>(n));
    }
    const size_t headEnd = head.find("\r\n\r\n");
    if (headEnd != std::string::npos) {
        // The body is read up to the announced length, capped at 1 MiB. With the blank line at
        // offset 100 and Content-Length 5, wanted is 104 + 5 = 109.
        const size_t wanted =
            headEnd + 4 + std::min<size_t>(announcedLength(head.substr(0, headEnd + 2)), 1 << 20);
        while (head.size() < wanted) {
            const int n = receive(buffer, sizeof(buffer));
            if (n <= 0) break;
            head.append(buffer, static_cast<size_t>(n));
        }
        {
            std::lock_guard<std::mutex> lock(requestsMutex_);
            requests_.push_back(head);
        }
        ++served_;
        const size_t space = head.find(' ');
        const size_t second = head.find(' ', space + 1);
        // The method is the text before the first space, and the target is the text between the
        // first and second spaces.
        handler_(head.substr(0, space), head.substr(space + 1, second - space - 1), send);
    }
    if (ssl) {
        SSL_shutdown(ssl);
        SSL_free(ssl);
    }
}

std::string httpResponse(int status, const std::string& reason, const std::string& body,
                         const std::string& extraHeaders) {
    // Connection: close matches the server's one request per connection. extraHeaders is inserted
    // as given before the blank line, so each of its lines needs its own CRLF.
    return "HTTP/1.1 " + std::to_string(status) + " " + reason +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n" + extraHeaders +
           "\r\n" + body;
}

} // namespace net_testing
