#include "ember/animation/ActionComposition.h"
#include "ember/animation/Animate.h"
#include "ember/animation/CallFunc.h"
#include "ember/animation/DelayTime.h"
#include "ember/animation/Fades.h"
#include "ember/animation/MoveBy.h"
#include "ember/animation/ScaleTo.h"
#include "ember/graphics/sprites/Animation.h"
#include "ember/graphics/sprites/AnimationFrame.h"
#include "tests/support/ActionFixture.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace ember {
namespace {

using test::FrameNode;
using test::Picture;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// How a duration reaches an action: through its factory, or set on one made
// for a second. make(duration) builds the action; timed(make) gives it the
// duration under test through one of the doors.
using Make = std::function<FiniteTimeAction*(float)>;
using Timed = std::function<FiniteTimeAction*(const Make& make)>;
using Door = FiniteTimeAction* (*)(const Make& make, float duration);

FiniteTimeAction* throughTheFactory(const Make& make, float duration) {
    return make(duration);
}

FiniteTimeAction* setAfterMaking(const Make& make, float duration) {
    FiniteTimeAction* action = make(1.0f);
    action->setDuration(duration);
    return action;
}

struct EndState {
    float x;
    float scale;
    uint8_t opacity;
    const char* picture; // last one shown, "" for none
};

// An action built with its timed parts, and where it leaves a node.
struct Kind {
    const char* name;
    std::function<FiniteTimeAction*(const Timed& timed)> make;
    EndState end;     // from x 0, scale 1, opacity 40, no picture
    size_t parts = 1; // actions that take the duration
};

// Durations that are no length of time, run by the manager in 1/8 s frames.
class ActionDurationTest : public test::ActionFixture {
protected:
    static constexpr float kFrame = 0.125f;

    // The a, b, c pictures, one unit each, delay seconds a unit.
    static Animation* threePictures(float delay, uint32_t loops = 1) {
        Vector<Ref*> pictures;
        for (const char* name : {"a", "b", "c"})
            pictures.pushBack(Picture::create(name));
        return Animation::createWithSpriteFrames(pictures, delay, loops);
    }
    // The same pictures of the given units each.
    static Animation* threeFrames(float units, float delay) {
        Vector<AnimationFrame*> frames;
        for (const char* name : {"a", "b", "c"})
            frames.pushBack(AnimationFrame::create(Picture::create(name), units, ValueMap()));
        return Animation::create(frames, delay);
    }

    static std::vector<Kind> kinds() {
        return {
            {"move by",
             [](auto timed) { return timed([](float d) { return MoveBy::create(d, Vec2(30, 0)); }); },
             {30, 1, 40, ""}},
            {"move to",
             [](auto timed) { return timed([](float d) { return MoveTo::create(d, Vec2(-20, 0)); }); },
             {-20, 1, 40, ""}},
            {"scale to",
             [](auto timed) { return timed([](float d) { return ScaleTo::create(d, 2.0f); }); },
             {0, 2, 40, ""}},
            {"scale by",
             [](auto timed) { return timed([](float d) { return ScaleBy::create(d, 3.0f); }); },
             {0, 3, 40, ""}},
            {"fade to",
             [](auto timed) { return timed([](float d) { return FadeTo::create(d, 200); }); },
             {0, 1, 200, ""}},
            {"fade in",
             [](auto timed) { return timed([](float d) { return FadeIn::create(d); }); },
             {0, 1, 255, ""}},
            {"fade out",
             [](auto timed) { return timed([](float d) { return FadeOut::create(d); }); },
             {0, 1, 0, ""}},
            {"delay",
             [](auto timed) { return timed([](float d) { return DelayTime::create(d); }); },
             {0, 1, 40, ""}},
            {"animation with that delay",
             [](auto timed) { return timed([](float d) { return Animate::create(threePictures(d)); }); },
             {0, 1, 40, "c"}},
            {"sequence of a move and a delay",
             [](auto timed) {
                 return Sequence::create(timed([](float d) { return MoveBy::create(d, Vec2(5, 0)); }),
                                         timed([](float d) { return DelayTime::create(d); }), nullptr);
             },
             {5, 1, 40, ""},
             2},
            {"sequence given that duration, of a move, a scale and an animation",
             [](auto timed) {
                 return timed([](float d) {
                     Sequence* sequence =
                         Sequence::create(MoveBy::create(1.0f, Vec2(30, 0)), ScaleTo::create(1.0f, 2.0f),
                                          Animate::create(threePictures(0.5f)), nullptr);
                     sequence->setDuration(d);
                     return sequence;
                 });
             },
             {30, 2, 40, "c"}},
            {"spawn of a scale and a fade",
             [](auto timed) {
                 return Spawn::create(timed([](float d) { return ScaleTo::create(d, 0.5f); }),
                                      timed([](float d) { return FadeTo::create(d, 90); }), nullptr);
             },
             {0, 0.5f, 90, ""},
             2},
        };
    }

