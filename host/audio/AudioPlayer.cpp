/*
 * Plays a sound file through OpenAL from a thread per player. AudioLoopReader turns an
 * AudioFileStream into counted or endless passes, and each AudioPlayer's thread reads blocks from
 * it into a fixed set of buffers queued on its own source. Main-thread calls only record requests
 * under mutex_, set dirty_ and wake the thread. Each pass of run() takes those requests, applies
 * volume, loop count and seek, tops up the queue and publishes the audible frame. waitForPass
 * blocks until a whole pass has followed a call, and s_players lets every live player be waited
 * on.
 */
#include "host/audio/AudioPlayer.h"

#include "host/app/RunLoop.h"
#include "host/audio/AudioDevice.h"
#include "host/audio/AudioFileReader.h"
#include "host/audio/AudioSession.h"

#include <AL/al.h>

#include <algorithm>
#include <chrono>
#include <deque>

namespace host {

namespace {

// Sixteen blocks of 4096 frames: about 1.5 s queued at 44.1 kHz, far more than
// the thread's 10 ms wake-up, so a busy machine does not starve the source,
// even behind an output that mixes in bursts to catch up after a stall.
// Pausing, stopping and seeking act on the source at once, whatever is
// queued; only a new loop count waits for the passes already queued.
constexpr int kBufferCount = 16;
constexpr long kBlockFrames = 4096;
constexpr auto kWakeInterval = std::chrono::milliseconds(10);

// Holds every live player: each is added at the end of create and removed first in the destructor,
// always under s_playersMutex.
std::mutex s_playersMutex;
std::vector<AudioPlayer*> s_players;

} // namespace

AudioLoopReader::AudioLoopReader(std::unique_ptr<AudioFileStream> stream) : stream_(std::move(stream)) {}

AudioLoopReader::~AudioLoopReader() = default;

int AudioLoopReader::channels() const {
    return stream_->channels();
}

int AudioLoopReader::sampleRate() const {
    return stream_->sampleRate();
}

// When a pass ends, it records the pass length and, if more passes are due, seeks to 0 and keeps
// filling the same buffer, so the join has no gap. Example: loops_ 1 on a 10000-frame file at
// position 8000, asked for 4096: it reads 2000 frames, gets a 0 read, seeks to 0, then reads 2096
// more.
long AudioLoopReader::read(int16_t* out, long frames) {
    long filled = 0;
    // Set after each seek to 0 and cleared by any frames read. A second end with nothing read
    // between them ends the reader.
    bool emptyPass = false;
    while (filled < frames && !ended_) {
        const long n = stream_->read(out + filled * channels(), frames - filled);
        if (n < 0) {
            // A decoding error ends the reader until rewind clears failed_; frames already filled
            // are still returned.
            failed_ = ended_ = true;
            break;
        }
        if (n > 0) {
            filled += n;
            position_ += n;
            emptyPass = false;
            continue;
        }
        // End of a pass. A file that yields nothing would loop for ever.
        passFrames_ = position_;
        // loops_ counts passes after the first. With loops_ 2, the ends of the first two passes
        // each start another; once passesDone_ reaches 2 the reader ends.
        const bool more = loops_ < 0 || passesDone_ < loops_;
        if (!more || emptyPass || position_ == 0 || !stream_->seek(0)) {
            ended_ = true;
            break;
        }
        ++passesDone_;
        position_ = 0;
        emptyPass = true;
    }
    return filled;
}

// Clears ended_ so a finished reader reads again, but keeps passesDone_. A negative frame or a
// failed stream seek changes nothing.
bool AudioLoopReader::seek(int64_t frame) {
    if (frame < 0 || !stream_->seek(frame)) return false;
    position_ = frame;
    ended_ = false;
    return true;
}

bool AudioLoopReader::rewind() {
    passesDone_ = 0;
    failed_ = false;
    return seek(0);
}

// Opens the stream before taking the device, and gives the device back if no context can be made.
// Every field is set before the thread starts, because run reads them without the mutex.
std::unique_ptr<AudioPlayer> AudioPlayer::create(const std::string& path, std::string* error) {
    auto fail = [error](const char* reason) {
        if (error) *error = reason;
        return std::unique_ptr<AudioPlayer>();
    };
    std::string reason;
    std::unique_ptr<AudioFileStream> stream = AudioFileStream::open(path, &reason);
    if (!stream) return fail(reason.c_str());
    if (AudioDevice::acquire() == nullptr) return fail(kNoSoundDevice);
    ALCcontext* context = AudioDevice::createContext();
    if (context == nullptr) {
        AudioDevice::release();
        return fail("no sound context");
    }
    std::unique_ptr<AudioPlayer> player(new AudioPlayer());
    player->sampleRate_ = stream->sampleRate();
    player->channels_ = stream->channels();
    player->headerFrames_ = stream->frames();
    player->reader_ = std::make_unique<AudioLoopReader>(std::move(stream));
    player->context_ = context;
    player->thread_ = std::thread([p = player.get()] { p->run(); });
    // Registration with the session and with s_players happens only once the thread is running.
    AudioSession::shared().addPlayer(player.get());
    std::lock_guard<std::mutex> lock(s_playersMutex);
    s_players.push_back(player.get());
    return player;
}

// Unregistering comes first, so neither the session nor waitForPassOfEveryPlayer reaches a dying
// player. The thread is then stopped and joined before the context it uses is destroyed. Resetting
// alive_ makes finish callbacks already posted do nothing.
AudioPlayer::~AudioPlayer() {
    {
        std::lock_guard<std::mutex> lock(s_playersMutex);
        s_players.erase(std::remove(s_players.begin(), s_players.end(), this), s_players.end());
    }
    AudioSession::shared().removePlayer(this);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    alcDestroyContext(context_);
    AudioDevice::release();
    alive_.reset();
}

bool AudioPlayer::play() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A repeat play neither wakes the thread nor touches the position.
        if (wantPlaying_) return true;
        wantPlaying_ = true;
        dirty_ = true;
    }
    wake_.notify_all();
    return true;
}

