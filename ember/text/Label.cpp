/*
 * Draws a string in one of two ways. With a font atlas (TTF, BMFont or char map) the letters are
 * quads batched over the atlas pages and drawn by one reusable custom command. Without an atlas,
 * the platform renders the whole string into one sprite texture from a FontDefinition built from
 * the system-font settings. Setters mostly record values and raise contentDirty_ or
 * systemFontDirty_. getContentSize, which prepareVisit and getBoundingBox call, rebuilds the
 * content lazily. Font setters fetch an atlas from FontAtlasCache and hand it to setFontAtlas.
 * Atlas purge and reset events drop or reload the label's own atlas.
 */
#include "ember/text/Label.h"

#include "ember/foundation/debug/Log.h"
#include "ember/foundation/events/EventCustom.h"
#include "ember/foundation/events/EventListenerCustom.h"
#include "ember/foundation/utils/StringUtils.h"
#include "ember/graphics/director/Director.h"
#include "ember/graphics/events/EventDispatcher.h"
#include "ember/graphics/renderer/Renderer.h"
#include "ember/graphics/shaders/GLProgram.h"
#include "ember/graphics/shaders/GLProgramState.h"
#include "ember/graphics/shaders/GLStateCache.h"
#include "ember/graphics/sprites/Sprite.h"
#include "ember/graphics/textures/Texture2D.h"
#include "ember/graphics/textures/TextureAtlas.h"
#include "ember/text/FontAtlasCache.h"

#include <cstdio>
#include <new>

namespace ember {
namespace {

// The Director's content scale factor. It scales shadow offsets and the distance-field font scale.
float contentScale() {
    return Director::getInstance()->getContentScaleFactor();
}

// Compares the definition's fill RGB and alpha with a label colour. visitContents uses it to
// decide whether the system-font texture must be rendered again.
bool sameColor(const FontDefinition& definition, const Color4B& color) {
    return definition.fontFillColor.r == color.r && definition.fontFillColor.g == color.g &&
           definition.fontFillColor.b == color.b && definition.fontAlpha == color.a;
}

} // namespace

Label* Label::create() {
    return initAndAutorelease(new (std::nothrow) Label(), &Label::init);
}

// The null atlas sends updateContent down the system-font path. On a failed allocation or init,
// the label is deleted and null is returned. Nothing is rendered here: the setters only mark the
// label dirty, and the texture is made when the content size is first needed.
Label* Label::createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                   const Size& dimensions, TextHAlignment hAlignment,
                                   TextVAlignment vAlignment) {
    auto* label = new (std::nothrow) Label(nullptr, hAlignment, vAlignment);
    if (!label || !label->init()) {
        delete label;
        return nullptr;
    }
    label->setSystemFontName(font);
    label->setSystemFontSize(fontSize);
    label->setDimensions(dimensions.width, dimensions.height);
    label->setString(text);
    // Autoreleased only once everything succeeded, so the failure path above owns and deletes the
    // object itself.
    label->autorelease();
    return label;
}

// reset() runs before any atlas is set because it empties batchNodes_ and releases any atlas.
// Calling setFontAtlas first would have its work undone.
Label::Label(FontAtlas* atlas, TextHAlignment hAlignment, TextVAlignment vAlignment, bool useDistanceField,
             bool useA8Shader)
    : hAlignment_(hAlignment), vAlignment_(vAlignment), useDistanceField_(useDistanceField),
      useA8Shader_(useA8Shader) {
    setAnchorPoint(Vec2(0.5f, 0.5f));
    reset();
    if (atlas) setFontAtlas(atlas, useDistanceField, useA8Shader);
    // Bound once: drawing adds the command without making a new callback.
    customCommand_.setCallback([this] { onDraw(drawTransform_, drawTransformUpdated_); });

    // Without a dispatcher no listeners exist, so atlas purge and reset events never reach this
    // label.
    if (!eventDispatcher_) return;
    // The event's user data is the atlas concerned. The handlers ignore every atlas but the
    // label's own.
    purgeListener_ =
        EventListenerCustom::create(FontAtlas::EVENT_PURGE_FONTATLAS, [this](EventCustom* event) {
            onPurgeAtlas(static_cast<FontAtlas*>(event->getUserData()));
        });
    resetListener_ =
        EventListenerCustom::create(FontAtlas::EVENT_RESET_FONTATLAS, [this](EventCustom* event) {
            onResetAtlas(static_cast<FontAtlas*>(event->getUserData()));
        });
    // Each listener is registered only if its creation succeeded.
    if (purgeListener_) eventDispatcher_->addEventListenerWithSceneGraphPriority(purgeListener_, this);
    if (resetListener_) eventDispatcher_->addEventListenerWithSceneGraphPriority(resetListener_, this);
}

// Gives the atlas back through the same cache-aware path used everywhere else, and drops the
// reference taken on reusedLetter_ in setFontAtlas.
Label::~Label() {
    releaseFontAtlas();
    safeRelease(reusedLetter_);
}

