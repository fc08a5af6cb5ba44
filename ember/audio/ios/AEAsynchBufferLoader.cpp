/*
 * Runs a single worker thread, started by the first enqueue, that takes queued batches in arrival
 * order under mutex_. The worker moves one batch into running_ and loads each request through the
 * owning engine, reporting progress in equal steps. changed_ is notified whenever a batch is taken
 * or finished, which is what waitFor sleeps on. Destruction sets quit_, drops the queued batches
 * and joins the thread.
 */
#include "ember/audio/ios/AEAsynchBufferLoader.h"

#include "ember/audio/ios/AESoundEngine.h"
#include "host/audio/AudioNotices.h"

#include <algorithm>

AEAsynchBufferLoader::~AEAsynchBufferLoader() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
        // Queued batches are dropped. main tests quit_ only between batches, so a batch already
        // running finishes before join returns.
        loadRequests_.clear();
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void AEAsynchBufferLoader::enqueue(const std::vector<AEBufferLoadRequest>& requests) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        loadRequests_.push_back(requests);
        // Started under the lock, so two concurrent enqueue calls cannot both start a thread.
        if (!thread_.joinable()) thread_ = std::thread([this] { main(); });
    }
    changed_.notify_all();
}

bool AEAsynchBufferLoader::pending(int soundId) const {
    auto concerns = [soundId](const std::vector<AEBufferLoadRequest>& batch) {
        return std::any_of(batch.begin(), batch.end(),
                           [soundId](const AEBufferLoadRequest& r) { return r.soundId == soundId; });
    };
    // Reads shared state unguarded; its one caller, waitFor, holds mutex_.
    return concerns(running_) || std::any_of(loadRequests_.begin(), loadRequests_.end(), concerns);
}

void AEAsynchBufferLoader::waitFor(int soundId) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return quit_ || !pending(soundId); });
}

void AEAsynchBufferLoader::main() {
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            running_.clear();
            // Clearing running_ and notifying at the top of each pass wakes any waitFor whose
            // sound was in the batch just finished.
            changed_.notify_all();
            changed_.wait(lock, [this] { return quit_ || !loadRequests_.empty(); });
            if (quit_) return;
            running_ = std::move(loadRequests_.front());
            loadRequests_.pop_front();
        }
        soundEngine_->setAsynchLoadProgress(0.0f);
        // For example, a batch of 4 gives a step of 0.25, so progress goes 0, 0.25, 0.5, 0.75, 1.
        const float step = running_.empty() ? 1.0f : 1.0f / static_cast<float>(running_.size());
        for (size_t i = 0; i < running_.size(); ++i) {
            soundEngine_->loadBuffer(running_[i].soundId, running_[i].filePath);
            soundEngine_->setAsynchLoadProgress(soundEngine_->asynchLoadProgress() + step);
        }
        // Setting 1.0 here covers float rounding in the sum of steps.
        soundEngine_->setAsynchLoadProgress(1.0f);
        host::postAudioNoticeFromAnyThread(host::audio_notice::kAsynchLoadComplete);
    }
}
