#include "tests/support/CaBundleHold.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace net_testing {
namespace {

// Plain and constant-initialised where an open before main may read them.
std::atomic<bool> armed{false};
std::mutex mutex;
std::condition_variable* changed = nullptr; // set while armed
std::string* heldPath = nullptr;            // set while armed
std::chrono::steady_clock::time_point until;
bool released = false;
int waiting = 0;

// Waits while the hold is on, if `path` is the held file.
void holdOpen(const char* path) {
    if (!armed.load() || path == nullptr) return;
    std::unique_lock<std::mutex> lock(mutex);
    if (heldPath == nullptr || *heldPath != path) return;
    ++waiting;
    changed->notify_all();
    changed->wait_until(lock, until, [] { return released; });
    --waiting;
    changed->notify_all();
}

} // namespace

CaBundleHold::CaBundleHold(std::chrono::milliseconds bound) {
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    if (info->age >= CURLVERSION_SEVENTH && info->cainfo != nullptr) path_ = info->cainfo;
    std::lock_guard<std::mutex> lock(mutex);
    changed = new std::condition_variable();
    heldPath = new std::string(path_);
    until = std::chrono::steady_clock::now() + bound;
    released = false;
    armed.store(true);
}

CaBundleHold::~CaBundleHold() {
    std::unique_lock<std::mutex> lock(mutex);
    released = true;
    changed->notify_all();
    // A thread still waking from the hold reads it.
    changed->wait(lock, [] { return waiting == 0; });
    armed.store(false);
    delete changed;
    changed = nullptr;
    delete heldPath;
    heldPath = nullptr;
}

bool CaBundleHold::waitForHeld(int count, std::chrono::milliseconds patience) const {
    std::unique_lock<std::mutex> lock(mutex);
    return changed->wait_for(lock, patience, [&] { return waiting >= count; });
}

int CaBundleHold::held() const {
    std::lock_guard<std::mutex> lock(mutex);
    return waiting;
}

void CaBundleHold::release() {
    std::lock_guard<std::mutex> lock(mutex);
    released = true;
    changed->notify_all();
}

} // namespace net_testing

extern "C" FILE* fopen(const char* path, const char* mode) {
    using Open = FILE* (*)(const char*, const char*);
    static Open real = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, "fopen"));
    net_testing::holdOpen(path);
    return real ? real(path, mode) : nullptr;
}

extern "C" FILE* fopen64(const char* path, const char* mode) {
    using Open = FILE* (*)(const char*, const char*);
    static Open real = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, "fopen64"));
    net_testing::holdOpen(path);
    return real ? real(path, mode) : nullptr;
}
