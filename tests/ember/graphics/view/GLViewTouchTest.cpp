/*
 * Drives GLView's touch entry points with platform-style finger arrays and checks what reaches the
 * touch listeners: the order of one-by-one and all-at-once listeners, claiming and swallowing, the
 * mapping from frame pixels to design points, and the fifteen slots that finger ids are assigned
 * to. The fixture's send turns a Finger list into the parallel id, x and y arrays the handlers
 * take, and it remembers every id it sent. Each listener appends a "name:phase:slots" entry to one
 * shared log, and take() drains that log, so each expectation sees only the calls made since the
 * last take. TearDown cancels every remembered id because the slots outlive a single test.
 */
#include "ember/graphics/view/GLView.h"

#include "ember/foundation/base/AutoreleasePool.h"
#include "ember/foundation/config/Configuration.h"
#include "ember/graphics/director/Director.h"
#include "ember/graphics/events/EventDispatcher.h"
#include "ember/foundation/events/EventListenerTouch.h"
#include "ember/foundation/events/EventTouch.h"
#include "ember/foundation/events/Touch.h"
#include "ember/graphics/nodes/Scene.h"
#include "host/clock/VirtualClock.h"
#include "tests/support/FreshDirectorTest.h"
#include "tests/support/RecordingNode.h"
#include "tests/support/SurfacelessView.h"
#include "tests/support/TouchPhaseName.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

namespace ember {
namespace {

using Calls = std::vector<std::string>;
using Code = EventTouch::EventCode;

// A finger as the platform reports it: its id and a point in frame pixels,
// origin top-left.
struct Finger {
    intptr_t id;
    float x;
    float y;
};

// Claims the touches whose design x lies in [left, right).
struct Area {
    float left;
    float right;
    // The range is half-open, so a touch exactly on right belongs to the next area, and kNowhere's
    // [0, 0) contains no point at all.
    bool contains(const Touch* touch) const {
        const float x = touch->getLocationInView().x;
        return x >= left && x < right;
    }
};
// Far wider than the 960-point design width, so any touch on the frame lies inside.
constexpr Area kEverywhere{-1e6f, 1e6f};
constexpr Area kNowhere{0.0f, 0.0f};

// The game's set-up: a 1136 x 640 frame, design 960 x 540 fixed height, the
// director's dispatcher and a running scene. Listeners log "name:phase:slots".
class GLViewTouchTest : public ::testing::Test {
protected:
    // The virtual clock is installed before the view and director are used, and one pass of the
    // main loop follows runWithScene so the scene is in place before tests bind listeners to its
    // nodes.
    void SetUp() override {
        host::Clock::install(&clock_);
        view_ = new test::SurfacelessView(1136, 640);
        // Fixed height keeps all 540 design rows on the 640 frame rows, so y scales by 540/640,
        // and the design width follows from the frame's aspect ratio.
        view_->setDesignResolutionSize(960, 540, ResolutionPolicy::FIXED_HEIGHT);
        dispatcher()->setEnabled(true);
        scene_ = Scene::create();
        Director::getInstance()->runWithScene(scene_);
        Director::getInstance()->mainLoop();
    }

    void TearDown() override {
        // Touch slots are process-wide: lift every finger a test left down.
        std::vector<Finger> all;
        // Positions do not matter here; each used id is cancelled at 0, 0, and a cancel for a
        // finger already lifted dispatches nothing, as CallsWithNoUsableTouchDispatchNothing
        // checks.
        for (intptr_t id : usedIds_)
            all.push_back({id, 0, 0});
        send(&GLView::handleTouchesCancel, all);
        view_->release();
        host::ProcessState::resetAll();
    }

    EventDispatcher* dispatcher() { return Director::getInstance()->getEventDispatcher(); }

    using Handler = void (GLView::*)(int, intptr_t[], float[], float[]);

