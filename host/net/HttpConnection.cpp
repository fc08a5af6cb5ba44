#include "host/net/HttpConnection.h"

#include "host/app/RunLoop.h"
#include "host/net/HttpConnectionTesting.h"
#include "host/plist/Base64.h"

#include <curl/curl.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace host {

namespace {

using Clock = std::chrono::steady_clock;

// libcurl's own limit, for the redirects followed here.
constexpr int kMaxRedirects = 10;
// Longer time-outs are this long: a day is no limit in practice, and the
// deadline stays far inside the clock's range.
constexpr double kMaxTimeoutSeconds = 86400.0;
constexpr double kDefaultTimeoutSeconds = 60.0;
// The worker stops reading while this much waits for the run loop, so a
// loop that does not keep up holds the server back instead of filling memory.
constexpr size_t kMaxQueuedBytes = 1u << 20;

} // namespace

// What the worker tells the run loop, in order. (Outside the anonymous
// namespace: HttpConnection::State holds a queue of them.)
struct HttpWorkerEvent {
    enum class Kind { Response, Data, Fail, Finish };
    Kind kind = Kind::Finish;
    long code = 0;
    HttpHeaders headers;
    std::string url;
    std::vector<uint8_t> bytes;
    HttpError error;
};

struct HttpConnection::State {
    std::atomic<bool> cancelled{false};
    HttpConnectionDelegate* delegate = nullptr; // used on the loop's thread only
    RunLoop* loop = nullptr;
    std::thread worker;   // moved only under the workers' lock
    std::string finalUrl; // the loop's thread only

    // Shared by the worker and the loop's thread.
    std::mutex mutex;
    std::condition_variable drained;
    std::deque<HttpWorkerEvent> events;
    size_t queuedBytes = 0;
    bool drainPosted = false;
    CURLM* multi = nullptr; // while set, cancel() wakes the worker through it
};

namespace {

using State = HttpConnection::State;

void drain(const std::shared_ptr<State>& state);

void postDrainLocked(const std::shared_ptr<State>& state) {
    // A cancelled worker may run on while its loop goes away.
    if (state->drainPosted || state->cancelled.load()) return;
    state->drainPosted = true;
    state->loop->post([state] { drain(state); });
}

void push(const std::shared_ptr<State>& state, HttpWorkerEvent event) {
    std::lock_guard<std::mutex> lock(state->mutex);
    state->events.push_back(std::move(event));
    postDrainLocked(state);
}

// Adds body bytes to the queue, gathered into pieces of at most
// kHttpMaxPieceBytes. Waits while the queue is full; false when cancelled or
// when the deadline passed while waiting.
bool pushData(const std::shared_ptr<State>& state, const char* data, size_t size,
              Clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(state->mutex);
    while (size > 0) {
        const bool room = state->drained.wait_until(
            lock, deadline, [&] { return state->cancelled.load() || state->queuedBytes < kMaxQueuedBytes; });
        if (!room || state->cancelled.load()) return false;
        if (state->events.empty() || state->events.back().kind != HttpWorkerEvent::Kind::Data ||
            state->events.back().bytes.size() >= kHttpMaxPieceBytes) {
            state->events.emplace_back();
            state->events.back().kind = HttpWorkerEvent::Kind::Data;
        }
        std::vector<uint8_t>& piece = state->events.back().bytes;
        const size_t taken = std::min(size, kHttpMaxPieceBytes - piece.size());
        piece.insert(piece.end(), data, data + taken);
        state->queuedBytes += taken;
        data += taken;
        size -= taken;
        postDrainLocked(state);
    }
    return true;
}

void fail(const std::shared_ptr<State>& state, long code, const std::string& description) {
    HttpWorkerEvent event;
    event.kind = HttpWorkerEvent::Kind::Fail;
    event.error = HttpError{kHttpErrorDomain, code, description};
    push(state, std::move(event));
}

// On the loop's thread: hands on what the worker had queued when the pass
// began, at most kHttpMaxBytesPerPass of body, so neither a fast server nor
// one trickling bytes in step with the loop can stall it.
void drain(const std::shared_ptr<State>& state) {
    std::deque<HttpWorkerEvent> batch;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        size_t taken = 0;
        while (!state->events.empty() && !state->cancelled.load()) {
            const size_t size = state->events.front().bytes.size();
            if (taken > 0 && taken + size > kHttpMaxBytesPerPass) break;
            taken += size;
            batch.push_back(std::move(state->events.front()));
            state->events.pop_front();
        }
        state->queuedBytes -= taken;
        if (state->events.empty() || state->cancelled.load())
            state->drainPosted = false;
        else
            state->loop->post([state] { drain(state); });
    }
    state->drained.notify_all();
    for (const HttpWorkerEvent& event : batch) {
        // A callback may have destroyed the connection.
        if (state->cancelled.load()) return;
        HttpConnectionDelegate& delegate = *state->delegate;
        switch (event.kind) {
        case HttpWorkerEvent::Kind::Response:
            state->finalUrl = event.url;
            delegate.connectionDidReceiveResponse(event.code, event.headers);
            break;
        case HttpWorkerEvent::Kind::Data:
            delegate.connectionDidReceiveData(event.bytes.data(), event.bytes.size());
            break;
        case HttpWorkerEvent::Kind::Fail:
            delegate.connectionDidFailWithError(event.error);
            break;
        case HttpWorkerEvent::Kind::Finish:
            delegate.connectionDidFinishLoading();
            break;
        }
    }
}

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
    static const char* const framing[] = {
        "content-length", "transfer-encoding", "te",      "trailer", "host", "connection",
        "keep-alive",     "proxy-connection",  "upgrade", "expect"};
    const std::string key = lower(name);
    return std::any_of(std::begin(framing), std::end(framing), [&](const char* f) { return key == f; });
}

