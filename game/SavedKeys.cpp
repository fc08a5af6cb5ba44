#include "game/SavedKeys.h"

#include "game/PropLayer.h"
#include "game/SaveNotices.h"

#include "ember/foundation/config/UserDefault.h"
#include "ember/foundation/debug/Log.h"
#include "host/app/ProcessState.h"
#include "host/files/DataFolders.h"

namespace {

int openBatches = 0;
bool batchHasSaves = false;
// Whether the last write of the store failed: the player is told when saving
// stops working, not at every save after.
bool savesFailing = false;

const char* const kNotSavedText = "进度无法保存，退出后将丢失";
constexpr float kNotSavedSeconds = 4.0f;
const char* const kDamagedText = "存档损坏，无法读取，将开始新游戏";
constexpr float kStartNoticeSeconds = 5.0f;
const char* const kSharedFolderText = "另一个游戏可能同时使用存档，进度可能被覆盖";
// The start's notices are given at the first title only.
bool startNoticesGiven = false;

const char* const kFirstUseKey = "g_first_use";
const char* const kHintCountKey = "g_tishishu";
constexpr int kFirstHints = 3;

// A player at the window never reads standard error, where the store says why.
void noteWrite(bool written) {
    if (!written && !savesFailing) {
        host::ProcessState::add("game.SavesFailing", [] { savesFailing = false; });
        SaveNotices::show(kNotSavedText, kNotSavedSeconds);
    }
    savesFailing = !written;
}

void flushUnlessBatched() {
    if (openBatches > 0) {
        batchHasSaves = true;
        return;
    }
    if (ember::UserDefault* store = ember::UserDefault::getInstance()) noteWrite(store->flush());
}

} // namespace

void remindIfSavesFail() {
    // A room entered while the notice still shows gets its full time too.
    if (savesFailing) SaveNotices::showAgain(kNotSavedText, kNotSavedSeconds);
}

void tellAboutTheSavedGameAtStart() {
    if (startNoticesGiven) return;
    startNoticesGiven = true;
    host::ProcessState::add("game.StartNoticesGiven", [] { startNoticesGiven = false; });
    // Standard error names the file it was moved to; the player needs to know
    // why the game starts new.
    if (ember::UserDefault::foundDamagedStore()) SaveNotices::show(kDamagedText, kStartNoticeSeconds);
    // A folder the program could not lock: a second copy started on it would
    // not be refused, and the two would write over each other's saves.
    if (host::DataFolders::holdFailed()) SaveNotices::show(kSharedFolderText, kStartNoticeSeconds);
}

bool loadBool(const char* key) {
    ember::UserDefault* store = ember::UserDefault::getInstance();
    return store ? store->getBoolForKey(key, false) : false;
}

int loadInt(const char* key) {
    ember::UserDefault* store = ember::UserDefault::getInstance();
    return store ? store->getIntegerForKey(key, 0) : 0;
}

void saveBool(const char* key, bool value) {
    ember::UserDefault* store = ember::UserDefault::getInstance();
    if (!store) return;
    store->setBoolForKey(key, value);
    flushUnlessBatched();
}

void saveInt(const char* key, int value) {
    ember::UserDefault* store = ember::UserDefault::getInstance();
    if (!store) return;
    store->setIntegerForKey(key, value);
    flushUnlessBatched();
}

SaveBatch::SaveBatch() {
    ++openBatches;
}

SaveBatch::~SaveBatch() {
    if (--openBatches > 0 || !batchHasSaves) return;
    batchHasSaves = false;
    flushUnlessBatched();
}

bool checkFirstUse() {
    if (loadInt(kFirstUseKey) != 0) return false;
    // Written with the hint count that follows it, in the same flush.
    ember::UserDefault* store = ember::UserDefault::getInstance();
    if (store) store->setIntegerForKey(kFirstUseKey, 1);
    return true;
}

int getHintCount() {
    SaveBatch batch;
    if (checkFirstUse()) {
        setHintCount(kFirstHints);
        return kFirstHints;
    }
    return loadInt(kHintCountKey);
}

void setHintCount(int count) {
    saveInt(kHintCountKey, count);
}

bool clearSavedGame() {
    ember::UserDefault* store = ember::UserDefault::getInstance();
    const bool written = store && store->removeAllKeys();
    if (!written) ember::log("saved game: the reset could not be written to disk; the saved game is kept");
    if (store) noteWrite(written);
    if (PropLayer* bag = PropLayer::getBag()) {
        // A bag detached while an item was still flying in keeps paused
        // actions; forgotten with them, it and the action manager would hold
        // each other for ever.
        if (bag->getParent()) {
            bag->removeFromParentAndCleanup(true);
        } else {
            bag->cleanup();
        }
    }
    PropLayer::forgetBag();
    return written;
}
