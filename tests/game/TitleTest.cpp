#include "tests/game/GameFixture.h"

#include "game/AppDelegate.h"
#include "game/DaoJu_Pick.h"
#include "game/InterstitialObj.h"
#include "game/MainScene.h"
#include "game/Play_Level_1.h"
#include "game/Play_Level_2.h"
#include "game/Prop.h"
#include "game/PropLayer.h"
#include "game/SavedKeys.h"
#include "game/Toast.h"
#include "tests/support/SyncFaults.h"
#include "tests/support/TempFolder.h"
#include "tools/assetgen/ResourceTable.h"

#include "ember/animation/TransitionCrossFade.h"
#include "ember/audio/ios/AEAudioManager.h"
#include "ember/audio/ios/AELongAudioSource.h"
#include "ember/foundation/files/FileUtils.h"
#include "ember/graphics/director/Director.h"
#include "ember/graphics/nodes/Scene.h"
#include "ember/graphics/sprites/Sprite.h"
#include "ember/graphics/view/GLView.h"
#include "ember/text/Label.h"
#include "ember/widgets/Button.h"
#include "ember/widgets/Menu.h"
#include "ember/widgets/MenuItem.h"
#include "host/app/ProcessState.h"
#include "host/app/UrlOpener.h"
#include "host/defaults/UserDefaults.h"
#include "host/ads/AdInterstitial.h"
#include "host/files/DataFolders.h"
#include "host/share/ShareService.h"

#include <AL/al.h>
#include <dlfcn.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>

// Removals of the legacy key file fail while set, as a kill just before
// them would leave things.
namespace {
bool legacyFileStuck = false;
} // namespace

extern "C" int unlinkat(int folder, const char* path, int flags) {
    using Unlink = int (*)(int, const char*, int);
    static Unlink real = reinterpret_cast<Unlink>(dlsym(RTLD_NEXT, "unlinkat"));
    const std::string name = path;
    const std::string legacy = "/UserDefault.xml";
    if (legacyFileStuck && name.size() >= legacy.size() &&
        name.compare(name.size() - legacy.size(), legacy.size(), legacy) == 0) {
        errno = EBUSY;
        return -1;
    }
    return real ? real(folder, path, flags) : -1;
}

// Every effect started on the main thread is counted on its way to OpenAL
// (the music streams from a thread of its own, and is not counted).
namespace {
const std::thread::id mainThread = std::this_thread::get_id();
std::atomic<int> effectsStarted{0};
} // namespace

extern "C" void alSourcePlay(ALuint source) {
    using Play = void (*)(ALuint);
    static Play real = reinterpret_cast<Play>(dlsym(RTLD_NEXT, "alSourcePlay"));
    if (std::this_thread::get_id() == mainThread) ++effectsStarted;
    if (real) real(source);
}

namespace gametest {
namespace {

const assetgen::ImageEntry& image(const char* name) {
    static const assetgen::ImageEntry none{};
    const assetgen::ImageEntry* entry = assetgen::findImage(name);
    return entry ? *entry : none;
}

// Where the title's buttons stand at the 960x540 design: the menu's origin
// is at (480, 180); the small items hang in a column 10 points in from the
// right edge, placed by their images' sizes.
struct TitleLayout {
    float column = 960.0f - image("UI/pl.png").width / 2.0f - 10.0f;
    float rateHeight = static_cast<float>(image("UI/pl.png").height);
    ember::Vec2 start{480.0f, 180.0f};
    ember::Vec2 rate{column, 180.0f + 115.0f - rateHeight / 2};
    ember::Vec2 share{column, 180.0f + 100.0f - rateHeight - image("UI/fx.png").height / 2.0f};
    ember::Vec2 reset{column, 180.0f - 10.0f - rateHeight - image("UI/cz.png").height / 2.0f};
    ember::Vec2 music{column, 180.0f + 270.0f + image("UI/sy.png").height - 10.0f};
    ember::Vec2 yes{430.0f, 210.0f};
    ember::Vec2 no{530.0f, 210.0f};
};
const TitleLayout kAt;

uint32_t colourOf(const char* name) {
    return image(name).colour;
}

class TitleTest : public GameTest {
protected:
    // The title on the running scene (or the scene a fade is leaving).
    MainScene* title() const {
        ember::Scene* scene = ember::Director::getInstance()->getRunningScene();
        if (auto* fade = dynamic_cast<ember::TransitionScene*>(scene)) scene = fade->getOutScene();
        if (!scene) return nullptr;
        for (ember::Node* child : scene->getChildren()) {
            if (auto* layer = dynamic_cast<MainScene*>(child)) return layer;
        }
        return nullptr;
    }

