/*
 * Checks how the iOS Application forwards to an ApplicationPlatform set through the static
 * setPlatform: launching and starting the main loop, animation intervals from both the application
 * and the director, locale parsing, device idiom and opening URLs. It also checks that the shared
 * instance lives as long as the application object, and that teardown releases pooled objects and
 * the script engine. FakePlatform records each forwarded call and answers from fields a test sets,
 * and the fixture installs it before every test and removes it after. TestApplication counts
 * launches and lets a test choose whether launching succeeds.
 */
#include "ember/platform/ios/Application.h"

#include "ember/foundation/base/AutoreleasePool.h"
#include "ember/foundation/base/ScriptEngineManager.h"
#include "ember/foundation/config/Configuration.h"
#include "ember/graphics/director/Director.h"
#include "ember/platform/ios/ApplicationPlatform.h"
#include "host/app/ProcessState.h"
#include "tests/support/CountedRef.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ember {
namespace {

class TestApplication : public Application {
public:
    // run's return value and whether the main loop starts both follow what this returns.
    bool applicationDidFinishLaunching() override {
        ++launches;
        return launchSucceeds;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}

    bool launchSucceeds = true;
    int launches = 0;
};

class FakePlatform : public ApplicationPlatform {
public:
    void startMainLoop() override { ++mainLoopStarts; }
    void setAnimationInterval(double seconds) override { intervals.push_back(seconds); }
    std::string firstPreferredLanguage() const override { return language; }
    int interfaceIdiom() const override { return idiom; }
    // Any string containing a colon counts as opened, so the two URLs in
    // OpenURLAnswersWhatThePlatformAnswers get true and false.
    bool openURL(const std::string& url) override {
        openedURLs.push_back(url);
        return url.find(':') != std::string::npos;
    }

    int mainLoopStarts = 0;
    std::vector<double> intervals;
    std::string language;
    int idiom = 0;
    std::vector<std::string> openedURLs;
};

// Registers a fake platform for one test and removes it afterwards, so no
// test sees another's services.
class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override { Application::setPlatform(&platform); }
    void TearDown() override { Application::setPlatform(nullptr); }

    FakePlatform platform;
};

TEST_F(ApplicationTest, SharedApplicationLivesWithTheObject) {
    // No application object exists at the start, and the instance pointer is cleared again once
    // app goes out of scope.
    EXPECT_EQ(Application::getInstance(), nullptr);
    {
        TestApplication app;
        EXPECT_EQ(Application::getInstance(), &app);
    }
    EXPECT_EQ(Application::getInstance(), nullptr);
}

TEST_F(ApplicationTest, RunStartsTheDisplayLinkOnlyAfterASuccessfulLaunch) {
    // Each round builds its application inside the loop body, so the shared instance never
    // outlives its round.
    for (bool succeeds : {true, false}) {
        SCOPED_TRACE(succeeds);
        platform.mainLoopStarts = 0;
        TestApplication app;
        app.launchSucceeds = succeeds;
        // run calls applicationDidFinishLaunching once, then returns 0 after a successful launch
        // and 1 after a failed one.
        EXPECT_EQ(app.run(), succeeds ? 0 : 1) << "a failed launch is not reported as success";
        EXPECT_EQ(app.launches, 1);
        EXPECT_EQ(platform.mainLoopStarts, succeeds ? 1 : 0);
    }
}

TEST_F(ApplicationTest, AnimationIntervalGoesToTheDisplayLink) {
    TestApplication app;
    Application::getInstance()->setAnimationInterval(1.0 / 30);
    EXPECT_EQ(platform.intervals, std::vector<double>{1.0 / 30});
}

// The director lies below the platform: the application installs the path
// from the director's interval to the display link, and removes it.
TEST_F(ApplicationTest, TheDirectorsIntervalReachesTheDisplayLinkWhileAnApplicationLives) {
    // The cast exposes the director's own setAnimationInterval, which reaches the platform only
    // while an application exists.
    auto* director = static_cast<DisplayLinkDirector*>(Director::getInstance());
    {
        TestApplication app;
        director->setAnimationInterval(1.0 / 20);
        EXPECT_EQ(platform.intervals, std::vector<double>{1.0 / 20});
    }
    director->setAnimationInterval(1.0 / 60);
    // After app is destroyed the 1/60 interval is not forwarded, so the list still holds only
    // 1/20.
    EXPECT_EQ(platform.intervals, std::vector<double>{1.0 / 20});
    // The director singleton was used here, so process state is reset before the next test.
    host::ProcessState::resetAll();
}

TEST_F(ApplicationTest, WithoutAPlatformNothingIsForwarded) {
    // This overrides the fixture's platform, so each query falls back to a default: run returns 0,
    // the language is English with an empty code, the platform is iPhone and openURL is false.
    Application::setPlatform(nullptr);
    TestApplication app;
    EXPECT_EQ(app.run(), 0);
    app.setAnimationInterval(0.25);
    EXPECT_EQ(app.getCurrentLanguage(), Application::LanguageType::ENGLISH);
    EXPECT_STREQ(app.getCurrentLanguageCode(), "");
    EXPECT_EQ(app.getTargetPlatform(), Application::Platform::PLATFORM_IPHONE);
    EXPECT_FALSE(app.openURL("https://example.org"));
    EXPECT_EQ(platform.mainLoopStarts, 0);
    EXPECT_TRUE(platform.intervals.empty());
}

