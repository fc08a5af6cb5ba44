/*
 * Exercises the director's frame loop, scene switching, end and reset, configuration reading,
 * pause, animation start and stop, matrix stacks, projections and view handling, on top of the
 * per-test director and clock from FreshDirectorTest. Each tick advances the virtual clock and
 * then runs one mainLoop, so frame timing is set entirely by the test. RecordingScene and
 * RecordingTransition append their lifecycle calls and renders to trace_, and recordCustomEvent
 * logs the director's custom events into the same vector. That one trace therefore shows the order
 * of updates, scene switches, draws and events within a frame. RecordingDisplayLink captures each
 * interval the director passes to the display-link hook.
 */
#include "ember/graphics/director/Director.h"

#include "ember/foundation/base/AutoreleasePool.h"
#include "ember/foundation/config/Configuration.h"
#include "ember/foundation/scheduler/Scheduler.h"
#include "ember/foundation/events/EventCustom.h"
#include "ember/foundation/files/FileUtils.h"
#include "ember/graphics/events/EventDispatcher.h"
#include "ember/graphics/nodes/Layer.h"
#include "ember/graphics/nodes/SceneRuntime.h"
#include "ember/graphics/renderer/FrameContext.h"
#include "ember/graphics/view/GLView.h"
#include "host/app/ProcessState.h"
#include "host/clock/VirtualClock.h"
#include "tests/support/CountedRef.h"
#include "tests/support/FreshDirectorTest.h"
#include "tests/support/RecordingScene.h"
#include "tests/support/SurfacelessView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace ember {
namespace {

using test::RecordingScene;
using test::RecordingTransition;
using Trace = std::vector<std::string>;

// Records every interval the director hands to the platform's display link.
class RecordingDisplayLink {
public:
    // Installs the static record function as the hook and points current at this instance, so only
    // the latest recorder receives intervals. The destructor clears both, so later calls never
    // write into a destroyed object.
    RecordingDisplayLink() {
        current = this;
        DisplayLinkDirector::setDisplayLinkInterval(&record);
    }
    ~RecordingDisplayLink() {
        DisplayLinkDirector::setDisplayLinkInterval(nullptr);
        current = nullptr;
    }
    std::vector<double> intervals;

private:
    static void record(double seconds) {
        // Intervals that arrive while no recorder is live are dropped.
        if (current) current->intervals.push_back(seconds);
    }
    // One static pointer is shared by every instance; the most recently constructed recorder wins.
    static inline RecordingDisplayLink* current = nullptr;
};

class DirectorTest : public test::FreshDirectorTest {
protected:
    // One display-link tick after the given time has passed.
    void tick(int64_t microseconds = host::VirtualClock::kMicrosecondsPerFrameAt60Hz) {
        clock_.advanceMicroseconds(microseconds);
        director()->mainLoop();
    }

    // Scenes made here log into trace_ under the given name, prefixed to each call, such as
    // "a.onEnter".
    RecordingScene* scene(const char* name) { return RecordingScene::create(name, &trace_); }

    void recordCustomEvent(const char* name) {
        // A fresh director starts with its dispatcher disabled, so it is switched on here. The
        // listener checks that the director is the event's user data and then logs just the event
        // name.
        director()->getEventDispatcher()->setEnabled(true);
        director()->getEventDispatcher()->addCustomEventListener(name, [this, name](EventCustom* event) {
            EXPECT_EQ(event->getUserData(), director());
            trace_.push_back(name);
        });
    }

