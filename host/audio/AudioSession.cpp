/*
 * Keeps the process-wide audio session: category, activation, route, interruption state and the
 * list of live players. Activation can be made to fail a set number of times, and attempts and
 * deactivations are counted. On an interruption, the session pauses the players that are playing
 * and tells them, its delegate and the default notification centre. When it ends, it tells the
 * delegate and the centre, then those same players. shared() registers restoreFirstState with
 * ProcessState before returning the single instance.
 */
#include "host/audio/AudioSession.h"

#include "host/app/NotificationCenter.h"
#include "host/app/ProcessState.h"
#include "host/audio/AudioPlayer.h"

#include <algorithm>

namespace host {

const char* const kAudioSessionInterruptionNotification = "AVAudioSessionInterruptionNotification";

AudioSession& AudioSession::instance() {
    static AudioSession session;
    return session;
}

AudioSession& AudioSession::shared() {
    ProcessState::add("host.AudioSession", &AudioSession::restoreFirstState);
    return instance();
}

bool AudioSession::setCategory(Category category) {
    category_ = category;
    return true;
}

bool AudioSession::setActive(bool active) {
    if (active) {
        ++activationAttempts_;
        // Each forced failure is used up by one activation, which then leaves active_ unchanged.
        if (failingActivations_ > 0) {
            --failingActivations_;
            return false;
        }
    } else {
        ++deactivations_;
    }
    active_ = active;
    return true;
}

int AudioSession::setActiveWithStatus(bool active) {
    return setActive(active) ? 0 : kCannotActivate;
}

bool AudioSession::audioRoute(std::string& route) const {
    if (!routePresent_) return false;
    route = route_;
    return true;
}

void AudioSession::setAudioRouteForTesting(bool present, const std::string& route) {
    routePresent_ = present;
    route_ = route;
}

void AudioSession::beginInterruption() {
    if (interrupted_) return;
    interrupted_ = true;
    interruptedPlayers_.clear();
    // A copy: a delegate may destroy players while it is told.
    const std::vector<AudioPlayer*> players = players_;
    for (AudioPlayer* player : players) {
        // Skips players removed by an earlier delegate call. Only players that were playing are
        // paused and remembered, so endInterruption tells just those.
        if (std::find(players_.begin(), players_.end(), player) == players_.end()) continue;
        if (!player->isPlaying()) continue;
        player->pause();
        interruptedPlayers_.push_back(player);
        player->notifyInterruption(true);
    }
    if (delegate_) delegate_->beginInterruption();
    AudioSessionInterruption began{this, AudioSessionInterruption::Began};
    NotificationCenter::defaultCenter().post(kAudioSessionInterruptionNotification, &began);
}

void AudioSession::endInterruption() {
    if (!interrupted_) return;
    interrupted_ = false;
    if (delegate_) delegate_->endInterruption();
    AudioSessionInterruption ended{this, AudioSessionInterruption::Ended};
    NotificationCenter::defaultCenter().post(kAudioSessionInterruptionNotification, &ended);
    // Copied and cleared before the players are told. A player that is gone from players_ is
    // skipped. Players are told but not restarted.
    const std::vector<AudioPlayer*> players = interruptedPlayers_;
    interruptedPlayers_.clear();
    for (AudioPlayer* player : players) {
        if (std::find(players_.begin(), players_.end(), player) == players_.end()) continue;
        player->notifyInterruption(false);
    }
}

void AudioSession::addPlayer(AudioPlayer* player) {
    players_.push_back(player);
}

void AudioSession::removePlayer(AudioPlayer* player) {
    players_.erase(std::remove(players_.begin(), players_.end(), player), players_.end());
    interruptedPlayers_.erase(std::remove(interruptedPlayers_.begin(), interruptedPlayers_.end(), player),
                              interruptedPlayers_.end());
}

// Leaves players_ as it is, so live players stay registered.
void AudioSession::restoreFirstState() {
    AudioSession& session = instance();
    session.delegate_ = nullptr;
    session.category_ = Category::SoloAmbient;
    session.active_ = false;
    session.otherAudioPlaying_ = false;
    session.routePresent_ = true;
    session.route_ = "Speaker";
    session.interrupted_ = false;
    session.failingActivations_ = 0;
    session.activationAttempts_ = 0;
    session.deactivations_ = 0;
    session.interruptedPlayers_.clear();
}

} // namespace host