TEST_F(ApplicationTest, LanguageComesFromTheFirstPreferredLocale) {
    struct Case {
        const char* locale;
        Application::LanguageType type;
        const char* code;
    };
    using L = Application::LanguageType;
    // The code is the locale's first subtag, cut at '-', '_' or '@'; sv and no keep their codes
    // but map to English, and an empty locale gives an empty code.
    const Case cases[] = {
        {"zh-Hans-CN", L::CHINESE, "zh"},
        {"zh_TW", L::CHINESE, "zh"},
        {"en-GB", L::ENGLISH, "en"},
        {"fr", L::FRENCH, "fr"},
        {"de-AT", L::GERMAN, "de"},
        {"nb-NO", L::NORWEGIAN, "nb"},
        {"pt-BR", L::PORTUGUESE, "pt"},
        {"bg", L::BULGARIAN, "bg"},
        {"ja@calendar=japanese", L::JAPANESE, "ja"},
        {"sv", L::ENGLISH, "sv"},
        {"no", L::ENGLISH, "no"},
        {"", L::ENGLISH, ""},
    };
    TestApplication app;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        platform.language = c.locale;
        EXPECT_EQ(app.getCurrentLanguage(), c.type);
        EXPECT_STREQ(app.getCurrentLanguageCode(), c.code);
    }
}

TEST_F(ApplicationTest, LanguageCodesOfTwoOrThreeLettersAndNothingLonger) {
    TestApplication app;
    struct Case {
        const char* locale;
        const char* code;
    };
    // Two- and three-letter primary subtags are kept, and a four-letter one gives an empty code.
    const Case cases[] = {
        {"zh-Hans", "zh"}, {"fil-PH", "fil"}, {"yue", "yue"}, {"abcd-EF", ""}, {"en_GB", "en"}};
    for (const Case& c : cases) {
        platform.language = c.locale;
        EXPECT_STREQ(app.getCurrentLanguageCode(), c.code) << c.locale;
    }
    // A code that does not fit never leaves the previous language behind.
    platform.language = "zh";
    const char* code = app.getCurrentLanguageCode();
    platform.language = "abcd";
    // Both calls hand back the same buffer, which the second call rewrites, so the pointer kept
    // from "zh" now reads empty and the language falls back to English.
    EXPECT_EQ(app.getCurrentLanguageCode(), code);
    EXPECT_STREQ(code, "");
    EXPECT_EQ(app.getCurrentLanguage(), Application::LanguageType::ENGLISH);
}

TEST_F(ApplicationTest, PadIdiomMakesAnIPad) {
    TestApplication app;
    // Only idiom 1 means iPad; 0 and the negative value both give iPhone.
    for (auto [idiom, expected] : {std::pair{1, Application::Platform::PLATFORM_IPAD},
                                   std::pair{0, Application::Platform::PLATFORM_IPHONE},
                                   std::pair{-1, Application::Platform::PLATFORM_IPHONE}}) {
        platform.idiom = idiom;
        EXPECT_EQ(app.getTargetPlatform(), expected) << idiom;
    }
}

TEST_F(ApplicationTest, OpenURLAnswersWhatThePlatformAnswers) {
    TestApplication app;
    EXPECT_TRUE(app.openURL("itms-apps://itunes.apple.com/app/id1"));
    EXPECT_FALSE(app.openURL("not a url"));
    // Both URLs are passed on, whatever the platform answers.
    EXPECT_EQ(platform.openedURLs.size(), 2u);
}

class CountingScriptEngine : public ScriptEngineProtocol {
public:
    // Counts its own destruction through a caller-owned int, which must outlive the engine.
    explicit CountingScriptEngine(int* destroyed) : destroyed_(destroyed) {}
    ~CountingScriptEngine() override { ++*destroyed_; }
    void removeScriptObjectByObject(Ref*) override {}
    int sendEvent(ScriptEvent*) override { return 0; }

private:
    int* destroyed_;
};

TEST_F(ApplicationTest, TeardownReleasesPooledObjectsAndTheScriptEngine) {
    int objectsDestroyed = 0;
    int enginesDestroyed = 0;
    {
        TestApplication app;
        // The test never deletes the engine, so the count after the scope shows that the
        // application's teardown does.
        ScriptEngineManager::getInstance()->setScriptEngine(new CountingScriptEngine(&enginesDestroyed));
        // The created object is left with no owner but the autorelease pool, so only draining the
        // pool destroys it.
        test::CountedRef::create(&objectsDestroyed);
        EXPECT_EQ(objectsDestroyed, 0);
    }
    // Destroying app drained the pool and deleted the engine, once each, and left no engine
    // installed.
    EXPECT_EQ(objectsDestroyed, 1);
    EXPECT_EQ(enginesDestroyed, 1);
    EXPECT_EQ(ScriptEngineManager::installedEngine(), nullptr);
    // The pools come back on demand after the teardown.
    EXPECT_NE(PoolManager::getInstance()->getCurrentPool(), nullptr);
}

} // namespace
} // namespace ember
