/*
 * Owns the OpenAL device and context, a fixed set of sources, and a growable table of buffers
 * addressed by sound id. The buffer table is guarded by bufferLoadMutex_, a recursive lock, so
 * buffer methods can call one another while holding it. Sources are handed out through source
 * groups: each group is a round-robin list of source indices, and the low bit of each entry marks
 * a source locked to a handle. playSound takes a free source in a group and plays a buffer on it.
 * soundSourceForSound locks a source for an AESoundSource handle, which the engine tracks until
 * the handle is released or the engine is destroyed.
 */
#include "ember/audio/ios/AESoundEngine.h"

#include "ember/audio/ios/AEAsynchBufferLoader.h"
#include "ember/audio/ios/AEReadAudioData.h"
#include "ember/audio/ios/AESoundSource.h"
#include "ember/audio/ios/AEUtilities.h"
#include "ember/foundation/debug/Log.h"
#include "host/audio/AudioDevice.h"
#include "host/audio/AudioFileReader.h"
#include "host/audio/AudioNotices.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>

namespace {

// Shared by every engine: the rate takes effect at the next initOpenAL, and 44100 is used when
// none was set.
float s_mixerSampleRate = 0.0f;
bool s_mixerSampleRateSet = false;
// Set after the silent-device message so that later engines built without a device stay quiet;
// cleared again once a device is found.
bool s_reportedNoDevice = false;

using MixerOutputRateProc = ALvoid (*)(const ALdouble);

// A platform extension; OpenAL Soft does not have it and mixes at the
// device's own rate.
MixerOutputRateProc mixerOutputRate() {
    // Looked up once per process; it is null where the extension is absent, and then no rate is
    // pushed.
    static const auto proc =
        reinterpret_cast<MixerOutputRateProc>(alcGetProcAddress(nullptr, "alcMacOSXMixerOutputRate"));
    return proc;
}

bool isPlaying(ALuint source) {
    // A failed query leaves the state at 0, which counts as not playing.
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

} // namespace

void AESoundEngine::setMixerSampleRate(float rate) {
    s_mixerSampleRate = rate;
    s_mixerSampleRateSet = true;
}

AESoundEngine::AESoundEngine() {
    // The buffer table is sized before OpenAL starts so it can be indexed right away; the loader
    // is created even when the engine ends up silent.
    bufferTotal_ = kInitialBufferTotal;
    buffers_.resize(static_cast<size_t>(bufferTotal_));
    loader_ = new AEAsynchBufferLoader(this);
    if (!initOpenAL()) {
        functioning_ = false;
        return;
    }
    // One group holds every source that could be made, so group 0 works before defineSourceGroups
    // is called.
    const int all[1] = {sourceTotal_};
    setUpSourceGroups(all, 1);
    functioning_ = true;
    // Read once the context exists, so a later unmute brings back the listener's real starting
    // gain.
    preMuteGain_ = masterGain();
    mute_ = false;
    enabled_ = true;
    testGetGain();
}

bool AESoundEngine::initOpenAL() {
    context_ = nullptr;
    host::AudioDevice::prepareLibraries();
    if (!s_mixerSampleRateSet) setMixerSampleRate(44100.0f);
    if (MixerOutputRateProc proc = mixerOutputRate()) proc(s_mixerSampleRate);
    device_ = host::AudioDevice::acquire();
    if (device_ == nullptr) {
        if (!s_reportedNoDevice) ember::log("AESoundEngine: no sound device, running silent");
        s_reportedNoDevice = true;
        return false;
    }
    // Said once while the device stays away; a later loss is said again.
    s_reportedNoDevice = false;
    context_ = host::AudioDevice::createContext();
    if (context_ != nullptr) {
        alcMakeContextCurrent(context_);
        // Buffer names are made before the sources, and both need the context to be current.
        generateBuffers(0, bufferTotal_ - 1);
        generateSources();
    }
    // Clears any error left over from setup, so the next check starts clean.
    alGetError();
    return true;
}

void AESoundEngine::generateBuffers(int first, int last) {
    if (buffers_.empty()) return;
    alGetError();
    for (int i = first; i <= last; ++i) {
        alGenBuffers(1, &buffers_[i].bufferId);
        // State 0 is an empty slot that has a name; 2 is a slot whose name OpenAL refused.
        buffers_[i].bufferState = alGetError() != AL_NO_ERROR ? 2 : 0;
    }
}

void AESoundEngine::generateSources() {
    sourceTotal_ = 0;
    int i = 0;
    // Sources are made until OpenAL refuses one or kMaxSources is reached. sourceTotal_ counts the
    // usable prefix, and the loop below resets the rest of the array.
    for (; i < kMaxSources; ++i) {
        alGetError();
        alGenSources(1, &sources_[i].sourceId);
        if (alGetError() != AL_NO_ERROR) break;
        alSourcei(sources_[i].sourceId, AL_BUFFER, 0);
        if (alGetError() != AL_NO_ERROR) {
            // A source whose buffer cannot be cleared is deleted and not counted.
            alDeleteSources(1, &sources_[i].sourceId);
            break;
        }
        sources_[i].usable = true;
        ++sourceTotal_;
    }
    for (; i < kMaxSources; ++i)
        sources_[i] = SourceInfo();
}

void AESoundEngine::testGetGain() {
    // Without a source there is nothing to ask.
    getGainWorks_ = false;
    if (sourceTotal_ == 0) return;
    const ALuint source = sources_[0].sourceId;
    // Two different values are set in a row and then read back. getGainWorks_ is true only if the
    // read returns exactly 0.7, that is, only if the implementation keeps the gain it was given.
    alSourcef(source, AL_GAIN, 0.0f);
    alSourcef(source, AL_GAIN, 0.7f);
    ALfloat gain = 0.0f;
    alGetSourcef(source, AL_GAIN, &gain);
    getGainWorks_ = gain == 0.7f;
    alGetError();
}

AESoundEngine::~AESoundEngine() {
    delete loader_; // waits for a load in progress
    loader_ = nullptr;
    // Every live handle is told before any source is deleted.
    for (AESoundSource* handle : liveHandles_)
        handle->detachEngine();
    liveHandles_.clear();
    // The engine's own context, even if an interruption took it away.
    if (context_) alcMakeContextCurrent(context_);
    // Sounds are stopped only when the engine came up with OpenAL.
    if (functioning_) stopAllSounds();
    sourceGroups_.clear();
    for (int i = 0; i < sourceTotal_; ++i) {
        // Each source is emptied of its buffer before it is deleted.
        alSourcei(sources_[i].sourceId, AL_BUFFER, 0);
        alDeleteSources(1, &sources_[i].sourceId);
        lastErrorCode_ = alGetError();
    }
    // Buffer names exist only if a context was made.
    if (context_) {
        for (BufferInfo& buffer : buffers_)
            alDeleteBuffers(1, &buffer.bufferId);
    }
    buffers_.clear();
    // The context is unset before it is destroyed.
    alcMakeContextCurrent(nullptr);
    if (context_) alcDestroyContext(context_);
    context_ = nullptr;
    if (device_) host::AudioDevice::release();
    device_ = nullptr;
}

// ---- buffers

bool AESoundEngine::loadBuffer(int soundId, const std::string& filePath) {
    const std::string path = AEUtilities::fullPathFromRelativePath(filePath);
    // An unresolvable path fails without touching the buffer slot.
    if (path.empty()) return false;
    // The stamp lets a changed file be read again even after an earlier failure was cached.
    const FileStamp stamp = stampOf(path);
    bool readAlready = false;
    {
        std::lock_guard<std::recursive_mutex> lock(bufferLoadMutex_);
        auto known = fileReads_.find(path);
        // A file that would not load stays failed until it changes, as a read
        // that fails again would leave it. Without OpenAL a file is read only
        // to name it when it is broken, as with a device: once per version.
        readAlready = known != fileReads_.end() && known->second.stamp == stamp &&
                      (!known->second.readable || !functioning_);
    }
    // A cached failure, or a repeat read while silent, skips the file. It only marks the slot
    // failed, through a load with no data.
    if (readAlready) return loadBufferFromData(soundId, nullptr, 0, 0, 0);
    host::PcmAudio pcm;
    ALenum format = 0;
    std::string reason;
    // The read runs outside the lock, so decoding a file does not hold up buffer queries.
    const bool read = AEReadAudioData(path, pcm, format, &reason);
    {
        std::lock_guard<std::recursive_mutex> lock(bufferLoadMutex_);
        // Recorded whether or not OpenAL is running, so a silent engine logs each broken file once
        // per version of the file.
        fileReads_[path] = FileRead{stamp, read};
    }
    if (!read) ember::log("AESoundEngine: cannot load %s: %s", path.c_str(), reason.c_str());
    // Without OpenAL nothing loads, and that was said once already.
    if (!functioning_) return false;
    // A failed read passes null data, which marks the slot failed and answers false.
    const bool loaded = loadBufferFromData(soundId, read ? pcm.bytes.data() : nullptr, format,
                                           static_cast<ALsizei>(pcm.bytes.size()), pcm.sampleRate);
    if (read && !loaded)
        ember::log("AESoundEngine: cannot load %s: OpenAL error 0x%04X", path.c_str(), lastErrorCode_);
    return loaded;
}

AESoundEngine::FileStamp AESoundEngine::stampOf(const std::string& path) {
    FileStamp stamp;
    struct stat info {};
    // Any stat failure, a missing file included, returns before exists is set.
    if (::stat(path.c_str(), &info) != 0) return stamp;
    stamp.exists = true;
    stamp.device = static_cast<uint64_t>(info.st_dev);
    stamp.inode = static_cast<uint64_t>(info.st_ino);
    stamp.size = static_cast<int64_t>(info.st_size);
    // The modified time is kept in nanoseconds: 1 s and 5 ns give 1000000005, so two writes in the
    // same second with the same size still differ.
    stamp.modifiedNs = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return stamp;
}

bool AESoundEngine::FileStamp::operator==(const FileStamp& other) const {
    return exists == other.exists && device == other.device && inode == other.inode && size == other.size &&
           modifiedNs == other.modifiedNs;
}

bool AESoundEngine::loadBufferFromData(int soundId, const void* soundData, ALenum format, ALsizei size,
                                       ALsizei freq) {
    std::lock_guard<std::recursive_mutex> lock(bufferLoadMutex_);
    // A silent engine or a negative id loads nothing and leaves the slot untouched.
    if (!functioning_ || soundId < 0) return false;
    if (soundId >= bufferTotal_) {
        const int missing = soundId + 1 - bufferTotal_;
        // The shortfall is rounded up to whole growth steps. With 64 slots and a step of 16, id 70
        // is 7 short, and the table grows to 80.
        const int grown = bufferTotal_ + (missing + kBufferGrowth - 1) / kBufferGrowth * kBufferGrowth;
        if (!resizeBuffers(grown)) return false;
    }
    BufferInfo& buffer = buffers_[soundId];
    if (soundData == nullptr) {
        // Null data records a failed load for the slot and answers false.
        buffer.bufferState = 2;
        return false;
    }
    // A slot that is loaded or failed first gets a fresh buffer name through unloadBuffer, which
    // also detaches it from sources; if that fails, nothing is loaded.
    if (buffer.bufferState != 0 && !unloadBuffer(soundId)) return false;
    alGetError();
    alBufferData(buffers_[soundId].bufferId, format, soundData, size, freq);
    lastErrorCode_ = alGetError();
    BufferInfo& loaded = buffers_[soundId];
    if (lastErrorCode_ != AL_NO_ERROR) {
        loaded.bufferState = 2;
        return false;
    }
    loaded.format = format;
    loaded.sizeInBytes = size;
    loaded.frequencyInHertz = freq;
    loaded.bufferState = 1;
    return true;
}

bool AESoundEngine::resizeBuffers(int total) {
    const int old = bufferTotal_;
    buffers_.resize(static_cast<size_t>(total));
    bufferTotal_ = total;
    // Only the new slots get names, and only with a context; existing buffers keep theirs.
    if (context_) generateBuffers(old, total - 1);
    return true;
}

bool AESoundEngine::unloadBuffer(int soundId) {
    std::lock_guard<std::recursive_mutex> lock(bufferLoadMutex_);
    if (soundId < 0 || soundId >= bufferTotal_) return false;
    BufferInfo& buffer = buffers_[soundId];
    // Each source still holding this buffer is stopped and emptied first, so the name can be
    // deleted. A source that cannot be emptied keeps its record of the buffer.
    for (int i = 0; i < sourceTotal_; ++i) {
        if (sources_[i].attachedBufferId != buffer.bufferId) continue;
        alGetError();
        alSourceStop(sources_[i].sourceId);
        alSourcei(sources_[i].sourceId, AL_BUFFER, 0);
        lastErrorCode_ = alGetError();
        if (lastErrorCode_ == AL_NO_ERROR) sources_[i].attachedBufferId = 0;
    }
    alGetError();
    alDeleteBuffers(1, &buffer.bufferId);
    if (alGetError() != AL_NO_ERROR) {
        buffer.bufferState = 2;
        return false;
    }
    // A fresh name leaves the slot empty (state 0), so the same id can be loaded again.
    alGenBuffers(1, &buffer.bufferId);
    buffer.bufferState = alGetError() != AL_NO_ERROR ? 2 : 0;
    return buffer.bufferState == 0;
}

void AESoundEngine::loadBuffersAsynchronously(const std::vector<AEBufferLoadRequest>& requests) {
    // Progress is reset before the requests are queued, so it reads 0 until the loader reports.
    setAsynchLoadProgress(0.0f);
    loader_->enqueue(requests);
}

void AESoundEngine::waitForPendingLoad(int soundId) {
    loader_->waitFor(soundId);
}

float AESoundEngine::asynchLoadProgress() const {
    return asynchLoadProgress_.load();
}

void AESoundEngine::setAsynchLoadProgress(float progress) {
    asynchLoadProgress_.store(progress);
}

bool AESoundEngine::validateBufferId(int soundId) const {
    return bufferState(soundId) == 1;
}

int AESoundEngine::bufferState(int soundId) const {
    std::lock_guard<std::recursive_mutex> lock(bufferLoadMutex_);
    // Answers -1 out of range; otherwise 0 for empty, 1 for loaded and 2 for failed.
    if (soundId < 0 || soundId >= bufferTotal_) return -1;
    return buffers_[soundId].bufferState;
}

float AESoundEngine::bufferDurationInSeconds(int soundId) const {
    std::lock_guard<std::recursive_mutex> lock(bufferLoadMutex_);
    if (!validateBufferId(soundId)) return -1.0f;
    const BufferInfo& buffer = buffers_[soundId];
    // The factor is one over the bytes per sample frame: 88200 bytes of 16-bit mono at 44100 Hz
    // gives 0.5 * 88200 / 44100 = 1 second. An unknown format gives 0.
    float factor = 0.0f;
    switch (buffer.format) {
    case AL_FORMAT_MONO8:
        factor = 1.0f;
        break;
    case AL_FORMAT_MONO16:
        factor = 0.5f;
        break;
    case AL_FORMAT_STEREO8:
        factor = 0.5f;
        break;
    case AL_FORMAT_STEREO16:
        factor = 0.25f;
        break;
    default:
        break;
    }
    return factor * static_cast<float>(buffer.sizeInBytes) / static_cast<float>(buffer.frequencyInHertz);
}

ALsizei AESoundEngine::bufferSizeInBytes(int soundId) const {
    std::lock_guard<std::recursive_mutex> lock(bufferLoadMutex_);
    return validateBufferId(soundId) ? buffers_[soundId].sizeInBytes : -1;
}

ALsizei AESoundEngine::bufferFrequencyInHertz(int soundId) const {
    std::lock_guard<std::recursive_mutex> lock(bufferLoadMutex_);
    return validateBufferId(soundId) ? buffers_[soundId].frequencyInHertz : -1;
}

// ---- playing

int AESoundEngine::sourceIndexForSourceGroup(int sourceGroupId) {
    if (sourceGroupId < 0 || sourceGroupId >= sourceGroupTotal()) return -1;
    SourceGroup& group = sourceGroups_[sourceGroupId];
    const int total = static_cast<int>(group.sourceStatuses.size());
    if (total == 0) return -1;
    int taken = -1;
    // The search starts where the last successful pick left off, so sources are used round-robin.
    group.currentIndex = group.startIndex;
    do {
        const int status = group.sourceStatuses[group.currentIndex];
        // A status holds the source index shifted left once, with bit 0 set when a handle owns the
        // source; status 7 is source 3, locked. Locked sources are never taken. In a
        // nonInterruptible group a playing source is skipped too; elsewhere it is taken and cut
        // off by the caller.
        if ((status & 1) == 0 && (!group.nonInterruptible || !isPlaying(sources_[status >> 1].sourceId))) {
            taken = group.currentIndex;
            break;
        }
        group.currentIndex = (group.currentIndex + 1) % total;
    } while (group.currentIndex != group.startIndex);
    // For example, with 4 slots, a start of 2 and slot 2 locked, slot 3 is taken and the start
    // becomes 4, which wraps to 0. When nothing is free, the start stays put.
    if (taken >= 0) group.startIndex = taken + 1;
    if (group.startIndex >= total) group.startIndex = 0;
    return taken >= 0 ? group.sourceStatuses[taken] >> 1 : -1;
}

ALuint AESoundEngine::playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain,
                                bool loop) {
    // Answers the OpenAL source name on success. It answers kAESoundIdRefused for a disabled or
    // silent engine, bad parameters, an unloaded buffer or a blocked group, and kAESoundIdNoSource
    // when no source is free or play fails.
    if (!enabled_ || !functioning_) return kAESoundIdRefused;
    // OpenAL would refuse these and leave the source with the last effect's
    // values, so they are refused before a source is taken.
    if (!(pitch >= 0.0f) || !std::isfinite(pan) || std::isnan(gain)) return kAESoundIdRefused;
    // Negative gains are clamped to 0 rather than refused; NaN was already refused above.
    gain = std::max(gain, 0.0f);
    ALuint bufferName = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(bufferLoadMutex_);
        // Only a loaded buffer (state 1) plays, and the lock is dropped before any source is
        // touched.
        if (soundId < 0 || soundId >= bufferTotal_ || buffers_[soundId].bufferState != 1)
            return kAESoundIdRefused;
        bufferName = buffers_[soundId].bufferId;
    }
    // An out-of-range group passes this check and is then answered kAESoundIdNoSource by the
    // picker.
    if (sourceGroupId >= 0 && sourceGroupId < sourceGroupTotal() && sourceGroups_[sourceGroupId].playBlocked)
        return kAESoundIdRefused;
    const int index = sourceIndexForSourceGroup(sourceGroupId);
    if (index < 0) return kAESoundIdNoSource;
    const ALuint source = sources_[index].sourceId;
    alGetError();
    if (isPlaying(source)) alSourceStop(source);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(bufferName));
    alSourcef(source, AL_PITCH, pitch);
    alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcef(source, AL_GAIN, gain);
    alSource3f(source, AL_POSITION, pan, 0.0f, 0.0f);
    // Errors from setting properties are discarded; only the play call's error decides the result.
    alGetError();
    alSourcePlay(source);
    lastErrorCode_ = alGetError();
    if (lastErrorCode_ == AL_NO_ERROR) {
        // Recorded so that unloadBuffer can find and empty this source later.
        sources_[index].attachedBufferId = bufferName;
        return source;
    }
    // A play failure with no current context is reported to the host as a bad context.
    if (alcGetCurrentContext() == nullptr) host::postAudioNotice(host::audio_notice::kBadAlContext);
    return kAESoundIdNoSource;
}

