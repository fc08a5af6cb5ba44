/*
 * Builds the title screen and sends the player into the first room. init clears what the last
 * scene left, starts the advert and sharing services, and builds the cover, a five-item menu and a
 * hidden reset dialog. The start item detaches the bag, purges and fades to a new first room.
 * Reset asks for the advert and shows the dialog, whose yes button clears the saved game and shows
 * a fading result label. The music switch is a file-level flag that outlives the scene, and a
 * process-state reset sets it back to on.
 */
#include "game/MainScene.h"

#include "game/Base_Level.h"
#include "game/GameUtils.h"
#include "game/Play_Level_1.h"
#include "game/PropLayer.h"
#include "game/SavedKeys.h"
#include "game/ServiceGlue.h"

#include "ember/animation/ActionComposition.h"
#include "ember/animation/DelayTime.h"
#include "ember/animation/Fades.h"
#include "ember/audio/SimpleAudioEngine.h"
#include "ember/foundation/debug/Log.h"
#include "ember/foundation/events/EventListenerTouch.h"
#include "ember/graphics/director/Director.h"
#include "ember/graphics/events/EventDispatcher.h"
#include "ember/graphics/nodes/Scene.h"
#include "ember/graphics/sprites/Sprite.h"
#include "ember/text/Label.h"
#include "ember/widgets/Button.h"
#include "ember/widgets/Menu.h"
#include "ember/widgets/MenuItem.h"
#include "host/app/ProcessState.h"

#include <new>

namespace {

// At file scope, so the next title screen builds its switch in the same state; it starts on.
bool musicOn = true;

const char* const kClick = "sound/click.mp3";

// A created item whose picture did not load counts as a failure, so buildMenu's null check catches
// a missing picture as well as a failed create.
ember::MenuItemImage* makeItem(const char* image, const ember::MenuItem::Callback& callback) {
    ember::MenuItemImage* item = ember::MenuItemImage::create(image, image, callback);
    if (item && !item->getNormalImage()) {
        ember::log("title: cannot load %s", image);
        return nullptr;
    }
    return item;
}

} // namespace

bool MainScene::isMusicOn() {
    return musicOn;
}

ember::Scene* MainScene::createScene() {
    // preloadSounds is also called from init, but after the first run it returns at once.
    preloadSounds();
    ember::Scene* scene = ember::Scene::create();
    MainScene* title = scene ? MainScene::create() : nullptr;
    if (!title) return nullptr;
    scene->addChild(title);
    return scene;
}

MainScene* MainScene::create() {
    return ember::initAndAutorelease(new (std::nothrow) MainScene(), &MainScene::init);
}

MainScene::~MainScene() {
    // false removes only the listeners on this layer, such as the one addTouch registers, and
    // leaves its children's listeners alone.
    if (ember::EventDispatcher* dispatcher = ember::Director::getInstance()->getEventDispatcher())
        dispatcher->removeEventListenersForTarget(this, false);
}

bool MainScene::init() {
    // Whatever the previous scene left loaded or playing goes, as at a room
    // change.
    purgeCaches();
    stopAllSounds();
    if (!Layer::init()) return false;
    startAds();
    setupSharing();
    preloadSounds();

    const ember::Size visible = ember::Director::getInstance()->getVisibleSize();
    const float width = visible.width;
    const float height = visible.height;
    ember::Sprite* cover = ember::Sprite::create("UI/fengmian.png");
    if (!cover) {
        ember::log("title: cannot load UI/fengmian.png");
        return false;
    }
    cover->setPosition(width / 2, height / 2);
    addChild(cover, -1);
    // The title exists only when both the menu and the reset dialog are built.
    if (!buildMenu(width, height) || !buildResetDialog(width, height)) return false;
    addTouch();
    tellAboutTheSavedGameAtStart();
    return true;
}

