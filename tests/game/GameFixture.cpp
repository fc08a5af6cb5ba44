/*
 * Implements the GameTest fixture that the game tests share. Each case resets process state,
 * points the data folders at its own temporary folder, and launches a headless Program. That
 * program starts at the real title, at a given room maker, or at a TestRoom built from a RoomPlan.
 * Input helpers turn scene points, whose y grows upward, into the program's coordinates, where y
 * grows downward. The saved-state helpers read the store file back from disk, so they see only
 * flushed values. A renameat interposer counts those flushes for storeWrites, and the pixel and
 * screenshot helpers read one capture of the frame.
 */
#include "tests/game/GameFixture.h"

#include "game/DaoJu_Pick.h"
#include "game/GameUtils.h"
#include "game/InterstitialObj.h"
#include "game/MainScene.h"
#include "game/Prop.h"
#include "game/PropLayer.h"
#include "game/SavedKeys.h"
#include "game/ServiceGlue.h"

#include "ember/animation/TransitionScene.h"
#include "ember/foundation/config/UserDefault.h"
#include "ember/foundation/events/EventListenerTouch.h"
#include "ember/foundation/events/Touch.h"
#include "ember/foundation/files/FileUtils.h"
#include "ember/graphics/director/Director.h"
#include "ember/graphics/events/EventDispatcher.h"
#include "ember/graphics/nodes/Scene.h"
#include "ember/graphics/sprites/Sprite.h"
#include "ember/graphics/view/GLView.h"
#include "host/ads/AdBannerView.h"
#include "host/ads/AdInterstitial.h"
#include "host/app/Alerts.h"
#include "host/app/PngWriter.h"
#include "host/app/ProcessState.h"
#include "host/app/UrlOpener.h"
#include "host/defaults/UserDefaults.h"
#include "host/files/DataFolders.h"
#include "host/share/ShareService.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

// The tests hear what the game plays. Run outside ctest, with no variable
// set, the binary still takes OpenAL Soft's null driver and the project's
// configuration as ctest gives them: on a machine without a sound device the
// game's sound would be off, and on one with a device the tests would play
// aloud. Set before main, before anything opens a device.
namespace {
struct NullSoundDevice {
    NullSoundDevice() {
        // An overwrite flag of 0 keeps any value already given by ctest or the user.
        setenv("ALSOFT_DRIVERS", "null", 0);
        setenv("ALSOFT_CONF", EMBER_TEST_ALSOFT_CONF, 0);
    }
};
// A namespace-scope object is constructed during static initialisation, before main runs.
const NullSoundDevice nullSoundDevice;
} // namespace

// Every rename in this binary is counted on its way to the C library: the
// store reaches the disk by renaming its temporary file over the old one, so
// renames onto the store file count its flushes.
namespace {
// This counter is never reset, so tests compare storeWrites before and after an action.
int storeRenames = 0;
const char* const kStoreFile = "com.morvane.game.plist";

bool endsWith(const char* text, const char* suffix) {
    const size_t length = std::strlen(text);
    const size_t suffixLength = std::strlen(suffix);
    return length >= suffixLength && std::strcmp(text + length - suffixLength, suffix) == 0;
}
} // namespace

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    using Rename = int (*)(int, const char*, int, const char*);
    // The C library's own renameat is looked up once, on the first call.
    static Rename real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "renameat"));
    // The destination is matched by suffix, so renames into any folder count. A null destination
    // is not counted.
    if (to && endsWith(to, kStoreFile)) ++storeRenames;
    return real ? real(fromFolder, from, toFolder, to) : -1;
}