    Trace trace_;
};

TEST_F(DirectorTest, StartsWithTheConfiguredDefaults) {
    EXPECT_DOUBLE_EQ(director()->getAnimationInterval(), 1.0 / 60);
    EXPECT_FALSE(director()->isDisplayStats());
    EXPECT_EQ(director()->getProjection(), Director::PROJECTION_3D);
    EXPECT_FALSE(director()->getEventDispatcher()->isEnabled());
    EXPECT_EQ(director()->getTotalFrames(), 0u);
    EXPECT_EQ(director()->getRunningScene(), nullptr);
    EXPECT_FLOAT_EQ(director()->getContentScaleFactor(), 1.0f);
}

// The tests' one reset ends the director as its purge does (the scenes leave
// before the run's teardowns, which run once) and leaves the next director and
// the engine's singletons as a new process has them.
TEST_F(DirectorTest, AResetOfTheProcessStateLeavesAFreshDirectorAndSingletons) {
    director()->runWithScene(scene("room"));
    tick();
    tick();
    // The interval, configuration and search path are all changed, so the reset can be shown to
    // drop each of them.
    director()->setAnimationInterval(1.0 / 30);
    director()->addTeardown([this] { trace_.push_back("teardown"); });
    Configuration::getInstance()->setValue("ember.fps", Value(20));
    FileUtils::getInstance()->addSearchPath("/nowhere/");
    // Only what the reset itself produces is checked.
    trace_.clear();

    // The scene's exit and cleanup come before the registered teardown, and no names stay
    // registered with ProcessState afterwards.
    host::ProcessState::resetAll();
    EXPECT_EQ(trace_, (Trace{"room.onExit", "room.cleanup", "teardown"}));
    EXPECT_EQ(host::ProcessState::names(), std::vector<std::string>{});

    // director() now hands back the next director, which starts with no frames and no scene.
    EXPECT_EQ(director()->getTotalFrames(), 0u);
    EXPECT_EQ(director()->getRunningScene(), nullptr);
    EXPECT_DOUBLE_EQ(director()->getAnimationInterval(), 1.0 / 60) << "the configured rate is forgotten";
    const std::vector<std::string>& paths = FileUtils::getInstance()->getSearchPaths();
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "/nowhere/"), 0);
    trace_.clear();
    host::ProcessState::resetAll();
    EXPECT_EQ(trace_, Trace{}) << "the teardown belonged to the ended run";
}

TEST_F(DirectorTest, ReadsFrameRateAndProjectionFromTheConfiguration) {
    struct Case {
        Value fps;
        const char* projection;
        double interval;
        Director::Projection expected;
    };
    // A rate of 30 gives an interval of 1/30 s. Zero and -5 both leave the 60 Hz default, and
    // "sideways" leaves the default 3-D projection. The values are set after each reset and before
    // director() is called, and they are expected to show up in the interval and the projection.
    const Case cases[] = {
        {Value(30), "2d", 1.0 / 30, Director::PROJECTION_2D},
        {Value(60), "custom", 1.0 / 60, Director::PROJECTION_CUSTOM},
        {Value(0), "3d", 1.0 / 60, Director::PROJECTION_3D},        // a zero rate keeps 60
        {Value(-5), "sideways", 1.0 / 60, Director::PROJECTION_3D}, // unknown text changes nothing
    };
    for (const Case& c : cases) {
        host::ProcessState::resetAll();
        Configuration::getInstance()->setValue("ember.fps", c.fps);
        Configuration::getInstance()->setValue("ember.gl.projection", Value(c.projection));
        EXPECT_DOUBLE_EQ(director()->getAnimationInterval(), c.interval) << c.fps.asString();
        EXPECT_EQ(director()->getProjection(), c.expected) << c.projection;
    }
}

TEST_F(DirectorTest, DeltaTimeIsZeroAfterStartNeverNegativeAndUncapped) {
    director()->runWithScene(scene("a"));
    struct Step {
        int64_t advance;
        bool failRead;
        float expected;
    };
    // The fifth delta is 16667 + 16667 = 33334 µs, which is 0.033334 s. That is because the failed
    // read left the stamp from two frames back in place.
    const Step steps[] = {
        {16667, false, 0.0f},      // first frame after starting the animation
        {16667, false, 0.016667f}, // one frame at 60 Hz
        {-1000, false, 0.0f},      // the clock went backwards
        {16667, true, 0.0f},       // a failed read keeps the previous stamp...
        {16667, false, 0.033334f}, // ...so the next delta spans both frames
        {5000000, false, 5.0f},    // a long stall is not cut short
    };
    for (const Step& step : steps) {
        if (step.failRead) clock_.failNextRead();
        tick(step.advance);
        // The tolerance of 1e-5 absorbs float rounding of values such as 0.016667.
        EXPECT_NEAR(director()->getDeltaTime(), step.expected, 1e-5) << step.advance;
    }
}

