#pragma once

#include "ember/foundation/math/Color.h"
#include "ember/foundation/math/Geometry.h"
#include "ember/foundation/math/Mat4.h"
#include "ember/foundation/math/Vec2.h"
#include "ember/graphics/renderer/CustomCommand.h"
#include "ember/graphics/sprites/SpriteBatchNode.h"
#include "ember/graphics/textures/FontDefinition.h"
#include "ember/text/Font.h"
#include "ember/text/FontAtlas.h"
#include "ember/text/LabelProtocol.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ember {

class EventListenerCustom;
class GLProgram;
class Sprite;
class Texture2D;

enum class LabelEffect : int32_t { NORMAL = 0, OUTLINE = 1, GLOW = 3 };

// The text node. Draws a UTF-8 string with a system font (one texture the
// platform draws, through Texture2D::initWithString) or from a glyph atlas
// (outline font, bitmap font or character map: one quad a letter in sprite
// batches, one batch a glyph page; the label itself is the first).
//
// Changes only mark the label dirty: the text is laid out or drawn again
// once, at the next visit (or getContentSize, getLetter), never every frame.
// Positions and sizes are in points; the content box's origin is its
// bottom-left corner.
class Label : public SpriteBatchNode, public LabelProtocol {
public:
    enum class LabelType : int32_t { TTF = 0, BMFONT = 1, CHARMAP = 2, STRING_TEXTURE = 3 };