bool Label::init() {
    return Node::init();
}

// Returns the label to a plain white system-font state: default TTFConfig, 12-point Helvetica, no
// effect, shadow or clipping, and no atlas. It runs at construction and whenever a font setter
// cannot get an atlas.
void Label::reset() {
    fontConfig_ = TTFConfig();
    customGlyphs_.clear();
    systemFontDirty_ = false;
    systemFont_ = "Helvetica";
    systemFontSize_ = 12.0f;
    batchNodes_.clear();
    batchNodes_.push_back(this);
    releaseFontAtlas();
    labelType_ = LabelType::STRING_TEXTURE;
    currLabelEffect_ = LabelEffect::NORMAL;
    shadowBlurRadius_ = 0.0f;
    // Children go first. textSprite_ and shadowNode_ are plain pointers to those children, so both
    // are cleared right after.
    SpriteBatchNode::removeAllChildrenWithCleanup(true);
    textSprite_ = nullptr;
    shadowNode_ = nullptr;
    safeRelease(reusedLetter_);
    lettersInfo_.clear();
    limitShowCount_ = 0;
    textColor_ = Color4B(255, 255, 255, 255);
    textColorF_ = Color4F(1, 1, 1, 1);
    Node::setColor(Color3B::WHITE);
    shadowEnabled_ = false;
    clipEnabled_ = false;
    blendFuncDirty_ = false;
}

// Safe to call repeatedly: with no atlas it does nothing, and afterwards fontAtlas_ is null.
void Label::releaseFontAtlas() {
    if (!fontAtlas_) return;
    // An atlas handed in directly, not through the cache, is still ours.
    if (!FontAtlasCache::releaseAtlas(fontAtlas_)) fontAtlas_->release();
    fontAtlas_ = nullptr;
}

// ---- fonts ----------------------------------------------------------------

void Label::setFontAtlas(FontAtlas* atlas, bool distanceFieldEnabled, bool useA8Shader) {
    // A null atlas is ignored, and the current font stays in place.
    if (!atlas) return;
    if (atlas == fontAtlas_) {
        // The caller's extra reference goes back; the label keeps its own.
        if (!FontAtlasCache::releaseAtlas(atlas)) atlas->release();
        return;
    }
    // The old atlas is given back before the new one is stored, so the label holds exactly one
    // atlas reference.
    releaseFontAtlas();
    fontAtlas_ = atlas;
    // Pages and letters of the previous font mean nothing for this one.
    SpriteBatchNode::removeAllChildrenWithCleanup(true);
    textSprite_ = nullptr;
    shadowNode_ = nullptr;
    // Only the label itself remains as a batch node: page 0 belongs to the label's own texture
    // atlas.
    batchNodes_.clear();
    batchNodes_.push_back(this);

    // If the label already has a texture atlas, only its texture is swapped to the new page 0.
    // Otherwise one is created with room for 30 quads. With no page and no texture atlas, draw
    // returns early.
    Texture2D* page = atlas->getPageTexture(0);
    if (textureAtlas_) {
        setTexture(page);
    } else if (page) {
        SpriteBatchNode::initWithTexture(page, 30);
    }
    // The reusable letter sprite is made and retained once, then kept across font changes. Its
    // top-left anchor is (0, 1), and its opacity flag follows the label's.
    if (!reusedLetter_) {
        reusedLetter_ = Sprite::create();
        if (reusedLetter_) {
            reusedLetter_->retain();
            reusedLetter_->setOpacityModifyRGB(isOpacityModifyRGB_);
            reusedLetter_->setAnchorPoint(Vec2(0, 1));
        }
    }
    // The letter is tied to the label as batch node only when the label has quads to hold.
    if (reusedLetter_ && textureAtlas_) reusedLetter_->setBatchNode(this);
    commonLineHeight_ = atlas->getLineHeight();
    contentDirty_ = true;
    useDistanceField_ = distanceFieldEnabled;
    useA8Shader_ = useA8Shader;
    // TTF labels pick their effect and shader in setTTFConfig after this returns, because the
    // outline size decides them. Only other label types are set back to NORMAL here.
    if (labelType_ != LabelType::TTF) {
        currLabelEffect_ = LabelEffect::NORMAL;
        updateShaderProgram();
    }
}