    // Runs the kind made through timed, alone or followed by a callback, for
    // three frames: it must end where it ends at any length and let the
    // node go.
    void runToItsEnd(const Kind& kind, const Timed& timed, size_t linesExpected, bool followed) {
        FrameNode* target = frameNode();
        target->setOpacity(40);
        const uint32_t alone = target->getReferenceCount();
        int calls = 0;
        FiniteTimeAction* action = nullptr;
        const std::vector<std::string> said = test::captureLog([&] { action = kind.make(timed); });
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(said.size(), linesExpected) << "a line for each duration not finite";
        if (followed) action = Sequence::create(action, CallFunc::create([&calls] { ++calls; }), nullptr);
        manager_->addAction(action, target, false);

        for (int frame = 0; frame < 3; ++frame)
            manager_->update(kFrame);

        EXPECT_FLOAT_EQ(target->getPositionX(), kind.end.x);
        EXPECT_FLOAT_EQ(target->getScaleX(), kind.end.scale);
        EXPECT_EQ(target->getOpacity(), kind.end.opacity);
        const std::string shown = target->shown.empty() ? "" : target->shown.back();
        EXPECT_EQ(shown, kind.end.picture);
        EXPECT_EQ(calls, followed ? 1 : 0);
        EXPECT_EQ(manager_->getNumberOfRunningActionsInTarget(target), 0u);
        EXPECT_EQ(target->getReferenceCount(), alone) << "the node is let go";
    }
};

// Every action, whatever its duration and however it got it, runs as one of
// no length: it shows progress 0, then 1, then ends. A callback after it
// runs once, and the node is let go.
TEST_F(ActionDurationTest, ADurationOfNoLengthRunsTheActionToItsEndAndLetsTheNodeGo) {
    const std::pair<const char*, Door> doors[] = {{"given to the factory", throughTheFactory},
                                                  {"set after making", setAfterMaking}};
    const float durations[] = {-0.5f, kNaN, kInf, -kInf, 0.0f};

    for (const auto& [doorName, door] : doors) {
        for (const Kind& kind : kinds()) {
            for (float duration : durations) {
                for (bool followed : {false, true}) {
                    SCOPED_TRACE(std::string(kind.name) + ", duration " + std::to_string(duration) + " " +
                                 doorName + (followed ? ", followed by a callback" : ", alone"));
                    const Door through = door;
                    runToItsEnd(
                        kind, [&](const Make& make) { return through(make, duration); },
                        std::isfinite(duration) ? 0 : kind.parts, followed);
                }
            }
        }
    }
}

// A part of no length in a sequence takes no time from the others: a move
// before or after it runs over its own second, frame by frame, and nothing
// that is not a number reaches the node.
TEST_F(ActionDurationTest, APartOfNoLengthLeavesTheSequencesOtherPartsTheirTime) {
    using Part = std::function<FiniteTimeAction*(int& calls)>;
    const auto delay = [](float d) -> Part { return [d](int&) { return DelayTime::create(d); }; };
    // An instant action keeps a duration of 0, whatever it is set to.
    const auto callback = [](float d) -> Part {
        return [d](int& calls) {
            CallFunc* call = CallFunc::create([&calls] { ++calls; });
            call->setDuration(d);
            EXPECT_EQ(call->getDuration(), 0.0f);
            return call;
        };
    };
    struct Case {
        const char* name;
        Part part;
        bool moveFirst;
    };
    const Case cases[] = {
        {"a move, then an infinite delay", delay(kInf), true},
        {"a move, then a NaN delay", delay(kNaN), true},
        {"a NaN delay, then a move", delay(kNaN), false},
        {"an infinite delay, then a move", delay(kInf), false},
        {"a negative delay, then a move", delay(-2.0f), false},
        {"a callback set to 0 s, then a move", callback(0.0f), false},
        {"a callback set to -1 s, then a move", callback(-1.0f), false},
        {"a callback set to NaN, then a move", callback(kNaN), false},
        {"a move, then a callback set to infinity", callback(kInf), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* target = node();
        int calls = 0;
        int partCalls = 0;
        FiniteTimeAction* move = MoveBy::create(1.0f, Vec2(40, 0));
        FiniteTimeAction* part = c.part(partCalls);
        FiniteTimeAction* first = c.moveFirst ? move : part;
        FiniteTimeAction* second = c.moveFirst ? part : move;
        manager_->addAction(Sequence::create(first, second, CallFunc::create([&calls] { ++calls; }), nullptr),
                            target, false);

        manager_->update(kFrame); // the first step counts as 0 s
        std::vector<float> xs;
        for (int frame = 0; frame < 10; ++frame) {
            manager_->update(kFrame);
            xs.push_back(target->getPositionX());
        }
        // Each 1/8 s frame moves it 5 points until it arrives at 40.
        const std::vector<float> expected = {5, 10, 15, 20, 25, 30, 35, 40, 40, 40};
        ASSERT_EQ(xs.size(), expected.size());
        for (size_t i = 0; i < xs.size(); ++i)
            EXPECT_NEAR(xs[i], expected[i], 1e-3) << "after frame " << i + 1;
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(partCalls, dynamic_cast<CallFunc*>(part) ? 1 : 0) << "a callback part runs once";
        EXPECT_EQ(manager_->getNumberOfRunningActionsInTarget(target), 0u);
    }
}

// A sequence given a duration of its own, shorter or longer than its parts,
// shares it among them as they share their own lengths: every part runs to
// its end in its share of the time, and every callback runs once, in order.
TEST_F(ActionDurationTest, ASequenceGivenItsOwnDurationRunsEveryPartWithinIt) {
    using Calls = std::vector<std::string>;
    using Call = std::function<CallFunc*(const char* name)>;
    const auto lasting = [](Sequence* sequence, float duration) {
        sequence->setDuration(duration);
        return sequence;
    };
    const auto move = [] { return MoveBy::create(1.0f, Vec2(40, 0)); };
    struct Case {
        const char* name;
        std::function<Action*(const Call& call)> make;
        std::vector<float> xs; // after each frame after the first
        Calls calls;           // name@frame, the first frame 0
        bool ends = true;
    };
    const Case cases[] = {
        {"a move and a callback, in half the move's time",
         [&](const Call& call) { return lasting(Sequence::create(move(), call("end"), nullptr), 0.5f); },
         {10, 20, 30, 40, 40},
         {"end@4"}},
        {"a move and a callback, in twice the move's time",
         [&](const Call& call) { return lasting(Sequence::create(move(), call("end"), nullptr), 2.0f); },
         {2.5f, 5, 7.5f, 10, 12.5f, 15, 17.5f, 20, 22.5f, 25, 27.5f, 30, 32.5f, 35, 37.5f, 40, 40},
         {"end@16"}},
        {"a callback between two moves, in the time of one",
         [&](const Call& call) {
             return lasting(Sequence::create(move(), call("between"), move(), call("end"), nullptr), 1.0f);
         },
         {10, 20, 30, 40, 50, 60, 70, 80, 80},
         {"between@4", "end@8"}},
        {"a sequence made longer, inside one made shorter",
         [&](const Call& call) {
             Sequence* inner = lasting(Sequence::create(move(), call("inner"), nullptr), 4.0f);
             return lasting(Sequence::create(inner, call("outer"), nullptr), 0.5f);
         },
         {10, 20, 30, 40, 40},
         {"inner@4", "outer@4"}},
        {"a callback first, in the shortest time",
         [&](const Call& call) {
             return lasting(Sequence::create(call("first"), move(), call("end"), nullptr), 0.0f);
         },
         {40, 40},
         {"first@0", "end@1"}},
        {"a copy",
         [&](const Call& call) {
             return lasting(Sequence::create(move(), call("end"), nullptr), 0.5f)->clone();
         },
         {10, 20, 30, 40, 40},
         {"end@4"}},
        {"a reverse, the callback first",
         [&](const Call& call) {
             return lasting(Sequence::create(move(), call("end"), nullptr), 0.5f)->reverse();
         },
         {-10, -20, -30, -40, -40},
         {"end@0"}},
        {"a copy of a sequence made shorter, inside one made longer",
         [&](const Call& call) {
             Sequence* inner = lasting(Sequence::create(move(), call("inner"), move(), nullptr), 0.5f);
             return lasting(Sequence::create(inner, call("outer"), nullptr), 1.0f)->clone();
         },
         {10, 20, 30, 40, 50, 60, 70, 80, 80},
         {"inner@4", "outer@8"}},
        {"repeated for ever",
         [&](const Call& call) {
             return RepeatForever::create(lasting(Sequence::create(move(), call("end"), nullptr), 0.5f));
         },
         {10, 20, 30, 40, 50, 60, 70, 80, 90},
         {"end@4", "end@8"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* target = node();
        Calls calls;
        int frame = 0;
        const Call call = [&](const char* name) {
            return CallFunc::create(
                [&calls, &frame, name] { calls.push_back(name + ("@" + std::to_string(frame))); });
        };
        manager_->addAction(c.make(call), target, false);
        manager_->update(kFrame); // the first step counts as 0 s
        std::vector<float> xs;
        for (frame = 1; frame <= static_cast<int>(c.xs.size()); ++frame) {
            manager_->update(kFrame);
            xs.push_back(target->getPositionX());
        }
        ASSERT_EQ(xs.size(), c.xs.size());
        for (size_t i = 0; i < xs.size(); ++i)
            EXPECT_NEAR(xs[i], c.xs[i], 1e-3) << "after frame " << i + 1;
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(manager_->getNumberOfRunningActionsInTarget(target), c.ends ? 0u : 1u);
        manager_->removeAllActionsFromTarget(target);
    }
}

// A frame's delta that is no number of seconds counts as none: a move keeps
// its pace over the frames around it, ends on time and lets its node go.
TEST_F(ActionDurationTest, AFrameDeltaThatIsNoNumberCountsAsNone) {
    for (float delta : {kNaN, kInf, -kInf}) {
        SCOPED_TRACE(delta);
        Node* target = node();
        const uint32_t alone = target->getReferenceCount();
        manager_->addAction(MoveBy::create(1.0f, Vec2(40, 0)), target, false);
        manager_->update(kFrame); // the first step counts as 0 s
        manager_->update(kFrame);
        manager_->update(delta);
        EXPECT_FLOAT_EQ(target->getPositionX(), 5.0f);

        for (int frame = 0; frame < 6; ++frame)
            manager_->update(kFrame);
        EXPECT_FLOAT_EQ(target->getPositionX(), 35.0f);
        EXPECT_EQ(manager_->getNumberOfRunningActionsInTarget(target), 1u);
        manager_->update(kFrame);
        EXPECT_FLOAT_EQ(target->getPositionX(), 40.0f);
        EXPECT_EQ(manager_->getNumberOfRunningActionsInTarget(target), 0u);
        EXPECT_EQ(target->getReferenceCount(), alone) << "the node is let go";
    }
}

// Finite parts that add or multiply up past the largest float make the
// longest action, not one of no length: still running after half of FLT_MAX
// seconds, over at FLT_MAX, showing its frames along the way.
TEST_F(ActionDurationTest, LengthsPastTheLargestFloatMakeTheLongestAction) {
    using Shown = std::vector<std::string>;
    const struct {
        const char* name;
        std::function<FiniteTimeAction*()> make;
        Shown atStart, atHalf, atEnd; // pictures shown at each
    } cases[] = {
        {"a sequence of two long parts",
         [] {
             return Sequence::create(DelayTime::create(3e38f), MoveBy::create(3e38f, Vec2(1, 0)), nullptr);
         },
         {},
         {},
         {}},
        {"an animation of long frames",
         [] { return Animate::create(threePictures(2e38f)); },
         {"a"},
         {"b"},
         {"c"}},
        {"an animation of frames of many units",
         [] { return Animate::create(threeFrames(2e38f, 1.0f)); },
         {"a"},
         {"b"},
         {"c"}},
        {"an animation of many loops",
         [] { return Animate::create(threePictures(1e36f, 1000)); },
         {"a"},
         {"a"},
         {"b", "c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FrameNode* target = frameNode();
        const uint32_t alone = target->getReferenceCount();
        FiniteTimeAction* action = nullptr;
        EXPECT_TRUE(test::captureLog([&] { action = c.make(); }).empty());
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->getDuration(), FLT_MAX);

        manager_->addAction(action, target, false);
        manager_->update(kFrame); // the first step counts as 0 s
        EXPECT_EQ(target->takeShown(), c.atStart);
        manager_->update(FLT_MAX / 2);
        EXPECT_EQ(target->takeShown(), c.atHalf);
        EXPECT_EQ(manager_->getNumberOfRunningActionsInTarget(target), 1u) << "still running at half";
        manager_->update(FLT_MAX / 2);
        EXPECT_EQ(target->takeShown(), c.atEnd);
        EXPECT_EQ(manager_->getNumberOfRunningActionsInTarget(target), 0u);
        EXPECT_EQ(target->getReferenceCount(), alone) << "the node is let go";
    }
}

// A sequence held at the longest duration splits at its first part's own
// length: that part keeps its pace, and the second is squeezed into what is
// left of FLT_MAX.
TEST_F(ActionDurationTest, AtTheLongestTheFirstPartKeepsItsOwnPace) {
    Node* target = node();
    manager_->addAction(Sequence::create(MoveBy::create(3e38f, Vec2(3e38f, 0)),
                                         MoveBy::create(3e38f, Vec2(0, 3e38f)), nullptr),
                        target, false);
    manager_->update(kFrame); // the first step counts as 0 s
    manager_->update(1e38f);
    EXPECT_NEAR(target->getPositionX() / 1e38f, 1.0f, 1e-5f) << "a point a second";
    EXPECT_EQ(target->getPositionY(), 0.0f);
    manager_->update(2e38f);
    EXPECT_NEAR(target->getPositionX() / 3e38f, 1.0f, 1e-5f) << "the first part is over";
    EXPECT_NEAR(target->getPositionY() / 3e38f, 0.0f, 1e-5f);
    manager_->update(FLT_MAX);
    EXPECT_EQ(target->getPositionX(), 3e38f);
    EXPECT_EQ(target->getPositionY(), 3e38f);
    EXPECT_EQ(manager_->getNumberOfRunningActionsInTarget(target), 0u);
}

} // namespace
} // namespace ember