void AESoundEngine::stopSound(ALuint sourceId) {
    if (!functioning_) return;
    alSourceStop(sourceId);
    alGetError();
}

void AESoundEngine::pauseSound(ALuint sourceId) {
    if (!functioning_) return;
    alSourcePause(sourceId);
    alGetError();
}

void AESoundEngine::resumeSound(ALuint sourceId) {
    if (!functioning_) return;
    ALint state = 0;
    alGetSourcei(sourceId, AL_SOURCE_STATE, &state);
    // Only paused sources restart; stopped or finished ones stay silent.
    if (state == AL_PAUSED) alSourcePlay(sourceId);
    alGetError();
}

void AESoundEngine::stopAllSounds() {
    for (int i = 0; i < sourceTotal_; ++i)
        alSourceStop(sources_[i].sourceId);
    alGetError();
}

void AESoundEngine::pauseAllSounds() {
    for (int i = 0; i < sourceTotal_; ++i)
        pauseSound(sources_[i].sourceId);
    alGetError();
}

void AESoundEngine::resumeAllSounds() {
    for (int i = 0; i < sourceTotal_; ++i)
        resumeSound(sources_[i].sourceId);
    alGetError();
}

void AESoundEngine::stopSourceGroup(int sourceGroupId) {
    if (functioning_ && sourceGroupId >= 0 && sourceGroupId < sourceGroupTotal()) {
        for (int status : sourceGroups_[sourceGroupId].sourceStatuses)
            alSourceStop(sources_[status >> 1].sourceId);
    }
    alGetError();
}

