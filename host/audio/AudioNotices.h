#pragma once

#include <string>

namespace host {

// The sound notices of the default notification centre, posted with no object.
namespace audio_notice {
// An effect could not start while no OpenAL context was current.
extern const char* const kBadAlContext;
// A batch of sounds loaded in the background has finished.
extern const char* const kAsynchLoadComplete;
// The audio manager is up.
extern const char* const kAudioManagerInitialised;
} // namespace audio_notice

// Posts `name` at once. Main thread only: the notification centre is not
// locked.
void postAudioNotice(const std::string& name);
// Posts `name` from the main run loop's next pass; any thread.
void postAudioNoticeFromAnyThread(const std::string& name);

} // namespace host
