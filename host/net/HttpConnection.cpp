#include "host/net/HttpConnection.h"

#include "host/app/RunLoop.h"
#include "host/plist/Base64.h"

#include <curl/curl.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>
#include <thread>

namespace host {

struct HttpConnection::State {
    std::atomic<bool> cancelled{false};
    HttpConnectionDelegate* delegate = nullptr; // used on the loop's thread only
    RunLoop* loop = nullptr;
    std::thread worker;

    // Worker side: the response being read.
    CURL* curl = nullptr;
    HttpHeaders headers;
    bool responseSent = false;

    template <class Call> void deliver(std::shared_ptr<State> self, Call call) {
        loop->post([self = std::move(self), call = std::move(call)]() {
            if (!self->cancelled.load()) call(*self->delegate);
        });
    }
};

namespace {

std::string lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool isTokenChar(unsigned char c) {
    return std::isalnum(c) || std::string("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string::npos;
}

bool isToken(const std::string& text) {
    if (text.empty()) return false;
    for (unsigned char c : text)
        if (!isTokenChar(c)) return false;
    return true;
}

// A line break or NUL in a value would end the header and start another.
bool isSafeHeaderValue(const std::string& text) {
    return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

// Headers that frame the body or manage the connection. libcurl derives them
// from the body and the URL; a caller's value that disagrees would make the
// server (or a proxy) read the request differently, up to a second request
// hidden in the body.
bool isFramingHeader(const std::string& name) {
    static const char* const framing[] = {"content-length", "transfer-encoding", "te",      "trailer",
                                          "host",           "connection",        "keep-alive",
                                          "proxy-connection", "upgrade",         "expect"};
    const std::string key = lower(name);
    return std::any_of(std::begin(framing), std::end(framing), [&](const char* f) { return key == f; });
}

std::string trim(const std::string& text) {
    size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::string pemFromDer(const std::vector<uint8_t>& der) {
    const std::string base64 = encodeBase64(der);
    std::string pem = "-----BEGIN CERTIFICATE-----\n";
    for (size_t i = 0; i < base64.size(); i += 64)
        pem += base64.substr(i, 64) + "\n";
    pem += "-----END CERTIFICATE-----\n";
    return pem;
}

bool isFollowedRedirect(long code, const HttpHeaders& headers) {
    if (code != 301 && code != 302 && code != 303 && code != 307 && code != 308) return false;
    for (const auto& header : headers) {
        std::string name = header.first;
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name == "location") return true;
    }
    return false;
}

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
    std::shared_ptr<HttpConnection::State> state;
};

size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    HttpConnection::State& state = *transfer->state;
    const size_t length = size * count;
    const std::string line(data, length);
    if (line.compare(0, 5, "HTTP/") == 0) {
        // A new response (a redirect, an interim 100, or the final one).
        state.headers.clear();
        state.responseSent = false;
        return length;
    }
    if (line == "\r\n" || line == "\n") {
        long code = 0;
        curl_easy_getinfo(state.curl, CURLINFO_RESPONSE_CODE, &code);
        if (code / 100 == 1 || isFollowedRedirect(code, state.headers) || state.responseSent) return length;
        state.responseSent = true;
        state.deliver(transfer->state, [code, headers = state.headers](HttpConnectionDelegate& delegate) {
            delegate.connectionDidReceiveResponse(code, headers);
        });
        return length;
    }
    const size_t colon = line.find(':');
    if (colon != std::string::npos)
        state.headers.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
    return length;
}

size_t onData(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t length = size * count;
    if (transfer->state->cancelled.load()) return 0;
    std::vector<uint8_t> chunk(data, data + length);
    transfer->state->deliver(transfer->state, [chunk = std::move(chunk)](HttpConnectionDelegate& delegate) {
        delegate.connectionDidReceiveData(chunk.data(), chunk.size());
    });
    return length;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(user)->state->cancelled.load() ? 1 : 0;
}

void fail(const std::shared_ptr<HttpConnection::State>& state, long code, const std::string& description) {
    HttpError error{kHttpErrorDomain, code, description};
    state->deliver(state,
                   [error](HttpConnectionDelegate& delegate) { delegate.connectionDidFailWithError(error); });
}

void run(std::shared_ptr<HttpConnection::State> state, HttpRequest request) {
    // A peer that closes while TLS writes would raise SIGPIPE, which ends the
    // program: blocked on this thread, it stays pending here and is dropped
    // when the thread ends.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        fail(state, CURLE_FAILED_INIT, "the HTTP client could not start");
        return;
    }
    Transfer transfer{state};
    state->curl = curl;
    char errorText[CURL_ERROR_SIZE] = {};
    const long timeoutMs =
        request.timeoutSeconds > 0 ? static_cast<long>(request.timeoutSeconds * 1000.0) : 60000;
    const std::string pem = request.pinCertificate ? pemFromDer(request.pinnedCertificateDer) : std::string();

    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, std::max(1L, timeoutMs / 1000));
    curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (request.pinCertificate) {
        // The pinned certificate replaces the system's authorities.
        curl_blob blob{const_cast<char*>(pem.data()), pem.size(), CURL_BLOB_COPY};
        curl_easy_setopt(curl, CURLOPT_CAINFO, nullptr);
        curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
        curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob);
    }
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);

    if (request.method == "HEAD") {
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else if (request.method != "GET" || !request.body.empty()) {
        if (request.method != "POST") curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
    }
    curl_slist* headers = nullptr;
    for (const auto& header : request.headers)
        headers = curl_slist_append(headers, (header.first + ": " + header.second).c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

    const CURLcode result = curl_easy_perform(curl);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    state->curl = nullptr;
    if (state->cancelled.load()) return;
    if (result != CURLE_OK) {
        std::string description = curl_easy_strerror(result);
        if (errorText[0] != '\0') description += std::string(": ") + errorText;
        fail(state, result, description);
        return;
    }
    state->deliver(state, [](HttpConnectionDelegate& delegate) { delegate.connectionDidFinishLoading(); });
}

} // namespace

