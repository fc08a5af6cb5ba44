#pragma once

#include "ember/foundation/base/Ref.h"

#include <AL/alc.h>

#include <cstdint>

namespace host {
struct AudioSessionInterruption;
}

// Takes the OpenAL context away while the shared audio session is
// interrupted and, at the end, activates the session again and makes its own
// context current. It follows the session's interruption notice, apart from
// the audio manager (the session's delegate); the game makes none. Main
// thread.
class AudioEngineSessionHandler : public ember::Ref {
public:
    // Observes from now on; autoreleased.
    static AudioEngineSessionHandler* create();
    ~AudioEngineSessionHandler() override;

    void handleInterruption(const host::AudioSessionInterruption& interruption);

    // The context made current when an interruption ends, one for the
    // process; none unless set, so an end leaves no context current.
    static void setOpenALContext(ALCcontext* context);
    static ALCcontext* openALContext();

private:
    AudioEngineSessionHandler() = default;
    bool init();

    uint64_t observer_ = 0;
};