    int advertsShown() const {
        host::AdInterstitial* advert = InterstitialObj::sharedInterstitialObj()->interstitial();
        return advert ? advert->shownCount() : 0;
    }
    bool advertOnScreen() const {
        host::AdInterstitial* advert = InterstitialObj::sharedInterstitialObj()->interstitial();
        return advert && advert->isPresented();
    }

    // Effects started by one tap.
    int effectsOfTap(const ember::Vec2& at) {
        const int before = effectsStarted;
        tap(at);
        return effectsStarted - before;
    }

    bool dialogShown() {
        MainScene* layer = title();
        const bool shown = layer->getResetDialog()->isVisible();
        EXPECT_EQ(layer->getYesButton()->isVisible(), shown);
        EXPECT_EQ(layer->getNoButton()->isVisible(), shown);
        return shown;
    }

    static AELongAudioSource* music() {
        AEAudioManager* manager = AEAudioManager::existingManager();
        return manager ? manager->backgroundMusic() : nullptr;
    }
    static bool musicPlaying() {
        AELongAudioSource* channel = music();
        return channel && channel->isPlaying();
    }
};

TEST_F(TitleTest, TheLaunchSetsUpTheDirectorAndFilesAndRunsTheTitleWithItsMusicLooping) {
    launchTitle();
    ember::Director* director = ember::Director::getInstance();
    ember::GLView* view = director->getOpenGLView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getDesignResolutionSize().width, 960.0f);
    EXPECT_EQ(view->getDesignResolutionSize().height, 540.0f);
    EXPECT_EQ(view->getResolutionPolicy(), ember::ResolutionPolicy::FIXED_HEIGHT);
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 60);
    EXPECT_FALSE(director->isDisplayStats());

    // The ten folders, appended in order after what was there before.
    const std::vector<std::string>& paths = ember::FileUtils::getInstance()->getSearchPaths();
    ASSERT_GE(paths.size(), 10u);
    for (int i = 0; i < AppDelegate::kSearchFolderCount; ++i) {
        const std::string& path = paths[paths.size() - 10 + static_cast<size_t>(i)];
        const std::string folder = std::string(AppDelegate::kSearchFolders[i]) + "/";
        ASSERT_GE(path.size(), folder.size());
        EXPECT_EQ(path.substr(path.size() - folder.size()), folder);
    }

    ASSERT_NE(title(), nullptr);
    EXPECT_TRUE(MainScene::isMusicOn()) << "every start of the program has music";
    AELongAudioSource* channel = music();
    ASSERT_NE(channel, nullptr);
    const std::string file = channel->audioSourceFilePath();
    EXPECT_EQ(file.substr(file.size() - std::string("/sound/bg.mp3").size()), "/sound/bg.mp3");
    EXPECT_LT(channel->numberOfLoops(), 0) << "it loops";
    EXPECT_TRUE(musicPlaying());
    EXPECT_EQ(PropLayer::getBag(), nullptr) << "the title shows no bag";
    EXPECT_EQ(advertsShown(), 0);
    EXPECT_EQ(host::ShareService::shared().registrationCount(), 1) << "sharing is set up by the title";
}