TEST_F(DirectorTest, AFrameUpdatesThenSwitchesScenesThenRenders) {
    recordCustomEvent(Director::EVENT_AFTER_UPDATE);
    recordCustomEvent(Director::EVENT_AFTER_VISIT);
    recordCustomEvent(Director::EVENT_AFTER_DRAW);
    int updateTarget = 0;
    director()->getScheduler()->schedulePerFrame([this](float) { trace_.push_back("update"); }, &updateTarget,
                                                 0, false);
    director()->runWithScene(scene("a"));
    tick();
    // The expected order within one frame is: scheduled updates, then EVENT_AFTER_UPDATE, then the
    // pending scene is entered, then it renders, and finally the visit and draw events.
    EXPECT_EQ(trace_, (Trace{"update", "director_after_update", "a.onEnter", "a.onEnterTransitionDidFinish",
                             "a.render", "director_after_visit", "director_after_draw"}));
    EXPECT_EQ(director()->getTotalFrames(), 1u);
    // The lambda captures this and the target is a local, so the entry is removed before either
    // goes out of scope.
    director()->getScheduler()->unscheduleUpdate(&updateTarget);
}

TEST_F(DirectorTest, APausedDirectorDrawsWithoutUpdating) {
    recordCustomEvent(Director::EVENT_AFTER_UPDATE);
    int updateTarget = 0;
    director()->getScheduler()->schedulePerFrame([this](float) { trace_.push_back("update"); }, &updateTarget,
                                                 0, false);
    director()->runWithScene(scene("a"));
    director()->pause();
    // The pause comes before the clear, so only the tick's own calls are compared.
    trace_.clear();
    tick();
    // Paused, the frame skips both the scheduled update and EVENT_AFTER_UPDATE, yet it still
    // switches in the pending scene and renders it.
    EXPECT_EQ(trace_, (Trace{"a.onEnter", "a.onEnterTransitionDidFinish", "a.render"}));
    director()->getScheduler()->unscheduleUpdate(&updateTarget);
}

TEST_F(DirectorTest, AReplacementMadeDuringTheUpdateSwitchesInTheSameFrame) {
    director()->runWithScene(scene("a"));
    tick();
    int updateTarget = 0;
    RecordingScene* b = scene("b");
    director()->getScheduler()->schedulePerFrame(
        [&](float) {
            director()->replaceScene(b);
            // The callback unschedules itself so the replacement is requested only once.
            director()->getScheduler()->unscheduleUpdate(&updateTarget);
        },
        &updateTarget, 0, false);
    trace_.clear();
    tick();
    // The switch follows the update within the frame, so b replaces a and renders in the same tick
    // that asked for it.
    EXPECT_EQ(trace_, (Trace{"a.onExitTransitionDidStart", "a.onExit", "a.cleanup", "b.onEnter",
                             "b.onEnterTransitionDidFinish", "b.render"}));
    EXPECT_EQ(director()->getRunningScene(), b);
}

TEST_F(DirectorTest, AStoppedAnimationSkipsFramesAndKeepsAutoreleasedObjects) {
    director()->runWithScene(scene("a"));
    tick();
    int destroyed = 0;
    // Made through create, so the object sits in the autorelease pool and its destruction shows
    // when the pool drains.
    test::CountedRef::create(&destroyed);
    // stopAnimation is a DisplayLinkDirector member; the cast relies on director() being one.
    static_cast<DisplayLinkDirector*>(director())->stopAnimation();
    tick();
    tick();
    // Neither tick while stopped counts a frame or drains the pool.
    EXPECT_EQ(director()->getTotalFrames(), 1u);
    EXPECT_EQ(destroyed, 0);
    director()->startAnimation();
    tick();
    EXPECT_EQ(director()->getTotalFrames(), 2u);
    // The first frame after restarting drains the pool and, like any first frame after a start,
    // has a zero delta.
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(director()->getDeltaTime(), 0.0f);
}

