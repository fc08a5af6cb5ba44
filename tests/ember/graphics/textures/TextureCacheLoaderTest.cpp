// The texture cache's loader thread with real image files, a real file
// service and a real director, as the game uses them.
#include "ember/graphics/textures/TextureCache.h"

#include "ember/foundation/base/Data.h"
#include "ember/foundation/scheduler/Scheduler.h"
#include "ember/foundation/files/FileUtilsApple.h"
#include "tests/support/SpriteFixture.h"
#include "tests/support/ImageFixtures.h"
#include "host/app/ProcessState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ember {
namespace {

// The file service with a gate in front of its whole-file reads, and a record
// of the threads that read. The record lives outside the instance, so it
// stays readable whatever happens to the instance.
struct ReadLog {
    std::mutex mutex;
    std::condition_variable changed;
    bool gateOpen = true;
    int waiting = 0;
    std::atomic<int> inProgress{0};
    std::atomic<bool> destroyedDuringRead{false};
    std::atomic<bool> deleted{false};
    std::vector<std::thread::id> readers;
};
ReadLog* readLog = nullptr;

class GatedFiles : public FileUtilsApple {
public:
    // Becomes the process's file service.
    static void install() {
        FileUtils::destroyInstance();
        auto* files = new GatedFiles();
        files->init();
        sharedFileUtils_ = files;
    }

    ~GatedFiles() override {
        if (readLog->inProgress.load() > 0) readLog->destroyedDuringRead = true;
        readLog->deleted = true;
    }

    Data getDataFromFile(const std::string& filename) override {
        ++readLog->inProgress;
        {
            std::unique_lock<std::mutex> lock(readLog->mutex);
            readLog->readers.push_back(std::this_thread::get_id());
            ++readLog->waiting;
            readLog->changed.notify_all();
            readLog->changed.wait(lock, [] { return readLog->gateOpen; });
            --readLog->waiting;
        }
        Data data = FileUtilsApple::getDataFromFile(filename);
        --readLog->inProgress;
        return data;
    }
};

class TextureCacheLoaderTest : public test::SpriteTest {
protected:
    void SetUp() override {
        test::SpriteTest::SetUp();
        if (IsSkipped()) return;
        readLog = &log_;
        GatedFiles::install();
    }

    void TearDown() override {
        test::SpriteTest::TearDown();
        readLog = nullptr;
    }

    // A PNG of width x 2 pixels in the bundle, under a name of its own.
    std::string writePng(int index, int width) {
        std::vector<uint16_t> samples;
        for (int i = 0; i < width * 2; ++i)
            samples.insert(samples.end(), {static_cast<uint16_t>(index * 40), 90, 200, 255});
        const std::string name = "images/p" + std::to_string(index) + ".png";
        writeFile(name, test::makePng(test::PngSpec(width, 2, 6, 8, false, samples)));
        return name;
    }