bool Label::setTTFConfig(const TTFConfig& ttfConfig) {
    // The glyph string is copied first. The caller's pointer may point into customGlyphs_ itself,
    // since enableOutline, enableGlow and disableEffect pass copies of fontConfig_, and
    // customGlyphs_ is replaced below.
    std::string custom = ttfConfig.customGlyphs ? ttfConfig.customGlyphs : "";
    TTFConfig config = ttfConfig;
    FontAtlas* atlas = FontAtlasCache::atlasForTTF(config);
    // On failure the label falls back to reset()'s system-font defaults, dropping the previous
    // font as well.
    if (!atlas) {
        reset();
        return false;
    }
    systemFontDirty_ = false;
    labelType_ = LabelType::TTF;
    setFontAtlas(atlas, config.distanceFieldEnabled, true);
    fontConfig_ = config;
    customGlyphs_ = std::move(custom);
    // fontConfig_ now points at the label's own copy of the glyphs. A null pointer stays null.
    fontConfig_.customGlyphs = ttfConfig.customGlyphs ? customGlyphs_.c_str() : nullptr;
    if (fontConfig_.outlineSize <= 0) {
        currLabelEffect_ = LabelEffect::NORMAL;
        updateShaderProgram();
        if (fontConfig_.distanceFieldEnabled) {
            // The distance-field glyphs are scaled from a base of 50. Example: font size 25 at
            // content scale 2 gives 25 / 50 × 2 = 1.0, and size 100 at scale 1 gives 2.0. This
            // replaces the node's current scale.
            fontScale_ = static_cast<float>(fontConfig_.fontSize) / 50.0f * contentScale();
            Node::setScale(fontScale_);
        }
    } else {
        // An outline rules out distance fields. Both the stored config and the shader flags are
        // turned off before the outline shader is chosen.
        fontConfig_.distanceFieldEnabled = false;
        useDistanceField_ = false;
        useA8Shader_ = false;
        currLabelEffect_ = LabelEffect::OUTLINE;
        updateShaderProgram();
    }
    return true;
}

// The path is stored only on success. A failed load resets the label, exactly as setTTFConfig
// does.
bool Label::setBMFontFilePath(const std::string& bmfontFilePath, const Vec2& imageOffset) {
    FontAtlas* atlas = FontAtlasCache::atlasForFNT(bmfontFilePath, imageOffset);
    if (!atlas) {
        reset();
        return false;
    }
    bmFontPath_ = bmfontFilePath;
    labelType_ = LabelType::BMFONT;
    setFontAtlas(atlas, false, false);
    return true;
}

// Each char-map overload follows one pattern: ask the cache, reset on failure, and otherwise mark
// the label as CHARMAP and install the atlas without distance field or A8 shader.
bool Label::setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap) {
    FontAtlas* atlas = FontAtlasCache::atlasForCharMap(charMapFile, itemWidth, itemHeight, startCharMap);
    if (!atlas) {
        reset();
        return false;
    }
    labelType_ = LabelType::CHARMAP;
    setFontAtlas(atlas, false, false);
    return true;
}

bool Label::setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap) {
    FontAtlas* atlas = FontAtlasCache::atlasForCharMap(texture, itemWidth, itemHeight, startCharMap);
    if (!atlas) {
        reset();
        return false;
    }
    labelType_ = LabelType::CHARMAP;
    setFontAtlas(atlas, false, false);
    return true;
}

bool Label::setCharMap(const std::string& plistFile) {
    FontAtlas* atlas = FontAtlasCache::atlasForCharMap(plistFile);
    if (!atlas) {
        reset();
        return false;
    }
    labelType_ = LabelType::CHARMAP;
    setFontAtlas(atlas, false, false);
    return true;
}

// Only a real change marks the label dirty. getContentSize later drops any atlas, so naming a
// system font switches a TTF or bitmap label back to platform rendering.
void Label::setSystemFontName(const std::string& systemFont) {
    if (systemFont == systemFont_) return;
    systemFont_ = systemFont;
    systemFontDirty_ = true;
}

void Label::setSystemFontSize(float fontSize) {
    if (fontSize == systemFontSize_) return;
    systemFontSize_ = fontSize;
    systemFontDirty_ = true;
}

// Picks the program for the current effect. Without distance field or A8, a plain label uses the
// position-texture-colour program. GLOW without a distance field leaves the current program, and
// the effect uniform, as they are.
void Label::updateShaderProgram() {
    const char* key = GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR;
    bool effectUniform = false;
    switch (currLabelEffect_) {
    case LabelEffect::NORMAL:
        if (useDistanceField_)
            key = GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL;
        else if (useA8Shader_)
            key = GLProgram::SHADER_NAME_LABEL_NORMAL;
        break;
    case LabelEffect::OUTLINE:
        key = GLProgram::SHADER_NAME_LABEL_OUTLINE;
        effectUniform = true;
        break;
    case LabelEffect::GLOW:
        if (!useDistanceField_) {
            key = nullptr;
            break;
        }
        key = GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW;
        effectUniform = true;
        break;
    }
    if (key) setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(key));
    GLProgram* program = getGLProgram();
    if (!program) return;
    // Uniform locations are looked up again because they belong to the program just chosen. The
    // effect colour is only needed for outline and glow, and onDraw only sets it then.
    if (effectUniform) uniformEffectColor_ = program->getUniformLocation("u_effectColor");
    uniformTextColor_ = program->getUniformLocation("u_textColor");
}

// ---- text and appearance --------------------------------------------------

