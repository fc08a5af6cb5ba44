/*
 * Follows the shared audio session's interruption notice. On a begin it clears the current OpenAL
 * context. On an end it reactivates the session and makes the process-wide context stored by
 * setOpenALContext current again. The observer registered in init is removed in the destructor, so
 * the captured this is never called after the object is gone.
 */
#include "ember/audio/ios/AudioEngineSessionHandler.h"

#include "ember/foundation/debug/Log.h"
#include "host/app/NotificationCenter.h"
#include "host/audio/AudioSession.h"

#include <new>

namespace {

ALCcontext* s_openALContext = nullptr;

} // namespace

AudioEngineSessionHandler* AudioEngineSessionHandler::create() {
    return ember::initAndAutorelease(new (std::nothrow) AudioEngineSessionHandler(),
                                     &AudioEngineSessionHandler::init);
}

bool AudioEngineSessionHandler::init() {
    observer_ = host::NotificationCenter::defaultCenter().addObserver(
        host::kAudioSessionInterruptionNotification, [this](const std::string&, void* object) {
            // The notice's object carries the interruption; a null object is ignored.
            const auto* interruption = static_cast<const host::AudioSessionInterruption*>(object);
            // Only the shared session's.
            if (interruption && interruption->session == &host::AudioSession::shared())
                handleInterruption(*interruption);
        });
    return true;
}

AudioEngineSessionHandler::~AudioEngineSessionHandler() {
    host::NotificationCenter::defaultCenter().removeObserver(observer_);
}

void AudioEngineSessionHandler::handleInterruption(const host::AudioSessionInterruption& interruption) {
    if (interruption.type == host::AudioSessionInterruption::Ended) {
        const int status = host::AudioSession::shared().setActiveWithStatus(true);
        // A failed activation is only logged; the context is still made current afterwards.
        if (status != 0) ember::log("Error setting audio session active! %d", status);
        alcMakeContextCurrent(s_openALContext);
    } else if (interruption.type == host::AudioSessionInterruption::Began) {
        alcMakeContextCurrent(nullptr);
    }
}

void AudioEngineSessionHandler::setOpenALContext(ALCcontext* context) {
    s_openALContext = context;
}

ALCcontext* AudioEngineSessionHandler::openALContext() {
    return s_openALContext;
}