// ---- source groups

bool AESoundEngine::setUpSourceGroups(const int* counts, int total) {
    // A negative total, or a positive total with no counts, is refused and leaves the groups as
    // they were.
    if (total < 0 || (total > 0 && counts == nullptr)) return false;
    std::vector<SourceGroup> groups(static_cast<size_t>(total));
    int base = 0;
    for (int i = 0; i < total; ++i) {
        // A group cannot hold sources that do not exist.
        const int count = std::max(0, std::min(counts[i], sourceTotal_ - base));
        for (int j = 0; j < count; ++j)
            groups[i].sourceStatuses.push_back((base + j) << 1);
        base += count;
    }
    sourceGroups_ = std::move(groups);
    return true;
}

void AESoundEngine::redefineSourceGroups(const int* counts, int total) {
    if (!sourceGroups_.empty()) {
        // Sounds are stopped before the groups change, because a source may move to another group.
        stopAllSounds();
        sourceGroups_.clear();
    }
    setUpSourceGroups(counts, total);
}

void AESoundEngine::defineSourceGroups(const std::vector<int>& counts) {
    redefineSourceGroups(counts.data(), static_cast<int>(counts.size()));
}

void AESoundEngine::defineSourceGroups(const int* counts, int total) {
    redefineSourceGroups(counts, total);
}