void Label::setString(const std::string& text) {
    // Identical text returns early with no new layout. The UTF-16 copy is replaced only when
    // conversion succeeds, and updateContent converts again anyway.
    if (text == utf8Text_) return;
    utf8Text_ = text;
    contentDirty_ = true;
    std::u16string utf16;
    if (StringUtils::UTF8ToUTF16(text, utf16)) utf16Text_.swap(utf16);
}

// Raises no dirty flag. TTF labels send the colour as a uniform in onDraw, and system-font labels
// notice the change through sameColor in visitContents.
void Label::setTextColor(const Color4B& color) {
    textColor_ = color;
    textColorF_ = Color4F(color);
}

// The width also becomes the maximum line width, so a fixed width wraps lines at that width.
void Label::setDimensions(float width, float height) {
    if (width == labelWidth_ && height == labelHeight_) return;
    labelWidth_ = width;
    labelHeight_ = height;
    labelDimensions_ = Size(width, height);
    maxLineWidth_ = width;
    contentDirty_ = true;
}

// Ignored while a fixed width is set, because that width already serves as the line width.
void Label::setMaxLineWidth(float maxLineWidth) {
    if (labelWidth_ != 0 || maxLineWidth == maxLineWidth_) return;
    maxLineWidth_ = maxLineWidth;
    contentDirty_ = true;
}

void Label::setLineBreakWithoutSpace(bool breakWithoutSpace) {
    setLayoutSetting(lineBreakWithoutSpaces_, breakWithoutSpace);
}

void Label::setAdditionalKerning(float space) {
    setLayoutSetting(additionalKerning_, space);
}

void Label::setHorizontalAlignment(TextHAlignment hAlignment) {
    setLayoutSetting(hAlignment_, hAlignment);
}

void Label::setVerticalAlignment(TextVAlignment vAlignment) {
    setLayoutSetting(vAlignment_, vAlignment);
}

// A shadow in the definition becomes the label's own sprite shadow, and the definition's flag is
// cleared so the texture is not shadowed twice. Opacity 0..1 maps to 0..255, so 0.5 gives 127.
// compatibleMode_ stops updateContent and visitContents from overriding the definition.
void Label::setFontDefinition(const FontDefinition& textDefinition) {
    fontDefinition_ = textDefinition;
    if (fontDefinition_.shadow.shadowEnabled) {
        fontDefinition_.shadow.shadowEnabled = false;
        enableShadow(Color4B(0, 0, 0, static_cast<uint8_t>(textDefinition.shadow.shadowOpacity * 255)),
                     textDefinition.shadow.shadowOffset, static_cast<int>(textDefinition.shadow.shadowBlur));
    }
    compatibleMode_ = true;
    contentDirty_ = true;
}

// The blur radius is ignored, and shadowBlurRadius_ stays 0, so the shadow is always drawn by the
// no-blur path. Offsets are scaled: (2, -2) at content scale 2 becomes (4, -4). shadowDirty_ makes
// prepareVisit rebuild the shadow transform.
void Label::enableShadow(const Color4B& shadowColor, const Size& offset, int /*blurRadius*/) {
    shadowDirty_ = true;
    shadowEnabled_ = true;
    shadowColor_ = Color3B(shadowColor.r, shadowColor.g, shadowColor.b);
    shadowOpacity_ = shadowColor.a / 255.0f;
    const float scale = contentScale();
    shadowOffset_ = Size(offset.width * scale, offset.height * scale);
    shadowBlurRadius_ = 0.0f;
    if (shadowNode_) {
        shadowNode_->setColor(shadowColor_);
        shadowNode_->setOpacity(shadowColor.a);
        shadowNode_->setPosition(Vec2(shadowOffset_.width, shadowOffset_.height));
    }
}

// The colour is stored even when the size is 0 or less, which then changes nothing else. A TTF
// label whose outline size differs reloads its atlas with that outline. Other labels only switch
// effect; a system font draws it as a stroke in updateContent.
void Label::enableOutline(const Color4B& outlineColor, int outlineSize) {
    effectColor_ = outlineColor;
    effectColorF_ = Color4F(outlineColor);
    if (outlineSize <= 0) return;
    outlineSize_ = outlineSize;
    if (labelType_ == LabelType::TTF && fontConfig_.outlineSize != outlineSize) {
        TTFConfig config = fontConfig_;
        config.outlineSize = outlineSize;
        setTTFConfig(config);
        updateShaderProgram();
    }
    currLabelEffect_ = LabelEffect::OUTLINE;
    contentDirty_ = true;
}

// Only TTF labels glow, and glow needs distance fields. Without them the atlas is reloaded with
// distance fields on and the outline off, and setTTFConfig picks the normal distance-field shader.
// The glow shader is chosen afterwards.
void Label::enableGlow(const Color4B& glowColor) {
    if (labelType_ != LabelType::TTF) return;
    if (!fontConfig_.distanceFieldEnabled) {
        TTFConfig config = fontConfig_;
        config.distanceFieldEnabled = true;
        config.outlineSize = 0;
        setTTFConfig(config);
        contentDirty_ = true;
    }
    currLabelEffect_ = LabelEffect::GLOW;
    effectColor_ = glowColor;
    effectColorF_ = Color4F(glowColor);
    updateShaderProgram();
}