TEST_F(DirectorTest, NodesAndDrawingMadeBeforeAnyoneAskedForTheDirectorGetItsServices) {
    // Nothing has asked for the director yet: the first node makes it.
    Node* node = Layer::create();
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->getScheduler(), nullptr);
    EXPECT_EQ(node->getScheduler(), director()->getScheduler());
    EXPECT_EQ(node->getActionManager(), director()->getActionManager());
    EXPECT_EQ(node->getEventDispatcher(), director()->getEventDispatcher());
    EXPECT_EQ(SceneRuntime::current(), director());

    host::ProcessState::resetAll();
    // Nor after a purge: the frame context, asked first, makes the next one.
    FrameContext* frame = FrameContext::current();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getRenderer(), director()->getRenderer());
    EXPECT_EQ(frame->getTextureCache(), director()->getTextureCache());
    // Loading ZERO onto a pushed modelview and reading it back through the frame context shows
    // that both see the director's stack; the pop restores the earlier top.
    director()->pushMatrix(MatrixStackKind::MODELVIEW);
    director()->loadMatrix(MatrixStackKind::MODELVIEW, Mat4::ZERO);
    EXPECT_EQ(frame->getMatrix(MatrixStackKind::MODELVIEW), Mat4::ZERO);
    director()->popMatrix(MatrixStackKind::MODELVIEW);
}

TEST_F(DirectorTest, EndPurgesTheDirectorAtTheNextTick) {
    RecordingScene* a = scene("a");
    // An extra reference keeps the scene inspectable after the purge; its count falling back to 1
    // shows the director let go of all of its own.
    a->retain();
    director()->runWithScene(a);
    tick();
    director()->end();
    trace_.clear();
    // end() only marks the director. The next mainLoop carries out the purge, exiting the scene
    // and cleaning it up.
    director()->mainLoop();
    EXPECT_EQ(trace_, (Trace{"a.onExit", "a.cleanup"}));
    EXPECT_EQ(a->getReferenceCount(), 1u);
    a->release();
    EXPECT_EQ(director()->getRunningScene(), nullptr); // a fresh director
    EXPECT_EQ(director()->getTotalFrames(), 0u);
}

// Ended between a replacement and its switch (a quit on the frame a room
// change is asked for), the waiting scene is cleaned up too: paused in the
// action manager, its actions would keep it, and the manager, alive.
TEST_F(DirectorTest, EndCleansUpASceneStillWaitingForItsSwitch) {
    director()->runWithScene(scene("a"));
    tick();
    director()->replaceScene(scene("b"));
    director()->end();
    trace_.clear();
    director()->mainLoop();
    // The waiting scene b is cleaned up without being entered or exited, and this happens before
    // the running scene leaves.
    EXPECT_EQ(trace_, (Trace{"b.cleanup", "a.onExit", "a.cleanup"}));
}

TEST_F(DirectorTest, ReplacingBeforeAnySceneRunsActsAsRunWithScene) {
    RecordingDisplayLink link;
    director()->replaceScene(scene("a"));
    // Nothing runs yet, so there is no outgoing scene to clean up. The animation is started at the
    // default 1/60 s interval, which the display link receives.
    EXPECT_FALSE(director()->isSendCleanupToScene());
    EXPECT_EQ(link.intervals, (std::vector<double>{1.0 / 60}));
    tick();
    EXPECT_EQ(trace_, (Trace{"a.onEnter", "a.onEnterTransitionDidFinish", "a.render"}));
}

