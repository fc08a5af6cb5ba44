/*
 * Drives the shared SpriteFrameCache through two entry points: addSpriteFramesWithDictionary,
 * which reads a sheet already built as a ValueMap against a texture the test passes in, and
 * addSpriteFramesWithFile, which reads a property-list file, loads the texture found beside it and
 * records the sheet as loaded. A sheet is a "frames" map plus optional "metadata" whose "format"
 * picks how each frame's keys are read. Frames are then looked up by name or alias with
 * getSpriteFrameByName and counted with getSpriteFrameCount. removeSpriteFrames drops frames and
 * aliases and forgets loaded sheets, so tests call it before reusing a frame name and before
 * releasing a texture they own.
 */
#include "ember/graphics/sprites/SpriteFrameCache.h"

#include "ember/graphics/sprites/Sprite.h"
#include "ember/graphics/sprites/SpriteFrame.h"
#include "tests/support/SpriteFixture.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ember {
namespace {

using SpriteFrameCacheTest = test::SpriteTest;

// All tests share this one instance, so frames one test leaves behind are still found by the next
// unless removed.
SpriteFrameCache* cache() {
    return SpriteFrameCache::getInstance();
}

// The "metadata" key is left out entirely when metadata is empty, which is how these tests express
// a sheet with no metadata.
ValueMap sheet(const ValueMap& frames, const ValueMap& metadata) {
    ValueMap result{{"frames", Value(frames)}};
    if (!metadata.empty()) result["metadata"] = Value(metadata);
    return result;
}

ValueMap withFormat(int format) {
    return ValueMap{{"format", Value(format)}};
}

// A small opaque PNG.
std::vector<uint8_t> png(int width = 4, int height = 4) {
    // Takes width * height * 4 samples, all 255, so a 4 x 4 image gets 64 samples.
    return test::makePng(test::PngSpec(width, height, 6, 8, false,
                                       std::vector<uint16_t>(static_cast<size_t>(width * height * 4), 255)));
}

// One frame "f" per case, read in each format.
TEST_F(SpriteFrameCacheTest, ReadsEachFormatsFrameGeometry) {
    // One frame dictionary, the sheet's metadata, and what the frame must read back.
    struct Case {
        const char* name;
        ValueMap frame;
        ValueMap metadata;
        Rect rect;
        bool rotated;
        Vec2 offset;
        Size untrimmed;
    };
    // Keys a frame lacks read as zero: the second case has no y, offsets or originalHeight, so it
    // reads rect (7, 0, 2, 2), offset (0, 0) and untrimmed size (2, 0). A negative original width
    // counts by its size, -64 giving 64. Format 3 takes the rect's origin from textureRect and its
    // size from spriteSize, so {{5,6},{99,99}} with {7,8} gives (5, 6, 7, 8).
    const Case cases[] = {
        {"format 0, negative original size",
         {{"x", Value(1)},
          {"y", Value(2.5)},
          {"width", Value(3)},
          {"height", Value(4)},
          {"offsetX", Value(0.5)},
          {"offsetY", Value(-1.5)},
          {"originalWidth", Value(-64)},
          {"originalHeight", Value(32)}},
         withFormat(0),
         Rect(1, 2.5f, 3, 4),
         false,
         Vec2(0.5f, -1.5f),
         Size(64, 32)},
        {"no metadata reads as format 0",
         {{"x", Value(7)}, {"width", Value(2)}, {"height", Value(2)}, {"originalWidth", Value(2)}},
         {},
         Rect(7, 0, 2, 2),
         false,
         Vec2(),
         Size(2, 0)},
        {"metadata without a format reads as format 0",
         {{"x", Value(3)}, {"width", Value(1)}},
         {{"textureFileName", Value("x.png")}},
         Rect(3, 0, 1, 0),
         false,
         Vec2(),
         Size()},
        {"format 1 is never rotated",
         {{"frame", Value("{{10,20},{30,40}}")},
          {"rotated", Value(true)},
          {"offset", Value("{1,-2}")},
          {"sourceSize", Value("{50,60}")}},
         withFormat(1),
         Rect(10, 20, 30, 40),
         false,
         Vec2(1, -2),
         Size(50, 60)},
        {"format 2 keeps the unrotated width and height",
         {{"frame", Value("{{10,20},{30,40}}")},
          {"rotated", Value(true)},
          {"offset", Value("{0,0}")},
          {"sourceSize", Value("{30,40}")}},
         withFormat(2),
         Rect(10, 20, 30, 40),
         true,
         Vec2(),
         Size(30, 40)},
        {"format 3 takes the size from spriteSize",
         {{"textureRect", Value("{{5,6},{99,99}}")},
          {"spriteSize", Value("{7,8}")},
          {"spriteOffset", Value("{1,1}")},
          {"spriteSourceSize", Value("{9,10}")},
          {"textureRotated", Value(true)},
          {"aliases", Value(ValueVector{})}},
         withFormat(3),
         Rect(5, 6, 7, 8),
         true,
         Vec2(1, 1),
         Size(9, 10)},
        {"format 3 without aliases",
         {{"textureRect", Value("{{1,2},{0,0}}")}, {"spriteSize", Value("{3,4}")}},
         withFormat(3),
         Rect(1, 2, 3, 4),
         false,
         Vec2(),
         Size()},
    };
    // The test holds one reference; frames hold more, so the cache is emptied before the release
    // at the end.
    auto* texture = new Texture2D();
    for (const Case& c : cases) {
        // Every case names its frame "f", and a name already cached keeps its first frame, so
        // without this each case would read back the previous one.
        cache()->removeSpriteFrames();
        cache()->addSpriteFramesWithDictionary(sheet({{"f", Value(c.frame)}}, c.metadata), texture);
        SpriteFrame* frame = cache()->getSpriteFrameByName("f");
        ASSERT_NE(frame, nullptr) << c.name;
        EXPECT_TRUE(frame->getRectInPixels().equals(c.rect)) << c.name;
        EXPECT_EQ(frame->isRotated(), c.rotated) << c.name;
        EXPECT_TRUE(frame->getOffsetInPixels().equals(c.offset)) << c.name;
        EXPECT_TRUE(frame->getUntrimmedSizeInPixels().equals(c.untrimmed)) << c.name;
        EXPECT_EQ(frame->getTexture(), texture) << c.name;
    }
    cache()->removeSpriteFrames();
    texture->release();
}

TEST_F(SpriteFrameCacheTest, MalformedSheetsAddNoFrames) {
    // Written with format 1 keys; the cases vary only what surrounds it.
    const ValueMap goodFrame{{"frame", Value("{{0,0},{4,4}}")}, {"sourceSize", Value("{4,4}")}};
    struct Case {
        const char* name;
        ValueMap sheet;
        ssize_t frames;
    };
    // A missing or non-dictionary "frames", or a format of 4 or -1, adds nothing. Entries that are
    // not dictionaries are skipped one by one, so "good" still counts. Text metadata does not stop
    // the frame being added, and aliases of the wrong type leave both frames in place.
    const Case cases[] = {
        {"no frames", ValueMap{{"metadata", Value(withFormat(1))}}, 0},
        {"frames is text", ValueMap{{"frames", Value("a.png")}}, 0},
        {"frames is an array", ValueMap{{"frames", Value(ValueVector{Value(goodFrame)})}}, 0},
        {"frame entries that are not dictionaries",
         sheet({{"text", Value("{{0,0},{4,4}}")}, {"number", Value(3)}, {"good", Value(goodFrame)}},
               withFormat(1)),
         1},
        {"unknown format", sheet({{"a", Value(goodFrame)}}, withFormat(4)), 0},
        {"negative format", sheet({{"a", Value(goodFrame)}}, withFormat(-1)), 0},
        {"metadata is text",
         ValueMap{{"frames", Value(ValueMap{{"a", Value(goodFrame)}})}, {"metadata", Value("x")}}, 1},
        {"aliases of the wrong type",
         sheet({{"a", Value(ValueMap{{"aliases", Value("b")}, {"spriteSize", Value("{1,1}")}})},
                {"c", Value(ValueMap{{"aliases", Value(ValueVector{Value(5), Value(ValueMap{})})}})}},
               withFormat(3)),
         2},
    };
    auto* texture = new Texture2D();
    for (const Case& c : cases) {
        cache()->removeSpriteFrames();
        cache()->addSpriteFramesWithDictionary(c.sheet, texture);
        EXPECT_EQ(cache()->getSpriteFrameCount(), c.frames) << c.name;
    }
    // The cache is cleared per case, so these look only at the last case's frames.
    EXPECT_EQ(cache()->getSpriteFrameByName("b"), nullptr); // a text is not a list of aliases
    EXPECT_EQ(cache()->getSpriteFrameByName("5"), nullptr); // nor is a number an alias
    cache()->removeSpriteFrames();
    texture->release();
}

TEST_F(SpriteFrameCacheTest, AliasesFindTheirFrameAndLaterAliasesReplaceEarlierOnes) {
    // Builds a format 3 frame with the given aliases and spriteSize.
    auto frame = [](ValueVector aliases, const char* size) {
        return Value(ValueMap{{"aliases", Value(aliases)}, {"spriteSize", Value(size)}});
    };
    auto* texture = new Texture2D();
    cache()->addSpriteFramesWithDictionary(
        sheet({{"a", frame({Value("b"), Value("c")}, "{1,1}")}}, withFormat(3)), texture);
    SpriteFrame* a = cache()->getSpriteFrameByName("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(cache()->getSpriteFrameByName("b"), a);
    EXPECT_EQ(cache()->getSpriteFrameByName("c"), a);

    // "d" claims alias "b", already pointing at "a"; "ghost" is a fresh alias.
    cache()->addSpriteFramesWithDictionary(
        sheet({{"d", frame({Value("b"), Value("ghost")}, "{2,2}")}}, withFormat(3)), texture);
    EXPECT_EQ(cache()->getSpriteFrameByName("b"), cache()->getSpriteFrameByName("d"));
    EXPECT_EQ(cache()->getSpriteFrameByName("c"), a);
    EXPECT_EQ(cache()->getSpriteFrameByName("nothing"), nullptr);

    cache()->removeSpriteFrames();
    // Aliases go with their frames.
    EXPECT_EQ(cache()->getSpriteFrameByName("b"), nullptr);
    texture->release();
}

TEST_F(SpriteFrameCacheTest, FramesLoadedFirstWin) {
    auto* first = new Texture2D();
    auto* second = new Texture2D();
    // A format 0 frame with only a width; its geometry does not matter here.
    const ValueMap frame{{"width", Value(1)}};
    cache()->addSpriteFramesWithDictionary(sheet({{"a.png", Value(frame)}}, {}), first);
    // The second sheet repeats "a.png" with another texture and adds "b.png".
    cache()->addSpriteFramesWithDictionary(sheet({{"a.png", Value(frame)}, {"b.png", Value(frame)}}, {}),
                                           second);
    EXPECT_EQ(cache()->getSpriteFrameByName("a.png")->getTexture(), first);
    EXPECT_EQ(cache()->getSpriteFrameByName("b.png")->getTexture(), second);
    cache()->removeSpriteFrames();
    first->release();
    second->release();
}

// Frames of an 8 x 8 sheet that do not lie wholly on it keep the part that
// does, in the place where it was, and each is reported in one line.
TEST_F(SpriteFrameCacheTest, FramesOutsideTheirTextureKeepOnlyWhatIsOnIt) {
    struct Case {
        const char* name;
        const char* frame;
        bool rotated;
        Rect rect;
        Vec2 offset;
    };
    // The cut moves the offset by half of what is cut: past the right edge, (6, 2) 4 wide ends at
    // 10, two columns go, width becomes 2 and offset x 1 becomes 0. A rotated frame lies turned on
    // the sheet, so a cut along the sheet's y shortens its width: rotated at (2, 6) it spans rows
    // 6 to 10, loses 2 and becomes 2 wide. A frame wholly off the sheet becomes zero-sized at the
    // clamped corner (8, 8).
    const Case cases[] = {
        {"inside", "{{2,2},{6,6}}", false, Rect(2, 2, 6, 6), Vec2(1, 1)},
        {"past the right edge", "{{6,2},{4,2}}", false, Rect(6, 2, 2, 2), Vec2(0, 1)},
        {"above the top", "{{0,-2},{4,4}}", false, Rect(0, 0, 4, 2), Vec2(1, 0)},
        {"rotated, past the bottom", "{{2,6},{4,2}}", true, Rect(2, 6, 2, 2), Vec2(0, 1)},
        {"rotated, left of the sheet", "{{-1,0},{2,2}}", true, Rect(0, 0, 2, 1), Vec2(1, 1.5f)},
        {"wholly outside", "{{20,20},{4,4}}", false, Rect(8, 8, 0, 0), Vec2(1, 1)},
        {"negative size", "{{1,1},{-4,4}}", false, Rect(1, 1, 0, 0), Vec2(1, 1)},
        {"huge", "{{0,0},{1e30,8}}", false, Rect(0, 0, 8, 8), Vec2(1 - (1e30f - 8) / 2, 1)},
    };
    // Each case is one frame named after it, all with offset (1, 1) and an 8 x 8 source size, so
    // only the rect decides the cut.
    ValueMap frames;
    for (const Case& c : cases)
        frames[c.name] = Value(ValueMap{{"frame", Value(c.frame)},
                                        {"offset", Value("{1,1}")},
                                        {"rotated", Value(c.rotated)},
                                        {"sourceSize", Value("{8,8}")}});
    writeSheet("rooms/sheet.plist", sheet(frames, withFormat(2)));
    writeFile("rooms/sheet.png", png(8, 8));
    // Collects every line logged while the sheet loads.
    const std::vector<std::string> lines =
        test::captureLog([] { cache()->addSpriteFramesWithFile("rooms/sheet.plist"); });
    // One line for each case but "inside".
    EXPECT_EQ(lines.size(), std::size(cases) - 1);
    for (const Case& c : cases) {
        SpriteFrame* frame = cache()->getSpriteFrameByName(c.name);
        ASSERT_NE(frame, nullptr) << c.name;
        EXPECT_TRUE(frame->getRectInPixels().equals(c.rect)) << c.name;
        EXPECT_TRUE(frame->getOffsetInPixels().equals(c.offset)) << c.name;
        EXPECT_EQ(frame->isRotated(), c.rotated) << c.name;
        // The part of a report that names this frame and its sheet.
        const std::string said = std::string("frame ") + c.name + " of sprite sheet rooms/sheet.plist, ";
        int reports = 0;
        for (const std::string& line : lines)
            reports += line.find(said) != std::string::npos;
        // Only the inside case keeps (2, 2, 6, 6), so it alone must be missing from the log, and
        // every cut frame must be named exactly once.
        EXPECT_EQ(reports, c.rect.equals(Rect(2, 2, 6, 6)) ? 0 : 1) << c.name;
    }
    // Loaded again, as a room's sheet is at every visit: cut alike, not said again.
    cache()->removeSpriteFrames();
    EXPECT_TRUE(test::captureLog([] { cache()->addSpriteFramesWithFile("rooms/sheet.plist"); }).empty());
    ASSERT_NE(cache()->getSpriteFrameByName("huge"), nullptr);
    EXPECT_TRUE(cache()->getSpriteFrameByName("huge")->getRectInPixels().equals(Rect(0, 0, 8, 8)));
}

// Only a "frame" key: the tests below check where frames and textures come from, not geometry.
const ValueMap kOneFrame{{"a.png", Value(ValueMap{{"frame", Value("{{0,0},{2,2}}")}})}};

TEST_F(SpriteFrameCacheTest, SheetWithoutMetadataUsesItsOwnNameForTheTexture) {
    // With no metadata, the texture is looked for at the sheet's own path with .png for .plist.
    writeSheet("rooms/L3.plist", sheet(kOneFrame, {}));
    writeFile("rooms/L3.png", png());
    cache()->addSpriteFramesWithFile("rooms/L3.plist");
    SpriteFrame* frame = cache()->getSpriteFrameByName("a.png");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getTexture(), textures()->getTextureForKey("rooms/L3.png"));
    EXPECT_TRUE(cache()->isPlistLoaded("rooms/L3.plist"));
}

TEST_F(SpriteFrameCacheTest, TextureNamedInTheMetadataLiesBesideTheSheet) {
    writeSheet("rooms/sheet.plist",
               sheet(kOneFrame, {{"format", Value(1)}, {"textureFileName", Value("art.png")}}));
    writeFile("rooms/art.png", png());
    cache()->addSpriteFramesWithFile("rooms/sheet.plist");
    SpriteFrame* frame = cache()->getSpriteFrameByName("a.png");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getTexture(), textures()->getTextureForKey("rooms/art.png"));
}