void Label::disableEffect() {
    // Only an outline font has an outline to drop: a system font's is its
    // stroke, which the next drawing leaves out.
    if (currLabelEffect_ == LabelEffect::OUTLINE && labelType_ == LabelType::TTF) {
        TTFConfig config = fontConfig_;
        config.outlineSize = 0;
        setTTFConfig(config);
    }
    // Every effect and the shadow are dropped together. The shadow sprite is removed, and the next
    // drawing leaves out any stroke.
    currLabelEffect_ = LabelEffect::NORMAL;
    updateShaderProgram();
    contentDirty_ = true;
    shadowEnabled_ = false;
    if (shadowNode_) {
        Node::removeChild(shadowNode_, true);
        shadowNode_ = nullptr;
    }
}

// ---- content --------------------------------------------------------------

void Label::computeStringNumLines() {
    // Counts newlines except in the last position, so a trailing newline adds no line. "a\nb"
    // gives 2, "a\n" gives 1, "\n" gives 1, and empty text gives 0.
    if (utf16Text_.empty()) {
        currNumLines_ = 0;
        return;
    }
    int lines = 1;
    for (size_t i = 0; i + 1 < utf16Text_.size(); ++i) {
        if (utf16Text_[i] == u'\n') ++lines;
    }
    currNumLines_ = lines;
}

void Label::computeHorizontalKernings(const std::u16string& text) {
    // Starts as one zero per character, so a label with no font gets zero kerning everywhere.
    horizontalKernings_.assign(text.size(), 0);
    if (!fontAtlas_ || !fontAtlas_->getFont()) return;
    int count = 0;
    // The font hands back an array the caller must free. Only the first min(count, text length)
    // entries are copied.
    int* kernings = fontAtlas_->getFont()->getHorizontalKerningForTextUTF16(text, count);
    if (kernings) {
        for (int i = 0; i < count && static_cast<size_t>(i) < text.size(); ++i)
            horizontalKernings_[static_cast<size_t>(i)] = kernings[i];
        delete[] kernings;
    }
}

int Label::getStringNumLines() const {
    // Lazy: a dirty label is brought up to date even from this const getter.
    if (contentDirty_) const_cast<Label*>(this)->updateContent();
    return currNumLines_;
}

void Label::updateContent() {
    // Counts rebuilds.
    ++contentUpdates_;
    std::u16string utf16;
    if (StringUtils::UTF8ToUTF16(utf8Text_, utf16)) utf16Text_.swap(utf16);
    computeStringNumLines();
    if (fontAtlas_) computeHorizontalKernings(utf16Text_);
    // The shadow sprite is removed only together with the text sprite, because it shows the same
    // texture.
    if (textSprite_) {
        Node::removeChild(textSprite_, true);
        textSprite_ = nullptr;
        if (shadowNode_) {
            Node::removeChild(shadowNode_, true);
            shadowNode_ = nullptr;
        }
    }
    if (fontAtlas_) {
        alignText();
    } else {
        // In compatible mode the definition stays as setFontDefinition left it. Otherwise it is
        // rebuilt from the system-font fields each time.
        if (!compatibleMode_) {
            fontDefinition_.fontName = systemFont_;
            // The size is truncated, so 12.7 points renders at 12.
            fontDefinition_.fontSize = static_cast<int32_t>(systemFontSize_);
            fontDefinition_.alignment = hAlignment_;
            fontDefinition_.vertAlignment = vAlignment_;
            fontDefinition_.dimensions = Size(labelWidth_, labelHeight_);
            fontDefinition_.fontFillColor = Color3B(textColor_.r, textColor_.g, textColor_.b);
            fontDefinition_.fontAlpha = textColor_.a;
            // The texture never carries a shadow: the label draws the shadow as a separate sprite.
            fontDefinition_.shadow.shadowEnabled = false;
            if (currLabelEffect_ == LabelEffect::OUTLINE && outlineSize_ > 0) {
                fontDefinition_.stroke.strokeEnabled = true;
                fontDefinition_.stroke.strokeSize = static_cast<float>(outlineSize_);
                fontDefinition_.stroke.strokeColor = Color3B(effectColor_.r, effectColor_.g, effectColor_.b);
                fontDefinition_.stroke.strokeAlpha = effectColor_.a;
            } else {
                fontDefinition_.stroke.strokeEnabled = false;
            }
        }
        createSpriteForSystemFont();
    }
    // Cleared even when no sprite could be made, so a failing text is not retried until something
    // changes.
    contentDirty_ = false;
}

