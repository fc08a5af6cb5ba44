/*
 * Tests the Console command set through the ConsoleTest fixture, which pairs a console with a
 * fresh director and can run the director's scheduler as the next frame would. runCommand answers
 * false for an unknown name and otherwise writes a reply. Engine changes and the config, texture,
 * fileutils and scenegraph reports return an empty reply and are scheduled instead;
 * runMainLoopQueue performs them, and takeQueuedReplies returns the reports, each ending in a "> "
 * prompt. Replies are compared byte for byte, including tabs, trailing spaces and any NUL at the
 * end, and are cut at kMaxReplyLength.
 */
#include "ember/graphics/director/Console.h"

#include "ember/foundation/files/FileUtils.h"
#include "ember/graphics/nodes/Scene.h"
#include "ember/graphics/textures/TextureCache.h"
#include "tests/ember/graphics/director/ConsoleFixture.h"
#include "tests/support/RecordingScene.h"

#include <algorithm>
#include <functional>

namespace ember::test {
namespace {

using namespace std::string_literals;

TEST_F(ConsoleTest, HelpListsEveryCommandInNameOrderWithItsTabs) {
    // The s suffix applies to the whole concatenated literal, so the NUL after the header stays
    // inside the expected string instead of ending it.
    const std::string expected =
        "\nAvailable commands:\n\0"s
        "\tallocator\t\tDisplay allocator diagnostics for all allocators\n"
        "\tconfig\t\t\tPrint the Configuration object\n"
        "\tdebugmsg\t\tWhether or not to forward the debug messages on the console. Args: [on | off]\n"
        "\tdirector\t\tdirector commands, type -h or [director help] to list supported directives\n"
        "\texit\t\t\tClose connection to the console\n"
        "\tfileutils\t\tFlush or print the FileUtils info. Args: [flush | ] \n"
        "\tfps\t\t\tTurn on / off the FPS. Args: [on | off] \n"
        "\thelp\t\t\tPrint this message\n"
        "\tprojection\t\tChange or print the current projection. Args: [2d | 3d]\n"
        "\tresolution\t\tChange or print the window resolution. Args: [width height resolution_policy | ]\n"
        "\tscenegraph\t\tPrint the scene graph\n"
        "\ttexture\t\t\tFlush or print the TextureCache info. Args: [flush | ] \n"
        "\ttouch\t\t\tsimulate touch event via console, type -h or [touch help] to list supported "
        "directives\n"
        "\tupload\t\t\tupload file. Args: [filename base64_encoded_data]\n"
        "\tversion\t\t\tprint version string \n";
    EXPECT_EQ(run("help"), expected);
    // Fifteen commands, one per help line above, listed by name.
    EXPECT_EQ(console_.getCommands().size(), 15u);
}

TEST_F(ConsoleTest, AnswersFixedRepliesByteForByte) {
    // Shared by the help and -h forms of director, which must give identical text.
    const std::string directorHelp =
        "available director directives:\n"
        "\tpause, pause all scheduled timers, the draw rate will be 4 FPS to reduce CPU consumption\n"
        "\tend, exit this app.\n"
        "\tresume, resume all scheduled timers\n"
        "\tstop, Stops the animation. Nothing will be drawn.\n"
        "\tstart, Restart the animation again, Call this function only if [director stop] was called "
        "earlier\n";
    const std::string touchHelp = "available touch directives:\n"
                                  "\ttap x y: simulate touch tap at (x,y)\n"
                                  "\tswipe x1 y1 x2 y2: simulate touch swipe from (x1,y1) to (x2,y2).\n";
    struct Case {
        const char* line;
        std::string reply;
    };
    // These replies are written at once and need no engine state. The "\r\n" case shows a line
    // ending is stripped before the name is matched; "debugmsg loud" and "fps maybe" show that an
    // argument not recognised falls back to reporting the current state.
    const Case cases[] = {
        {"allocator", "allocator diagnostics not available. EM_ENABLE_ALLOCATOR_DIAGNOSTICS must be set to 1 "
                      "in emConfig"},
        {"version", "ember 3.5\n"},
        {"version\r\n", "ember 3.5\n"},
        {"debugmsg", "Debug message is: off\n"},
        {"debugmsg loud", "Debug message is: off\n"},
        {"fps", "FPS is: off\n"},
        {"fps maybe", "FPS is: off\n"},
        {"projection", "Current projection: 3d\n"},
        {"projection 4d", "Unsupported argument: '4d'. Supported arguments: '2d' or '3d'\n"},
        // Client text is an argument of the format, never the format.
        {"projection %s%n", "Unsupported argument: '%s%n'. Supported arguments: '2d' or '3d'\n"},
        {"texture all", "Unsupported argument: 'all'. Supported arguments: 'flush' or nothing"},
        {"fileutils all", "Unsupported argument: 'all'. Supported arguments: 'flush' or nothing"},
        {"director help", directorHelp},
        {"director -h", directorHelp},
        {"director dance", ""},
        {"touch help", touchHelp},
        {"touch -h", touchHelp},
        {"exit", ""},
        {"upload ../x QUJD", "upload: invalid file name!\n\0"s},
        {"upload ok.txt QUJD", "can't create file!\n\0"s}, // no writable path set
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.line), c.reply) << c.line;
}

// The projection is set on the director directly, and the report names it, with PROJECTION_CUSTOM
// shown as "custom".
TEST_F(ConsoleTest, ReportsTheProjectionInForce) {
    const std::pair<Director::Projection, const char*> cases[] = {
        {Director::PROJECTION_2D, "Current projection: 2d\n"},
        {Director::PROJECTION_3D, "Current projection: 3d\n"},
        {Director::PROJECTION_CUSTOM, "Current projection: custom\n"},
    };
    for (const auto& [projection, reply] : cases) {
        director()->setProjection(projection);
        EXPECT_EQ(run("projection"), reply);
    }
}

// Names must match exactly: different case, a leading space or extra letters make a line unknown,
// as do empty lines.
TEST_F(ConsoleTest, UnknownOrEmptyLinesAreRefusedWithoutReply) {
    for (const char* line : {"", "\r\n", "dance", "HELP", " help", "helpme"}) {
        // Filled in advance, so the test can tell that a refused line leaves the reply unwritten.
        std::string reply = "kept";
        EXPECT_FALSE(console_.runCommand(line, reply)) << line;
        EXPECT_EQ(reply, "kept") << line;
    }
}

TEST_F(ConsoleTest, CutsAReplyAtItsBuffer) {
    // A 20000-character argument makes the unsupported-argument reply far longer than the buffer,
    // so only kMaxReplyLength characters come back, starting with the 23-character fixed prefix.
    std::string reply = run("projection " + std::string(20000, 'p'));
    EXPECT_EQ(reply.size(), Console::kMaxReplyLength);
    EXPECT_EQ(reply.compare(0, 23, "Unsupported argument: '"), 0);
}

// Engine changes wait for the main loop; none is applied by the command.
TEST_F(ConsoleTest, QueuesEveryEngineChangeForTheMainLoop) {
    // isAnimationStopped is reached through DisplayLinkDirector, so the fresh director is used as
    // one.
    auto* displayLink = static_cast<DisplayLinkDirector*>(director());
    struct Step {
        const char* line;
        std::function<bool()> applied;
    };
    const Step steps[] = {
        {"director pause", [&] { return director()->isPaused(); }},
        {"director resume", [&] { return !director()->isPaused(); }},
        {"director stop", [&] { return displayLink->isAnimationStopped(); }},
        {"director start", [&] { return !displayLink->isAnimationStopped(); }},
        {"fps on", [&] { return director()->isDisplayStats(); }},
        {"fps off", [&] { return !director()->isDisplayStats(); }},
        {"projection 2d", [&] { return director()->getProjection() == Director::PROJECTION_2D; }},
        {"projection 3d", [&] { return director()->getProjection() == Director::PROJECTION_3D; }},
    };
    // Each step undoes the one before it, so the check that nothing changed before
    // runMainLoopQueue is meaningful for every line.
    for (const Step& step : steps) {
        EXPECT_EQ(run(step.line), "") << step.line;
        EXPECT_FALSE(step.applied()) << step.line << " applied before the main loop";
        runMainLoopQueue();
        EXPECT_TRUE(step.applied()) << step.line << " not applied by the main loop";
    }
}

TEST_F(ConsoleTest, DirectorEndWaitsForTheMainLoop) {
    std::vector<std::string> trace;
    director()->runWithScene(RecordingScene::create("room", &trace));
    director()->mainLoop();
    // Drops the calls from the start-up frame, so only those caused by "director end" are counted.
    trace.clear();

    run("director end");
    director()->mainLoop(); // runs the queued end; the purge follows a frame later
    // No cleanup yet: one frame is not enough for the scene to go.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "room.cleanup"), 0);
    director()->mainLoop();
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back(), "room.cleanup");
}