    ReadLog log_;
};

TEST_F(TextureCacheLoaderTest, RealImagesDecodeOnTheLoaderThreadAndArriveThroughTheScheduler) {
    struct Arrival {
        std::string name;
        Texture2D* texture;
    };
    std::vector<Arrival> arrivals;
    std::vector<std::string> names;
    for (int i = 0; i < 6; ++i) {
        names.push_back(writePng(i, i + 1));
        textures()->addImageAsync(names.back(), [&arrivals, name = names.back()](Texture2D* texture) {
            arrivals.push_back({name, texture});
        });
    }
    Scheduler* scheduler = director()->getScheduler();
    for (int frame = 0; frame < 5000 && arrivals.size() < names.size(); ++frame) {
        scheduler->update(1.0f / 60);
        if (arrivals.size() < names.size()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    ASSERT_EQ(arrivals.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(arrivals[i].name, names[i]); // in request order
        ASSERT_NE(arrivals[i].texture, nullptr) << names[i];
        EXPECT_EQ(arrivals[i].texture->getPixelsWide(), static_cast<int>(i) + 1);
        EXPECT_EQ(arrivals[i].texture->getPixelsHigh(), 2);
        EXPECT_EQ(textures()->getTextureForKey(names[i]), arrivals[i].texture);
    }
    EXPECT_EQ(textures()->getPendingAsyncCount(), 0);
    {
        std::lock_guard<std::mutex> lock(log_.mutex);
        ASSERT_EQ(log_.readers.size(), names.size());
        for (std::thread::id reader : log_.readers)
            EXPECT_NE(reader, std::this_thread::get_id());
    }

    // Cached now: handed over at once, without another read.
    Texture2D* again = nullptr;
    textures()->addImageAsync(names[0], [&again](Texture2D* texture) { again = texture; });
    EXPECT_EQ(again, arrivals[0].texture);
}

TEST_F(TextureCacheLoaderTest, ShuttingDownWithRequestsQueuedStopsTheLoaderBeforeTheFileService) {
    int delivered = 0;
    {
        std::lock_guard<std::mutex> lock(log_.mutex);
        log_.gateOpen = false;
    }
    for (int i = 0; i < 20; ++i)
        textures()->addImageAsync(writePng(i, 64), [&delivered](Texture2D*) { ++delivered; });
    {
        // The loader is inside its first read, with nineteen more queued.
        std::unique_lock<std::mutex> lock(log_.mutex);
        ASSERT_TRUE(
            log_.changed.wait_for(lock, std::chrono::seconds(30), [this] { return log_.waiting > 0; }));
    }
    std::thread opener([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::lock_guard<std::mutex> lock(log_.mutex);
        log_.gateOpen = true;
        log_.changed.notify_all();
    });
    director()->purgeDirector();
    opener.join();

    EXPECT_FALSE(log_.destroyedDuringRead.load());
    EXPECT_EQ(log_.inProgress.load(), 0);
    EXPECT_EQ(delivered, 0); // callbacks die with the cache
}

// A caller may destroy the file service while images load: the loader goes
// on reading through the service it was given, which goes only once the
// last of them is delivered, and never makes one of its own.
TEST_F(TextureCacheLoaderTest, DestroyingTheFileServiceMidLoadLeavesTheLoaderItsOwn) {
    {
        std::lock_guard<std::mutex> lock(log_.mutex);
        log_.gateOpen = false;
    }
    std::vector<std::string> names;
    std::vector<Texture2D*> arrivals;
    for (int i = 0; i < 4; ++i) {
        names.push_back(writePng(i, i + 1));
        textures()->addImageAsync(names.back(),
                                  [&arrivals](Texture2D* texture) { arrivals.push_back(texture); });
    }
    {
        std::unique_lock<std::mutex> lock(log_.mutex);
        ASSERT_TRUE(
            log_.changed.wait_for(lock, std::chrono::seconds(30), [this] { return log_.waiting > 0; }));
    }
    FileUtils::destroyInstance(); // the loader is inside its first read
    EXPECT_FALSE(log_.deleted.load());
    {
        std::lock_guard<std::mutex> lock(log_.mutex);
        log_.gateOpen = true;
        log_.changed.notify_all();
    }
    textures()->waitForQuit(); // every request decoded
    EXPECT_FALSE(host::ProcessState::has("ember.FileUtils")) << "the loader made a file service";
    {
        std::lock_guard<std::mutex> lock(log_.mutex);
        EXPECT_EQ(log_.readers.size(), names.size());
    }

    Scheduler* scheduler = director()->getScheduler();
    for (int frame = 0; frame < 20; ++frame) {
        EXPECT_FALSE(log_.deleted.load()) << "before delivery " << arrivals.size();
        scheduler->update(1.0f / 60);
        if (arrivals.size() == names.size()) break;
    }
    ASSERT_EQ(arrivals.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        ASSERT_NE(arrivals[i], nullptr) << names[i];
        EXPECT_EQ(arrivals[i]->getPixelsWide(), static_cast<int>(i) + 1);
    }
    EXPECT_TRUE(log_.deleted.load()) << "the last delivery lets the old service go";
    EXPECT_FALSE(log_.destroyedDuringRead.load());
}

} // namespace
} // namespace ember