// Marks the label as a string texture, because it now draws with no atlas at all.
void Label::createSpriteForSystemFont() {
    labelType_ = LabelType::STRING_TEXTURE;
    // Empty text, or text the platform cannot draw, shows nothing: no
    // sprite of a texture that was never made.
    auto* texture = new (std::nothrow) Texture2D();
    if (!texture || !texture->initWithString(utf8Text_.c_str(), fontDefinition_)) {
        if (texture) texture->release();
        setContentSize(Size::ZERO);
        return;
    }
    // The reference from new is given back once the sprite has been made from the texture.
    textSprite_ = Sprite::createWithTexture(texture);
    texture->release();
    if (!textSprite_) {
        setContentSize(Size::ZERO);
        return;
    }
    textSprite_->setCameraMask(getCameraMask());
    textSprite_->setAnchorPoint(Vec2::ZERO);
    // A blend function is applied only if the caller ever set one.
    if (blendFuncDirty_) textSprite_->setBlendFunc(blendFunc_);
    Node::addChild(textSprite_, 0, Node::INVALID_TAG);
    // The inherited colour and opacity are pushed at once, so the new sprite matches the label.
    textSprite_->updateDisplayedColor(displayedColor_);
    textSprite_->updateDisplayedOpacity(displayedOpacity_);
    setContentSize(textSprite_->getContentSize());
}

// Made lazily from visitContents. It reuses the text texture, tinted with the shadow colour and
// moved by the offset, and it is added before the text sprite is visited again.
void Label::createShadowSpriteForSystemFont() {
    if (!textSprite_) return;
    shadowNode_ = Sprite::createWithTexture(textSprite_->getTexture());
    if (!shadowNode_) return;
    if (blendFuncDirty_) shadowNode_->setBlendFunc(blendFunc_);
    shadowNode_->setCameraMask(getCameraMask());
    shadowNode_->setAnchorPoint(Vec2::ZERO);
    shadowNode_->setColor(shadowColor_);
    // The label's own opacity reaches the sprite through its displayed opacity.
    shadowNode_->setOpacity(static_cast<uint8_t>(shadowOpacity_ * 255));
    shadowNode_->setPosition(Vec2(shadowOffset_.width, shadowOffset_.height));
    Node::addChild(shadowNode_, 0, Node::INVALID_TAG);
    shadowNode_->updateDisplayedColor(displayedColor_);
    shadowNode_->updateDisplayedOpacity(displayedOpacity_);
}

// A system-font change is handled first. Dropping the atlas sends updateContent down the
// system-font path, and batchNodes_ shrinks back to the label itself.
const Size& Label::getContentSize() const {
    if (systemFontDirty_ || contentDirty_) {
        auto* self = const_cast<Label*>(this);
        if (systemFontDirty_) {
            self->systemFontDirty_ = false;
            if (self->fontAtlas_) {
                self->releaseFontAtlas();
                self->SpriteBatchNode::removeAllChildrenWithCleanup(true);
                self->textSprite_ = nullptr;
                self->shadowNode_ = nullptr;
                self->batchNodes_.assign(1, self);
            }
        }
        self->updateContent();
    }
    return contentSize_;
}

// Brings the content up to date so the box uses the current size.
Rect Label::getBoundingBox() const {
    getContentSize();
    return Node::getBoundingBox();
}

// ---- drawing --------------------------------------------------------------

bool Label::prepareVisit(const Mat4& parentTransform, uint32_t parentFlags, uint32_t* flags) {
    // Empty text stops here with false, before any content update.
    if (utf8Text_.empty()) return false;
    getContentSize(); // brings a dirty font or text up to date

    Node::prepareVisit(parentTransform, parentFlags, flags);
    // Only no-blur shadows need this. It is rebuilt when the shadow changed or the transform is
    // dirty. The offset translation is applied after the node-to-parent transform, so it shifts
    // the label in parent space: an offset of (4, -4) moves a label at (100, 50) to (104, 46),
    // whatever its rotation.
    if (shadowEnabled_ && shadowBlurRadius_ < 1 && (shadowDirty_ || (*flags & FLAGS_TRANSFORM_DIRTY))) {
        // The label's transform as if moved by the offset in its parent.
        Mat4 offset;
        Mat4::createTranslation(shadowOffset_.width, shadowOffset_.height, 0, &offset);
        Mat4 moved;
        Mat4::multiply(offset, getNodeToParentTransform(), &moved);
        Mat4::multiply(parentTransform, moved, &shadowTransform_);
        shadowDirty_ = false;
    }
    return isVisitableByVisitingCamera();
}

// On the system-font path, the shadow sprite is visited before the text sprite so the text lies on
// top. updateContent may leave no text sprite, hence the second check.
void Label::visitContents(Renderer* renderer, uint32_t flags) {
    if (textSprite_) {
        // A changed text colour is drawn again; in compatible mode the
        // definition's own colour stands.
        if (!compatibleMode_ && !sameColor(fontDefinition_, textColor_)) updateContent();
        if (shadowEnabled_ && !shadowNode_) createShadowSpriteForSystemFont();
        if (shadowNode_) shadowNode_->visit(renderer, modelViewTransform_, flags);
        if (textSprite_) textSprite_->visit(renderer, modelViewTransform_, flags);
    } else {
        // With an atlas, the label's quads are queued as a custom command.
        draw(renderer, modelViewTransform_, flags);
    }
}