// What the player sees: each button at its place, drawn in its colours.
TEST_F(TitleTest, TheButtonsStandWhereTheLayoutPutsThem) {
    launchTitle();
    MainScene* layer = title();
    ASSERT_NE(layer, nullptr);
    ember::Menu* menu = layer->getMenu();
    ASSERT_EQ(menu->getChildren().size(), 5u);
    // In the menu's order: start, rate, share, music, reset.
    const ember::Vec2 expected[] = {kAt.start, kAt.rate, kAt.share, kAt.music, kAt.reset};
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        ember::Node* item = menu->getChildren().at(static_cast<ssize_t>(i));
        const ember::Vec2 centre = item->convertToWorldSpace(
            ember::Vec2(item->getContentSize().width / 2, item->getContentSize().height / 2));
        EXPECT_NEAR(centre.x, expected[i].x, 0.01);
        EXPECT_NEAR(centre.y, expected[i].y, 0.01);
    }
    EXPECT_EQ(menu->getChildren().at(3), layer->getSoundItem());
    EXPECT_NEAR(kAt.column, 870.0f, 0.01) << "the column's x follows the rate image's width";
    EXPECT_EQ(pixel(kAt.music), colourOf(MainScene::kMusicOnImage));
    EXPECT_FALSE(dialogShown());
    EXPECT_FALSE(layer->getResetDoneLabel()->isVisible());
}

TEST_F(TitleTest, StartPlaysTwoClicksAndCrossFadesIntoTheFirstRoomWithoutAnAdvert) {
    launchTitle();
    MainScene* layer = title();
    ASSERT_NE(layer, nullptr);
    const int writes = storeWrites();
    EXPECT_EQ(effectsOfTap(kAt.start), 2);

    auto* fade = dynamic_cast<ember::TransitionCrossFade*>(ember::Director::getInstance()->getRunningScene());
    ASSERT_NE(fade, nullptr);
    EXPECT_FLOAT_EQ(fade->getDuration(), 0.5f);
    seconds(0.6f);
    ember::Scene* scene = ember::Director::getInstance()->getRunningScene();
    Play_Level_1* first = nullptr;
    for (ember::Node* child : scene->getChildren()) {
        if (auto* room = dynamic_cast<Play_Level_1*>(child)) first = room;
    }
    ASSERT_NE(first, nullptr) << "the scene holds the first room";
    ASSERT_NE(bag(), nullptr);
    EXPECT_EQ(bag()->getParent(), first);
    EXPECT_EQ(advertsShown(), 0);
    EXPECT_EQ(storeWrites(), writes) << "starting saves nothing";
    EXPECT_TRUE(musicPlaying()) << "the music goes on into the rooms";
}

TEST_F(TitleTest, RatePlaysAClickGrantsTheHintsOnceAndOpensTheStorePageEveryTime) {
    launchTitle();
    EXPECT_EQ(effectsOfTap(kAt.rate), 1);
    EXPECT_EQ(savedInt("g_have_pinglun"), 1);
    EXPECT_EQ(savedInt("g_first_use"), 1);
    EXPECT_EQ(savedInt("g_tishishu"), 6) << "3 on first use and 3 for the rating";

    EXPECT_EQ(effectsOfTap(kAt.rate), 1);
    EXPECT_EQ(savedInt("g_tishishu"), 6) << "granted once";
    const std::vector<std::string> page(2, "https://store.example.com/cn/app/id5820376114?mt=8");
    EXPECT_EQ(host::UrlOpener::opened(), page);
    EXPECT_NE(title(), nullptr) << "the title stays";
}