// Headers that go along to another origin: they ask for a form of the
// answer and carry nothing of the caller's.
bool travelsAcrossOrigins(const std::string& name) {
    const std::string key = lower(name);
    return key == "accept" || key == "accept-language" || key == "user-agent";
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

bool isRedirectStatus(long code) {
    return code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
}

// Every request's worker thread, from its start until it is joined.
// Cancelling does not wait for its worker, which may be inside work libcurl
// cannot interrupt (reading the system's authorities, a handshake's
// arithmetic): a reaper thread joins it once it ends. At exit, before
// libcurl and OpenSSL clean up, every request still alive is cancelled and
// every worker joined, so none is inside either library while it cleans up.
struct Workers {
    std::mutex mutex;
    std::condition_variable handedOver;
    std::vector<std::shared_ptr<State>> live; // started, worker not handed over
    std::vector<std::thread> cancelled;       // handed over, not joined yet
    size_t unjoined = 0;                      // those and the one being joined
    bool exiting = false;
    std::thread reaper;

    void reap() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            handedOver.wait(lock, [this] { return !cancelled.empty() || exiting; });
            if (cancelled.empty()) return;
            std::thread worker = std::move(cancelled.back());
            cancelled.pop_back();
            lock.unlock();
            worker.join();
            lock.lock();
            --unjoined;
        }
    }
};

// Never destroyed: a connection may be cancelled after exit's clean-up.
Workers& workers() {
    static Workers* all = new Workers();
    return *all;
}

// Ends the worker's wait on the server or on the run loop.
void wake(State& state) {
    state.cancelled.store(true);
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (state.multi != nullptr) curl_multi_wakeup(state.multi);
    }
    state.drained.notify_all();
}

void cancelAndJoinAtExit() {
    Workers& all = workers();
    std::vector<std::thread> running;
    {
        std::lock_guard<std::mutex> lock(all.mutex);
        all.exiting = true;
        for (const std::shared_ptr<State>& state : all.live) {
            wake(*state);
            running.push_back(std::move(state->worker));
        }
        all.live.clear();
    }
    all.handedOver.notify_all();
    if (all.reaper.joinable()) all.reaper.join();
    for (std::thread& worker : running)
        worker.join();
}

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        // Registered after OpenSSL's own clean-up, so it runs first.
        std::atexit(cancelAndJoinAtExit);
    });
}

// Hands a cancelled connection's worker to the reaper, unless it never
// started or exit has taken it.
void handOver(const std::shared_ptr<State>& state) {
    Workers& all = workers();
    std::unique_lock<std::mutex> lock(all.mutex);
    if (!state->worker.joinable()) return;
    all.live.erase(std::find(all.live.begin(), all.live.end(), state));
    std::thread worker = std::move(state->worker);
    if (!all.reaper.joinable()) all.reaper = std::thread([&all] { all.reap(); });
    all.cancelled.push_back(std::move(worker));
    ++all.unjoined;
    lock.unlock();
    all.handedOver.notify_one();
}

