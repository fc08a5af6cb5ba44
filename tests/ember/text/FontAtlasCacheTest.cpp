/*
 * Tests the font-atlas cache: the key format, and sharing one atlas between requests whose keys
 * match. It also covers reference-counted release that removes an entry with its last reference.
 * Unloadable outline fonts must be refused with one log line, leaving nothing in either the atlas
 * cache or the font-data cache.
 */
#include "ember/text/FontAtlasCache.h"

#include "ember/text/FontAtlas.h"
#include "ember/text/FontFreeType.h"
#include "tests/ember/text/TextFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace ember {
namespace {

class FontAtlasCacheTest : public test::TextTest {};

// Keys join file, collection name and size with underscores; a distance field adds "df" before the
// size, as in "a.ttf_DYNAMIC_df50".
TEST(FontAtlasKeyTest, KeysNameFileCollectionFieldAndSize) {
    struct Case {
        std::string file;
        int size;
        GlyphCollection collection;
        bool distanceField;
        std::string key;
    };
    const Case cases[] = {
        {"a.ttf", 24, GlyphCollection::DYNAMIC, false, "a.ttf_DYNAMIC_24"},
        {"a.ttf", 50, GlyphCollection::DYNAMIC, true, "a.ttf_DYNAMIC_df50"},
        {"b.ttf", 9, GlyphCollection::NEHE, false, "b.ttf_NEHE_9"},
        {"b.ttf", 9, GlyphCollection::ASCII, false, "b.ttf_ASCII_9"},
        {"x.fnt", 0, GlyphCollection::CUSTOM, false, "x.fnt_CUSTOM_0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FontAtlasCache::makeAtlasKey(c.file, c.size, c.collection, c.distanceField), c.key);
}

TEST_F(FontAtlasCacheTest, SameOutlineFontIsSharedWhateverItsCollection) {
    const std::string font = test::kDejaVuSans;
    // The NEHE request finds the atlas stored under the DYNAMIC key, so collection does not split
    // outline-font atlases; the keys find uses also end in an outline width.
    FontAtlas* first = FontAtlasCache::atlasForTTF(TTFConfig(font.c_str(), 20));
    FontAtlas* second = FontAtlasCache::atlasForTTF(TTFConfig(font.c_str(), 20, GlyphCollection::NEHE));
    FontAtlas* bigger = FontAtlasCache::atlasForTTF(TTFConfig(font.c_str(), 21));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(second, first);
    EXPECT_NE(bigger, first);
    EXPECT_EQ(FontAtlasCache::find(font + "_DYNAMIC_20_outline_0"), first);
    // first and second are one entry and bigger is another: two in all.
    EXPECT_EQ(FontAtlasCache::size(), 2u);

    // A distance-field atlas is made at 50 points whatever is asked.
    FontAtlas* field =
        FontAtlasCache::atlasForTTF(TTFConfig(font.c_str(), 13, GlyphCollection::DYNAMIC, nullptr, true));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(FontAtlasCache::find(font + "_DYNAMIC_df50_outline_0"), field);
    // An outline turns distance fields off.
    FontAtlas* outlined =
        FontAtlasCache::atlasForTTF(TTFConfig(font.c_str(), 13, GlyphCollection::DYNAMIC, nullptr, true, 2));
    // With outline 2 the distance field is dropped, so the key holds the asked size 13 and no
    // "df".
    EXPECT_EQ(FontAtlasCache::find(font + "_DYNAMIC_13_outline_2"), outlined);

    // Each reference goes back once; the last one removes the entry.
    EXPECT_TRUE(FontAtlasCache::releaseAtlas(second));
    // second is the same atlas as first, so after its release the entry is still found.
    EXPECT_NE(FontAtlasCache::find(font + "_DYNAMIC_20_outline_0"), nullptr);
    EXPECT_TRUE(FontAtlasCache::releaseAtlas(first));
    EXPECT_EQ(FontAtlasCache::find(font + "_DYNAMIC_20_outline_0"), nullptr);
    // Releasing null reports false rather than failing.
    EXPECT_FALSE(FontAtlasCache::releaseAtlas(nullptr));
    for (FontAtlas* atlas : {bigger, field, outlined})
        EXPECT_TRUE(FontAtlasCache::releaseAtlas(atlas));
    EXPECT_EQ(FontAtlasCache::size(), 0u);
}

// An atlas built straight from a font never entered the cache, so releaseAtlas refuses it and
// leaves its reference count at 1; the caller releases it.
TEST_F(FontAtlasCacheTest, AtlasTheCacheDoesNotKnowIsNotReleased) {
    FontFreeType* font = FontFreeType::create(test::kDejaVuSans, 12, GlyphCollection::DYNAMIC, nullptr);
    ASSERT_NE(font, nullptr);
    FontAtlas* atlas = font->createFontAtlas();
    ASSERT_NE(atlas, nullptr);
    EXPECT_FALSE(FontAtlasCache::releaseAtlas(atlas));
    EXPECT_EQ(atlas->getReferenceCount(), 1u);
    atlas->release();
}

TEST_F(FontAtlasCacheTest, UnloadableFontFilesGiveNullAndOneLogLine) {
    // 300 bytes of 'x' give a file that exists and is not empty but is not a font.
    writeFile("broken.ttf", std::string(300, 'x'));
    writeFile("empty.ttf", "");
    struct Case {
        const char* name;
        TTFConfig config;
        const char* reason;
    };
    const Case cases[] = {
        {"missing", TTFConfig("none.ttf", 12), "missing or empty"},
        {"empty", TTFConfig("empty.ttf", 12), "missing or empty"},
        {"not a font", TTFConfig("broken.ttf", 12), "FreeType rejects it"},
        {"not a font, outlined", TTFConfig("broken.ttf", 12, GlyphCollection::DYNAMIC, nullptr, false, 1),
         "FreeType rejects it"},
        {"no size", TTFConfig(test::kDejaVuSans, 0), "size 0"},
    };
    for (const Case& c : cases) {
        FontAtlas* atlas = nullptr;
        const auto lines = logged([&] { atlas = FontAtlasCache::atlasForTTF(c.config); });
        EXPECT_EQ(atlas, nullptr) << c.name;
        ASSERT_EQ(lines.size(), 1u) << c.name;
        // The single log line names the font path and the reason.
        EXPECT_NE(lines[0].find(c.config.fontFilePath), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(c.reason), std::string::npos) << lines[0];
    }
    EXPECT_EQ(FontAtlasCache::size(), 0u);
    // Nothing of the failed files stays cached.
    EXPECT_EQ(FontFreeType::cachedFontDataCount(), 0u);
}

} // namespace
} // namespace ember
