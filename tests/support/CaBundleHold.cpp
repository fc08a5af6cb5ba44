/*
 * Wrappers for fopen and fopen64 stop in one file-wide CallHold before opening. A CaBundleHold
 * arms that hold with libcurl's bundle path and disarms it when destroyed, and its other members
 * forward to it.
 */
#include "tests/support/CaBundleHold.h"

#include "tests/support/CallHold.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdio>

namespace net_testing {
namespace {

CallHold bundleOpens;

} // namespace

CaBundleHold::CaBundleHold(std::chrono::milliseconds bound) {
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    // cainfo is read only from the seventh version-data layout on. Otherwise the path stays empty
    // and nothing is armed.
    if (info->age >= CURLVERSION_SEVENTH && info->cainfo != nullptr) path_ = info->cainfo;
    if (!path_.empty()) bundleOpens.arm(bound, path_);
}

CaBundleHold::~CaBundleHold() {
    bundleOpens.disarm();
}

bool CaBundleHold::waitForHeld(int count, std::chrono::milliseconds patience) const {
    return bundleOpens.waitForHeld(count, patience);
}

int CaBundleHold::held() const {
    return bundleOpens.held();
}

void CaBundleHold::release() {
    bundleOpens.release();
}

} // namespace net_testing

extern "C" FILE* fopen(const char* path, const char* mode) {
    using Open = FILE* (*)(const char*, const char*);
    // Looked up once, on the first call, as the next fopen after this wrapper; when it is missing,
    // the wrapper returns null.
    static Open real = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, "fopen"));
    if (path != nullptr) net_testing::bundleOpens.wait(path);
    return real ? real(path, mode) : nullptr;
}

extern "C" FILE* fopen64(const char* path, const char* mode) {
    using Open = FILE* (*)(const char*, const char*);
    static Open real = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, "fopen64"));
    if (path != nullptr) net_testing::bundleOpens.wait(path);
    return real ? real(path, mode) : nullptr;
}