namespace gametest {

namespace {
// The one application object, made before main as the game's is.
GameTestApp theApplication;

// These are the design resolution, also used to flip y for input and to place the bag slots.
constexpr float kDesignWidth = 960.0f;
constexpr float kDesignHeight = 540.0f;

const char* const kSearchFolders[] = {"SelectLevel", "Level_1", "Game_Level_2", "Game_Level_3", "L_6",
                                      "Man2",        "RenWu",   "Music",        "music_new",    "OtherLayer"};
} // namespace

// Counts the TestRooms that were created successfully since SetUp last set it to zero.
int TestRoom::made = 0;

GameTestApp& application() {
    return theApplication;
}

// When init fails, the room is deleted and is not counted. When it succeeds, the room is
// autoreleased, so its new parent takes ownership.
TestRoom* TestRoom::create(const RoomPlan& plan) {
    TestRoom* room = new (std::nothrow) TestRoom(plan);
    if (!room) return nullptr;
    if (!room->init()) {
        delete room;
        return nullptr;
    }
    room->autorelease();
    ++made;
    return room;
}

bool TestRoom::init() {
    if (!Layer::init()) return false;
    setName(plan_.name);
    const ember::Size visible = ember::Director::getInstance()->getVisibleSize();
    // A missing background image leaves the room without one rather than failing it. A pick that
    // cannot be made does fail init.
    if (ember::Sprite* background = ember::Sprite::create(plan_.background)) {
        background->setPosition(visible.width / 2, visible.height / 2);
        addChild(background, 0);
    }
    for (const RoomPlan::Pick& pick : plan_.picks) {
        DaoJu_Pick* item = DaoJu_Pick::create(pick.image, pick.id, pick.key);
        if (!item) return false;
        item->setPosition(pick.position);
        addChild(item, 11);
        picks_.push_back(item);
    }
    auto* listener = ember::EventListenerTouchOneByOne::create();
    // Returning true claims the touch, which is what lets onTouchEnded receive it. Every touch
    // that begins is counted.
    listener->onTouchBegan = [this](ember::Touch*, ember::Event*) {
        ++touchesSeen_;
        return true;
    };
    listener->onTouchEnded = [this](ember::Touch* touch, ember::Event*) {
        const ember::Vec2 at = touch->getLocation();
        for (const RoomPlan::UseSpot& spot : plan_.spots) {
            if (!spot.area.containsPoint(at)) continue;
            SaveBatch batch;
            if (useSelectedProp(spot.id)) saveBool(spot.flag.c_str(), true);
        }
        for (const RoomPlan::Exit& exit : plan_.exits) {
            if (!exit.area.containsPoint(at)) continue;
            // An exit requests exit.changes room changes for one touch. With changes = 2, for
            // example, changeRoom is called twice, each time with a new "kitchen" plan copied into
            // the maker.
            for (int i = 0; i < exit.changes; ++i) {
                RoomPlan next;
                next.name = "kitchen";
                next.background = "2/cj3.png";
                changeRoom([next] { return TestRoom::create(next); }, exit.advert);
            }
        }
    };
    ember::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener,
                                                                                                 this);
    // Only a positive delay schedules the exit, and scheduleOnce fires it a single time.
    if (plan_.timedExitSeconds > 0)
        scheduleOnce(schedule_selector(TestRoom::onTimedExit), plan_.timedExitSeconds);
    return true;
}

void TestRoom::onTimedExit(float) {
    ++timedExits_;
    RoomPlan next;
    next.name = "kitchen";
    next.background = "2/cj3.png";
    changeRoom([next] { return TestRoom::create(next); }, true);
}

void GameTestApp::initGLContextAttrs() {
    ember::GLView::setGLContextAttrs({8, 8, 8, 8, 24, 8});
}

bool GameTestApp::applicationDidFinishLaunching() {
    // At the title the real delegate does all the setup. Otherwise the view, search paths and
    // frame rate are set here, and firstScene takes precedence over the firstRoom plan. Launching
    // fails if there is no view or no scene or room.
    if (startAtTitle) return AppDelegate::applicationDidFinishLaunching();
    ember::Director* director = ember::Director::getInstance();
    ember::GLView* view = director->getOpenGLView();
    if (!view) return false;
    view->setDesignResolutionSize(kDesignWidth, kDesignHeight, ember::ResolutionPolicy::FIXED_HEIGHT);
    for (const char* folder : gametest::kSearchFolders)
        ember::FileUtils::getInstance()->addSearchPath(folder);
    director->setDisplayStats(false);
    director->setAnimationInterval(1.0 / 60);
    ember::Scene* scene = ember::Scene::create();
    ember::Node* room = firstScene ? firstScene() : TestRoom::create(firstRoom);
    if (!scene || !room) return false;
    scene->addChild(room);
    director->runWithScene(scene);
    return true;
}

