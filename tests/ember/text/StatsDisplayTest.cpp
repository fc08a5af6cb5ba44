#include "ember/graphics/director/Console.h"
#include "ember/graphics/director/StatsLabelFactory.h"
#include "ember/graphics/nodes/Layer.h"
#include "ember/graphics/nodes/Scene.h"
#include "ember/graphics/sprites/Sprite.h"
#include "ember/text/LabelAtlas.h"
#include "host/clock/VirtualClock.h"
#include "tests/ember/text/TextFixture.h"
#include "tools/assetgen/ResourceTable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace ember {
namespace {

// The director's statistics drawn over a scene through its own frame loop, on
// a virtual 60 Hz clock, from the digit grid the bundle generator makes. Each
// shown frame is compared pixel for pixel with the same scene under
// character-grid labels of the texts the statistics should show.
class StatsDisplayTest : public test::TextTest {
protected:
    static constexpr const char* kRoom = "1/changjin.png";
    static constexpr const char* kIcons[] = {"1/jiandjt.png", "1/huadjt.png"};

    void SetUp() override {
        host::Clock::install(&clock_);
        TextTest::SetUp();
        if (IsSkipped()) return;
        for (const char* name : {assetgen::kStatsDigitsName, kRoom, kIcons[0], kIcons[1]})
            copyFromBundle(name);
        // After the view: the director makes its labels at the first frame
        // that shows them.
        LabelAtlas::installStatsLabelFactory();
    }

    void TearDown() override { TextTest::TearDown(); }

    void copyFromBundle(const char* name) {
        const assetgen::ImageEntry* entry = assetgen::findImage(name);
        ASSERT_NE(entry, nullptr) << name;
        std::ifstream in(std::string(MORVANE_BUNDLE_DIR) + "/" + assetgen::bundlePath(entry->folder, name),
                         std::ios::binary);
        writeFile(name, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }

    // The first room's lower left under three icons of two textures taking
    // turns: four draw calls of one quad each.
    void runRoom() {
        Scene* scene = Scene::create();
        Sprite* room = Sprite::create(kRoom);
        room->setAnchorPoint(Vec2::ZERO);
        room->setPosition(Vec2(-60, -20));
        scene->addChild(room);
        for (int i = 0; i < 3; ++i) {
            Sprite* icon = Sprite::create(kIcons[i % 2]);
            icon->setPosition(Vec2(200, 60 + 70 * static_cast<float>(i)));
            scene->addChild(icon);
        }
        director()->runWithScene(scene);
    }

    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            clock_.advanceMicroseconds(host::VirtualClock::kMicrosecondsPerFrameAt60Hz);
            director()->mainLoop();
        }
    }