bool MainScene::buildMenu(float width, float height) {
    using std::placeholders::_1;
    ember::MenuItemImage* start = makeItem("UI/ksyx.png", std::bind(&MainScene::onStartClicked, this, _1));
    ember::MenuItemImage* rate = makeItem("UI/pl.png", std::bind(&MainScene::onRateClicked, this, _1));
    ember::MenuItemImage* share = makeItem("UI/fx.png", std::bind(&MainScene::onShareClicked, this, _1));
    ember::MenuItemImage* reset = makeItem("UI/cz.png", std::bind(&MainScene::onResetClicked, this, _1));
    // The normal image shows the current state and the selected image the other one, so a pressed
    // item previews the switch.
    const char* normal = musicOn ? kMusicOnImage : kMusicOffImage;
    const char* selected = musicOn ? kMusicOffImage : kMusicOnImage;
    soundItem =
        ember::MenuItemImage::create(normal, selected, std::bind(&MainScene::onSoundClicked, this, _1));
    if (!start || !rate || !share || !reset || !soundItem || !soundItem->getNormalImage()) return false;

    // Item positions count from the menu's origin, which stands at
    // (width / 2, height / 3): the column of small items hangs off the
    // screen's right edge, 10 points in.
    start->setPosition(0, 0);
    start->setScale(0.5f);
    const ember::Size rateSize = rate->getContentSize();
    // With a width of 960 and rate 100 wide, columnX = 480 − 50 − 10 = 420, so rate's right edge
    // ends 10 points short of the screen's right edge.
    const float columnX = width / 2 - rateSize.width / 2 - 10;
    // The column steps down from y 115 by rate's height, each item offset by half its own height,
    // all relative to the menu's origin at height / 3.
    rate->setPosition(columnX, 115 - rateSize.height / 2);
    share->setPosition(columnX, 100 - rateSize.height - share->getContentSize().height / 2);
    reset->setPosition(columnX, -10 - rateSize.height - reset->getContentSize().height / 2);
    // With a height of 640 and an item 60 high, y = 320 + 60 − 10 = 370 above the origin at 213.3,
    // so the item lands near 583 on screen.
    soundItem->setPosition(share->getPositionX(), height / 2 + soundItem->getContentSize().height - 10);
    soundItem->setVisible(true);
    // With the music off nothing starts here; the switch pauses the music rather than stopping it.
    if (musicOn) EmberAudio::SimpleAudioEngine::getInstance()->playBackgroundMusic(kMusicFile, true);

    menu_ = ember::Menu::create({start, rate, share, soundItem, reset});
    if (!menu_) return false;
    menu_->setPositionY(height / 3);
    addChild(menu_, 0);
    return true;
}

bool MainScene::buildResetDialog(float width, float height) {
    resetDialog = ember::Sprite::create("UI/chongzhi.png");
    noButton = ember::ui::Button::create("UI/fou.png");
    yesButton = ember::ui::Button::create("UI/shi.png");
    resetDoneLabel =
        ember::Label::createWithSystemFont(kResetDoneText, "宋体", 24, ember::Size::ZERO,
                                           ember::TextHAlignment::LEFT, ember::TextVAlignment::TOP);
    // A missing dialog picture or label fails the whole title, not just the reset item.
    if (!resetDialog || !noButton || !yesButton || !resetDoneLabel) {
        ember::log("title: the reset dialog could not be made");
        return false;
    }
    const ember::Vec2 centre(width / 2, height / 2);
    resetDialog->setPosition(centre);
    resetDialog->setScale(1.2f);
    resetDialog->setVisible(false);
    addChild(resetDialog, kDialogZOrder);

    // With the centre at (480, 320), no lands at (530, 260) and yes at (430, 260).
    noButton->setPosition(centre + ember::Vec2(50, -60));
    noButton->setVisible(false);
    noButton->addClickEventListener([this](ember::Ref* sender) { onResetNoClicked(sender); });
    addChild(noButton, kDialogButtonZOrder);

    yesButton->setPosition(centre + ember::Vec2(-50, -60));
    yesButton->setVisible(false);
    yesButton->addClickEventListener([this](ember::Ref* sender) { onResetYesClicked(sender); });
    addChild(yesButton, kDialogButtonZOrder);

    resetDoneLabel->setPosition(centre);
    resetDoneLabel->setTextColor(ember::Color4B(255, 255, 255, 255));
    resetDoneLabel->setVisible(false);
    addChild(resetDoneLabel, kDialogZOrder);
    return true;
}