TEST_F(DirectorTest, ASecondReplacementBeforeTheSwitchCleansUpTheFirst) {
    director()->runWithScene(scene("a"));
    tick();
    RecordingScene* b = scene("b");
    RecordingScene* c = scene("c");
    director()->replaceScene(b);
    director()->replaceScene(b); // the same scene again does nothing
    // With a scene running, a replacement marks the outgoing scene for cleanup.
    EXPECT_TRUE(director()->isSendCleanupToScene());
    director()->replaceScene(c);
    trace_.clear();
    tick();
    // Only the last replacement is switched in, and a exits exactly once.
    EXPECT_EQ(trace_, (Trace{"a.onExitTransitionDidStart", "a.onExit", "a.cleanup", "c.onEnter",
                             "c.onEnterTransitionDidFinish", "c.render"}));
}

TEST_F(DirectorTest, ReplacingTheRunningSceneThenAnotherExitsItOnce) {
    RecordingScene* a = scene("a");
    director()->runWithScene(a);
    tick();
    trace_.clear();
    // Replacing with the running scene itself must not add a second exit when b follows.
    director()->replaceScene(a);
    director()->replaceScene(scene("b"));
    tick();
    EXPECT_EQ(trace_, (Trace{"a.onExitTransitionDidStart", "a.onExit", "a.cleanup", "b.onEnter",
                             "b.onEnterTransitionDidFinish", "b.render"}));
}

TEST_F(DirectorTest, PendingSceneCleanupDoesNotKeepReplacedScenesAlive) {
    director()->runWithScene(scene("a"));
    tick();
    RecordingScene* b = scene("b");
    // The count returning to 1 after c's switch shows the director keeps no reference to b.
    b->retain();
    director()->replaceScene(b);
    director()->replaceScene(scene("c"));
    tick();
    EXPECT_EQ(b->getReferenceCount(), 1u);
    b->release();
}

TEST_F(DirectorTest, ATransitionTakesOverWithoutExitingAndHandsOverWithoutReentering) {
    director()->runWithScene(scene("a"));
    tick();
    RecordingScene* b = scene("b");
    // The transition wraps b and logs as "t". Entering it also enters b, while a receives no exit
    // calls yet.
    director()->replaceScene(RecordingTransition::create("t", b, &trace_));
    trace_.clear();
    tick();
    // The outgoing scene stays entered while the transition plays.
    EXPECT_EQ(trace_, (Trace{"t.onEnter", "b.onEnter", "t.onEnterTransitionDidFinish", "t.render"}));

    director()->replaceScene(b); // what a finished transition does
    trace_.clear();
    tick();
    // b was already entered through the transition, so it only renders, while the transition exits
    // and is cleaned up.
    EXPECT_EQ(trace_, (Trace{"t.onExitTransitionDidStart", "t.onExit", "t.cleanup", "b.render"}));
}

TEST_F(DirectorTest, ASceneOtherThanTheTransitionsOwnIsEnteredWhenItReplacesTheTransition) {
    director()->runWithScene(scene("a"));
    tick();
    director()->replaceScene(RecordingTransition::create("t", scene("b"), &trace_));
    tick();
    director()->replaceScene(scene("d")); // e.g. a timer fired during the fade
    trace_.clear();
    tick();
    // d is not the transition's own scene, so it receives the full enter sequence.
    EXPECT_EQ(trace_, (Trace{"t.onExitTransitionDidStart", "t.onExit", "t.cleanup", "d.onEnter",
                             "d.onEnterTransitionDidFinish", "d.render"}));
}

TEST_F(DirectorTest, NullScenesAreIgnored) {
    director()->runWithScene(nullptr);
    director()->replaceScene(nullptr);
    tick();
    // Neither call starts a scene, and the tick runs with nothing to show.
    EXPECT_EQ(director()->getRunningScene(), nullptr);
}

