#include "ember/animation/TransitionCrossFade.h"

#include "ember/animation/DelayTime.h"
#include "ember/foundation/config/Configuration.h"
#include "ember/graphics/actions/ActionManager.h"
#include "ember/foundation/events/EventCustom.h"
#include "ember/foundation/events/EventListenerCustom.h"
#include "ember/graphics/events/EventDispatcher.h"
#include "ember/graphics/nodes/Layer.h"
#include "ember/graphics/nodes/LayerColor.h"
#include "ember/graphics/sprites/Sprite.h"
#include "ember/graphics/nodes/RenderTexture.h"
#include "host/app/ProcessState.h"
#include "tests/support/DirectorPixelTest.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace ember {
namespace {

using test::Rgba;

// A recording scene filled with one opaque colour.
Scene* colouredScene(const std::string& name, const Color4B& colour, std::vector<std::string>* trace) {
    Scene* scene = test::RecordingScene::create(name, trace);
    scene->addChild(LayerColor::create(colour));
    return scene;
}

long countOf(const std::vector<std::string>& trace, const std::string& entry) {
    return std::count(trace.begin(), trace.end(), entry);
}

// The trace without the scenes' renders.
std::vector<std::string> lifeCycleOf(const std::vector<std::string>& trace) {
    std::vector<std::string> calls;
    for (const std::string& entry : trace) {
        if (entry.find(".render") == std::string::npos) calls.push_back(entry);
    }
    return calls;
}

class TransitionCrossFadeTest : public test::DirectorPixelTest {
protected:
    void SetUp() override {
        DirectorPixelTest::SetUp();
        if (IsSkipped()) return;
        red_ = colouredScene("red", Color4B(255, 0, 0, 255), &trace_);
        blue_ = colouredScene("blue", Color4B(0, 0, 255, 255), &trace_);
        blue_->retain(); // waits for its transition beyond the first frame
        director()->runWithScene(red_);
        tick();
        trace_.clear();
    }

    void TearDown() override {
        if (blue_) blue_->release();
        DirectorPixelTest::TearDown();
    }

    Rgba centre() const { return pixel(width_ / 2, height_ / 2); }

    // The outgoing picture's sprite: the layer's second render texture.
    Sprite* outgoingSprite(TransitionCrossFade* fade) const {
        Node* layer = fade->getChildByTag(TransitionCrossFade::FADE_LAYER_TAG);
        if (!layer || layer->getChildrenCount() != 2) return nullptr;
        return static_cast<RenderTexture*>(layer->getChildren().at(1))->getSprite();
    }