TEST_F(SpriteFrameCacheTest, SheetIsReadOnceUntilTheFramesAreRemoved) {
    writeFile("s.png", png());
    const std::string path = writeSheet("s.plist", sheet(kOneFrame, withFormat(1)));
    cache()->addSpriteFramesWithFile("s.plist");
    // The file on disk grows to two frames while the cache still has the sheet as loaded.
    ValueMap grown = kOneFrame;
    grown["b.png"] = grown["a.png"];
    writeSheet("s.plist", sheet(grown, withFormat(1)));

    cache()->addSpriteFramesWithFile("s.plist");
    EXPECT_EQ(cache()->getSpriteFrameCount(), 1); // not even read again

    cache()->removeSpriteFrames();
    // Removing frames also forgets the sheet, so the next add reads the grown file.
    EXPECT_FALSE(cache()->isPlistLoaded("s.plist"));
    cache()->addSpriteFramesWithFile("s.plist");
    EXPECT_EQ(cache()->getSpriteFrameCount(), 2);
}

TEST_F(SpriteFrameCacheTest, SheetsThatCannotBeLoadedAreTriedAgain) {
    // A missing file adds nothing and is not recorded, so a later add tries it again.
    cache()->addSpriteFramesWithFile("nowhere.plist");
    EXPECT_FALSE(cache()->isPlistLoaded("nowhere.plist"));

    // A texture that is missing, then provided.
    writeSheet("late.plist", sheet(kOneFrame, withFormat(1)));
    // The sheet reads, but with no texture beside it nothing is added or recorded.
    cache()->addSpriteFramesWithFile("late.plist");
    EXPECT_EQ(cache()->getSpriteFrameCount(), 0);
    EXPECT_FALSE(cache()->isPlistLoaded("late.plist"));
    writeFile("late.png", png());
    cache()->addSpriteFramesWithFile("late.plist");
    EXPECT_EQ(cache()->getSpriteFrameCount(), 1);

    // A sheet that is not a property list, then repaired.
    writeFile("broken.png", png());
    // The XML breaks off inside the frames key.
    writeFile("broken.plist", std::string("<?xml version=\"1.0\"?><plist><dict><key>frames"));
    // Drops the "late" frame so the count below measures only the broken sheet.
    cache()->removeSpriteFrames();
    cache()->addSpriteFramesWithFile("broken.plist");
    EXPECT_EQ(cache()->getSpriteFrameCount(), 0);
    EXPECT_FALSE(cache()->isPlistLoaded("broken.plist"));
    writeSheet("broken.plist", sheet(kOneFrame, withFormat(1)));
    cache()->addSpriteFramesWithFile("broken.plist");
    EXPECT_EQ(cache()->getSpriteFrameCount(), 1);
}