void GameTest::SetUp() {
    // The per-case temporary folder must exist, or DataFolders::setUp below would have nothing to
    // point at.
    ASSERT_FALSE(data_.path().empty());
    // Each case starts as a fresh process does: the adverts start and are
    // counted from nothing, the music is on, the sounds load, the services
    // have recorded nothing, and the legacy key file is looked for in this
    // case's data folder.
    host::ProcessState::resetAll();
    ASSERT_TRUE(host::DataFolders::setUp(data_.path()));
    TestRoom::made = 0;
}

void GameTest::TearDown() {
    // Stops a program that the test left running and expects an exit code of 0. The reset then
    // keeps this case's state out of the next case.
    if (program_) {
        EXPECT_EQ(program_->stop(), 0);
    }
    program_.reset();
    host::ProcessState::resetAll();
}

void GameTest::seedSavedInt(const std::string& key, int64_t value) {
    host::UserDefaults::standard().setInteger(key, value);
    // The value is flushed at once because start resets host.UserDefaults and the program reopens
    // the store from disk.
    ASSERT_TRUE(host::UserDefaults::standard().synchronize());
}

void GameTest::seedSavedBool(const std::string& key, bool value) {
    host::UserDefaults::standard().setBool(key, value);
    ASSERT_TRUE(host::UserDefaults::standard().synchronize());
}

// The application object is shared by the whole binary. Each launch helper therefore sets every
// start option, so settings from a previous launch cannot leak into this one.
void GameTest::launch(const RoomPlan& plan) {
    application().firstRoom = plan;
    application().firstScene = nullptr;
    application().startAtTitle = false;
    start();
}

void GameTest::launchTitle() {
    application().firstScene = nullptr;
    application().startAtTitle = true;
    start();
}

void GameTest::launchWith(const Base_Level::RoomMaker& first) {
    application().firstScene = first;
    application().startAtTitle = false;
    start();
}

void GameTest::restartWith(const Base_Level::RoomMaker& first) {
    // The running program is stopped first, so it flushes before the next one reads the store. An
    // empty maker restarts at the title.
    if (program_) {
        ASSERT_EQ(program_->stop(), 0);
        program_.reset();
    }
    if (first)
        launchWith(first);
    else
        launchTitle();
}

void GameTest::start() {
    // The program opens the store as a restarted game would.
    host::ProcessState::reset("host.UserDefaults");
    ProgramOptions options;
    options.headless = true;
    options.dataDir = data_.path();
    options.resourcesDir = MORVANE_BUNDLE_DIR;
    program_ = std::make_unique<Program>(options);
    std::string error;
    ASSERT_TRUE(program_->launch(&error)) << error;
    // Two frames run so the first scene is on screen before the test acts.
    program_->step(2);
}

void GameTest::press(const ember::Vec2& point) {
    // Flips y from scene coordinates. For example, a scene y of 216 becomes 540 − 216 = 324.
    program_->press(point.x, kDesignHeight - point.y);
}

void GameTest::drag(const ember::Vec2& point) {
    program_->drag(point.x, kDesignHeight - point.y);
}

// Each event is followed by its own frame, so the press, the two drags and the release are handled
// one at a time.
void GameTest::swipe(const ember::Vec2& from, const ember::Vec2& to) {
    press(from);
    program_->step(1);
    drag((from + to) * 0.5f);
    program_->step(1);
    drag(to);
    program_->step(1);
    release(to);
    program_->step(1);
}

void GameTest::release(const ember::Vec2& point) {
    program_->release(point.x, kDesignHeight - point.y);
}