    // The vectors live until the handler returns, so the raw data pointers stay valid for the
    // whole call; an empty list sends a count of zero.
    void send(Handler handler, const std::vector<Finger>& fingers) {
        std::vector<intptr_t> ids;
        std::vector<float> xs;
        std::vector<float> ys;
        for (const Finger& finger : fingers) {
            ids.push_back(finger.id);
            xs.push_back(finger.x);
            ys.push_back(finger.y);
            usedIds_.insert(finger.id);
        }
        (view_->*handler)(static_cast<int>(fingers.size()), ids.data(), xs.data(), ys.data());
    }
    void began(const std::vector<Finger>& fingers) { send(&GLView::handleTouchesBegin, fingers); }
    void moved(const std::vector<Finger>& fingers) { send(&GLView::handleTouchesMove, fingers); }
    void ended(const std::vector<Finger>& fingers) { send(&GLView::handleTouchesEnd, fingers); }

    // Local z orders the node among its siblings, while a nonzero global z lifts it out of that
    // order, as badge shows in the first test.
    Node* node(Node* parent, const std::string& name, int localZ = 0, float globalZ = 0.0f) {
        Node* made = test::RecordingNode::create(name);
        made->setGlobalZOrder(globalZ);
        parent->addChild(made, localZ);
        return made;
    }

    // Bound to `target`, or at `priority` when there is no target.
    EventListenerTouchOneByOne* oneByOne(const std::string& name, Node* target, int priority, Area claims,
                                         bool swallow) {
        // Only onTouchBegan's return value steers dispatch: a touch it rejects is never reported
        // to this listener's moved, ended or cancelled callbacks.
        auto* listener = EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(swallow);
        listener->onTouchBegan = [this, name, claims](Touch* touch, Event*) {
            record(name, Code::BEGAN, {touch});
            return claims.contains(touch);
        };
        auto later = [this, name](Code code) {
            return [this, name, code](Touch* touch, Event*) { record(name, code, {touch}); };
        };
        listener->onTouchMoved = later(Code::MOVED);
        listener->onTouchEnded = later(Code::ENDED);
        listener->onTouchCancelled = later(Code::CANCELLED);
        // A scene-graph listener is ordered by its node's draw position and ignores priority; a
        // fixed one is ordered by priority alone.
        if (target) {
            dispatcher()->addEventListenerWithSceneGraphPriority(listener, target);
        } else {
            dispatcher()->addEventListenerWithFixedPriority(listener, priority);
        }
        return listener;
    }

    // Receives, as one vector per call, every touch that no swallowing one-by-one listener has
    // taken.
    EventListenerTouchAllAtOnce* allAtOnce(const std::string& name, int priority) {
        auto* listener = EventListenerTouchAllAtOnce::create();
        auto phase = [this, name](Code code) {
            return [this, name, code](const std::vector<Touch*>& touches, Event*) {
                record(name, code, touches);
            };
        };
        listener->onTouchesBegan = phase(Code::BEGAN);
        listener->onTouchesMoved = phase(Code::MOVED);
        listener->onTouchesEnded = phase(Code::ENDED);
        listener->onTouchesCancelled = phase(Code::CANCELLED);
        dispatcher()->addEventListenerWithFixedPriority(listener, priority);
        return listener;
    }

    // Touch ids are slot numbers, not the platform's finger ids: finger 0xA1 is logged as 0 in the
    // first test.
    void record(const std::string& name, Code code, const std::vector<Touch*>& touches) {
        std::string entry = name + ":" + test::touchPhaseName(code) + ":";
        for (size_t i = 0; i < touches.size(); ++i)
            entry += (i ? "," : "") + std::to_string(touches[i]->getId());
        calls_.push_back(entry);
    }

    Calls take() {
        Calls calls;
        calls.swap(calls_);
        return calls;
    }