TEST_F(SpriteFrameCacheTest, RemovedFramesLetTheTextureCacheFreeTheSheet) {
    writeFile("s.png", png());
    writeSheet("s.plist", sheet(kOneFrame, withFormat(1)));
    cache()->addSpriteFramesWithFile("s.plist");
    // The sprite keeps its own hold on the frame's texture after the cache lets go.
    Sprite* sprite = Sprite::createWithSpriteFrame(cache()->getSpriteFrameByName("a.png"));
    ASSERT_NE(sprite, nullptr);
    sprite->retain();

    cache()->removeSpriteFrames();
    // The cache no longer holds the texture, but the sprite does, so it stays.
    textures()->removeUnusedTextures();
    EXPECT_NE(textures()->getTextureForKey("s.png"), nullptr); // the sprite still draws it
    EXPECT_TRUE(sprite->isFrameDisplayed(sprite->getCurrentSpriteFrame()));

    sprite->release();
    // With the sprite released and the frame ended, nothing holds the texture and the next sweep
    // frees it.
    endFrame();
    textures()->removeUnusedTextures();
    EXPECT_EQ(textures()->getTextureForKey("s.png"), nullptr);

    // The sheet was forgotten with its frames, so this add loads the texture again and the frame
    // returns.
    cache()->addSpriteFramesWithFile("s.plist");
    EXPECT_NE(cache()->getSpriteFrameByName("a.png"), nullptr);
}

} // namespace
} // namespace ember
