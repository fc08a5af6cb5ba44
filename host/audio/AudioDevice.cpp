#include "host/audio/AudioDevice.h"

#include "host/app/ProcessState.h"

#include <AL/alext.h>

#include <cstdlib>
#include <dlfcn.h>
#include <mutex>

namespace host {

namespace {

std::mutex s_mutex;
ALCdevice* s_device = nullptr;
int s_users = 0;
bool s_loopback = false;
bool s_deviceIsLoopback = false;
bool s_failOpen = false;
// A real device would not open: not asked again in this process.
bool s_openFailed = false;
int s_openAttempts = 0;

// ALSA's error handler type (alsa/error.h), without linking libasound.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error,
                                  const char* format, ...);

void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void quietLibraries() {
    // OpenAL Soft reads its log level once, at its first call; a level the
    // user chose stays.
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    // ALSA writes its own errors to standard error while OpenAL Soft probes
    // it. The handler lives in the one libasound that OpenAL Soft opens too,
    // which stays loaded for that.
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (alsa == nullptr) return;
    using SetHandler = int (*)(AlsaErrorHandler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
        set(ignoreAlsaError);
}

void restoreFirstState() {
    std::lock_guard<std::mutex> lock(s_mutex);
    s_loopback = false;
    s_failOpen = false;
    s_openFailed = false;
    s_openAttempts = 0;
}

// Joins the process state when it leaves its first state.
void changed() {
    ProcessState::add("host.AudioDevice", restoreFirstState);
}

LPALCLOOPBACKOPENDEVICESOFT loopbackOpen() {
    return reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
}

} // namespace

void AudioDevice::prepareLibraries() {
    static std::once_flag once;
    std::call_once(once, quietLibraries);
}

ALCdevice* AudioDevice::acquire() {
    prepareLibraries();
    std::lock_guard<std::mutex> lock(s_mutex);
    if (s_device == nullptr) {
        if (s_failOpen) return nullptr;
        if (s_loopback) {
            LPALCLOOPBACKOPENDEVICESOFT open = loopbackOpen();
            s_device = open ? open(nullptr) : nullptr;
        } else {
            if (s_openFailed) return nullptr;
            changed();
            ++s_openAttempts;
            s_device = alcOpenDevice(nullptr);
            s_openFailed = s_device == nullptr;
        }
        if (s_device == nullptr) return nullptr;
        s_deviceIsLoopback = s_loopback;
    }
    ++s_users;
    return s_device;
}

void AudioDevice::release() {
    std::lock_guard<std::mutex> lock(s_mutex);
    if (s_users == 0 || --s_users > 0) return;
    alcCloseDevice(s_device);
    s_device = nullptr;
}

ALCcontext* AudioDevice::createContext() {
    std::lock_guard<std::mutex> lock(s_mutex);
    if (s_device == nullptr) return nullptr;
    if (!s_deviceIsLoopback) return alcCreateContext(s_device, nullptr);
    // A loopback device has no format of its own: the context names it.
    const ALCint attributes[] = {ALC_FREQUENCY,
                                 kLoopbackRate,
                                 ALC_FORMAT_CHANNELS_SOFT,
                                 ALC_STEREO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT,
                                 ALC_FLOAT_SOFT,
                                 0};
    return alcCreateContext(s_device, attributes);
}

bool AudioDevice::setThreadContext(ALCcontext* context) {
    static const auto setContext =
        reinterpret_cast<PFNALCSETTHREADCONTEXTPROC>(alcGetProcAddress(nullptr, "alcSetThreadContext"));
    return setContext != nullptr && setContext(context) == ALC_TRUE;
}

bool AudioDevice::isOpen() {
    std::lock_guard<std::mutex> lock(s_mutex);
    return s_device != nullptr;
}

int AudioDevice::openAttempts() {
    std::lock_guard<std::mutex> lock(s_mutex);
    return s_openAttempts;
}

void AudioDevice::useLoopbackForTesting(bool loopback) {
    std::lock_guard<std::mutex> lock(s_mutex);
    changed();
    s_loopback = loopback;
    s_openFailed = false;
}

void AudioDevice::failOpenForTesting(bool fail) {
    std::lock_guard<std::mutex> lock(s_mutex);
    changed();
    s_failOpen = fail;
    s_openFailed = false;
}

bool AudioDevice::renderLoopback(float* interleaved, int frames) {
    static const auto render =
        reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    std::lock_guard<std::mutex> lock(s_mutex);
    if (s_device == nullptr || !s_deviceIsLoopback || render == nullptr || frames <= 0) return false;
    render(s_device, interleaved, frames);
    return true;
}

} // namespace host