TEST_F(TitleTest, SharePlaysAClickOpensTheShareMenuAndShowsItsAnswer) {
    launchTitle();
    const host::ShareService& service = host::ShareService::shared();
    EXPECT_EQ(effectsOfTap(kAt.share), 1);
    frames(1); // the answer comes on the main loop
    ASSERT_EQ(service.menuRequests().size(), 1u);
    EXPECT_EQ(service.menuRequests()[0].content[0].second, "Morvane 史上最难最神秘的密室逃生游戏");
    ember::Scene* scene = ember::Director::getInstance()->getRunningScene();
    auto* toast = dynamic_cast<ember::Label*>(scene->getChildByTag(Toast::kTextTag));
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->getString(), "分享成功");
    EXPECT_EQ(savedOnDisk().size(), 0u) << "sharing saves nothing";
}

TEST_F(TitleTest, ResetShowsAnAdvertThenTheDialogAndNoHidesItKeepingTheKeys) {
    seedSavedBool("l2chaidao", true);
    seedSavedInt("pro_100", 1);
    launchTitle();
    const int writes = storeWrites();
    EXPECT_EQ(effectsOfTap(kAt.reset), 0) << "the reset item plays no sound";
    EXPECT_EQ(advertsShown(), 1);
    EXPECT_TRUE(advertOnScreen());
    EXPECT_TRUE(dialogShown());
    EXPECT_EQ(pixel(ember::Vec2(480, 270)), 0xECE8D6u) << "the advert covers the dialog";
    if (const char* shots = std::getenv("EMBER_TEST_SHOTS"))
        writeShot(std::string(shots) + "/title-advert.png");

    tap(kAt.yes); // closes the advert and reaches nothing else
    EXPECT_FALSE(advertOnScreen());
    EXPECT_TRUE(dialogShown());
    EXPECT_TRUE(savedBool("l2chaidao"));
    if (const char* shots = std::getenv("EMBER_TEST_SHOTS"))
        writeShot(std::string(shots) + "/title-reset.png");

    // Pressed again, the advert shows again and the dialog stays.
    tap(kAt.reset);
    EXPECT_EQ(advertsShown(), 2);
    tap(kAt.no);
    EXPECT_TRUE(dialogShown());

    EXPECT_EQ(effectsOfTap(kAt.no), 0);
    EXPECT_FALSE(dialogShown());
    EXPECT_FALSE(title()->getResetDoneLabel()->isVisible());
    EXPECT_TRUE(savedBool("l2chaidao"));
    EXPECT_EQ(savedInt("pro_100"), 1);
    EXPECT_EQ(storeWrites(), writes) << "no saves nothing";

    // Hidden, the yes and no buttons take no touch.
    tap(kAt.yes);
    EXPECT_TRUE(savedBool("l2chaidao"));
}

TEST_F(TitleTest, YesWipesEveryKeyDurablyForgetsTheBagAndShowsTheNotice) {
    for (const char* key : {"l1_have_fire", "l2chaidao", "l3youhun0"})
        seedSavedBool(key, true);
    for (const char* key : {"pro_100", "g_first_use", "g_have_pinglun", "L2_rili_status"})
        seedSavedInt(key, 1);
    seedSavedInt("g_tishishu", 6);
    launchTitle();
    // A bag made by rooms before and detached with an item still flying in:
    // LeakSanitizer reports it if the reset forgets it with its actions.
    PropLayer* old = PropLayer::create();
    ASSERT_NE(old, nullptr);
    ASSERT_NE(old->getSlot(0), nullptr);
    old->retain(); // so no new bag can take its address

    tap(kAt.reset);
    tap(ember::Vec2(20, 20)); // closes the advert
    ASSERT_FALSE(advertOnScreen());
    const int writes = storeWrites();
    EXPECT_EQ(effectsOfTap(kAt.yes), 0);
    EXPECT_FALSE(dialogShown());
    EXPECT_EQ(savedOnDisk().size(), 0u) << "every key is gone from the disk: a kill now keeps the reset";
    EXPECT_EQ(storeWrites(), writes + 1);
    EXPECT_EQ(PropLayer::getBag(), nullptr);

    ember::Label* notice = title()->getResetDoneLabel();
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->getString(), "重置成功");
    seconds(1.0f);
    EXPECT_EQ(notice->getOpacity(), 255);
    seconds(2.5f);
    EXPECT_EQ(notice->getOpacity(), 0) << "faded out after about 3.3 s";
    EXPECT_EQ(notice->getParent(), title()) << "and kept in the tree";

    // A restart reads nothing back, and the first room gets a new, empty bag.
    EXPECT_TRUE(host::ProcessState::reset("host.UserDefaults"));
    EXPECT_FALSE(loadBool("l1_have_fire"));
    EXPECT_EQ(loadInt("g_tishishu"), 0);
    tap(kAt.start);
    seconds(0.6f);
    ASSERT_NE(bag(), nullptr);
    EXPECT_NE(bag(), old);
    EXPECT_EQ(slot(0), nullptr);
    old->release();
}