// A URL's parts through libcurl's parser, so they match what it connects to.
struct ParsedUrl {
    std::string url;
    std::string scheme;
    std::string origin; // scheme, host and port
};

std::string urlPart(CURLU* handle, CURLUPart part, unsigned flags = 0) {
    char* text = nullptr;
    if (curl_url_get(handle, part, &text, flags) != CURLUE_OK) return {};
    std::string result = text;
    curl_free(text);
    return result;
}

// `reference` resolved against `base` (empty: `reference` must be absolute).
bool parseUrl(const std::string& base, const std::string& reference, ParsedUrl& parsed) {
    CURLU* handle = curl_url();
    if (handle == nullptr) return false;
    // As libcurl itself resolves a Location.
    const unsigned flags = CURLU_URLENCODE | CURLU_ALLOW_SPACE | CURLU_NON_SUPPORT_SCHEME;
    bool ok = (base.empty() || curl_url_set(handle, CURLUPART_URL, base.c_str(), flags) == CURLUE_OK) &&
              curl_url_set(handle, CURLUPART_URL, reference.c_str(), flags) == CURLUE_OK;
    if (ok) {
        parsed.url = urlPart(handle, CURLUPART_URL);
        parsed.scheme = lower(urlPart(handle, CURLUPART_SCHEME));
        parsed.origin = parsed.scheme + "://" + lower(urlPart(handle, CURLUPART_HOST)) + ":" +
                        urlPart(handle, CURLUPART_PORT, CURLU_DEFAULT_PORT);
        ok = !parsed.url.empty();
    }
    curl_url_cleanup(handle);
    return ok;
}

// One request and its response: a hop of the chain of redirects.
struct Hop {
    std::shared_ptr<State> state;
    CURL* curl = nullptr;
    std::string url;
    size_t maxBodyBytes = 0;
    Clock::time_point deadline;

    HttpHeaders headers;      // of the header block being read
    bool headersDone = false; // the final (not interim) block was read whole
    bool responseSent = false;
    std::string location; // set when this hop is a redirect to follow
    long redirectCode = 0;
    size_t bodyBytes = 0;
    bool tooLarge = false;
    bool timedOut = false;
    bool badResponse = false;
};

size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto& hop = *static_cast<Hop*>(user);
    const size_t length = size * count;
    // Trailers of a chunked body.
    if (hop.headersDone) return length;
    const std::string line(data, length);
    if (line.compare(0, 5, "HTTP/") == 0) {
        // An interim response's block, or the final one, starts.
        hop.headers.clear();
        return length;
    }
    if (line != "\r\n" && line != "\n") {
        const size_t colon = line.find(':');
        if (colon != std::string::npos)
            hop.headers.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
        return length;
    }
    long code = 0;
    curl_easy_getinfo(hop.curl, CURLINFO_RESPONSE_CODE, &code);
    if (code / 100 == 1) return length;
    hop.headersDone = true;
    if (isRedirectStatus(code)) {
        for (const auto& [name, value] : hop.headers)
            if (lower(name) == "location" && !value.empty()) {
                // Followed by the worker; the redirect's body is not read.
                hop.location = value;
                hop.redirectCode = code;
                return 0;
            }
    }
    hop.responseSent = true;
    HttpWorkerEvent event;
    event.kind = HttpWorkerEvent::Kind::Response;
    event.code = code;
    event.headers = hop.headers;
    event.url = hop.url;
    push(hop.state, std::move(event));
    return length;
}

size_t onData(char* data, size_t size, size_t count, void* user) {
    auto& hop = *static_cast<Hop*>(user);
    const size_t length = size * count;
    if (hop.state->cancelled.load()) return 0;
    if (!hop.responseSent) {
        hop.badResponse = true;
        return 0;
    }
    if (length > hop.maxBodyBytes - hop.bodyBytes) {
        hop.tooLarge = true;
        return 0;
    }
    hop.bodyBytes += length;
    if (!pushData(hop.state, data, length, hop.deadline)) {
        hop.timedOut = !hop.state->cancelled.load();
        return 0;
    }
    return length;
}

long remainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<long>(std::clamp<long long>(left, 0, INT_MAX));
}