void AudioPlayer::pause() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        wantPlaying_ = false;
        dirty_ = true;
    }
    wake_.notify_all();
}

void AudioPlayer::stop() {
    pause();
}

bool AudioPlayer::isPlaying() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return wantPlaying_;
}

double AudioPlayer::currentTime() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // A seek the thread has not taken yet is reported as done. Example: seekFrame_ 88200 at 44100
    // Hz reads as 2.0 s.
    const int64_t frame = seekPending_ ? seekFrame_ : audibleFrame_;
    return sampleRate_ > 0 ? static_cast<double>(frame) / sampleRate_ : 0.0;
}

void AudioPlayer::setCurrentTime(double seconds) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Times of 0 or less give frame 0, which the thread treats as a rewind that also restarts
        // the loop count. Example: 1.5 s at 44100 Hz gives frame 66150.
        seekFrame_ = seconds > 0 ? static_cast<int64_t>(seconds * sampleRate_) : 0;
        seekPending_ = true;
        dirty_ = true;
    }
    wake_.notify_all();
}

double AudioPlayer::duration() const {
    // Built from the header count taken at creation, so it needs no lock.
    return sampleRate_ > 0 ? static_cast<double>(headerFrames_) / sampleRate_ : 0.0;
}

float AudioPlayer::volume() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return volume_;
}

void AudioPlayer::setVolume(float volume) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        volume_ = std::clamp(volume, 0.0f, 1.0f);
        volumePending_ = true;
        dirty_ = true;
    }
    wake_.notify_all();
}

long AudioPlayer::numberOfLoops() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return loops_;
}

void AudioPlayer::setNumberOfLoops(long loops) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        loops_ = loops;
        loopsPending_ = true;
        dirty_ = true;
    }
    wake_.notify_all();
}

void AudioPlayer::notifyInterruption(bool began) {
    if (!delegate_) return;
    if (began)
        delegate_->audioPlayerBeginInterruption(this);
    else
        delegate_->audioPlayerEndInterruption(this);
}

void AudioPlayer::waitForPass() {
    std::unique_lock<std::mutex> lock(mutex_);
    // A pass already under way may have read the requests before this call.
    const uint64_t target = passes_ + (inPass_ ? 2 : 1);
    passWanted_ = true;
    wake_.notify_all();
    // running_ false also releases the wait, so a thread that could not start or has quit never
    // leaves the caller blocked.
    passed_.wait(lock, [&] { return passes_ >= target || !running_; });
}

void AudioPlayer::waitForPassOfEveryPlayer() {
    // The registry lock is held for every wait, so no player can be destroyed while it is waited
    // on.
    std::lock_guard<std::mutex> lock(s_playersMutex);
    for (AudioPlayer* player : s_players)
        player->waitForPass();
}

void AudioPlayer::postFinished(bool successfully) {
    std::weak_ptr<int> alive = alive_;
    // The callback checks its weak copy of alive_ on the main thread, so a player destroyed before
    // the run loop gets there is never touched.
    RunLoop::main().post([alive, this, successfully] {
        if (alive.expired() || delegate_ == nullptr) return;
        delegate_->audioPlayerDidFinishPlaying(this, successfully);
    });
}

