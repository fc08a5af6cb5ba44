#pragma once

#include <AL/alc.h>

namespace host {

// The one sound output of the process, shared by the effect engine and the
// music players so that everything is mixed into the same output (and, under
// OpenAL Soft's wave writer, into the same file). Counted: the first acquire
// opens the default device, the last release closes it. A default device
// that would not open is not asked again: the process runs silent. Any
// thread.
class AudioDevice {
public:
    // Before the first OpenAL call (acquire does it too): keeps OpenAL Soft's
    // and ALSA's own messages off standard error, unless ALSOFT_LOGLEVEL is
    // set.
    static void prepareLibraries();
    // The shared device, or null when there is no sound device.
    static ALCdevice* acquire();
    static void release();
    // A new context on the shared device (acquired before), or null.
    static ALCcontext* createContext();
    // Makes `context` current for the calling thread only, leaving the
    // process-wide current context alone. False when OpenAL cannot.
    static bool setThreadContext(ALCcontext* context);
    static bool isOpen();
    // How often the default device was asked to open.
    static int openAttempts();

    // Tests: the next open makes a loopback device that renders 44100 Hz
    // float stereo only when renderLoopback is called, so what is heard can be
    // read back sample for sample.
    static void useLoopbackForTesting(bool loopback);
    // Tests: the next opens fail, as on a machine without a sound device.
    // Both switches forget a failed open. A reset of the process state turns
    // both off and forgets the failed open and the count of attempts; a
    // device still acquired stays open.
    static void failOpenForTesting(bool fail);
    // Renders `frames` stereo frames of the loopback device into `interleaved`.
    static bool renderLoopback(float* interleaved, int frames);
    static constexpr int kLoopbackRate = 44100;
};

} // namespace host