// A disk that keeps nothing: the reset says it failed, every time, and the
// game goes on as the next start will find it, with the saved game as it
// was and nothing of what could not be saved.
TEST_F(TitleTest, AResetThatCannotBeWrittenSaysSoAndKeepsTheSavedGame) {
    seedSavedBool("l2chaidao", true);
    seedSavedInt("pro_100", 1);
    launchTitle();
    host::testing::SyncFaultScope fullDisk(host::DataFolders::preferences(), ENOSPC);
    saveBool("l1_have_fire", true); // lost at the next start
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        tap(kAt.reset);
        closeAdvert();
        tap(kAt.yes);
        ember::Label* notice = title()->getResetDoneLabel();
        EXPECT_TRUE(notice->isVisible());
        EXPECT_EQ(notice->getString(), MainScene::kResetFailedText);
        seconds(1.0f);
        EXPECT_EQ(notice->getOpacity(), 255);
        EXPECT_TRUE(savedBool("l2chaidao"));
        EXPECT_EQ(savedInt("pro_100"), 1);
        EXPECT_TRUE(loadBool("l2chaidao")) << "the game in memory is the one on disk";
        EXPECT_EQ(loadInt("pro_100"), 1);
        EXPECT_FALSE(loadBool("l1_have_fire"));
        seconds(3.0f);
    }
    tap(kAt.start);
    seconds(0.6f);
    ASSERT_NE(slot(0), nullptr) << "the bag is the saved one";
    EXPECT_EQ(slot(0)->getPropId(), 100);
}

// A key of every room, of the bag and of the hints, still waiting in the
// legacy file of an older version of the game: none of them read yet.
struct LegacyKey {
    const char* key;
    const char* text;
    bool isBool;
};
const LegacyKey kLegacyKeys[] = {
    {"l1taomujian", "true", true},    // first room
    {"l2chaidao", "true", true},      // kitchen
    {"l3_cj_haveshao", "true", true}, // story
    {"l3weilingxian", "true", true},  // third room
    {"L2_rili_status", "2", false},   // kitchen's calendar
    {"pro_100", "1", false},          // the machete in the bag
    {"g_tishishu", "6", false},       {"g_first_use", "1", false},
};