void MainScene::addTouch() {
    auto* listener = ember::EventListenerTouchOneByOne::create();
    // began returns true without swallowing, so this layer takes part in every touch and the menu
    // and buttons still receive it.
    listener->setSwallowTouches(false);
    listener->onTouchBegan = [](ember::Touch*, ember::Event*) { return true; };
    listener->onTouchMoved = [](ember::Touch*, ember::Event*) {};
    listener->onTouchEnded = [](ember::Touch*, ember::Event*) {};
    ember::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener,
                                                                                                 this);
}

void MainScene::onStartClicked(ember::Ref*) {
    playSound(kClick);
    playSound(kClick);
    if (PropLayer* bag = PropLayer::getBag()) {
        // cleanup is false, so the bag keeps its actions and scheduled work for when the first
        // room takes it.
        if (bag->getParent()) bag->removeFromParentAndCleanup(false);
    }
    // The same clean-up as a room change, done before the new scene is made.
    purgeCaches();
    stopAllSounds();

    ember::Scene* scene = ember::Scene::create();
    Play_Level_1* room = scene ? Play_Level_1::create() : nullptr;
    // On failure the title stays, with its menu still working.
    if (!room) {
        // Better the title than an empty screen with no way out.
        ember::log("start: the first room could not be made");
        return;
    }
    scene->addChild(room);
    // The same cross-fade as every room change.
    Base_Level::presentRoomScene(scene);
}

void MainScene::onRateClicked(ember::Ref*) {
    playSound(kClick);
    rateGame();
}

void MainScene::onShareClicked(ember::Ref*) {
    playSound(kClick);
    shareGame();
}

void MainScene::onResetClicked(ember::Ref*) {
    // The advert is asked for before the dialog appears.
    showInterstitialAd();
    showResetDialog(true);
}

void MainScene::onSoundClicked(ember::Ref*) {
    // The item is never disabled: what shows is its normal image, the
    // speaker's state; the disabled slot keeps the other picture.
    EmberAudio::SimpleAudioEngine* audio = EmberAudio::SimpleAudioEngine::getInstance();
    musicOn = !musicOn;
    // The hook puts the flag back to on when the process state is reset, so the next title starts
    // with music.
    host::ProcessState::add("game.MusicOn", [] { musicOn = true; });
    soundItem->setDisabledImage(ember::Sprite::create(musicOn ? kMusicOffImage : kMusicOnImage));
    soundItem->setNormalImage(ember::Sprite::create(musicOn ? kMusicOnImage : kMusicOffImage));
    // Pause and resume keep the track's place instead of restarting it.
    if (musicOn) {
        audio->resumeBackgroundMusic();
    } else {
        audio->pauseBackgroundMusic();
    }
}

void MainScene::onResetNoClicked(ember::Ref*) {
    // Clicks that arrive while the dialog is hidden are ignored.
    if (!noButton->isVisible()) return;
    showResetDialog(false);
}

void MainScene::onResetYesClicked(ember::Ref*) {
    if (!yesButton->isVisible()) return;
    // clearSavedGame's result picks the label's text: done or failed.
    const bool reset = clearSavedGame();
    showResetDialog(false);
    resetDoneLabel->setString(reset ? kResetDoneText : kResetFailedText);
    resetDoneLabel->setVisible(true);
    // Stopping a running fade lets a second reset restart the timing: 0.1 s in, 3 s shown, 0.2 s
    // out, 3.3 s in all.
    resetDoneLabel->stopAllActions();
    resetDoneLabel->runAction(ember::Sequence::create(
        ember::FadeIn::create(0.1f), ember::DelayTime::create(3.0f), ember::FadeOut::create(0.2f), nullptr));
}

// The dialog and both buttons change together, which keeps the yes and no guards in step with what
// shows.
void MainScene::showResetDialog(bool shown) {
    if (shown) {
        resetDialog->setVisible(true);
        yesButton->setVisible(true);
        noButton->setVisible(true);
    } else {
        yesButton->setVisible(false);
        noButton->setVisible(false);
        resetDialog->setVisible(false);
    }
}