    static std::vector<uint8_t> window(int fromRow = 0) {
        std::vector<uint8_t> rgba(static_cast<size_t>(kSide * (kSide - fromRow) * 4));
        glReadPixels(0, fromRow, kSide, kSide - fromRow, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    }

    // One frame of the scene with the statistics off and, in their place,
    // labels of the given texts from the director's digit texture.
    std::vector<uint8_t> expected(const std::string& fps, const std::string& calls, const std::string& verts,
                                  int fromRow = 0) {
        const bool shown = director()->isDisplayStats();
        director()->setDisplayStats(false);
        Texture2D* digits = director()->getTextureCache()->getTextureForKey(Director::STATS_TEXTURE_KEY);
        EXPECT_NE(digits, nullptr);
        Node* overlay = Layer::create();
        const std::string* texts[] = {&verts, &calls, &fps};
        for (int i = 0; i < 3; ++i) {
            LabelAtlas* label = LabelAtlas::create();
            label->setIgnoreContentScaleFactor(true);
            EXPECT_TRUE(label->initWithString(*texts[i], digits, 12, 32, '.'));
            label->setPosition(Vec2(0, 22.0f * static_cast<float>(2 - i)));
            overlay->addChild(label);
        }
        director()->setNotificationNode(overlay);
        frames(1);
        director()->setNotificationNode(nullptr);
        director()->setDisplayStats(shown);
        return window(fromRow);
    }

    // The draw calls and vertices of one frame of the scene alone.
    void sceneCounts(unsigned long& calls, unsigned long& verts) {
        const bool shown = director()->isDisplayStats();
        director()->setDisplayStats(false);
        frames(1);
        calls = static_cast<unsigned long>(director()->getRenderer()->getDrawnBatches());
        verts = static_cast<unsigned long>(director()->getRenderer()->getDrawnVertices());
        director()->setDisplayStats(shown);
    }

    static std::string counts(const char* format, unsigned long n) {
        char text[32];
        std::snprintf(text, sizeof(text), format, n);
        return text;
    }

    static bool inkBetween(int y0, int y1) {
        return countPixels(0, y0, 180, y1,
                           [](const Color4B& p) { return p.r > 200 && p.g > 200 && p.b > 200; }) > 50;
    }

    host::VirtualClock clock_;
};

// Switched on either way, the statistics show 60 frames a second, and the
// scene's four draw calls and their vertices; switched off, only the scene.
TEST_F(StatsDisplayTest, ShowFrameRateDrawCallsAndVerticesWhenSwitchedOn) {
    runRoom();
    unsigned long calls = 0, verts = 0;
    sceneCounts(calls, verts);
    EXPECT_EQ(calls, 4u);
    const std::vector<uint8_t> sceneAlone = window();

    struct Way {
        const char* name;
        std::function<void(bool)> turn;
    };
    const Way ways[] = {
        {"setDisplayStats", [](bool on) { director()->setDisplayStats(on); }},
        {"console fps",
         [](bool on) {
             std::string reply;
             EXPECT_TRUE(director()->getConsole()->runCommand(on ? "fps on" : "fps off", reply));
         }},
    };
    for (const Way& way : ways) {
        way.turn(true);
        frames(120);
        EXPECT_TRUE(director()->isDisplayStats()) << way.name;
        // One line each: frame rate at the bottom, then draw calls, then vertices.
        EXPECT_TRUE(inkBetween(0, 32) && inkBetween(32, 54) && inkBetween(54, 76)) << way.name;
        saveWindow(std::string("stats-over-scene-") + (way.name[0] == 's' ? "set" : "console"));
        const std::vector<uint8_t> shown = window();
        EXPECT_TRUE(shown ==
                    expected("60.0 / 0.000", counts("GL calls:%6lu", calls), counts("GL verts:%6lu", verts)))
            << way.name << ": the statistics differ from their texts";
        way.turn(false);
        frames(1);
        EXPECT_TRUE(window() == sceneAlone) << way.name << ": still shown when off";
    }
}

TEST_F(StatsDisplayTest, WithoutLabelsOrDigitsNothingIsShown) {
    runRoom();
    frames(1);
    const std::vector<uint8_t> sceneAlone = window();
    struct Case {
        const char* name;
        bool factory;
        bool digits;
        size_t logLines;
    };
    const Case cases[] = {{"no label factory", false, true, 0}, {"no digit image", true, false, 1}};
    for (const Case& c : cases) {
        StatsLabelFactory::install(nullptr);
        if (!c.digits) {
            ASSERT_EQ(std::remove(bundle_->path(assetgen::kStatsDigitsName).c_str()), 0);
            FileUtils::getInstance()->purgeCachedEntries();
        }
        if (c.factory) LabelAtlas::installStatsLabelFactory();
        director()->setDisplayStats(true);
        const std::vector<std::string> lines = logged([&] { frames(30); });
        EXPECT_TRUE(window() == sceneAlone) << c.name;
        ASSERT_EQ(lines.size(), c.logLines) << c.name;
        if (c.logLines) {
            EXPECT_NE(lines[0].find(assetgen::kStatsDigitsName), std::string::npos) << lines[0];
        }
    }
}

// A program that never shows the statistics never reads their digit image,
// however often the design resolution changes.
TEST_F(StatsDisplayTest, TheDigitImageIsReadOnlyWhenTheStatisticsAreShown) {
    runRoom();
    const std::vector<std::string> lines = logged([&] {
        frames(3);
        director()->getOpenGLView()->setDesignResolutionSize(kSide, kSide, ResolutionPolicy::EXACT_FIT);
        frames(3);
    });
    EXPECT_EQ(lines.size(), 0u);
    EXPECT_EQ(director()->getTextureCache()->getTextureForKey(Director::STATS_TEXTURE_KEY), nullptr);
    director()->setDisplayStats(true);
    frames(1);
    EXPECT_NE(director()->getTextureCache()->getTextureForKey(Director::STATS_TEXTURE_KEY), nullptr);
}

struct BadDigits {
    const char* name;
    bool present;
    const char* bytes;
    const char* says;
};

void PrintTo(const BadDigits& c, std::ostream* out) {
    *out << c.name;
}

class StatsDigitsTest : public StatsDisplayTest, public ::testing::WithParamInterface<BadDigits> {};

// Shown, then laid out again for a new design resolution: one line says what
// is wrong with the digit image, and nothing is drawn.
TEST_P(StatsDigitsTest, ABadDigitImageIsReportedOnceWithWhatIsWrong) {
    const BadDigits& c = GetParam();
    const std::string path = bundle_->path(assetgen::kStatsDigitsName);
    ASSERT_EQ(std::remove(path.c_str()), 0);
    if (c.present) writeFile(assetgen::kStatsDigitsName, c.bytes);
    FileUtils::getInstance()->purgeCachedEntries();
    runRoom();
    frames(1);
    const std::vector<uint8_t> sceneAlone = window();
    director()->setDisplayStats(true);
    const std::vector<std::string> lines = logged([&] {
        frames(3);
        director()->getOpenGLView()->setDesignResolutionSize(kSide, kSide, ResolutionPolicy::EXACT_FIT);
        frames(3);
    });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(c.present ? path : std::string(assetgen::kStatsDigitsName)), std::string::npos)
        << lines[0];
    EXPECT_NE(lines[0].find(c.says), std::string::npos) << lines[0];
    EXPECT_TRUE(window() == sceneAlone);
}

