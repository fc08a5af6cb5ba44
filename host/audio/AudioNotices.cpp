/*
 * Defines the sound notice names and posts them, with no object, on the default notification
 * centre.
 */
#include "host/audio/AudioNotices.h"

#include "host/app/NotificationCenter.h"
#include "host/app/RunLoop.h"

namespace host {

namespace audio_notice {
const char* const kBadAlContext = "kAEN_BadAlContext";
const char* const kAsynchLoadComplete = "kAEN_AsynchLoadComplete";
const char* const kAudioManagerInitialised = "kAEN_AudioManagerInitialised";
} // namespace audio_notice

void postAudioNotice(const std::string& name) {
    NotificationCenter::defaultCenter().post(name, nullptr);
}

void postAudioNoticeFromAnyThread(const std::string& name) {
    // The lambda holds its own copy of the name, which must outlive the caller.
    RunLoop::main().post([name] { postAudioNotice(name); });
}

} // namespace host
