#pragma once

#include "ember/foundation/base/Ref.h"
#include "host/net/HttpConnection.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace host {
class RunLoop;
}

namespace ember {

// An asynchronous HTTP request driven by the caller's run loop: start a
// request, run the loop until finish() is true, then read the code, headers,
// data and errors. Certificates are always verified, host name included:
// against the system's authorities, or, when sslFile names a certificate in
// the application bundle ("<sslFile>.der"), against that certificate alone.
// A pinned certificate that is missing or unreadable fails the request.
class HttpAsynConnection : public Ref, private host::HttpConnectionDelegate {
public:
    static constexpr const char* kBackendDomain = "EMBackendDomain";
    static constexpr const char* kBadResponseDescription = "Bad HTTP Response Code";

    struct Error {
        std::string domain;
        int64_t code = 0;
        std::string localizedDescription;
        bool isSet() const { return !domain.empty(); }
    };

    // Autoreleased.
    static HttpAsynConnection* create();
    ~HttpAsynConnection() override;

    // Starts on the main run loop; a request still running is cancelled, and
    // nothing of an earlier response is left.
    void startRequest(const host::HttpRequest& request);

    bool finish() const { return finish_; }
    void setFinish(bool finish) { finish_ = finish; }
    const std::string& srcURL() const { return srcURL_; }
    // Where the response came from, after redirects; empty until a response.
    const std::string& finalURL() const { return finalURL_; }
    void setSrcURL(const std::string& url) { srcURL_ = url; }
    const std::string& sslFile() const { return sslFile_; }
    void setSslFile(const std::string& name) { sslFile_ = name; }
    // Header names as the server sent them; repeated fields joined by ", ".
    const std::map<std::string, std::string>& responseHeader() const { return responseHeader_; }
    const std::vector<uint8_t>& responseData() const { return responseData_; }
    // The number of data chunks received.
    int64_t getDataTime() const { return getDataTime_; }
    int64_t responseCode() const { return responseCode_; }
    const std::string& statusString() const { return statusString_; }
    // A status outside 200 to 299.
    const Error& responseError() const { return responseError_; }
    // The connection failed (no answer, a refused certificate...).
    const Error& connError() const { return connError_; }
    bool isRunning() const { return conn_ != nullptr && !finish_; }
    host::RunLoop* runLoop() const { return runLoop_; }
    void setRunLoop(host::RunLoop* loop) { runLoop_ = loop; }

private:
    HttpAsynConnection() = default;
    bool init() { return true; }

    void connectionDidReceiveResponse(long statusCode, const host::HttpHeaders& headers) override;
    void connectionDidReceiveData(const uint8_t* bytes, size_t size) override;
    void connectionDidFailWithError(const host::HttpError& error) override;
    void connectionDidFinishLoading() override;

    bool finish_ = false;
    std::string srcURL_;
    std::string finalURL_;
    std::string sslFile_;
    std::map<std::string, std::string> responseHeader_;
    std::vector<uint8_t> responseData_;
    int64_t getDataTime_ = 0;
    int64_t responseCode_ = 0;
    std::string statusString_;
    Error responseError_;
    Error connError_;
    std::unique_ptr<host::HttpConnection> conn_;
    host::RunLoop* runLoop_ = nullptr;
};

} // namespace ember
