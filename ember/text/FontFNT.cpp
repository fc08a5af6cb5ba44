/*
 * Builds bitmap fonts from a parsed BMFont description and turns its character definitions into an
 * atlas over the description's page image. create loads the description, checks that the page
 * image can be loaded, and retains the description. createFontAtlas asks for the image again,
 * converts each rectangle to points plus the image offset, and adds each character as a letter on
 * page 0.
 */
#include "ember/text/FontFNT.h"

#include "ember/foundation/debug/Log.h"
#include "ember/graphics/director/Director.h"
#include "ember/graphics/textures/Texture2D.h"
#include "ember/graphics/textures/TextureCache.h"
#include "ember/text/BMFontConfiguration.h"
#include "ember/text/FontAtlas.h"

#include <new>

namespace ember {

FontFNT* FontFNT::create(const std::string& fntFilePath, const Vec2& imageOffset) {
    BMFontConfiguration* configuration = loadFntConfiguration(fntFilePath);
    if (!configuration) return nullptr;
    // The page image is only checked here; createFontAtlas asks the texture cache for it again.
    Texture2D* page = Director::getInstance()->getTextureCache()->addImage(configuration->getPageImagePath());
    if (!page) return nullptr; // the texture cache has said why
    auto* font = new (std::nothrow) FontFNT(configuration, imageOffset);
    if (font) font->autorelease();
    return font;
}

void FontFNT::purgeCachedData() {
    purgeFntConfigurations();
}

FontFNT::FontFNT(BMFontConfiguration* configuration, const Vec2& imageOffset)
    : configuration_(configuration),
      imageOffset_(imageOffset / Director::getInstance()->getContentScaleFactor()) {
    configuration_->retain();
}

FontFNT::~FontFNT() {
    safeRelease(configuration_);
}

FontAtlas* FontFNT::createFontAtlas() {
    // An empty character set or a zero line height leaves nothing to lay out, so no atlas is made.
    if (configuration_->getCharacterSet().empty() || configuration_->getLineHeight() == 0) return nullptr;
    Texture2D* page =
        Director::getInstance()->getTextureCache()->addImage(configuration_->getPageImagePath());
    if (!page) return nullptr;
    auto* atlas = new (std::nothrow) FontAtlas(*this);
    if (!atlas) return nullptr;
    atlas->setLineHeight(static_cast<float>(configuration_->getLineHeight()));

    const float scale = Director::getInstance()->getContentScaleFactor();
    for (const BMFontCharDef& character : configuration_->getFontDefinitions()) {
        const Rect rect(character.rect.origin.x / scale, character.rect.origin.y / scale,
                        character.rect.size.width / scale, character.rect.size.height / scale);
        FontLetterDefinition letter;
        // Only the low 16 bits of a code are kept, so a later definition with the same low bits
        // replaces an earlier one.
        letter.code = static_cast<uint16_t>(character.charId & 0xFFFFu);
        letter.u = rect.origin.x + imageOffset_.x;
        letter.v = rect.origin.y + imageOffset_.y;
        letter.width = rect.size.width;
        letter.height = rect.size.height;
        // Offsets and advance are used as the description gives them, without the content scale.
        letter.offsetX = character.xOffset;
        letter.offsetY = character.yOffset;
        letter.pageIndex = 0;
        letter.valid = true;
        letter.xAdvance = character.xAdvance;
        letter.clipBottom = 0;
        atlas->addLetter(letter);
    }
    atlas->setPageTexture(page, 0);
    return atlas;
}

int* FontFNT::getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const {
    outNumLetters = 0;
    if (text.empty()) return nullptr;
    auto* kernings = new (std::nothrow) int[text.size()]();
    if (!kernings) return nullptr;
    outNumLetters = static_cast<int>(text.size());
    // Example: for "AV", entry 0 holds the A-V kerning; the last entry always stays 0.
    for (size_t i = 0; i + 1 < text.size(); ++i)
        kernings[i] = kerningForPair(text[i], text[i + 1]);
    return kernings;
}

int FontFNT::kerningForPair(char16_t first, char16_t second) const {
    return configuration_->kerningAmount(first, second);
}

} // namespace ember