// The visibility test reruns only when the transform changed or the culling window stamp moved;
// otherwise the cached insideBounds_ decides. The transform is copied because the command's
// callback runs later, and the same command is reused every frame.
void Label::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (!renderer || !fontAtlas_ || !textureAtlas_) return;
    const bool transformUpdated = (flags & FLAGS_TRANSFORM_DIRTY) != 0;
    const uint32_t stamp = Renderer::getCullingWindowStamp();
    if (transformUpdated || cullingStamp_ != stamp) {
        insideBounds_ = renderer->checkVisibility(transform, contentSize_);
        cullingStamp_ = stamp;
    }
    if (!insideBounds_) return;
    drawTransform_ = transform;
    drawTransformUpdated_ = transformUpdated;
    customCommand_.init(globalZOrder_, transform, flags);
    renderer->addCommand(&customCommand_);
}

void Label::onDraw(const Mat4& transform, bool /*transformUpdated*/) {
    // Nothing to draw: only the label's own batch exists, and it holds no quads.
    if (batchNodes_.size() == 1 && textureAtlas_->getTotalQuads() == 0) return;
    GLProgram* program = getGLProgram();
    if (!program) return;
    program->use();
    GL::blendFunc(blendFunc_.src, blendFunc_.dst);
    // Only TTF programs get the text colour as a uniform. Other label types rely on the quad
    // colours.
    if (labelType_ == LabelType::TTF) {
        program->setUniformLocationWith4f(uniformTextColor_, textColorF_.r, textColorF_.g, textColorF_.b,
                                          textColorF_.a);
    }
    if (currLabelEffect_ == LabelEffect::OUTLINE || currLabelEffect_ == LabelEffect::GLOW) {
        program->setUniformLocationWith4f(uniformEffectColor_, effectColorF_.r, effectColorF_.g,
                                          effectColorF_.b, effectColorF_.a);
    }
    // The shadow pass runs first, so the text is drawn over it.
    if (shadowEnabled_ && shadowBlurRadius_ < 1) drawShadowWithoutBlur(program);

    // Restores the label's real transform after the shadow pass set its own.
    program->setUniformsForBuiltins(transform);
    for (SpriteBatchNode* batch : batchNodes_) {
        // Children with a negative tag are not updated.
        for (Node* child : batch->getChildren()) {
            if (child->getTag() >= 0) child->updateTransform();
        }
    }
    // Each page in runs the atlas draws itself.
    for (SpriteBatchNode* batch : batchNodes_)
        batch->getTextureAtlas()->drawQuads();
}

// Borrows the label's displayed colour and opacity: sets them to shadow values, rewrites every
// quad, draws all pages with the shadow transform, then restores both and rewrites the quads
// before the text is drawn. Example: shadow opacity 0.5 at displayed 200 gives 100.
void Label::drawShadowWithoutBlur(GLProgram* program) {
    const Color3B color = displayedColor_;
    const uint8_t opacity = displayedOpacity_;
    displayedOpacity_ = static_cast<uint8_t>(shadowOpacity_ * displayedOpacity_);
    displayedColor_ = shadowColor_;
    updateColor();
    program->setUniformsForBuiltins(shadowTransform_);
    for (SpriteBatchNode* batch : batchNodes_)
        batch->getTextureAtlas()->drawQuads();
    displayedOpacity_ = opacity;
    displayedColor_ = color;
    updateColor();
}

// Writes one colour into all four vertices of every quad on every page. With opacity modifying RGB
// the colour is premultiplied: red 200 at opacity 128 becomes 200 × 128 / 255 = 100.
void Label::updateColor() {
    // System-font labels have no quads: their sprites carry the colour.
    if (!textureAtlas_) return;
    Color4B color(displayedColor_.r, displayedColor_.g, displayedColor_.b, displayedOpacity_);
    if (isOpacityModifyRGB_) {
        color.r = static_cast<uint8_t>(color.r * displayedOpacity_ / 255);
        color.g = static_cast<uint8_t>(color.g * displayedOpacity_ / 255);
        color.b = static_cast<uint8_t>(color.b * displayedOpacity_ / 255);
    }
    for (SpriteBatchNode* batch : batchNodes_) {
        TextureAtlas* atlas = batch->getTextureAtlas();
        if (!atlas || atlas->getTotalQuads() == 0) continue;
        ColorTexQuad* quads = atlas->getQuads();
        for (ssize_t i = 0; i < atlas->getTotalQuads(); ++i) {
            quads[i].bottomLeft.color = color;
            quads[i].bottomRight.color = color;
            quads[i].topLeft.color = color;
            quads[i].topRight.color = color;
        }
    }
}

