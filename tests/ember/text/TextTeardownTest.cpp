/*
 * Checks that a director reset tears down the font caches: the FNT configurations, the cached TTF
 * font data and the FreeType library. The first test does this twice, so caches filled again after
 * one reset are emptied by the next one. The second test keeps a label alive through the reset.
 * FreeType must stay open while that label exists and close only after its last reference is
 * dropped at the end of the frame.
 */
#include "ember/graphics/director/Director.h"
#include "ember/text/BMFontConfiguration.h"
#include "ember/text/FontAtlasCache.h"
#include "ember/text/FontFreeType.h"
#include "ember/text/Label.h"
#include "tests/ember/text/FntFixture.h"
#include "tests/ember/text/TextFixture.h"

#include <gtest/gtest.h>

namespace ember {
namespace {

class TextTeardownTest : public test::TextTest {};

TEST_F(TextTeardownTest, DirectorResetTearsDownTheFontCaches) {
    // The second round fails if a reset only empties the caches once.
    for (int round = 0; round < 2; ++round) {
        writeFile("mono.fnt", test::fntText(test::monospaceFont("mono.png")));
        ASSERT_NE(loadFntConfiguration("mono.fnt"), nullptr);
        FontAtlas* atlas = FontAtlasCache::atlasForTTF(TTFConfig(test::kDejaVuSans, 16));
        ASSERT_NE(atlas, nullptr);
        EXPECT_TRUE(FontAtlasCache::releaseAtlas(atlas));
        EXPECT_TRUE(FontFreeType::isFreeTypeOpen());
        EXPECT_EQ(cachedFntConfigurationCount(), 1u);

        // Every round registers again: a reset forgets what it ran.
        director()->reset();
        EXPECT_FALSE(FontFreeType::isFreeTypeOpen()) << "round " << round;
        EXPECT_EQ(cachedFntConfigurationCount(), 0u) << "round " << round;
        EXPECT_EQ(FontFreeType::cachedFontDataCount(), 0u);
    }
}

TEST_F(TextTeardownTest, ResetWhileAFontLivesClosesFreeTypeAfterIt) {
    Label* label = Label::create();
    label->retain();
    ASSERT_TRUE(label->setTTFConfig(TTFConfig(test::kDejaVuSans, 16)));
    label->setString("alive");
    // Asking for the content size makes the label lay out its text, so it holds a face when the
    // reset runs.
    label->getContentSize();
    director()->reset();
    // The label's face still belongs to the library: it stays open.
    EXPECT_TRUE(FontFreeType::isFreeTypeOpen());
    label->release();
    // Label::create left one reference in the autorelease pool. Clearing it drops the label's last
    // owner, and the face with it, so only then can the library close.
    endFrame();
    EXPECT_FALSE(FontFreeType::isFreeTypeOpen());
}

} // namespace
} // namespace ember