    host::VirtualClock clock_;
    test::SurfacelessView* view_ = nullptr;
    Scene* scene_ = nullptr;
    Calls calls_;
    std::set<intptr_t> usedIds_;
};

TEST_F(GLViewTouchTest, FingersReachTheFrontMostClaimersOfARunningScene) {
    //  scene
    //   +- background (z -1)
    //   +- room
    //   |   +- shelf (z -1)
    //   |   +- box (z 1): claims design x in [600, 900) and swallows
    //   |   +- badge (z 2, global z 1): claims x in [900, 960)
    //   +- hud (z 1): claims nothing
    // with fixed-priority listeners around them: "first" (-1) claims nothing,
    // "last" (+1) claims everything, "all" (+2) sees the unswallowed rest.
    Node* background = node(scene_, "background", -1);
    Node* room = node(scene_, "room");
    Node* shelf = node(room, "shelf", -1);
    Node* box = node(room, "box", 1);
    Node* badge = node(room, "badge", 2, 1.0f);
    Node* hud = node(scene_, "hud", 1);
    // Registration order does not decide dispatch: negative priorities come first, then
    // scene-graph listeners from front to back, then positive priorities.
    oneByOne("first", nullptr, -1, kNowhere, false);
    allAtOnce("all", 2);
    oneByOne("last", nullptr, 1, kEverywhere, false);
    oneByOne("background", background, 0, kEverywhere, false);
    oneByOne("room", room, 0, kEverywhere, false);
    EventListenerTouchOneByOne* shelfListener = oneByOne("shelf", shelf, 0, kEverywhere, false);
    oneByOne("box", box, 0, Area{600, 900}, true);
    oneByOne("badge", badge, 0, Area{900, 960}, false);
    oneByOne("hud", hud, 0, kNowhere, false);

    const Finger onBox{0xA1, 900, 100};  // design x 759.6
    const Finger onWall{0xB2, 200, 300}; // design x 169.0

    began({onBox});
    // Slot 0: first and hud claim nothing and badge's area misses x 759.6, so box claims the touch
    // and, by swallowing it, hides it from every listener after it, including all.
    EXPECT_EQ(take(), (Calls{"first:began:0", "badge:began:0", "hud:began:0", "box:began:0"}));

    began({onWall});
    // Nothing swallows the wall finger in slot 1, so the whole chain runs: badge first for its
    // global z 1, then hud, box, room, shelf and background from front to back, then priorities 1
    // and 2.
    EXPECT_EQ(take(), (Calls{"first:began:1", "badge:began:1", "hud:began:1", "box:began:1", "room:began:1",
                             "shelf:began:1", "background:began:1", "last:began:1", "all:began:1"}));

    moved({{0xA1, 910, 110}, {0xB2, 210, 310}});
    // Moves go only to the listeners that claimed the finger at began, and all hears only slot 1
    // because slot 0 was swallowed.
    EXPECT_EQ(take(), (Calls{"box:moved:0", "room:moved:1", "shelf:moved:1", "background:moved:1",
                             "last:moved:1", "all:moved:1"}));

    // Taken out of the scene mid-touch: paused, it hears nothing more and
    // must not keep the finger.
    shelf->retain();
    // The retain keeps the detached node alive through the check; the release afterwards lets it
    // go.
    shelf->removeFromParent();
    ended({onWall});
    EXPECT_EQ(take(), (Calls{"room:ended:1", "background:ended:1", "last:ended:1", "all:ended:1"}));
    EXPECT_TRUE(shelfListener->getClaimedTouches().empty());
    shelf->release();

    ended({onBox});
    EXPECT_EQ(take(), Calls{"box:ended:0"});

    // Fifteen fingers fill every slot; the sixteenth is never reported.
    std::vector<Finger> fifteen;
    // Both earlier fingers have ended, so slots 0 to 14 are all free again and are handed out in
    // order.
    for (intptr_t id = 100; id < 115; ++id)
        fifteen.push_back({id, 200, 300});
    began(fifteen);
    Calls heardByBackground;
    // Only background's entries are compared: it claims everything and swallows nothing, so it
    // shows each slot exactly once.
    for (const std::string& call : take()) {
        if (call.rfind("background:", 0) == 0) heardByBackground.push_back(call);
    }
    Calls expected;
    for (int slot = 0; slot < 15; ++slot)
        expected.push_back("background:began:" + std::to_string(slot));
    EXPECT_EQ(heardByBackground, expected);

    const Finger sixteenth{115, 200, 300};
    began({sixteenth});
    moved({sixteenth});
    ended({sixteenth});
    EXPECT_EQ(take(), Calls{}) << "the sixteenth finger got through";

    fifteen.push_back(sixteenth);
    // All sixteen ids are ended together, yet all's final entry lists only the fifteen slots; the
    // sixteenth is dropped here too.
    ended(fifteen);
    EXPECT_EQ(take().back(), "all:ended:0,1,2,3,4,5,6,7,8,9,10,11,12,13,14");
}

TEST_F(GLViewTouchTest, FramePixelsBecomeDesignPoints) {
    // Fixed height: the 959-point design width is drawn over the frame's
    // 1136 pixels (its viewport, 1136.6 pixels wide from x -0.3, has its
    // edges rounded to the frame's), and touches map through what is drawn.
    struct Case {
        float frameX, frameY;
        float viewX, viewY;   // design points, top-left origin
        float sceneX, sceneY; // design points, bottom-left origin
    };
    // x scales by 959/1136 and y by 540/640, so frame 568, 320 becomes view 479.5, 270; the scene
    // y is 540 minus the view y, so frame y 640 gives 0.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 540},
        {568, 320, 479.5f, 270, 479.5f, 270},
        {1136, 640, 959, 540, 959, 0},
    };
    std::vector<Touch*> seen;
    auto* listener = EventListenerTouchAllAtOnce::create();
    listener->onTouchesBegan = [&seen](const std::vector<Touch*>& touches, Event*) { seen = touches; };
    dispatcher()->addEventListenerWithFixedPriority(listener, 1);

    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frameX) + ", " + std::to_string(c.frameY));
        seen.clear();
        // Ending the finger at the end of each round frees slot 0 for the next case.
        began({{1, c.frameX, c.frameY}});
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_NEAR(seen[0]->getLocationInView().x, c.viewX, 1e-3f);
        EXPECT_NEAR(seen[0]->getLocationInView().y, c.viewY, 1e-3f);
        // The director's unprojection through the 3-D camera is good to
        // about a point at the edges; this only shows the flip of y.
        EXPECT_NEAR(seen[0]->getLocation().x, c.sceneX, 1.0f);
        EXPECT_NEAR(seen[0]->getLocation().y, c.sceneY, 1.0f);
        ended({{1, c.frameX, c.frameY}});
    }
}