TEST_F(DirectorTest, ResetRunsRegisteredTeardownsNewestFirstAndOnlyOnce) {
    std::vector<std::string> order;
    director()->addTeardown([&order] { order.push_back("fonts"); });
    director()->addTeardown([&order, this] {
        order.push_back("sounds");
        // Registered while tearing down: belongs to the next reset.
        director()->addTeardown([&order] { order.push_back("late"); });
    });
    // A null teardown is accepted and never appears in the order.
    director()->addTeardown(nullptr);

    director()->reset();
    // Teardowns run newest first, and one added during a reset waits for the next reset.
    EXPECT_EQ(order, (std::vector<std::string>{"sounds", "fonts"}));
    director()->reset();
    EXPECT_EQ(order, (std::vector<std::string>{"sounds", "fonts", "late"}));
}

TEST_F(DirectorTest, SettingTheIntervalWhileStoppedOnlyStoresIt) {
    RecordingDisplayLink link;
    auto* displayLink = static_cast<DisplayLinkDirector*>(director());
    displayLink->stopAnimation();
    displayLink->setAnimationInterval(1.0 / 30);
    // While stopped, the new interval is only stored. startAnimation sends the stored value, and a
    // change made while running is sent at once.
    EXPECT_TRUE(link.intervals.empty());
    displayLink->startAnimation();
    EXPECT_EQ(link.intervals, (std::vector<double>{1.0 / 30}));
    displayLink->setAnimationInterval(1.0 / 60);
    EXPECT_EQ(link.intervals, (std::vector<double>{1.0 / 30, 1.0 / 60}));
}

TEST_F(DirectorTest, PauseSlowsToFourFramesASecondAndResumeRestores) {
    director()->resume(); // not paused: nothing
    EXPECT_DOUBLE_EQ(director()->getAnimationInterval(), 1.0 / 60);
    director()->pause();
    director()->pause(); // keeps the first saved interval
    EXPECT_TRUE(director()->isPaused());
    // Pausing sets the interval to 0.25 s, which is four frames a second. A second pause must not
    // overwrite the saved 1/60 with 0.25.
    EXPECT_DOUBLE_EQ(director()->getAnimationInterval(), 0.25);
    director()->resume();
    EXPECT_FALSE(director()->isPaused());
    EXPECT_DOUBLE_EQ(director()->getAnimationInterval(), 1.0 / 60);
    director()->runWithScene(scene("a"));
    tick(250000);
    // A 250 ms tick straight after runWithScene is still the first frame after starting, so its
    // delta is zero.
    EXPECT_EQ(director()->getDeltaTime(), 0.0f);
}

TEST_F(DirectorTest, MatrixStacksIgnoreUnknownSelectors) {
    // 7 is not a stack this director handles. Push and load on it change nothing, and reading it
    // yields the modelview top, which still holds translation.
    const auto unknown = static_cast<MatrixStackKind>(7);
    Mat4 translation;
    Mat4::createTranslation(5, 0, 0, &translation);
    director()->loadMatrix(MatrixStackKind::MODELVIEW, translation);
    director()->pushMatrix(unknown);
    director()->loadIdentityMatrix(unknown);
    EXPECT_EQ(director()->getMatrix(unknown), translation);

    // multiplyMatrix is top x m: translate then scale differs from the reverse.
    Mat4 scale;
    Mat4::createScale(2, 2, 2, &scale);
    director()->multiplyMatrix(MatrixStackKind::MODELVIEW, scale);
    Mat4 expected;
    Mat4::multiply(translation, scale, &expected);
    EXPECT_EQ(director()->getMatrix(MatrixStackKind::MODELVIEW), expected);

    // Push, load and pop on the projection stack leave the modelview stack untouched.
    director()->pushMatrix(MatrixStackKind::PROJECTION);
    director()->loadIdentityMatrix(MatrixStackKind::PROJECTION);
    director()->popMatrix(MatrixStackKind::PROJECTION);
    EXPECT_EQ(director()->getMatrix(MatrixStackKind::MODELVIEW), expected);
}

