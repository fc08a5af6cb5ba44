#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace host {

class RunLoop;

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// A response body larger than this fails its request unless the request sets
// its own maximum.
constexpr size_t kHttpDefaultMaxBodyBytes = 32u << 20;
// A body reaches the delegate in pieces of at most this many bytes, and one
// pass of the run loop hands on at most kHttpMaxBytesPerPass of it.
constexpr size_t kHttpMaxPieceBytes = 64u << 10;
constexpr size_t kHttpMaxBytesPerPass = 1u << 20;

// One HTTP or HTTPS request. Certificates are always verified, host name
// included: against the system's authorities, or, when a certificate is
// pinned, against that certificate alone.
struct HttpRequest {
    std::string url;
    std::string method = "GET";
    // Content-Length, Transfer-Encoding, TE, Trailer, Host, Connection,
    // Keep-Alive, Proxy-Connection, Upgrade and Expect are the library's to
    // set from the URL and the body: a request that gives one fails.
    HttpHeaders headers;
    std::string body;
    // The whole request, redirects and body included, fails after this long
    // (libcurl's time-out code). Zero, less or not a number is 60 s; more
    // than a day is a day.
    double timeoutSeconds = 60.0;
    // When set, the DER certificate that is the only trust anchor; an empty or
    // unreadable one fails the request, it never falls back to trusting less.
    bool pinCertificate = false;
    std::vector<uint8_t> pinnedCertificateDer;
    // A longer response body fails the request (kHttpErrorTooLarge) when the
    // bytes past it arrive; those before it have been handed on.
    size_t maxBodyBytes = kHttpDefaultMaxBodyBytes;
    // When a redirect leads to another origin (scheme, host or port), the
    // headers given here other than Accept, Accept-Language and User-Agent
    // stay behind, and a body that would go along fails the request, unless
    // this is set.
    bool carryHeadersAndBodyAcrossOrigins = false;
};

// Why a request failed. Codes in kHttpErrorDomain are libcurl's result codes,
// or the negative codes below.
struct HttpError {
    std::string domain;
    long code = 0;
    std::string description;
    bool isSet() const { return !domain.empty(); }
};

constexpr const char* kHttpErrorDomain = "host.http";
constexpr long kHttpErrorNoPinnedCertificate = -1; // pinning asked for, no certificate given
constexpr long kHttpErrorBadRequest = -2; // a method, header or URL that would change the request's framing
constexpr long kHttpErrorRedirectRefused =
    -3;                                    // a redirect from https to http, or of the body to another origin
constexpr long kHttpErrorBadResponse = -4; // the response ended before its header block did
constexpr long kHttpErrorTooLarge = -5;    // the body is longer than the request's maximum

// Told, on the run loop the connection was started for and in this order: the
// final response (after redirects), its body in pieces of at most
// kHttpMaxPieceBytes, then failure or completion. Every request ends in one
// failure or one completion; completion always follows a response, a failure
// may follow a response and part of its body. A response cut short inside
// its header block is a failure (kHttpErrorBadResponse).
class HttpConnectionDelegate {
public:
    virtual ~HttpConnectionDelegate() = default;
    virtual void connectionDidReceiveResponse(long statusCode, const HttpHeaders& headers) = 0;
    virtual void connectionDidReceiveData(const uint8_t* bytes, size_t size) = 0;
    virtual void connectionDidFailWithError(const HttpError& error) = 0;
    virtual void connectionDidFinishLoading() = 0;
};

// A request running on a thread of its own with libcurl. Only http and https
// are spoken. Redirects (301, 302, 303, 307 and 308 with a Location; any other
// status is the response) are followed here, at most 10: a request that
// started on https never goes on over http (kHttpErrorRedirectRefused); 303,
// and 301 or 302 after a POST, go on as a GET without the body.
// The worker reads at most a megabyte ahead of the run loop and then waits,
// so a loop that does not keep up holds the server back.
// Destroying the connection cancels it at once (the waiting worker is woken):
// no callback arrives afterwards, even one already queued. Cancelling never
// waits for the worker: one inside work libcurl cannot interrupt (reading the
// system's authorities, a TLS handshake) ends by itself and is joined on
// another thread; a name look-up is left to its own thread. At exit every
// request still alive is cancelled and its worker joined, before libcurl and
// OpenSSL clean up; a connection destroyed later touches neither.
class HttpConnection {
public:
    // Starts at once; the delegate (not owned) must outlive the connection.
    static std::unique_ptr<HttpConnection> start(const HttpRequest& request, HttpConnectionDelegate* delegate,
                                                 RunLoop& loop);
    ~HttpConnection();
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    void cancel();
    // The URL the response delivered last came from, after redirects; empty
    // before the response. Read on the connection's run loop.
    const std::string& finalUrl() const;

    struct State;

private:
    HttpConnection() = default;
    std::shared_ptr<State> state_;
};

// The platform's short text for a status code, in lower case ("not found");
// codes it does not know get the text of their class ("client error").
std::string localizedStringForStatusCode(long statusCode);

// The URL without the user name and password it may carry, for logs: as
// libcurl reads it, whatever form it is written in; text it cannot read
// loses everything up to its last '@'.
std::string urlForLog(const std::string& url);

} // namespace host