TEST_F(ConsoleTest, QueuedReportsArriveAfterTheMainLoopWithAPrompt) {
    // Known paths give the fileutils report fixed content for the expected text below.
    FileUtils::getInstance()->setSearchPaths({"Level_1/"});
    FileUtils::getInstance()->setWritablePath("/data/Documents/");
    struct Case {
        const char* line;
        std::function<std::string()> expected;
    };
    const Case cases[] = {
        {"config", [] { return Configuration::getInstance()->getInfo() + "> "; }},
        {"texture", [this] { return director()->getTextureCache()->getCachedTextureInfo() + "> "; }},
        {"fileutils",
         [] {
             // Empty sections still print their heading and blank lines; only the search path and
             // writable path set above appear.
             return std::string("\nSearch Paths:\nLevel_1/\n\n\nResolution Order:\n\n\nWriteble Path:\n"
                                "/data/Documents/\n\nFull Path Cache:\n> ");
         }},
        {"scenegraph", [] { return std::string("\nTotal Nodes: 0\n> "); }},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.line), "") << c.line;
        // Nothing is queued as a reply until the scheduled work runs.
        EXPECT_EQ(console_.takeQueuedReplies(), "") << c.line;
        runMainLoopQueue();
        EXPECT_EQ(console_.takeQueuedReplies(), c.expected()) << c.line;
    }
}

