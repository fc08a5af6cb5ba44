#pragma once

#include <AL/alc.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace host {

class AudioFileStream;
class AudioPlayer;

// Told on the main thread, from the main run loop.
class AudioPlayerDelegate {
public:
    virtual ~AudioPlayerDelegate() = default;
    // After the last pass ended by itself (not after pause or stop);
    // successfully is false when decoding failed.
    virtual void audioPlayerDidFinishPlaying(AudioPlayer* player, bool successfully) = 0;
    virtual void audioPlayerBeginInterruption(AudioPlayer*) {}
    virtual void audioPlayerEndInterruption(AudioPlayer*) {}
};

// A sound file played again and again without a gap: the reading side of the
// music player, with no thread and no device, so it can be driven directly.
class AudioLoopReader {
public:
    explicit AudioLoopReader(std::unique_ptr<AudioFileStream> stream);
    ~AudioLoopReader();

    int channels() const;
    int sampleRate() const;
    // -1 plays for ever, 0 once, n plays n + 1 times. Counts passes still to
    // come, so a change during play affects the rest.
    void setNumberOfLoops(long loops) { loops_ = loops; }
    long numberOfLoops() const { return loops_; }

    // Up to `frames` frames; fewer only at the end of the last pass or on a
    // decoding error. A pass runs into the next inside one call.
    long read(int16_t* out, long frames);
    // Frame in the file of the next frame read.
    int64_t position() const { return position_; }
    // Frames in one pass, once a pass has ended (headers only estimate it).
    int64_t passFrames() const { return passFrames_; }
    bool seek(int64_t frame);
    // Position 0, and the passes counted afresh.
    bool rewind();
    bool ended() const { return ended_; }
    bool failed() const { return failed_; }

private:
    std::unique_ptr<AudioFileStream> stream_;
    long loops_ = 0;
    long passesDone_ = 0;
    int64_t position_ = 0;
    int64_t passFrames_ = 0;
    bool ended_ = false;
    bool failed_ = false;
};

// The music player: decodes a file with libsndfile on a thread of its own and
// streams it through OpenAL on a context of its own on the shared device, so
// neither the effects' listener gain nor taking the effects' context away
// touches it. Every operation is for the main thread and returns at once;
// the thread does the decoding and the OpenAL work.
class AudioPlayer {
public:
    // The reason given when there is no sound device.
    static constexpr const char* kNoSoundDevice = "no sound device";

    // Null, with a reason in `error`, when the file cannot be decoded ("not
    // found", "empty"...) or there is no sound device (kNoSoundDevice).
    static std::unique_ptr<AudioPlayer> create(const std::string& path, std::string* error = nullptr);
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    bool prepareToPlay() { return true; }
    // From the current time; nothing if already playing.
    bool play();
    // Both keep the position.
    void pause();
    void stop();
    bool isPlaying() const;

    // Seconds of the audible position.
    double currentTime() const;
    void setCurrentTime(double seconds);
    double duration() const;
    float volume() const;
    // 0 to 1, heard at once.
    void setVolume(float volume);
    long numberOfLoops() const;
    void setNumberOfLoops(long loops);

    void setDelegate(AudioPlayerDelegate* delegate) { delegate_ = delegate; }
    AudioPlayerDelegate* delegate() const { return delegate_; }

    // From the audio session.
    void notifyInterruption(bool began);

    // Returns once the player's thread has made a whole pass after the call
    // (taken every request made before it and topped up the queue), or at
    // once when the thread has ended. For code that drives the mixer itself,
    // such as tests rendering a loopback device, so that what is heard does
    // not depend on when the thread gets to run.
    void waitForPass();
    // The same for every player there is. Not on a player's thread.
    static void waitForPassOfEveryPlayer();

private:
    AudioPlayer() = default;
    void run();
    void postFinished(bool successfully);

    std::unique_ptr<AudioLoopReader> reader_; // the thread's
    ALCcontext* context_ = nullptr;
    int sampleRate_ = 0;
    int channels_ = 0;
    int64_t headerFrames_ = 0;
    AudioPlayerDelegate* delegate_ = nullptr;
    // Expires with the player, so callbacks already posted find nothing.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable passed_;
    bool quit_ = false;
    bool running_ = true;
    bool inPass_ = false;
    bool passWanted_ = false;
    uint64_t passes_ = 0;
    bool dirty_ = false;
    bool wantPlaying_ = false;
    bool seekPending_ = false;
    int64_t seekFrame_ = 0;
    bool loopsPending_ = false;
    long loops_ = 0;
    bool volumePending_ = true;
    float volume_ = 1.0f;
    int64_t audibleFrame_ = 0;
    std::thread thread_;
};

} // namespace host