void AESoundEngine::setSourceGroupNonInterruptible(int sourceGroupId, bool nonInterruptible) {
    if (sourceGroupId < 0 || sourceGroupId >= sourceGroupTotal()) return;
    sourceGroups_[sourceGroupId].nonInterruptible = nonInterruptible;
}

void AESoundEngine::setSourceGroupEnabled(int sourceGroupId, bool enabled) {
    if (sourceGroupId < 0 || sourceGroupId >= sourceGroupTotal()) return;
    sourceGroups_[sourceGroupId].playBlocked = enabled;
    if (enabled) stopSourceGroup(sourceGroupId);
}

bool AESoundEngine::sourceGroupEnabled(int sourceGroupId) const {
    if (sourceGroupId < 0 || sourceGroupId >= sourceGroupTotal()) return false;
    return sourceGroups_[sourceGroupId].playBlocked;
}

// ---- handles

AESoundSource* AESoundEngine::soundSourceForSound(int soundId, int sourceGroupId) {
    if (!functioning_) return nullptr;
    const int index = sourceIndexForSourceGroup(sourceGroupId);
    if (index < 0) return nullptr;
    AESoundSource* handle = AESoundSource::create(sources_[index].sourceId, index, this);
    if (handle == nullptr) return nullptr;
    // The source is locked, so group picks skip it while the handle lives. The handle is
    // registered before attach, so it is in liveHandles_ however attach ends.
    lockSource(index, true);
    liveHandles_.push_back(handle);
    if (!handle->attach(soundId)) {
        handle->release();
        return nullptr;
    }
    // A new handle starts at neutral values, whatever the source played last.
    handle->setPitch(1.0f);
    handle->setPan(0.0f);
    handle->setGain(1.0f);
    handle->setLooping(false);
    // Autoreleased, so a caller that keeps the handle must retain it.
    handle->autorelease();
    return handle;
}