// Runs one hop's transfer on the multi handle until it ends or the
// connection is cancelled (cancel() wakes the wait).
CURLcode transfer(State& state, CURLM* multi, CURL* curl, Clock::time_point deadline) {
    if (curl_multi_add_handle(multi, curl) != CURLM_OK) return CURLE_FAILED_INIT;
    CURLcode result = CURLE_OK;
    for (bool done = false; !done;) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg == CURLMSG_DONE) {
                result = message->data.result;
                done = true;
            }
        }
        if (done || state.cancelled.load()) break;
        // libcurl shortens the wait to its own timers, the request's time-out among them.
        if (curl_multi_poll(multi, nullptr, 0, static_cast<int>(std::max(1L, remainingMs(deadline))),
                            nullptr) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
    }
    curl_multi_remove_handle(multi, curl);
    return result;
}

// What the next hop sends.
struct Step {
    std::string url;
    std::string method;
    HttpHeaders headers;
    std::string body;
};

// Sets up and runs one hop; answers libcurl's result.
CURLcode runHop(Hop& hop, CURLM* multi, const Step& step, const HttpRequest& request, char* errorText) {
    CURL* curl = curl_easy_init();
    if (curl == nullptr) return CURLE_FAILED_INIT;
    hop.curl = curl;
    const std::string pem = request.pinCertificate ? pemFromDer(request.pinnedCertificateDer) : std::string();

    curl_easy_setopt(curl, CURLOPT_URL, step.url.c_str());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // A cancelled hop, and so exit, never waits for a name look-up: the
    // resolver's thread is left to end by itself.
    curl_easy_setopt(curl, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // The whole request, redirects included, ends by the deadline.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, std::max(1L, remainingMs(hop.deadline)));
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
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &hop);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &hop);

    if (step.method == "HEAD") {
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else if (step.method != "GET" || !step.body.empty()) {
        if (step.method != "POST") curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, step.method.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(step.body.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, step.body.data());
    }
    curl_slist* headers = nullptr;
    for (const auto& header : step.headers)
        headers = curl_slist_append(headers, (header.first + ": " + header.second).c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

    const CURLcode result = transfer(*hop.state, multi, curl, hop.deadline);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    hop.curl = nullptr;
    return result;
}

// The request a redirect leads to; false (with the error) when it may not be followed.
bool nextStep(const Hop& hop, const HttpRequest& request, Step& step, HttpError& error) {
    const long code = hop.redirectCode;
    ParsedUrl from;
    ParsedUrl to;
    if (hop.location.find('\0') != std::string::npos || !parseUrl({}, step.url, from) ||
        !parseUrl(step.url, hop.location, to)) {
        error = {kHttpErrorDomain, CURLE_URL_MALFORMAT, "the redirect's Location is no URL"};
        return false;
    }
    if (to.scheme != "http" && to.scheme != "https") {
        error = {kHttpErrorDomain, CURLE_UNSUPPORTED_PROTOCOL,
                 "a redirect to a scheme other than http or https"};
        return false;
    }
    if (from.scheme == "https" && to.scheme != "https") {
        error = {kHttpErrorDomain, kHttpErrorRedirectRefused, "a redirect from https to http"};
        return false;
    }
    // As browsers and libcurl do: 303 asks for a GET, and 301 and 302 turn a POST into one.
    if ((code == 303 && step.method != "HEAD") || ((code == 301 || code == 302) && step.method == "POST")) {
        step.method = "GET";
        step.body.clear();
    }
    if (to.origin != from.origin && !request.carryHeadersAndBodyAcrossOrigins) {
        if (!step.body.empty()) {
            error = {kHttpErrorDomain, kHttpErrorRedirectRefused,
                     "a redirect would send the body to another origin"};
            return false;
        }
        step.headers.erase(
            std::remove_if(step.headers.begin(), step.headers.end(),
                           [](const auto& header) { return !travelsAcrossOrigins(header.first); }),
            step.headers.end());
    }
    step.url = to.url;
    return true;
}

void run(std::shared_ptr<State> state, HttpRequest request, Clock::time_point deadline) {
    // A peer that closes while TLS writes would raise SIGPIPE, which ends the
    // program: blocked on this thread, it stays pending here and is dropped
    // when the thread ends.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    CURLM* multi = curl_multi_init();
    if (multi == nullptr) {
        fail(state, CURLE_FAILED_INIT, "the HTTP client could not start");
        return;
    }
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->multi = multi;
    }
    Step step{request.url, request.method, request.headers, request.body};
    for (int redirects = 0;; ++redirects) {
        Hop hop;
        hop.state = state;
        hop.url = step.url;
        hop.maxBodyBytes = request.maxBodyBytes;
        hop.deadline = deadline;
        char errorText[CURL_ERROR_SIZE] = {};
        const CURLcode result = runHop(hop, multi, step, request, errorText);
        if (state->cancelled.load()) break;
        if (!hop.location.empty()) {
            HttpError error;
            if (redirects == kMaxRedirects) {
                fail(state, CURLE_TOO_MANY_REDIRECTS, curl_easy_strerror(CURLE_TOO_MANY_REDIRECTS));
                break;
            }
            if (!nextStep(hop, request, step, error)) {
                fail(state, error.code, error.description);
                break;
            }
            continue;
        }
        if (hop.tooLarge) {
            fail(state, kHttpErrorTooLarge,
                 "the response body is longer than " + std::to_string(request.maxBodyBytes) + " bytes");
        } else if (hop.timedOut) {
            fail(state, CURLE_OPERATION_TIMEDOUT, curl_easy_strerror(CURLE_OPERATION_TIMEDOUT));
        } else if (hop.badResponse) {
            fail(state, kHttpErrorBadResponse, "body bytes came before the response's headers");
        } else if (result != CURLE_OK) {
            std::string description = curl_easy_strerror(result);
            if (errorText[0] != '\0') description += std::string(": ") + errorText;
            fail(state, result, description);
        } else if (!hop.responseSent) {
            fail(state, kHttpErrorBadResponse, "the response ended inside its header block");
        } else {
            HttpWorkerEvent finish;
            finish.kind = HttpWorkerEvent::Kind::Finish;
            push(state, std::move(finish));
        }
        break;
    }
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->multi = nullptr;
    }
    curl_multi_cleanup(multi);
}

