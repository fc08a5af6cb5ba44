#pragma once

#include "ember/audio/ios/AEAudioProtocols.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class AEAsynchBufferLoader;
class AESoundSource;
struct AEBufferLoadRequest;

// Values answered in place of a sound id.
constexpr ALuint kAESoundIdRefused = 0x0FEEDBAB;  // disabled, not working, not loaded, group blocked
constexpr ALuint kAESoundIdNoSource = 0x0FEEDFAC; // no source to be had, or it would not start

// Short sounds on OpenAL: one context on the shared device, a table of
// decoded buffers (buffer ids are table indexes) and up to 32 sources shared
// out to source groups. Main thread, except that buffers may load on the
// loader thread (loading is serialised).
class AESoundEngine : public AEAudioInterruptProtocol {
public:
    static constexpr int kMaxSources = 32;
    static constexpr int kInitialBufferTotal = 64;
    static constexpr int kBufferGrowth = 16;

    // The rate asked of the mixer at the next start (44100 unless set).
    static void setMixerSampleRate(float rate);

    AESoundEngine();
    ~AESoundEngine() override;
    AESoundEngine(const AESoundEngine&) = delete;
    AESoundEngine& operator=(const AESoundEngine&) = delete;

    bool loadBuffer(int soundId, const std::string& filePath);
    bool loadBufferFromData(int soundId, const void* soundData, ALenum format, ALsizei size, ALsizei freq);
    bool unloadBuffer(int soundId);
    // On the loader thread, in order; "kAEN_AsynchLoadComplete" at the end.
    void loadBuffersAsynchronously(const std::vector<AEBufferLoadRequest>& requests);
    // Waits until no load in the background concerns `soundId`.
    void waitForPendingLoad(int soundId);

    bool validateBufferId(int soundId) const;
    float bufferDurationInSeconds(int soundId) const;
    ALsizei bufferSizeInBytes(int soundId) const;
    ALsizei bufferFrequencyInHertz(int soundId) const;
    // 0 empty, 1 loaded, 2 failed; -1 outside the table.
    int bufferState(int soundId) const;
    int bufferTotal() const { return bufferTotal_; }

    // The OpenAL source name playing it, or kAESoundIdRefused / kAESoundIdNoSource.
    // Refused too: a pitch below 0 or not a number, a pan not finite, a gain
    // not a number; a gain below 0 plays silent.
    ALuint playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain, bool loop);
    void stopSound(ALuint sourceId);
    void pauseSound(ALuint sourceId);
    void resumeSound(ALuint sourceId);
    void stopAllSounds();
    void pauseAllSounds();
    void resumeAllSounds();
    void stopSourceGroup(int sourceGroupId);

    // A handle that keeps one source for itself until it is released;
    // autoreleased, or null.
    AESoundSource* soundSourceForSound(int soundId, int sourceGroupId);

    void defineSourceGroups(const std::vector<int>& counts);
    void defineSourceGroups(const int* counts, int total);
    void setSourceGroupNonInterruptible(int sourceGroupId, bool nonInterruptible);
    // True blocks the group (and stops it); false lets it play again.
    void setSourceGroupEnabled(int sourceGroupId, bool enabled);
    bool sourceGroupEnabled(int sourceGroupId) const;
    int sourceGroupTotal() const { return static_cast<int>(sourceGroups_.size()); }

    float masterGain() const;
    void setMasterGain(float gain);
    bool mute() const override { return mute_; }
    void setMute(bool mute) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabled) override;

    ALCcontext* openALContext() const { return context_; }
    int lastErrorCode() const { return lastErrorCode_; }
    bool functioning() const { return functioning_; }
    float asynchLoadProgress() const;
    void setAsynchLoadProgress(float progress);
    bool getGainWorks() const { return getGainWorks_; }
    int sourceTotal() const { return sourceTotal_; }

    // For AESoundSource.
    bool attachBufferToSource(int sourceIndex, int soundId);
    void lockSource(int sourceIndex, bool lock);
    void sourceReleased(AESoundSource* source);
    ALuint sourceName(int sourceIndex) const { return sources_[sourceIndex].sourceId; }

private:
    struct BufferInfo {
        ALuint bufferId = 0;
        int bufferState = 0;
        ALenum format = 0;
        ALsizei sizeInBytes = 0;
        ALsizei frequencyInHertz = 0;
    };
    struct SourceInfo {
        bool usable = false;
        ALuint sourceId = 0;
        ALuint attachedBufferId = 0;
    };
    struct SourceGroup {
        int startIndex = 0;
        int currentIndex = 0;
        bool playBlocked = false;
        bool nonInterruptible = false;
        // Source index << 1, bit 0 set while a handle holds the source.
        std::vector<int> sourceStatuses;
    };
    // A file as it was when it was read: what stat said of it.
    struct FileStamp {
        bool exists = false;
        uint64_t device = 0;
        uint64_t inode = 0;
        int64_t size = 0;
        int64_t modifiedNs = 0;
        bool operator==(const FileStamp& other) const;
    };
    static FileStamp stampOf(const std::string& path);
    struct FileRead {
        FileStamp stamp;
        bool readable = false;
    };

    bool initOpenAL();
    void generateBuffers(int first, int last);
    void generateSources();
    void testGetGain();
    bool setUpSourceGroups(const int* counts, int total);
    void redefineSourceGroups(const int* counts, int total);
    int sourceIndexForSourceGroup(int sourceGroupId);
    bool resizeBuffers(int total);
    void stopLoader();

    std::vector<BufferInfo> buffers_;
    SourceInfo sources_[kMaxSources];
    std::vector<SourceGroup> sourceGroups_;
    ALCcontext* context_ = nullptr;
    ALCdevice* device_ = nullptr;
    float preMuteGain_ = 1.0f;
    mutable std::recursive_mutex bufferLoadMutex_;
    bool mute_ = false;
    bool enabled_ = false;
    int lastErrorCode_ = 0;
    bool functioning_ = false;
    bool getGainWorks_ = false;
    int sourceTotal_ = 0;
    int bufferTotal_ = 0;
    std::vector<AESoundSource*> liveHandles_;
    std::atomic<float> asynchLoadProgress_{0.0f};
    // The last read of each file, by full path (under bufferLoadMutex_). A
    // file that would not load is neither read nor reported again until it
    // changes (the game plays an effect many times, and each read of a
    // broken file fails alike); without OpenAL, no unchanged file is.
    std::map<std::string, FileRead> fileReads_;

    friend class AEAsynchBufferLoader;
    AEAsynchBufferLoader* loader_ = nullptr;
};