bool AESoundEngine::attachBufferToSource(int sourceIndex, int soundId) {
    ALuint bufferName = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(bufferLoadMutex_);
        if (soundId < 0 || soundId >= bufferTotal_) return false;
        bufferName = buffers_[soundId].bufferId;
    }
    // The source index is not range-checked here; callers pass one they already hold.
    const ALuint source = sources_[sourceIndex].sourceId;
    alGetError();
    if (isPlaying(source)) alSourceStop(source);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(bufferName));
    lastErrorCode_ = alGetError();
    if (lastErrorCode_ != AL_NO_ERROR) return false;
    sources_[sourceIndex].attachedBufferId = bufferName;
    return true;
}

void AESoundEngine::lockSource(int sourceIndex, bool lock) {
    // Only the first status naming the source changes: setting bit 0 locks it and clearing the bit
    // unlocks it.
    for (SourceGroup& group : sourceGroups_) {
        for (int& status : group.sourceStatuses) {
            if ((status >> 1) != sourceIndex) continue;
            status = lock ? (status | 1) : (status & ~1);
            return;
        }
    }
}

void AESoundEngine::sourceReleased(AESoundSource* source) {
    liveHandles_.erase(std::remove(liveHandles_.begin(), liveHandles_.end(), source), liveHandles_.end());
}

// ---- gain, mute, enable

float AESoundEngine::masterGain() const {
    // While muted the listener sits at 0, so the kept gain is reported instead.
    if (mute_) return preMuteGain_;
    ALfloat gain = 0.0f;
    alGetListenerf(AL_GAIN, &gain);
    return gain;
}

void AESoundEngine::setMasterGain(float gain) {
    // While muted, the gain is only stored and takes effect on unmute.
    if (mute_)
        preMuteGain_ = gain;
    else
        alListenerf(AL_GAIN, gain);
}

void AESoundEngine::setMute(bool mute) {
    if (mute == mute_) return;
    if (mute) {
        // The listener gain is read before zeroing, so unmute restores it.
        alGetListenerf(AL_GAIN, &preMuteGain_);
        mute_ = true;
        alListenerf(AL_GAIN, 0.0f);
    } else {
        mute_ = false;
        alListenerf(AL_GAIN, preMuteGain_);
    }
}

void AESoundEngine::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    // Disabling stops every sound, and playSound refuses while disabled; enabling restarts
    // nothing.
    if (!enabled) stopAllSounds();
}
