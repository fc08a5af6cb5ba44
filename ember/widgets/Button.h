#pragma once

#include "ember/foundation/math/Color.h"
#include "ember/foundation/math/Geometry.h"
#include "ember/widgets/Widget.h"

#include <string>

namespace ember {
class Label;
}

namespace ember::ui {

class Scale9Sprite;

// A widget showing one of three images (normal, pressed, disabled), each a
// nine-slice sprite with nine-slice off unless asked, under a title label.
// Without a pressed image the normal one grows by the zoom scale while the
// finger is on the button; a button that is not bright shows its disabled
// image, or its normal image in grey. Touch is enabled from construction.
class Button : public Widget {
public:
    static Button* create();
    // Names of image files (FILE) or sprite frames (SPRITE_FRAME); an empty
    // name leaves that image out.
    static Button* create(const std::string& normalImage, const std::string& selectedImage = "",
                          const std::string& disableImage = "", TextureSource source = TextureSource::FILE);

    ~Button() override;

    std::string getDescription() const override { return "Button"; }
    bool init() override;
    virtual bool initWithTextures(const std::string& normal, const std::string& selected,
                                  const std::string& disabled, TextureSource source = TextureSource::FILE);

    // An empty name, or the name and source already loaded, change nothing.
    void loadTextures(const std::string& normal, const std::string& selected, const std::string& disabled,
                      TextureSource source = TextureSource::FILE);
    void loadTextureNormal(const std::string& normal, TextureSource source = TextureSource::FILE);
    void loadTexturePressed(const std::string& selected, TextureSource source = TextureSource::FILE);
    void loadTextureDisabled(const std::string& disabled, TextureSource source = TextureSource::FILE);

    virtual void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return scale9Enabled_; }
    // Limited to each image's size: insets wider or taller than the image
    // lose that axis.
    void setCapInsets(const Rect& capInsets);
    void setCapInsetsNormalRenderer(const Rect& capInsets);
    void setCapInsetsPressedRenderer(const Rect& capInsets);
    void setCapInsetsDisabledRenderer(const Rect& capInsets);
    const Rect& getCapInsetsNormalRenderer() const { return capInsetsNormal_; }
    const Rect& getCapInsetsPressedRenderer() const { return capInsetsPressed_; }
    const Rect& getCapInsetsDisabledRenderer() const { return capInsetsDisabled_; }

    void setPressedActionEnabled(bool enabled) { pressedActionEnabled_ = enabled; }
    bool isPressedActionEnabled() const { return pressedActionEnabled_; }
    void setZoomScale(float scale) { zoomScale_ = scale; }
    float getZoomScale() const { return zoomScale_; }

    void setTitleText(const std::string& text);
    std::string getTitleText() const;
    void setTitleColor(const Color3B& color);
    Color3B getTitleColor() const;
    void setTitleFontSize(float size);
    float getTitleFontSize() const { return static_cast<float>(fontSize_); }
    // An existing font file is used as an outline font; any other name as a
    // system font.
    void setTitleFontName(const std::string& fontName);
    const std::string& getTitleFontName() const { return fontName_; }
    Label* getTitleRenderer() const { return titleRenderer_; }

    Scale9Sprite* getNormalRenderer() const { return buttonNormalRenderer_; }
    Scale9Sprite* getPressedRenderer() const { return buttonClickedRenderer_; }
    Scale9Sprite* getDisabledRenderer() const { return buttonDisabledRenderer_; }

    virtual Size getNormalTextureSize() const { return normalTextureSize_; }
    // The larger of the title's and the normal image's sizes.
    virtual Size getNormalSize() const;
    Size getVirtualRendererSize() const override;
    Node* getVirtualRenderer() override;
    void ignoreContentAdaptWithSize(bool ignore) override;

protected:
    Button();

    void initRenderer() override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    void onSizeChanged() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* source) override;

    // Loads name into renderer; false when nothing changed.
    bool loadInto(Scale9Sprite* renderer, const std::string& name, TextureSource source,
                  std::string& storedName, TextureSource& storedSource, Size& textureSize);
    void fitContentSize(const Size& size);
    void updateContentSize();
    void normalTextureScaleChangedWithSize();
    void pressedTextureScaleChangedWithSize();
    void disabledTextureScaleChangedWithSize();
    Rect limitedCapInsets(const Rect& capInsets, const Size& textureSize) const;

    Scale9Sprite* buttonNormalRenderer_ = nullptr; // protected children
    Scale9Sprite* buttonClickedRenderer_ = nullptr;
    Scale9Sprite* buttonDisabledRenderer_ = nullptr;
    Label* titleRenderer_ = nullptr;
    float zoomScale_ = 0.1f;
    std::string normalFileName_;
    std::string clickedFileName_;
    std::string disabledFileName_;
    bool prevIgnoreSize_ = true;
    bool scale9Enabled_ = false;
    Rect capInsetsNormal_;
    Rect capInsetsPressed_;
    Rect capInsetsDisabled_;
    TextureSource normalTexType_ = TextureSource::FILE;
    TextureSource pressedTexType_ = TextureSource::FILE;
    TextureSource disabledTexType_ = TextureSource::FILE;
    Size normalTextureSize_;
    Size pressedTextureSize_;
    Size disabledTextureSize_;
    bool pressedActionEnabled_ = false;
    float normalTextureScaleXInSize_ = 1.0f;
    float normalTextureScaleYInSize_ = 1.0f;
    float pressedTextureScaleXInSize_ = 1.0f;
    float pressedTextureScaleYInSize_ = 1.0f;
    bool normalTextureLoaded_ = false;
    bool pressedTextureLoaded_ = false;
    bool disabledTextureLoaded_ = false;
    bool normalTextureAdaptDirty_ = true;
    bool pressedTextureAdaptDirty_ = true;
    bool disabledTextureAdaptDirty_ = true;
    std::string fontName_ = "Thonburi";
    int fontSize_ = 10;
    // 0 a system font, 1 a font file.
    int fontType_ = 0;
};

} // namespace ember::ui