    // Autoreleased; left and top aligned, system font "Helvetica" 12, no text.
    static Label* create();
    // A label of the platform's system font (or the named font): dimensions
    // of zero are unbounded; a width wraps the text within it.
    static Label* createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                       const Size& dimensions = Size::ZERO,
                                       TextHAlignment hAlignment = TextHAlignment::LEFT,
                                       TextVAlignment vAlignment = TextVAlignment::TOP);

    ~Label() override;

    // Font selection: each takes an atlas from the font-atlas cache; when
    // none can be had the label falls back to the system font and answers
    // false.
    virtual bool setTTFConfig(const TTFConfig& ttfConfig);
    virtual const TTFConfig& getTTFConfig() const { return fontConfig_; }
    virtual bool setBMFontFilePath(const std::string& bmfontFilePath, const Vec2& imageOffset = Vec2::ZERO);
    virtual bool setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
    virtual bool setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    virtual bool setCharMap(const std::string& plistFile);

    virtual void setSystemFontName(const std::string& systemFont);
    virtual const std::string& getSystemFontName() const { return systemFont_; }
    virtual void setSystemFontSize(float fontSize);
    virtual float getSystemFontSize() const { return systemFontSize_; }
    virtual void requestSystemFontRefresh() { systemFontDirty_ = true; }

    void setString(const std::string& text) override;
    const std::string& getString() const override { return utf8Text_; }

    virtual void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return textColor_; }

    // Shadows are always sharp: blurRadius is accepted and not used. offset
    // in points.
    virtual void enableShadow(const Color4B& shadowColor = Color4B(0, 0, 0, 128),
                              const Size& offset = Size(2, -2), int blurRadius = 0);
    // outlineSize in pixels; 0 or less only stores the colour.
    virtual void enableOutline(const Color4B& outlineColor, int outlineSize = -1);
    // Outline fonts only (as distance fields).
    virtual void enableGlow(const Color4B& glowColor);
    virtual void disableEffect();

    // Lays the text out again (atlas) or draws it again (system font).
    virtual void updateContent();
    // The sprite of one letter, for animating it alone; null for system-font
    // labels and for letters not shown.
    virtual Sprite* getLetter(int letterIndex);
    // Sets the system-font drawing directly; its shadow becomes the label's.
    virtual void setFontDefinition(const FontDefinition& textDefinition);
    const FontDefinition& getFontDefinition() const { return fontDefinition_; }
    // Takes over one reference to the atlas.
    virtual void setFontAtlas(FontAtlas* atlas, bool distanceFieldEnabled = false, bool useA8Shader = false);
    virtual bool alignText();
    virtual void updateShaderProgram();

    // Zero is unbounded. The width also becomes the maximum line width.
    void setDimensions(float width, float height);
    const Size& getDimensions() const { return labelDimensions_; }
    void setWidth(float width) { setDimensions(width, labelHeight_); }
    void setMaxLineWidth(float maxLineWidth);
    float getMaxLineWidth() const { return maxLineWidth_; }
    void setLineBreakWithoutSpace(bool breakWithoutSpace);
    void setAdditionalKerning(float space);
    float getAdditionalKerning() const { return additionalKerning_; }
    void setHorizontalAlignment(TextHAlignment hAlignment);
    void setVerticalAlignment(TextVAlignment vAlignment);
    TextHAlignment getHorizontalAlignment() const { return hAlignment_; }
    TextVAlignment getVerticalAlignment() const { return vAlignment_; }

    LabelType getLabelType() const { return labelType_; }
    LabelEffect getLabelEffect() const { return currLabelEffect_; }
    FontAtlas* getFontAtlas() const { return fontAtlas_; }
    int getStringNumLines() const;
    int getStringLength() const { return static_cast<int>(utf16Text_.size()); }
    float getCommonLineHeight() const { return commonLineHeight_; }
    // The system-font sprite and its shadow (null when none).
    Sprite* getTextSprite() const { return textSprite_; }
    Sprite* getShadowSprite() const { return shadowNode_; }
    bool isShadowEnabled() const { return shadowEnabled_; }
    const Size& getShadowOffset() const { return shadowOffset_; }
    float getShadowBlurRadius() const { return shadowBlurRadius_; }
    const Color4B& getEffectColor() const { return effectColor_; }
    int getOutlineSize() const { return outlineSize_; }
    // Times the content was laid out or drawn again, for tests and the
    // benchmark.
    unsigned getContentUpdateCount() const { return contentUpdates_; }

    // "<Label | Tag = %d, Label = '%s'>"
    std::string getDescription() const override;

    // Callers cannot add children: the label keeps its own.
    using Node::addChild;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void sortAllChildren() override;

    void setScale(float scale) override;
    void setScale(float scaleX, float scaleY) override;
    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    float getScaleX() const override;
    float getScaleY() const override;

    const Size& getContentSize() const override;
    Rect getBoundingBox() const override;

    // An empty text, or a camera that does not take the label, skips the
    // label; the matrices and the shadow's are made first all the same.
    bool prepareVisit(const Mat4& parentTransform, uint32_t parentFlags, uint32_t* flags) override;
    // The text sprite (with its shadow) or the atlas's quads; children are
    // not visited.
    void visitContents(Renderer* renderer, uint32_t flags) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    void setCameraMask(unsigned short mask, bool applyChildren = true) override;
    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() const override { return isOpacityModifyRGB_; }
    void updateDisplayedColor(const Color3B& parentColor) override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void setBlendFunc(const BlendFunc& blendFunc) override;

    bool init() override;