// The frame between press and release delivers the two events in separate frames, as a real tap
// would.
void GameTest::tap(const ember::Vec2& point) {
    press(point);
    program_->step(1);
    release(point);
    program_->step(1);
}

Base_Level* GameTest::room() const {
    ember::Scene* scene = ember::Director::getInstance()->getRunningScene();
    // During a transition the incoming scene is searched, so room() reports the destination as
    // soon as a change starts.
    if (auto* fade = dynamic_cast<ember::TransitionScene*>(scene)) scene = fade->getInScene();
    if (!scene) return nullptr;
    for (ember::Node* child : scene->getChildren()) {
        if (auto* level = dynamic_cast<Base_Level*>(child)) return level;
    }
    return nullptr;
}

TestRoom* GameTest::testRoom() const {
    return dynamic_cast<TestRoom*>(room());
}

int GameTest::advertsShown() const {
    host::AdInterstitial* advert = InterstitialObj::sharedInterstitialObj()->interstitial();
    // Reports 0 while the game holds no interstitial.
    return advert ? advert->shownCount() : 0;
}

bool GameTest::advertOnScreen() const {
    host::AdInterstitial* advert = InterstitialObj::sharedInterstitialObj()->interstitial();
    return advert && advert->isPresented();
}

void GameTest::closeAdvert() {
    tap(ember::Vec2(480, 60));
}

PropLayer* GameTest::bag() const {
    return PropLayer::getBag();
}

Prop* GameTest::slot(int index) const {
    return bag() ? bag()->getSlot(index) : nullptr;
}

host::PlistValue GameTest::savedOnDisk() const {
    host::PlistValue root;
    const std::string path = host::DataFolders::preferences() + "/" + kStoreFile;
    // If the file cannot be read, an empty value is returned. savedInt then gives 0 and savedBool
    // gives false, the same as for a missing key.
    if (!host::readPropertyListFile(path, root)) return host::PlistValue();
    return root;
}

bool GameTest::hasSavedKey(const std::string& key) const {
    return savedOnDisk().find(key) != nullptr;
}

int64_t GameTest::savedInt(const std::string& key) const {
    const host::PlistValue root = savedOnDisk();
    const host::PlistValue* value = root.find(key);
    return value ? value->integerValue() : 0;
}

bool GameTest::savedBool(const std::string& key) const {
    const host::PlistValue root = savedOnDisk();
    const host::PlistValue* value = root.find(key);
    return value && value->booleanValue();
}

int GameTest::storeWrites() const {
    return storeRenames;
}

std::vector<uint8_t> GameTest::capture(int* width, int* height) const {
    return program_->capture(width, height);
}

uint32_t GameTest::pixel(const ember::Vec2& point) const {
    int width = 0;
    int height = 0;
    const std::vector<uint8_t> rgba = capture(&width, &height);
    const int x = static_cast<int>(point.x);
    // The capture's rows run top first, so y is flipped. For example, with height 540, a point at
    // y 370 reads row 169.
    const int y = height - 1 - static_cast<int>(point.y);
    if (rgba.empty() || x < 0 || y < 0 || x >= width || y >= height) return 0;
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    // Returns the colour as 0xRRGGBB with alpha dropped. An empty capture or a point outside it
    // returns 0.
    return (uint32_t{rgba[at]} << 16) | (uint32_t{rgba[at + 1]} << 8) | uint32_t{rgba[at + 2]};
}

bool GameTest::writeShot(const std::string& path) const {
    int width = 0;
    int height = 0;
    const std::vector<uint8_t> rgba = capture(&width, &height);
    return !rgba.empty() && host::writePng(path, rgba.data(), width, height);
}

// Slots fill columns of five from the right. For example, k = 7 falls in column 1, row 2, giving x
// = 960 − 66 − 80 = 814 and y = 468 − 132 = 336.
ember::Vec2 slotCentre(int k) {
    return ember::Vec2(kDesignWidth - 66.0f * static_cast<float>(k / 5) - 80.0f,
                       468.0f - 66.0f * static_cast<float>(k % 5));
}

} // namespace gametest