    std::vector<std::string> trace_;
    Scene* red_ = nullptr;
    Scene* blue_ = nullptr;
};

// Frame by frame with 1/8 s frames and a 0.5 s fade: entered at F, fade
// progress 0 at F+1 and 0.5 at F+3, finished at F+5, handed over at F+6.
TEST_F(TransitionCrossFadeTest, FadesTheOutgoingPictureOverTheIncomingOneAndHandsOver) {
    TransitionCrossFade* fade = TransitionCrossFade::create(0.5f, blue_);
    ASSERT_NE(fade, nullptr);
    fade->retain(); // looked at after the director let it go
    EXPECT_EQ(fade->getOutScene(), red_);
    director()->replaceScene(fade);
    EventDispatcher* dispatcher = director()->getEventDispatcher();

    tick(); // F
    EXPECT_EQ(director()->getRunningScene(), fade);
    EXPECT_FALSE(dispatcher->isEnabled());
    EXPECT_EQ(trace_, (std::vector<std::string>{"red.onExitTransitionDidStart", "blue.onEnter"}));
    EXPECT_TRUE(centre().near({255, 0, 0, 255})) << centre();
    Sprite* outgoing = outgoingSprite(fade);
    ASSERT_NE(outgoing, nullptr);

    tick(); // F+1: progress 0
    EXPECT_EQ(outgoing->getOpacity(), 255);
    tick();
    tick(); // F+3: progress 0.5
    EXPECT_EQ(outgoing->getOpacity(), 127);
    EXPECT_TRUE(centre().near({127, 0, 128, 191}, 3)) << centre(); // alpha blends too
    shot("crossfade-midpoint");

    tick();
    tick(); // F+5: the fade ends, the hand-over is armed
    EXPECT_EQ(director()->getRunningScene(), fade);
    EXPECT_FALSE(dispatcher->isEnabled());
    EXPECT_TRUE(centre().near({0, 0, 255, 255})) << centre();

    tick(); // F+6: the incoming scene takes over without a second enter
    EXPECT_EQ(director()->getRunningScene(), blue_);
    EXPECT_TRUE(dispatcher->isEnabled());
    EXPECT_EQ(fade->getChildByTag(TransitionCrossFade::FADE_LAYER_TAG), nullptr);
    EXPECT_EQ(countOf(trace_, "blue.onEnter"), 1);
    EXPECT_EQ(countOf(trace_, "blue.onEnterTransitionDidFinish"), 1);
    EXPECT_EQ(countOf(trace_, "red.onExit"), 1);
    EXPECT_EQ(countOf(trace_, "red.cleanup"), 1);
    EXPECT_TRUE(red_->isVisible());
    EXPECT_TRUE(centre().near({0, 0, 255, 255})) << centre();
    fade->release();
}

TEST_F(TransitionCrossFadeTest, EventsReachNoListenerWhileItRuns) {
    int heard = 0;
    auto* listener = EventListenerCustom::create("probe", [&heard](EventCustom*) { ++heard; });
    director()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    EventCustom probe("probe");
    director()->replaceScene(TransitionCrossFade::create(0.25f, blue_));
    for (int frame = 0; frame < 4; ++frame) {
        tick();
        director()->getEventDispatcher()->dispatchEvent(&probe);
    }
    EXPECT_EQ(heard, 0);
    tick();
    ASSERT_EQ(director()->getRunningScene(), blue_);
    director()->getEventDispatcher()->dispatchEvent(&probe);
    EXPECT_EQ(heard, 1);
}

// Cut short by another scene mid-fade, the fade stops with it: its finish
// never hands the director back to its incoming scene later, and no action
// of it stays behind (the action manager would keep its sprite alive).
TEST_F(TransitionCrossFadeTest, ACrossFadeReplacedMidFadeNeverFinishesLater) {
    TransitionCrossFade* fade = TransitionCrossFade::create(0.5f, blue_);
    ASSERT_NE(fade, nullptr);
    director()->replaceScene(fade);
    tick();
    tick(); // mid-fade
    Sprite* outgoing = outgoingSprite(fade);
    ASSERT_NE(outgoing, nullptr);
    outgoing->retain();
    Scene* green = colouredScene("green", Color4B(0, 255, 0, 255), &trace_);
    director()->replaceScene(green);
    for (int frame = 0; frame < 8; ++frame)
        tick();
    EXPECT_EQ(director()->getRunningScene(), green);
    EXPECT_EQ(director()->getActionManager()->getNumberOfRunningActionsInTarget(outgoing), 0u);
    EXPECT_TRUE(centre().near({0, 255, 0, 255})) << centre();
    outgoing->release();
}

// Entered a second time and then exited once, such a scene would be left
// behind not running: no updates, no touches, nothing drawn.
TEST_F(TransitionCrossFadeTest, AFadeIntoASceneThatRunsAlreadyIsRefused) {
    TransitionCrossFade* made = nullptr;
    std::vector<std::string> lines =
        test::captureLog([&] { made = TransitionCrossFade::create(0.5f, red_); });
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(lines.size(), 1u);
    if (made) director()->replaceScene(made);
    for (int frame = 0; frame < 8; ++frame)
        tick();
    EXPECT_EQ(director()->getRunningScene(), red_);
    EXPECT_TRUE(red_->isRunning());

    // The scene a running cross-fade brings in runs too.
    director()->replaceScene(TransitionCrossFade::create(0.5f, blue_));
    tick();
    ASSERT_TRUE(blue_->isRunning());
    lines = test::captureLog([&] { made = TransitionCrossFade::create(0.5f, blue_); });
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(lines.size(), 1u);
    if (made) director()->replaceScene(made);
    for (int frame = 0; frame < 8; ++frame)
        tick();
    EXPECT_EQ(director()->getRunningScene(), blue_);
    EXPECT_TRUE(blue_->isRunning());
    EXPECT_EQ(countOf(trace_, "blue.onEnter"), 1);
}

// A cross-fade handed over after the scenes changed since it was made would
// enter a running scene a second time and exit one that no longer runs,
// leaving the running scene never exited. The director refuses it with one
// log line; the running scene goes on untouched.
TEST_F(TransitionCrossFadeTest, ACrossFadeThatNoLongerFitsTheRunningSceneIsRefused) {
    enum class Since { IncomingRuns, OutgoingReplaced, FadeRan };
    for (Since since : {Since::IncomingRuns, Since::OutgoingReplaced, Since::FadeRan}) {
        SCOPED_TRACE(static_cast<int>(since));
        Scene* old = colouredScene("old", Color4B(255, 0, 0, 255), &trace_);
        Scene* next = colouredScene("next", Color4B(0, 0, 255, 255), &trace_);
        next->retain();
        director()->replaceScene(old);
        tick();
        Scene* other = colouredScene("other", Color4B(0, 255, 0, 255), &trace_);
        TransitionCrossFade* fade = TransitionCrossFade::create(0.25f, next);
        ASSERT_NE(fade, nullptr);
        fade->retain();
        switch (since) {
        case Since::IncomingRuns:
            director()->replaceScene(next);
            break;
        case Since::OutgoingReplaced:
            director()->replaceScene(other);
            break;
        case Since::FadeRan:
            director()->replaceScene(fade);
            break;
        }
        for (int frame = 0; frame < 8; ++frame)
            tick();
        Scene* running = director()->getRunningScene();
        ASSERT_EQ(running, since == Since::OutgoingReplaced ? other : next);

        trace_.clear();
        std::vector<std::string> lines = test::captureLog([&] { director()->replaceScene(fade); });
        EXPECT_EQ(lines.size(), 1u);
        for (int frame = 0; frame < 8; ++frame)
            tick();
        EXPECT_EQ(director()->getRunningScene(), running);
        EXPECT_TRUE(running->isRunning());
        EXPECT_TRUE(director()->getEventDispatcher()->isEnabled());
        EXPECT_TRUE(centre().near(running == other ? Rgba{0, 255, 0, 255} : Rgba{0, 0, 255, 255}))
            << centre();
        EXPECT_EQ(lifeCycleOf(trace_), std::vector<std::string>{}) << "no scene entered or exited";
        fade->release();
        next->release();
    }
}

// A second cross-fade asked for while the first runs (mid-fade, or with the
// first one's hand-over already armed) is the one that lands; every scene is
// entered once and exited once, the last one not at all.
TEST_F(TransitionCrossFadeTest, TheNewestOfTwoCrossFadesWins) {
    for (int framesBefore : {2, 6}) {
        SCOPED_TRACE(framesBefore);
        Scene* first = colouredScene("first", Color4B(255, 0, 0, 255), &trace_);
        Scene* second = colouredScene("second", Color4B(0, 0, 255, 255), &trace_);
        Scene* third = colouredScene("third", Color4B(0, 255, 0, 255), &trace_);
        second->retain();
        third->retain();
        director()->replaceScene(first);
        tick();
        trace_.clear();
        director()->replaceScene(TransitionCrossFade::create(0.5f, second));
        for (int frame = 0; frame < framesBefore; ++frame)
            tick();
        ASSERT_NE(director()->getRunningScene(), second);
        director()->replaceScene(TransitionCrossFade::create(0.5f, third));
        for (int frame = 0; frame < 12; ++frame)
            tick();

        EXPECT_EQ(director()->getRunningScene(), third);
        EXPECT_TRUE(director()->getEventDispatcher()->isEnabled());
        EXPECT_TRUE(centre().near({0, 255, 0, 255})) << centre();
        EXPECT_EQ(countOf(trace_, "first.onExit"), 1);
        EXPECT_EQ(countOf(trace_, "second.onEnter"), 1);
        EXPECT_EQ(countOf(trace_, "second.onExit"), 1);
        EXPECT_FALSE(second->isRunning());
        EXPECT_EQ(countOf(trace_, "third.onEnter"), 1);
        EXPECT_EQ(countOf(trace_, "third.onEnterTransitionDidFinish"), 1);
        EXPECT_EQ(countOf(trace_, "third.onExit"), 0);
        EXPECT_TRUE(third->isRunning());
        second->release();
        third->release();
    }
}

// Cut short by a plain scene or by the director's end, a cross-fade exits
// and cleans up the scene it brought in: nothing of it runs on, and no
// action of it stays in the action manager (which its node would keep alive,
// and be kept alive by).
TEST_F(TransitionCrossFadeTest, ACrossFadeCutShortExitsAndCleansUpItsIncomingScene) {
    for (bool directorEnds : {false, true}) {
        SCOPED_TRACE(directorEnds ? "the director ends" : "a plain scene replaces it");
        Scene* first = colouredScene("first", Color4B(255, 0, 0, 255), &trace_);
        Scene* second = colouredScene("second", Color4B(0, 0, 255, 255), &trace_);
        second->retain();
        Node* busy = Layer::create();
        busy->retain();
        second->addChild(busy);
        busy->runAction(DelayTime::create(60.0f));
        director()->replaceScene(first);
        tick();
        director()->replaceScene(TransitionCrossFade::create(0.5f, second));
        tick();
        tick(); // mid-fade
        ASSERT_TRUE(second->isRunning());
        trace_.clear();
        if (directorEnds) {
            director()->purgeDirector();
            PoolManager::getInstance()->getCurrentPool()->clear();
        } else {
            director()->replaceScene(colouredScene("plain", Color4B(0, 255, 0, 255), &trace_));
            tick();
        }
        EXPECT_FALSE(second->isRunning());
        EXPECT_EQ(countOf(trace_, "second.onExit"), 1);
        EXPECT_EQ(countOf(trace_, "second.onEnterTransitionDidFinish"), 0);
        EXPECT_GE(countOf(trace_, "second.cleanup"), 1);
        EXPECT_EQ(countOf(trace_, "first.onExit"), 1);
        EXPECT_GE(countOf(trace_, "first.cleanup"), 1);
        EXPECT_EQ(busy->getNumberOfRunningActions(), 0u);
        busy->removeFromParent();
        busy->release();
        second->release();
    }
}

// A fade that cannot run its course is a cut: the incoming scene takes over
// at once, with input back on.
TEST_F(TransitionCrossFadeTest, ADurationThatIsNotPositiveAndFiniteIsACut) {
    for (float duration : {-1.0f, 0.0f, std::numeric_limits<float>::infinity(), std::nanf("")}) {
        SCOPED_TRACE(duration);
        director()->replaceScene(colouredScene("first", Color4B(255, 0, 0, 255), &trace_));
        tick();
        trace_.clear();
        Scene* second = colouredScene("second", Color4B(0, 0, 255, 255), &trace_);
        director()->replaceScene(TransitionCrossFade::create(duration, second));
        for (int frame = 0; frame < 3; ++frame)
            tick();
        EXPECT_EQ(director()->getRunningScene(), second);
        EXPECT_TRUE(director()->getEventDispatcher()->isEnabled());
        EXPECT_EQ(countOf(trace_, "second.onEnter"), 1);
        EXPECT_EQ(countOf(trace_, "first.onExit"), 1);
    }
}

TEST_F(TransitionCrossFadeTest, MadeWithoutASceneIsRefusedAndWithoutARunningSceneFadesFromAnEmptyOne) {
    EXPECT_EQ(TransitionCrossFade::create(0.5f, nullptr), nullptr);
    host::ProcessState::resetAll(); // no running scene now
    Scene* scene = Scene::create();
    TransitionCrossFade* fade = TransitionCrossFade::create(0.5f, scene);
    ASSERT_NE(fade, nullptr);
    ASSERT_NE(fade->getOutScene(), nullptr);
    EXPECT_NE(fade->getOutScene(), scene);
    EXPECT_EQ(fade->getOutScene()->getChildrenCount(), 1); // its default camera only
}

// A window larger than any texture the GPU takes: no picture can be made, so
// the transition cuts over at its timer's first firing instead of never ending with
// input off for good.
class TransitionCrossFadeWithoutPicturesTest : public test::DirectorPixelTest {
protected:
    TransitionCrossFadeWithoutPicturesTest() : DirectorPixelTest(64, 64) {}

