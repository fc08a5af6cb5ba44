/*
 * Runs one HTTP request at a time through the host connection, acting as its delegate and
 * collecting results for the caller to read after finish(). startRequest cancels any running
 * transfer and resets every result field. It then starts, on the chosen run loop, a copy of the
 * request with pinning set from sslFile. Response, data, failure and completion callbacks fill the
 * fields, and the last two set finish_.
 */
#include "ember/platform/ios/HttpAsynConnection.h"

#include "ember/foundation/debug/Log.h"
#include "host/app/RunLoop.h"
#include "host/files/Bundle.h"
#include "host/files/FileIO.h"

#include <new>

namespace ember {

HttpAsynConnection* HttpAsynConnection::create() {
    return initAndAutorelease(new (std::nothrow) HttpAsynConnection(), &HttpAsynConnection::init);
}

HttpAsynConnection::~HttpAsynConnection() {
    // Cancels the transfer; nothing queued for this object runs afterwards.
    conn_.reset();
}

void HttpAsynConnection::startRequest(const host::HttpRequest& request) {
    ember::log("Starting to load %s", host::urlForLog(srcURL_).c_str());
    // Cancelled first, so no callback of the earlier transfer can land in the fields cleared
    // below.
    conn_.reset();
    finish_ = false;
    finalURL_.clear();
    responseHeader_.clear();
    responseData_.clear();
    getDataTime_ = 0;
    responseCode_ = 0;
    statusString_.clear();
    responseError_ = Error();
    connError_ = Error();
    if (runLoop_ == nullptr) runLoop_ = &host::RunLoop::main();

    host::HttpRequest pinned = request;
    pinned.pinCertificate = !sslFile_.empty();
    pinned.pinnedCertificateDer.clear();
    if (pinned.pinCertificate) {
        // A certificate that cannot be read leaves nothing to trust: the
        // request then fails rather than trusting less.
        const std::string name = sslFile_ + ".der";
        // A directory part is split off for the bundle lookup: "certs/server" looks for
        // "server.der" in "certs", and "server" looks for "server.der" with no directory.
        const size_t slash = name.rfind('/');
        const std::string path =
            slash == std::string::npos
                ? host::Bundle::main().pathForResource(name, "")
                : host::Bundle::main().pathForResource(name.substr(slash + 1), name.substr(0, slash));
        std::string bytes;
        if (!path.empty() && host::readWholeFile(path, bytes))
            pinned.pinnedCertificateDer.assign(bytes.begin(), bytes.end());
        else
            ember::log("HttpAsynConnection: certificate \"%s.der\" is not in the bundle", sslFile_.c_str());
    }
    conn_ = host::HttpConnection::start(pinned, this, *runLoop_);
}

void HttpAsynConnection::connectionDidReceiveResponse(long statusCode, const host::HttpHeaders& headers) {
    ember::log("Received response from request to url %s", host::urlForLog(srcURL_).c_str());
    responseHeader_.clear();
    for (const auto& [name, value] : headers) {
        auto [slot, added] = responseHeader_.emplace(name, value);
        // A repeated name joins its values in arrival order: two fields with values a and b give
        // "a, b".
        if (!added) slot->second += ", " + value;
    }
    responseCode_ = statusCode;
    finalURL_ = conn_->finalUrl();
    statusString_ = statusCode == 200 ? "OK" : host::localizedStringForStatusCode(statusCode);
    // Only the code decides: 304 or 404 both set responseError_, while the body is still
    // collected.
    if (statusCode < 200 || statusCode > 299)
        responseError_ = Error{kBackendDomain, statusCode, kBadResponseDescription};
    // Data from before this response is dropped, so only the latest response's body is kept.
    responseData_.clear();
}

void HttpAsynConnection::connectionDidReceiveData(const uint8_t* bytes, size_t size) {
    responseData_.insert(responseData_.end(), bytes, bytes + size);
    ++getDataTime_;
}

void HttpAsynConnection::connectionDidFailWithError(const host::HttpError& error) {
    connError_ = Error{error.domain, error.code, error.description};
    finish_ = true;
}

void HttpAsynConnection::connectionDidFinishLoading() {
    finish_ = true;
}

} // namespace ember