TEST_F(GLViewTouchTest, AFreedSlotGoesToTheNextFingerWithAFreshTouch) {
    std::vector<Touch*> seen;
    auto* listener = EventListenerTouchAllAtOnce::create();
    listener->onTouchesBegan = [&seen](const std::vector<Touch*>& touches, Event*) { seen = touches; };
    dispatcher()->addEventListenerWithFixedPriority(listener, 1);

    began({{1, 100, 100}});
    moved({{1, 300, 300}});
    // Finger 2 takes slot 1 while finger 1 holds slot 0, and seen keeps only the latest began, so
    // it holds finger 2's touch.
    began({{2, 500, 500}});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0]->getId(), 1);
    ended({{1, 300, 300}});

    // Finger 3 reuses slot 0 but its touch starts over: start and previous positions equal its own
    // position, not finger 1's last point at 300, 300.
    began({{3, 700, 200}});
    ASSERT_EQ(seen.size(), 1u);
    Touch* fresh = seen[0];
    EXPECT_EQ(fresh->getId(), 0);
    EXPECT_EQ(fresh->getStartLocationInView(), fresh->getLocationInView());
    EXPECT_EQ(fresh->getPreviousLocationInView(), fresh->getLocationInView());
    // Frame y 200 maps to 200 * 540 / 640 = 168.75 design points.
    EXPECT_NEAR(fresh->getLocationInView().y, 200 * 540.0f / 640.0f, 1e-3f);
}