class LegacyResetTest : public TitleTest {
protected:
    void TearDown() override {
        legacyFileStuck = false;
        TitleTest::TearDown();
    }
    static std::string legacyPath() { return host::DataFolders::caches() + "/UserDefault.xml"; }
    // Yes on the title's reset dialog, over a store and a legacy file.
    void resetOverLegacyFile() {
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<userDefaultRoot>\n";
        for (const LegacyKey& entry : kLegacyKeys)
            xml += std::string("<") + entry.key + ">" + entry.text + "</" + entry.key + ">\n";
        xml += "</userDefaultRoot>\n";
        ASSERT_TRUE(host::testing::writeFixture(legacyPath(), xml));
        seedSavedBool("l1_have_fire", true);
        launchTitle();
        tap(kAt.reset);
        tap(ember::Vec2(20, 20)); // closes the advert
        ASSERT_FALSE(advertOnScreen());
        tap(kAt.yes);
        ASSERT_TRUE(title()->getResetDoneLabel()->isVisible());
    }
    // After a kill: every room, the bag and the hints read as in a new game.
    void expectEveryKeyReadsAsNew() {
        EXPECT_TRUE(host::ProcessState::reset("host.UserDefaults"));
        EXPECT_FALSE(loadBool("l1_have_fire"));
        for (const LegacyKey& entry : kLegacyKeys) {
            if (entry.isBool)
                EXPECT_FALSE(loadBool(entry.key)) << entry.key;
            else
                EXPECT_EQ(loadInt(entry.key), 0) << entry.key;
        }
    }
};

TEST_F(LegacyResetTest, YesAlsoWipesTheKeysStillInTheLegacyFile) {
    ASSERT_NO_FATAL_FAILURE(resetOverLegacyFile());
    EXPECT_NE(access(legacyPath().c_str(), F_OK), 0) << "the legacy file is gone";
    EXPECT_EQ(savedOnDisk().size(), 0u) << "and nothing of it went into the store";
    expectEveryKeyReadsAsNew();

    // Started again, the kitchen shows its machete and the bag is empty.
    restartWith([] { return Play_Level_2::create(); });
    Play_Level_2* kitchen = roomAs<Play_Level_2>();
    ASSERT_NE(kitchen, nullptr);
    EXPECT_TRUE(kitchen->getMachetePick()->isVisible());
    ASSERT_NE(bag(), nullptr);
    EXPECT_EQ(slot(0), nullptr);
}

// The store is emptied before the legacy file goes: a kill in between must
// not bring the file's keys back.
TEST_F(LegacyResetTest, AKillBeforeTheLegacyFileIsGoneStillLeavesANewGame) {
    legacyFileStuck = true;
    ASSERT_NO_FATAL_FAILURE(resetOverLegacyFile());
    legacyFileStuck = false;
    EXPECT_EQ(access(legacyPath().c_str(), F_OK), 0) << "the removal failed";
    expectEveryKeyReadsAsNew();
}

TEST_F(TitleTest, TheMusicTogglePausesAndResumesTheMusicShowsItsStateAndSavesNothing) {
    launchTitle();
    ASSERT_TRUE(MainScene::isMusicOn());
    const int writes = storeWrites();
    EXPECT_EQ(effectsOfTap(kAt.music), 0) << "the toggle plays no sound";
    EXPECT_FALSE(MainScene::isMusicOn());
    EXPECT_FALSE(musicPlaying());
    EXPECT_TRUE(music()->paused());
    EXPECT_EQ(pixel(kAt.music), colourOf(MainScene::kMusicOffImage)) << "the speaker, muted";

    // A title made while it is off does not start it again.
    ASSERT_NE(MainScene::createScene(), nullptr);
    EXPECT_FALSE(musicPlaying());

    EXPECT_EQ(effectsOfTap(kAt.music), 0);
    EXPECT_TRUE(MainScene::isMusicOn());
    EXPECT_TRUE(musicPlaying()) << "resumed";
    EXPECT_EQ(pixel(kAt.music), colourOf(MainScene::kMusicOnImage));
    if (const char* shots = std::getenv("EMBER_TEST_SHOTS")) writeShot(std::string(shots) + "/title.png");

    // Off, the start leaves the music paused in the rooms.
    tap(kAt.music);
    tap(kAt.start);
    seconds(0.6f);
    ASSERT_NE(bag(), nullptr);
    EXPECT_FALSE(musicPlaying());
    EXPECT_EQ(storeWrites(), writes) << "the music flag is never saved";
    EXPECT_EQ(savedOnDisk().size(), 0u);
}

} // namespace
} // namespace gametest