protected:
    // One letter laid out: position is the top-left of its image.
    struct LetterInfo {
        FontLetterDefinition def;
        Vec2 position;
        Size contentSize;
        int atlasIndex = 0;
    };

    Label(FontAtlas* atlas = nullptr, TextHAlignment hAlignment = TextHAlignment::LEFT,
          TextVAlignment vAlignment = TextVAlignment::TOP, bool useDistanceField = false,
          bool useA8Shader = false);

    void updateColor() override;
    void reset();
    void onDraw(const Mat4& transform, bool transformUpdated);
    void drawShadowWithoutBlur(GLProgram* program);
    void createSpriteForSystemFont();
    void createShadowSpriteForSystemFont();
    void releaseFontAtlas();
    void computeHorizontalKernings(const std::u16string& text);
    void computeStringNumLines();
    bool createStringSprites();
    bool multilineText();
    void alignLines();
    void updateQuads();
    void recordLetterInfo(const Vec2& point, const FontLetterDefinition& def, int spriteIndex);
    void recordPlaceholderInfo(int spriteIndex);
    // Letter sprites handed out by getLetter, one per letter index, with the
    // batch that holds each.
    std::vector<std::pair<SpriteBatchNode*, Sprite*>> letterSprites() const;
    Sprite* findLetterSprite(int letterIndex) const;
    // Drops the sprites of letters no longer shown and moves the others to
    // their glyph's page and rectangle; their quads are placed by updateQuads.
    void refreshLetterSprites();
    void onPurgeAtlas(FontAtlas* atlas);
    void onResetAtlas(FontAtlas* atlas);
    // A layout setting changed only when the value differs: the text is laid
    // out again at the next visit.
    template <typename T> void setLayoutSetting(T& setting, T value) {
        if (setting == value) return;
        setting = value;
        contentDirty_ = true;
    }

    std::string bmFontPath_;
    std::string systemFont_ = "Helvetica";
    float systemFontSize_ = 12.0f;
    bool contentDirty_ = false;
    bool systemFontDirty_ = false;
    LabelType labelType_ = LabelType::STRING_TEXTURE;
    // Element 0 is the label itself; the others are its children.
    std::vector<SpriteBatchNode*> batchNodes_;
    FontAtlas* fontAtlas_ = nullptr; // one reference, from the cache
    std::vector<LetterInfo> lettersInfo_;
    TTFConfig fontConfig_;
    // fontConfig_.customGlyphs points here: the caller's string may not outlive the call.
    std::string customGlyphs_;
    Sprite* textSprite_ = nullptr; // a child
    FontDefinition fontDefinition_;
    bool compatibleMode_ = false;
    Sprite* reusedLetter_ = nullptr; // retained
    Rect reusedRect_;
    int limitShowCount_ = 0;
    float additionalKerning_ = 0.0f;
    float commonLineHeight_ = 0.0f;
    bool lineBreakWithoutSpaces_ = false;
    std::vector<int> horizontalKernings_;
    float maxLineWidth_ = 0.0f;
    Size labelDimensions_;
    float labelWidth_ = 0.0f;
    float labelHeight_ = 0.0f;
    TextHAlignment hAlignment_ = TextHAlignment::LEFT;
    TextVAlignment vAlignment_ = TextVAlignment::TOP;
    int currNumLines_ = -1;
    std::u16string utf16Text_;
    std::string utf8Text_;
    float fontScale_ = 1.0f;
    bool useDistanceField_ = false;
    bool useA8Shader_ = false;
    LabelEffect currLabelEffect_ = LabelEffect::NORMAL;
    Color4B effectColor_ = Color4B(0, 0, 0, 0);
    Color4F effectColorF_ = Color4F(0, 0, 0, 1);
    int32_t uniformEffectColor_ = -1;
    int32_t uniformTextColor_ = -1;
    CustomCommand customCommand_;
    Mat4 drawTransform_;
    bool drawTransformUpdated_ = false;
    bool shadowDirty_ = false;
    bool shadowEnabled_ = false;
    Size shadowOffset_;
    float shadowBlurRadius_ = 0.0f;
    Mat4 shadowTransform_;
    Color3B shadowColor_ = Color3B::BLACK;
    float shadowOpacity_ = 0.0f;
    Sprite* shadowNode_ = nullptr; // a child
    int outlineSize_ = 0;
    Color4B textColor_ = Color4B(255, 255, 255, 255);
    Color4F textColorF_ = Color4F(1, 1, 1, 1);
    bool clipEnabled_ = false;
    bool blendFuncDirty_ = false;
    bool insideBounds_ = true;
    bool isOpacityModifyRGB_ = false;
    // The culling window's stamp (Renderer::getCullingWindowStamp) that
    // insideBounds_ was answered under; 0 before any answer.
    uint32_t cullingStamp_ = 0;
    unsigned contentUpdates_ = 0;
    EventListenerCustom* purgeListener_ = nullptr;
    EventListenerCustom* resetListener_ = nullptr;
};

} // namespace ember