TEST_F(GLViewTouchTest, CallsWithNoUsableTouchDispatchNothing) {
    allAtOnce("all", 1);
    // Slot 0 stays held through every case, so a bad call that lost or reassigned it would show at
    // the final end.
    began({{1, 10, 10}});
    take();

    const std::vector<Finger> stillDown{{1, 20, 20}};
    const std::vector<Finger> neverDown{{9, 20, 20}};
    intptr_t id = 1;
    float coordinate = 10;
    struct Case {
        const char* name;
        std::function<void()> call;
    };
    // Each case is either a phase that contradicts the finger's state, a count of zero or less, or
    // a missing array; none may log or disturb slot 0.
    const Case cases[] = {
        {"began again while down", [&] { began(stillDown); }},
        {"moved, never began", [&] { moved(neverDown); }},
        {"ended, never began", [&] { ended(neverDown); }},
        {"cancelled, never began", [&] { send(&GLView::handleTouchesCancel, neverDown); }},
        {"no touches", [&] { view_->handleTouchesMove(0, &id, &coordinate, &coordinate); }},
        {"negative count", [&] { view_->handleTouchesEnd(-3, &id, &coordinate, &coordinate); }},
        {"no id array", [&] { view_->handleTouchesBegin(1, nullptr, &coordinate, &coordinate); }},
        {"no position arrays", [&] { view_->handleTouchesMove(1, &id, nullptr, nullptr); }},
    };
    for (const Case& c : cases) {
        c.call();
        EXPECT_EQ(take(), Calls{}) << c.name;
    }
    ended({{1, 10, 10}});
    EXPECT_EQ(take(), Calls{"all:ended:0"}) << "the finger was lost on the way";
}

TEST_F(GLViewTouchTest, EndedTouchesLiveOnlyAsLongAsSomeoneHoldsThem) {
    Touch* kept = nullptr;
    auto* listener = EventListenerTouchAllAtOnce::create();
    listener->onTouchesEnded = [&kept](const std::vector<Touch*>& touches, Event*) {
        kept = touches[0];
        kept->retain();
        EXPECT_EQ(kept->getReferenceCount(), 2u) << "the view's reference is dropped only after the dispatch";
    };
    dispatcher()->addEventListenerWithFixedPriority(listener, 1);

    began({{1, 10, 10}});
    ended({{1, 20, 20}});
    ASSERT_NE(kept, nullptr);
    // Once dispatch is over the view has dropped its reference, leaving only the listener's
    // retain, which the next line balances.
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    kept->release();
}

TEST_F(GLViewTouchTest, AOneCallCrowdGetsAtMostEverySlot) {
    allAtOnce("all", 1);
    std::vector<Finger> crowd;
    // Forty distinct ids at distinct x arrive in a single call; only fifteen get slots, and the
    // rest are dropped from every phase.
    for (intptr_t id = 1; id <= 40; ++id)
        crowd.push_back({id, 10.0f * id, 10});
    const std::string everySlot = "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14";

    began(crowd);
    EXPECT_EQ(take(), Calls{"all:began:" + everySlot});
    moved(crowd);
    EXPECT_EQ(take(), Calls{"all:moved:" + everySlot});
    ended(crowd);
    EXPECT_EQ(take(), Calls{"all:ended:" + everySlot});

    // Every slot is free again.
    began({crowd.back()});
    EXPECT_EQ(take(), Calls{"all:began:0"});
}

} // namespace
} // namespace ember
