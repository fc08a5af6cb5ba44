#pragma once

#include <string>
#include <vector>

namespace host {

class AudioPlayer;
class AudioSession;

// Posted on the default notification centre when an interruption begins and
// when it ends, after the delegate was told; the object is an
// AudioSessionInterruption, valid while the post lasts.
extern const char* const kAudioSessionInterruptionNotification;
struct AudioSessionInterruption {
    enum Type { Ended = 0, Began = 1 };
    AudioSession* session;
    Type type;
};

// Told when another program takes the sound away and gives it back.
class AudioSessionDelegate {
public:
    virtual ~AudioSessionDelegate() = default;
    virtual void beginInterruption() = 0;
    virtual void endInterruption() = 0;
};

// The process's audio session: how its sound mixes with other programs',
// whether it is active, and interruptions. A desktop has no phone calls, so
// interruptions come only from beginInterruption/endInterruption (tests, or a
// future desktop event); no other audio is ever reported playing unless a
// test says so. Main thread only.
class AudioSession {
public:
    enum class Category { Ambient, SoloAmbient, Playback, PlayAndRecord };

    // A reset of the process state brings it back to its state at process
    // start (keeping the players registered for interruptions).
    static AudioSession& shared();

    // One delegate; null clears it.
    void setDelegate(AudioSessionDelegate* delegate) { delegate_ = delegate; }
    AudioSessionDelegate* delegate() const { return delegate_; }

    bool setCategory(Category category);
    Category category() const { return category_; }
    bool setActive(bool active);
    // The older service's form: 0, or kCannotActivate when it was refused.
    int setActiveWithStatus(bool active);
    static constexpr int kCannotActivate = 0x21616374; // '!act'
    bool isActive() const { return active_; }
    bool isOtherAudioPlaying() const { return otherAudioPlaying_; }
    // False when there is no output route; `route` gets its name ("Speaker").
    bool audioRoute(std::string& route) const;

    // An interruption begins: players that are playing are paused and told,
    // then the delegate. At its end the delegate is told, then the players
    // that the beginning paused (a player paused by its owner stays paused).
    // Each is also posted (kAudioSessionInterruptionNotification). A second
    // begin or end in a row does nothing.
    void beginInterruption();
    void endInterruption();
    bool isInterrupted() const { return interrupted_; }

    // Players register themselves for interruptions.
    void addPlayer(AudioPlayer* player);
    void removePlayer(AudioPlayer* player);

    // Tests.
    void setOtherAudioPlayingForTesting(bool playing) { otherAudioPlaying_ = playing; }
    void setAudioRouteForTesting(bool present, const std::string& route);
    // The next `count` activations fail.
    void failActivationsForTesting(int count) { failingActivations_ = count; }
    int activationAttempts() const { return activationAttempts_; }
    int deactivations() const { return deactivations_; }

private:
    AudioSession() = default;
    static AudioSession& instance();
    static void restoreFirstState();

    AudioSessionDelegate* delegate_ = nullptr;
    Category category_ = Category::SoloAmbient;
    bool active_ = false;
    bool otherAudioPlaying_ = false;
    bool routePresent_ = true;
    std::string route_ = "Speaker";
    bool interrupted_ = false;
    int failingActivations_ = 0;
    int activationAttempts_ = 0;
    int deactivations_ = 0;
    std::vector<AudioPlayer*> players_;
    std::vector<AudioPlayer*> interruptedPlayers_;
};

} // namespace host