void AudioPlayer::run() {
    auto endPass = [this] { // with mutex_ held
        inPass_ = false;
        ++passes_;
        passed_.notify_all();
    };
    // With no current context, no OpenAL call can be made. The thread ends at once and sets
    // running_ false so waiters return.
    if (!AudioDevice::setThreadContext(context_)) {
        std::lock_guard<std::mutex> lock(mutex_);
        running_ = false;
        passed_.notify_all();
        return;
    }
    ALuint source = 0;
    ALuint buffers[kBufferCount] = {};
    alGenSources(1, &source);
    alGenBuffers(kBufferCount, buffers);
    std::vector<ALuint> freeBuffers(buffers, buffers + kBufferCount);
    std::deque<int64_t> queuedStarts; // file frame each queued buffer starts at
    std::vector<int16_t> block(static_cast<size_t>(kBlockFrames * channels_));
    // Streams have one or two channels, so anything that is not mono is sent as stereo.
    const ALenum format = channels_ == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    bool active = false;

    // Returns finished buffers to the free list and drops their start frames from the front. This
    // keeps queuedStarts in step with the source's queue, oldest first.
    auto unqueue = [&](ALint count) {
        while (count-- > 0) {
            ALuint done = 0;
            alSourceUnqueueBuffers(source, 1, &done);
            freeBuffers.push_back(done);
            if (!queuedStarts.empty()) queuedStarts.pop_front();
        }
    };

    for (;;) {
        bool want = false, seek = false, loopsChanged = false, volumeChanged = false;
        int64_t seekFrame = 0;
        long loops = 0;
        float volume = 1.0f;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // Sleeps at most 10 ms, so the queue is topped up even when nothing was asked.
            wake_.wait_for(lock, kWakeInterval, [this] { return quit_ || dirty_ || passWanted_; });
            if (quit_) break;
            inPass_ = true;
            passWanted_ = false;
            dirty_ = false;
            want = wantPlaying_;
            // Each swap with a false local takes a pending flag and clears it in one step, so a
            // request made after the lock is released waits for the next pass.
            std::swap(seek, seekPending_);
            seekFrame = seekFrame_;
            std::swap(loopsChanged, loopsPending_);
            loops = loops_;
            std::swap(volumeChanged, volumePending_);
            volume = volume_;
        }
        if (volumeChanged) alSourcef(source, AL_GAIN, volume);
        if (loopsChanged) reader_->setNumberOfLoops(loops);
        // A seek drops everything queued, so old audio is not heard after it. Frame 0 rewinds,
        // which also restarts the loop count.
        if (seek) {
            alSourceStop(source);
            ALint queued = 0;
            alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
            unqueue(queued);
            queuedStarts.clear();
            if (seekFrame == 0)
                reader_->rewind();
            else
                reader_->seek(seekFrame);
        }
        // Pausing keeps the queue, so a later play resumes from the buffers already there.
        if (!want && active) alSourcePause(source);
        active = want;

        if (active) {
            ALint processed = 0;
            alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
            unqueue(processed);
            while (!freeBuffers.empty() && !reader_->ended()) {
                const int64_t start = reader_->position();
                const long n = reader_->read(block.data(), kBlockFrames);
                // A count of 0 means the reader has just ended; the remaining buffers stay free.
                if (n <= 0) break;
                ALuint buffer = freeBuffers.back();
                freeBuffers.pop_back();
                alBufferData(buffer, format, block.data(),
                             static_cast<ALsizei>(n * channels_ * sizeof(int16_t)), sampleRate_);
                alSourceQueueBuffers(source, 1, &buffer);
                queuedStarts.push_back(start);
            }
            ALint queued = 0, state = 0;
            alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
            alGetSourcei(source, AL_SOURCE_STATE, &state);
            // Also restarts a source that ran dry while the machine was busy.
            if (queued > 0 && state != AL_PLAYING) alSourcePlay(source);
            // The end is reached only after the source has played every buffer, so the tail is
            // heard. The reader is then rewound so a later play starts from the top.
            if (queued == 0 && reader_->ended()) {
                const bool ok = !reader_->failed();
                alSourceStop(source);
                reader_->rewind();
                active = false;
                std::lock_guard<std::mutex> lock(mutex_);
                audibleFrame_ = 0;
                // A play, pause or seek that came meanwhile wins.
                if (!dirty_) {
                    wantPlaying_ = false;
                    postFinished(ok);
                }
                // Skips the audible update below, since audibleFrame_ has just been set to 0.
                endPass();
                continue;
            }
        }

        // The audible frame is the oldest queued buffer's start plus the source's offset into it,
        // wrapped by the pass length once known. Example: pass 10000, buffer start 8000, offset
        // 3000 gives 11000, wrapped to 1000. With nothing queued, the reader's position is used.
        int64_t audible = reader_->position();
        if (!queuedStarts.empty()) {
            ALint offset = 0;
            alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
            audible = queuedStarts.front() + offset;
            const int64_t pass = reader_->passFrames();
            if (pass > 0) audible %= pass;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        audibleFrame_ = audible;
        endPass();
    }
    alSourceStop(source);
    // Detaches the buffers from the source before they are deleted, then clears the thread's
    // context before the destructor destroys it.
    alSourcei(source, AL_BUFFER, 0);
    alDeleteSources(1, &source);
    alDeleteBuffers(kBufferCount, buffers);
    AudioDevice::setThreadContext(nullptr);
    std::lock_guard<std::mutex> lock(mutex_);
    // running_ false ends every waitForPass wait, now and later.
    running_ = false;
    inPass_ = false;
    passed_.notify_all();
}

} // namespace host