    std::vector<std::string> trace_; // outlives the scenes, which record until the director is purged
};

TEST_F(TransitionCrossFadeWithoutPicturesTest, CutsOverAtOnce) {
    std::vector<std::string>& trace = trace_;
    Scene* first = test::RecordingScene::create("first", &trace);
    Scene* second = test::RecordingScene::create("second", &trace);
    second->retain();
    director()->runWithScene(first);
    tick();
    const int tooWide = Configuration::getInstance()->getMaxTextureSize() + 1;
    auto* view = new test::OffscreenView(static_cast<float>(tooWide), 64);
    director()->setOpenGLView(view);
    view->release();
    ASSERT_EQ(director()->getWinSize().width, tooWide);

    TransitionCrossFade* fade = TransitionCrossFade::create(0.5f, second);
    director()->replaceScene(fade);
    tick(); // entered: no pictures, the hand-over is armed at once
    EXPECT_EQ(fade->getChildByTag(TransitionCrossFade::FADE_LAYER_TAG), nullptr);
    EXPECT_FALSE(director()->getEventDispatcher()->isEnabled());
    tick(); // a new timer's first update only starts its clock
    tick();
    EXPECT_EQ(director()->getRunningScene(), second);
    EXPECT_TRUE(director()->getEventDispatcher()->isEnabled());
    EXPECT_EQ(countOf(trace, "second.onEnter"), 1);
    EXPECT_EQ(countOf(trace, "first.onExit"), 1);
    second->release();
}

} // namespace
} // namespace ember