// Starts the request's worker, unless the program is exiting: the request
// is then cancelled before it starts.
void startWorker(const std::shared_ptr<State>& state, const HttpRequest& request,
                 Clock::time_point deadline) {
    Workers& all = workers();
    std::lock_guard<std::mutex> lock(all.mutex);
    if (all.exiting) {
        state->cancelled.store(true);
        return;
    }
    state->worker = std::thread(run, state, request, deadline);
    all.live.push_back(state);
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
    // Not a number, zero and below are the default; anything longer than
    // the longest there is (it would not fit the clock) is that.
    double seconds = request.timeoutSeconds > 0 ? request.timeoutSeconds : kDefaultTimeoutSeconds;
    seconds = std::min(seconds, kMaxTimeoutSeconds);
    const Clock::time_point deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    startWorker(state, request, deadline);
    return connection;
}

HttpConnection::~HttpConnection() {
    cancel();
}

void HttpConnection::cancel() {
    if (!state_) return;
    wake(*state_);
    handOver(state_);
}

namespace testing {

size_t cancelledHttpWorkersLeft() {
    Workers& all = workers();
    std::lock_guard<std::mutex> lock(all.mutex);
    return all.unjoined;
}

size_t httpWorkersLeft() {
    Workers& all = workers();
    std::lock_guard<std::mutex> lock(all.mutex);
    return all.live.size() + all.unjoined;
}

} // namespace testing

const std::string& HttpConnection::finalUrl() const {
    return state_->finalUrl;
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
    // Read as a transfer reads its URL, which finds credentials in more forms
    // than "scheme://user:password@host": a missing scheme is guessed, and
    // one slash, three, or backslashes may follow the scheme's colon.
    std::string shown;
    if (CURLU* handle = curl_url()) {
        if (curl_url_set(handle, CURLUPART_URL, url.c_str(), CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) ==
                CURLUE_OK &&
            curl_url_set(handle, CURLUPART_USER, nullptr, 0) == CURLUE_OK &&
            curl_url_set(handle, CURLUPART_PASSWORD, nullptr, 0) == CURLUE_OK &&
            curl_url_set(handle, CURLUPART_OPTIONS, nullptr, 0) == CURLUE_OK)
            shown = urlPart(handle, CURLUPART_URL);
        curl_url_cleanup(handle);
    }
    if (!shown.empty()) return shown;
    // Text the parser refuses is never requested, but what comes before an
    // '@' in it may still be a password.
    const size_t at = url.rfind('@');
    return at == std::string::npos ? url : url.substr(at + 1);
}

} // namespace host