INSTANTIATE_TEST_SUITE_P(Files, StatsDigitsTest,
                         ::testing::Values(BadDigits{"missing", false, "", "is not in the bundle"},
                                           BadDigits{"empty", true, "", "is empty"},
                                           BadDigits{"garbage", true, "no picture", "cannot be decoded"},
                                           BadDigits{"signature", true, "\x89PNG\r\n\x1a\n",
                                                     "cannot be decoded"}),
                         [](const ::testing::TestParamInfo<BadDigits>& param) { return param.param.name; });

// Made again for a new design resolution, the labels keep what they showed:
// the counts have not changed, so nothing would write them again.
TEST_F(StatsDisplayTest, ANewDesignResolutionKeepsTheShownTexts) {
    runRoom();
    unsigned long calls = 0, verts = 0;
    sceneCounts(calls, verts);
    director()->setDisplayStats(true);
    frames(120);
    director()->getOpenGLView()->setDesignResolutionSize(kSide, kSide, ResolutionPolicy::EXACT_FIT);
    director()->setProjection(Director::PROJECTION_2D);
    frames(1);
    ASSERT_TRUE(inkBetween(32, 54));
    const std::vector<uint8_t> shown = window();
    EXPECT_TRUE(shown ==
                expected("60.0 / 0.000", counts("GL calls:%6lu", calls), counts("GL verts:%6lu", verts)));
}

// Without a scene nothing is drawn before the statistics: their own draws of
// the frames before must not be counted.
TEST_F(StatsDisplayTest, WithoutASceneTheCountsStayAtZero) {
    director()->setDisplayStats(true);
    frames(30);
    ASSERT_TRUE(inkBetween(32, 54));
    const int aboveFrameRate = 32;
    const std::vector<uint8_t> shown = window(aboveFrameRate);
    EXPECT_TRUE(shown == expected("00.0", "000", "00000", aboveFrameRate));
}

// The counts last shown belong to the director: one made after a purge shows
// its scene's counts from its first frames, even when they equal the old ones.
TEST_F(StatsDisplayTest, ADirectorMadeAfterAPurgeShowsItsOwnCounts) {
    runRoom();
    director()->setDisplayStats(true);
    frames(10);
    director()->purgeDirector();
    endFrame();

    auto* view = new test::SurfacelessView(kSide, kSide, ResolutionPolicy::EXACT_FIT);
    director()->setOpenGLView(view);
    view->release();
    director()->setProjection(Director::PROJECTION_2D);
    runRoom();
    director()->setDisplayStats(true);
    frames(120);
    ASSERT_TRUE(inkBetween(32, 54));
    const std::vector<uint8_t> shown = window();
    unsigned long calls = 0, verts = 0;
    sceneCounts(calls, verts);
    EXPECT_TRUE(shown ==
                expected("60.0 / 0.000", counts("GL calls:%6lu", calls), counts("GL verts:%6lu", verts)));
}

} // namespace
} // namespace ember