// Each channel is the real colour scaled by the parent's: 255 under 128 gives 128. The result
// reaches both the quads and the sprites.
void Label::updateDisplayedColor(const Color3B& parentColor) {
    displayedColor_.r = static_cast<uint8_t>(realColor_.r * parentColor.r / 255);
    displayedColor_.g = static_cast<uint8_t>(realColor_.g * parentColor.g / 255);
    displayedColor_.b = static_cast<uint8_t>(realColor_.b * parentColor.b / 255);
    updateColor();
    if (textSprite_) textSprite_->updateDisplayedColor(displayedColor_);
    if (shadowNode_) shadowNode_->updateDisplayedColor(displayedColor_);
}

// Same rule for opacity: 200 under a parent of 128 gives 100.
void Label::updateDisplayedOpacity(uint8_t parentOpacity) {
    displayedOpacity_ = static_cast<uint8_t>(realOpacity_ * parentOpacity / 255);
    updateColor();
    if (textSprite_) textSprite_->updateDisplayedOpacity(displayedOpacity_);
    if (shadowNode_) shadowNode_->updateDisplayedOpacity(displayedOpacity_);
}

// Passed on to the reusable letter and to the existing quads.
void Label::setOpacityModifyRGB(bool modify) {
    if (modify == isOpacityModifyRGB_) return;
    isOpacityModifyRGB_ = modify;
    if (reusedLetter_) reusedLetter_->setOpacityModifyRGB(modify);
    updateColor();
}

// The dirty flag makes sprites created later pick up this blend function.
void Label::setBlendFunc(const BlendFunc& blendFunc) {
    blendFunc_ = blendFunc;
    blendFuncDirty_ = true;
    if (textSprite_) textSprite_->setBlendFunc(blendFunc);
    if (shadowNode_) shadowNode_->setBlendFunc(blendFunc);
}

// The label's own sprites follow its mask.
void Label::setCameraMask(unsigned short mask, bool applyChildren) {
    Node::setCameraMask(mask, applyChildren);
    if (textSprite_) textSprite_->setCameraMask(mask, applyChildren);
    if (shadowNode_) shadowNode_->setCameraMask(mask, applyChildren);
}

// ---- node overrides -------------------------------------------------------

void Label::addChild(Node*, int, int) {}
// Both addChild overloads and sortAllChildren do nothing, so a child handed in from outside is
// never added.
void Label::addChild(Node*, int, const std::string&) {}
void Label::sortAllChildren() {}

// Scales are multiplied by fontScale_, and the getters divide it back out. With fontScale_ 2,
// setScale(1.5) gives a node scale of 3, and getScaleX returns 1.5.
void Label::setScale(float scale) {
    Node::setScale(scale * fontScale_);
}
void Label::setScale(float scaleX, float scaleY) {
    Node::setScale(scaleX * fontScale_, scaleY * fontScale_);
}
void Label::setScaleX(float scaleX) {
    Node::setScaleX(scaleX * fontScale_);
}
void Label::setScaleY(float scaleY) {
    Node::setScaleY(scaleY * fontScale_);
}
float Label::getScaleX() const {
    return Node::getScaleX() / fontScale_;
}
float Label::getScaleY() const {
    return Node::getScaleY() / fontScale_;
}

// The head fits in 48 bytes; snprintf would truncate anything longer. The text shown is the last
// successfully converted UTF-16 copy.
std::string Label::getDescription() const {
    std::string utf8;
    StringUtils::UTF16ToUTF8(utf16Text_, utf8);
    char head[48];
    std::snprintf(head, sizeof(head), "<Label | Tag = %d, Label = '", tag_);
    return head + utf8 + "'>";
}

// ---- atlas events ---------------------------------------------------------

void Label::onPurgeAtlas(FontAtlas* atlas) {
    // Only a TTF label holding this very atlas reacts. It drops its letters and its atlas
    // reference, leaving the label with no atlas.
    if (!atlas || atlas != fontAtlas_ || labelType_ != LabelType::TTF) return;
    SpriteBatchNode::removeAllChildrenWithCleanup(true);
    textSprite_ = nullptr;
    shadowNode_ = nullptr;
    batchNodes_.assign(1, this);
    releaseFontAtlas();
}

void Label::onResetAtlas(FontAtlas* atlas) {
    if (!atlas || atlas != fontAtlas_ || labelType_ != LabelType::TTF) return;
    // Given back before asking again, so the cache makes the atlas anew
    // when this label held the last reference.
    releaseFontAtlas();
    // The config and glyph string are copied to locals because setTTFConfig replaces fontConfig_
    // and customGlyphs_ while it still reads from its argument.
    const TTFConfig config = fontConfig_;
    const std::string custom = customGlyphs_;
    TTFConfig again = config;
    again.customGlyphs = config.customGlyphs ? custom.c_str() : nullptr;
    setTTFConfig(again);
}

} // namespace ember
