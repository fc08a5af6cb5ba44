// A file that cannot be loaded is reported once, with its name and the
// reason, wherever in the chain (image, texture cache, sprite, sheet) the
// load began.

#include "ember/foundation/base/Value.h"
#include "ember/foundation/config/Configuration.h"
#include "ember/graphics/sprites/Sprite.h"
#include "ember/graphics/sprites/SpriteFrameCache.h"
#include "ember/graphics/textures/Image.h"
#include "ember/graphics/textures/TextureCache.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SpriteFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ember {
namespace {

using LoadFailureLogTest = test::SpriteTest;

// Builds a valid PNG of side by side pixels from a sample vector holding four values per pixel,
// all 255; for side 4 that is 64 values.
test::Bytes whitePng(int side) {
    return test::makePng(test::PngSpec(side, side, 6, 8, false,
                                       std::vector<uint16_t>(static_cast<size_t>(side) * side * 4, 255)));
}

// Copies the bytes into a string so the PNG can be cut with substr and passed to writeFile.
std::string text(const test::Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Exactly one line, naming the file and saying why.
void expectOneLine(const std::vector<std::string>& lines, const std::string& name,
                   const std::string& reason) {
    // ASSERT leaves the helper before lines[0] is read when nothing was logged, and printing every
    // line on failure shows any repeated or extra report.
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
    // Both checks are substring searches, so the line may carry other words around the name and
    // the reason.
    EXPECT_NE(lines[0].find(name), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(reason), std::string::npos) << lines[0];
}

// Each of the four entry points is tried on each of the four files, giving 16 loads; each must
// fail and log exactly one line.
TEST_F(LoadFailureLogTest, EveryWayInReportsABadImageFileOnce) {
    const std::string png = text(whitePng(4));
    // Keeps the first half of a valid PNG, so the data starts like a real one but stops short.
    writeFile("truncated.png", png.substr(0, png.size() / 2));
    // missing.png is never written, so the four cases are an absent file, a cut PNG, text and zero
    // bytes.
    writeFile("notes.png", "these are not pixels");
    writeFile("empty.png", "");

    struct Entry {
        const char* name;
        std::function<bool(const std::string&)> load; // true when it loaded
    };
    const Entry entries[] = {
        {"Image::initWithImageFile",
         [](const std::string& file) {
             // release is called on both outcomes, so no image is held from one case to the next.
             auto* image = new Image();
             const bool loaded = image->initWithImageFile(file);
             image->release();
             return loaded;
         }},
        {"TextureCache::addImage",
         [](const std::string& file) { return textures()->addImage(file) != nullptr; }},
        {"Sprite::create", [](const std::string& file) { return Sprite::create(file) != nullptr; }},
        {"Sprite::setTexture",
         [](const std::string& file) {
             // setTexture reports nothing, so success is judged by a positive texture-rect width
             // after the call.
             Sprite* sprite = Sprite::create();
             sprite->setTexture(file);
             return sprite->getTextureRect().size.width > 0;
         }},
    };
    struct Case {
        const char* file;
        const char* reason;
    };
    const Case cases[] = {
        {"missing.png", "not found"},
        {"truncated.png", "corrupt, truncated or too large PNG"},
        {"notes.png", "unknown format"},
        {"empty.png", "empty or unreadable"},
    };
    for (const Entry& entry : entries) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(entry.name) + " " + c.file);
            // Starts true so that a capture that never runs the load makes EXPECT_FALSE fail.
            bool loaded = true;
            // Only lines logged while the lambda runs are returned, so output from the file writes
            // above is not counted.
            const auto lines = test::captureLog([&] { loaded = entry.load(c.file); });
            EXPECT_FALSE(loaded);
            expectOneLine(lines, c.file, c.reason);
        }
    }
}

// Data comes with no file name, so the single line must name "image data" instead.
TEST_F(LoadFailureLogTest, ImageDataThatCannotBeDecodedSaysWhy) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    const std::string png = text(whitePng(4));
    // The last case's string takes an explicit length of 12, so its embedded zero byte does not
    // end it early.
    const Case cases[] = {
        {"nothing", "", "no data"},
        {"text", "plain words", "unknown format"},
        {"half a PNG", png.substr(0, png.size() / 2), "corrupt, truncated or too large PNG"},
        {"a broken gzip stream", std::string("\x1f\x8b\x08\x00garbage", 12), "compressed container"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* image = new Image();
        bool decoded = true;
        const auto lines = test::captureLog([&] {
            // The empty case passes a size of 0, which is expected to be reported as "no data".
            decoded = image->initWithImageData(reinterpret_cast<const unsigned char*>(c.bytes.data()),
                                               static_cast<ssize_t>(c.bytes.size()));
        });
        image->release();
        EXPECT_FALSE(decoded);
        expectOneLine(lines, "image data", c.reason);
    }
}

// A GPU limit of 8 makes the 16 by 16 image too large, and the line must give both sizes.
TEST_F(LoadFailureLogTest, AnImageLargerThanTheGPUTakesIsReportedByTheCache) {
    writeFile("wide.png", whitePng(16));
    GPUInfo small;
    small.maxTextureSize = 8;
    Configuration::getInstance()->setGPUInfo(small);
    Texture2D* texture = nullptr;
    const auto lines = test::captureLog([&] { texture = textures()->addImage("wide.png"); });
    EXPECT_EQ(texture, nullptr);
    expectOneLine(lines, "wide.png", "16 x 16 pixels is larger than the GPU's largest texture (8)");
}

// Three sheets fail in different places, and each must produce one line naming whichever file
// failed.
TEST_F(LoadFailureLogTest, ASheetIsReportedOnceWhetherItOrItsTextureFails) {
    // The plist stops after the frames key, so the file exists but cannot be parsed.
    writeFile("broken.plist", "<plist><dict><key>frames</key>");
    // A well-formed sheet with no frames whose textureFileName points at gone.png, which is never
    // written, so the failure is reported under the texture's name.
    ValueMap frames;
    ValueMap sheet;
    sheet["frames"] = Value(frames);
    ValueMap metadata;
    metadata["format"] = Value(2);
    metadata["textureFileName"] = Value("gone.png");
    sheet["metadata"] = Value(metadata);
    writeSheet("lonely.plist", sheet);

    struct Case {
        const char* sheet;
        const char* named; // the file the line names
        const char* reason;
    };
    const Case cases[] = {
        {"absent.plist", "absent.plist", "not found"},
        {"broken.plist", "broken.plist", "cannot be read"},
        {"lonely.plist", "gone.png", "not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheet);
        // The result of the call is not checked; only the log is.
        const auto lines =
            test::captureLog([&] { SpriteFrameCache::getInstance()->addSpriteFramesWithFile(c.sheet); });
        expectOneLine(lines, c.named, c.reason);
    }
}

} // namespace
} // namespace ember