// A node the test can tell apart by its tag.
class TaggedNode : public Node {
public:
    // Follows the usual create pattern: construct, init, set the tag, then autorelease before
    // handing the node out.
    static TaggedNode* create(int tag) {
        auto* node = new TaggedNode();
        node->init();
        node->setTag(tag);
        node->autorelease();
        return node;
    }
};

// The report lists the scene at depth 0 after "\n ", and each descendant after one '-' per level
// of depth, in child order. The total counts the scene, its camera and the three tagged nodes: 5.
TEST_F(ConsoleTest, SceneGraphListsEveryNodeByDepthInChildOrder) {
    Scene* scene = Scene::create();
    TaggedNode* first = TaggedNode::create(1);
    TaggedNode* inner = TaggedNode::create(2);
    TaggedNode* second = TaggedNode::create(3);
    first->addChild(inner);
    scene->addChild(first);
    scene->addChild(second);
    director()->runWithScene(scene);
    director()->mainLoop();

    run("scenegraph");
    runMainLoopQueue();

    // Every scene owns a default camera, its first child.
    Node* camera = scene->getChildren().at(0);
    const std::string expected = "\n " + scene->getDescription() + "\n" + "- " + camera->getDescription() +
                                 "\n" + "- " + first->getDescription() + "\n" + "-- " +
                                 inner->getDescription() + "\n" + "- " + second->getDescription() + "\n" +
                                 "Total Nodes: 5\n> ";
    EXPECT_EQ(console_.takeQueuedReplies(), expected);
}

// There is no assertion: the test passes if the queued report runs to completion after its console
// has been deleted.
TEST_F(ConsoleTest, QueuedReportsSurviveTheConsole) {
    auto* console = new Console();
    std::string reply;
    console->runCommand("config", reply);
    delete console;
    runMainLoopQueue(); // writes into the buffer the queued function shares
}

TEST_F(ConsoleTest, ResolutionReportsTheWindowAndView) {
    // The resolution report is written at once rather than queued, and the EXACT_FIT policy given
    // by attachView is shown as 0.
    attachView(960, 540);
    EXPECT_EQ(run("resolution"), "Window Size:\n\t960 x 540 (points)\n\t960 x 540 (pixels)\n"
                                 "\t960 x 540 (design resolution)\nResolution Policy: 0\n"
                                 "Visible Rect:\n\torigin: 0 x 0\n\tsize: 960 x 540\n");
}

TEST_F(ConsoleTest, ResolutionQueuesAValidDesignSize) {
    TouchRecordingView* view = attachView(960, 540);
    // 270.5 shows that fractional sizes are accepted, and policy 2 selects SHOW_ALL; the width
    // stays 960 until the frame runs.
    EXPECT_EQ(run("resolution 480 270.5 2"), "");
    EXPECT_EQ(view->getDesignResolutionSize().width, 960);
    runMainLoopQueue();
    EXPECT_EQ(view->getDesignResolutionSize().width, 480);
    EXPECT_EQ(view->getDesignResolutionSize().height, 270.5f);
    EXPECT_EQ(view->getResolutionPolicy(), ResolutionPolicy::SHOW_ALL);
}

TEST_F(ConsoleTest, ResolutionRefusesSizesAndPoliciesOutsideTheirRange) {
    TouchRecordingView* view = attachView(960, 540);
    // Refused at once: a size that is zero, negative, NaN, infinite or beyond float range; a
    // policy of 5, -1 or 1.5; too few or too many arguments; or a word in place of a number.
    for (const char* args :
         {"0 540 0", "-960 540 0", "960 0 0", "nan 540 0", "inf 540 0", "1e999 540 0", "960 540 5",
          "960 540 -1", "960 540 1.5", "960 540", "960 540 0 0", "wide 540 0"}) {
        EXPECT_EQ(run(std::string("resolution ") + args), "resolution: invalid arguments.\n") << args;
    }
    // Running the queue afterwards proves that none of the refused lines scheduled a change.
    runMainLoopQueue();
    EXPECT_EQ(view->getDesignResolutionSize().width, 960);
    EXPECT_EQ(view->getResolutionPolicy(), ResolutionPolicy::EXACT_FIT);
}

} // namespace
} // namespace ember::test