TEST_F(DirectorTest, TheOrthographicProjectionMapsTheWindowAndConvertsTouches) {
    auto* view = new test::SurfacelessView(960, 540, ResolutionPolicy::EXACT_FIT);
    director()->setOpenGLView(view);
    // The director keeps its own reference, so the test's reference can be dropped at once.
    view->release();
    recordCustomEvent(Director::EVENT_PROJECTION_CHANGED);
    director()->setProjection(Director::PROJECTION_2D);
    EXPECT_EQ(trace_, (Trace{"director_projection_changed"}));

    const Mat4& projection = director()->getMatrix(MatrixStackKind::PROJECTION);
    // The 2-D matrix scales x by 2/960 and y by 2/540 and offsets both by -1, mapping the 960 by
    // 540 window onto -1..1.
    EXPECT_NEAR(projection.m[0], 2.0f / 960, 1e-7);
    EXPECT_NEAR(projection.m[5], 2.0f / 540, 1e-7);
    EXPECT_NEAR(projection.m[10], -1.0f / 1024, 1e-7);
    EXPECT_NEAR(projection.m[12], -1.0f, 1e-6);
    EXPECT_NEAR(projection.m[13], -1.0f, 1e-6);

    // The 3-D camera stands at h / 1.1566 with a 60 degree field of view, so it
    // sees a little more than the window: scene points at the window's edges
    // sit k = 2 tan(30) / 1.1566 of the way out from the centre.
    const float k3d = 2 * std::tan(30.0f * 3.14159265f / 180) / 1.1566f;
    struct Case {
        Vec2 view, scene2d, scene3d;
    };
    // With k ≈ 2 × 0.57735 / 1.1566 ≈ 0.998, view (0, 0) lands near (0.79, 539.56) in 3-D rather
    // than exactly (0, 540). In 2-D only y is flipped.
    const Case cases[] = {
        {{0, 0}, {0, 540}, {480 - 480 * k3d, 270 + 270 * k3d}},
        {{480, 270}, {480, 270}, {480, 270}},
        {{960, 540}, {960, 0}, {480 + 480 * k3d, 270 - 270 * k3d}},
    };
    for (Director::Projection kind : {Director::PROJECTION_2D, Director::PROJECTION_3D}) {
        director()->setProjection(kind);
        for (const Case& c : cases) {
            const Vec2& expected = kind == Director::PROJECTION_2D ? c.scene2d : c.scene3d;
            Vec2 converted = director()->convertToGL(c.view);
            EXPECT_NEAR(converted.x, expected.x, 1e-2) << kind;
            EXPECT_NEAR(converted.y, expected.y, 1e-2) << kind;
        }
    }
    // The eye distance is 540 / 1.1566 ≈ 466.9.
    EXPECT_NEAR(director()->getZEye(), 540 / 1.1566f, 1e-3);
}

TEST_F(DirectorTest, AViewEnablesEventsPresentsFramesAndDetachesOnNull) {
    auto* view = new test::SurfacelessView(960, 540, ResolutionPolicy::EXACT_FIT);
    director()->setOpenGLView(view);
    // Attaching a view switches on the dispatcher, which starts disabled.
    EXPECT_TRUE(director()->getEventDispatcher()->isEnabled());
    EXPECT_EQ(director()->getWinSize().width, 960);
    director()->runWithScene(scene("a"));
    tick();
    // presented counts the frames handed to the view; one tick gives one.
    EXPECT_EQ(view->presented, 1);
    director()->setOpenGLView(nullptr);
    EXPECT_EQ(director()->getOpenGLView(), nullptr);
    // Detaching releases the director's reference and leaves only the test's own.
    EXPECT_EQ(view->getReferenceCount(), 1u);
    tick();
    // With no view attached, the tick hands nothing to the old one.
    EXPECT_EQ(view->presented, 1);
    view->release();
}

TEST_F(DirectorTest, ConvertingWithoutAViewOrSizeLeavesThePoint) {
    Vec2 point(12, 34);
    // With no view there is no window size to convert against, so the point comes back unchanged.
    EXPECT_EQ(director()->convertToGL(point), point);
}

} // namespace
} // namespace ember