std::unique_ptr<HttpConnection> HttpConnection::start(const HttpRequest& request,
                                                      HttpConnectionDelegate* delegate, RunLoop& loop) {
    if (delegate == nullptr) return nullptr;
    initCurlOnce();
    std::unique_ptr<HttpConnection> connection(new HttpConnection());
    auto state = std::make_shared<State>();
    state->delegate = delegate;
    state->loop = &loop;
    connection->state_ = state;

    bool headersSafe = true;
    for (const auto& header : request.headers)
        headersSafe = headersSafe && isToken(header.first) && isSafeHeaderValue(header.second) &&
                      !isFramingHeader(header.first);
    // A NUL would end the URL early: libcurl reads it as a C string.
    if (!isToken(request.method) || !headersSafe || request.url.find('\0') != std::string::npos) {
        fail(state, kHttpErrorBadRequest, "the request's method, URL or a header is malformed");
        return connection;
    }
    if (request.pinCertificate && request.pinnedCertificateDer.empty()) {
        fail(state, kHttpErrorNoPinnedCertificate, "no certificate to trust");
        return connection;
    }
    state->worker = std::thread(run, state, request);
    return connection;
}

HttpConnection::~HttpConnection() {
    cancel();
}

void HttpConnection::cancel() {
    if (!state_) return;
    state_->cancelled.store(true);
    if (state_->worker.joinable()) state_->worker.join();
}

std::string localizedStringForStatusCode(long statusCode) {
    switch (statusCode) {
    case 100:
        return "continue";
    case 101:
        return "switching protocols";
    case 200:
        return "no error";
    case 201:
        return "created";
    case 202:
        return "accepted";
    case 203:
        return "non-authoritative information";
    case 204:
        return "no content";
    case 205:
        return "reset content";
    case 206:
        return "partial content";
    case 300:
        return "multiple choices";
    case 301:
        return "moved permanently";
    case 302:
        return "found";
    case 303:
        return "see other";
    case 304:
        return "not modified";
    case 305:
        return "needs proxy";
    case 307:
        return "temporarily redirected";
    case 308:
        return "permanently redirected";
    case 400:
        return "bad request";
    case 401:
        return "unauthorized";
    case 402:
        return "payment required";
    case 403:
        return "forbidden";
    case 404:
        return "not found";
    case 405:
        return "method not allowed";
    case 406:
        return "unacceptable";
    case 407:
        return "proxy authentication required";
    case 408:
        return "request timed out";
    case 409:
        return "conflict";
    case 410:
        return "no longer exists";
    case 411:
        return "length required";
    case 412:
        return "precondition failed";
    case 413:
        return "request too large";
    case 414:
        return "requested URL too long";
    case 415:
        return "unsupported media type";
    case 416:
        return "requested range not satisfiable";
    case 417:
        return "expectation failed";
    case 429:
        return "too many requests";
    case 500:
        return "internal server error";
    case 501:
        return "unimplemented";
    case 502:
        return "bad gateway";
    case 503:
        return "service unavailable";
    case 504:
        return "gateway timed out";
    case 505:
        return "unsupported version";
    default:
        break;
    }
    switch (statusCode / 100) {
    case 1:
        return "informational";
    case 2:
        return "success";
    case 3:
        return "redirected";
    case 4:
        return "client error";
    case 5:
        return "server error";
    default:
        return "unknown";
    }
}

std::string urlForLog(const std::string& url) {
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos) return url;
    const size_t authority = scheme + 3;
    const size_t end = url.find_first_of("/?#", authority);
    const size_t at = url.rfind('@', end == std::string::npos ? url.size() : end);
    if (at == std::string::npos || at < authority) return url;
    return url.substr(0, authority) + url.substr(at + 1);
}

} // namespace host
