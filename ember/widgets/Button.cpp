/*
 * Keeps three nine-slice images and a title label as protected children, shows one of the images
 * for the widget's press state, and scales each image to the content size. Loading an image
 * records its name, source and natural size, may resize the widget when it is the normal image,
 * and marks that image dirty. adaptRenderers rescales only the dirty images and stores per-axis
 * fit scales that the press-state handlers use as each image's resting scale. A size change or a
 * nine-slice toggle marks all three images dirty again, and title text or font changes recompute
 * the content size through updateContentSize. Cloning replays the source's settings through the
 * same setters.
 */
#include "ember/widgets/Button.h"

#include "ember/animation/ScaleTo.h"
#include "ember/foundation/base/ObjectFactory.h"
#include "ember/foundation/files/FileUtils.h"
#include "ember/text/Label.h"
#include "ember/widgets/Scale9Sprite.h"

#include <algorithm>
#include <new>

namespace ember::ui {

namespace {

// Length of each zoom given to ScaleTo::create in the press-state handlers.
constexpr float ZOOM_ACTION_TIME = 0.05f;
// Both orders are negative, and the images sit one step below the title, so the title draws over
// whichever image is visible.
constexpr int IMAGE_Z = -2;
constexpr int TITLE_Z = -1;

// Returns the new button as a Ref* so the type record can build an empty button from the name
// alone.
Ref* createEmptyButton() {
    return Button::create();
}

// The factory makes an empty button by name.
const ObjectFactory::TypeRecord buttonType("Button", &createEmptyButton);

} // namespace

// Both overloads pass a nothrow-allocated button and its init method to initAndAutorelease; the
// second overload also forwards the image names and their source.
Button* Button::create() {
    return initAndAutorelease(new (std::nothrow) Button(), &Button::init);
}

Button* Button::create(const std::string& normalImage, const std::string& selectedImage,
                       const std::string& disableImage, TextureSource source) {
    return initAndAutorelease(new (std::nothrow) Button(), &Button::initWithTextures, normalImage,
                              selectedImage, disableImage, source);
}

// Touch is switched on here, before any init runs.
Button::Button() {
    setTouchEnabled(true);
}

Button::~Button() = default;

bool Button::init() {
    return Widget::init();
}

// Returns true even when some names are empty, because loadTextures skips an empty name without
// failing.
bool Button::initWithTextures(const std::string& normal, const std::string& selected,
                              const std::string& disabled, TextureSource source) {
    if (!Widget::init()) return false;
    loadTextures(normal, selected, disabled, source);
    return true;
}

// Nine-slice starts off on every image whatever scale9Enabled_ holds; setScale9Enabled switches it
// later. A renderer whose create returned null is not added, and all four children share
// RENDERER_TAG.
void Button::initRenderer() {
    buttonNormalRenderer_ = Scale9Sprite::create();
    buttonClickedRenderer_ = Scale9Sprite::create();
    buttonDisabledRenderer_ = Scale9Sprite::create();
    titleRenderer_ = Label::create();
    Scale9Sprite* images[] = {buttonNormalRenderer_, buttonClickedRenderer_, buttonDisabledRenderer_};
    for (Scale9Sprite* image : images) {
        if (!image) continue;
        image->setScale9Enabled(false);
        addProtectedChild(image, IMAGE_Z, RENDERER_TAG);
    }
    if (titleRenderer_) {
        titleRenderer_->setAnchorPoint(Vec2::ANCHOR_CENTRE);
        addProtectedChild(titleRenderer_, TITLE_Z, RENDERER_TAG);
    }
}

// Images

void Button::loadTextures(const std::string& normal, const std::string& selected, const std::string& disabled,
                          TextureSource source) {
    loadTextureNormal(normal, source);
    loadTexturePressed(selected, source);
    loadTextureDisabled(disabled, source);
}

// Returns false and changes nothing for a null renderer, an empty name, or the name and source
// already loaded, so reloading "a.png" from FILE twice leaves the size and dirty flags alone the
// second time.
bool Button::loadInto(Scale9Sprite* renderer, const std::string& name, TextureSource source,
                      std::string& storedName, TextureSource& storedSource, Size& textureSize) {
    if (!renderer || name.empty()) return false;
    if (name == storedName && source == storedSource) return false;
    // The name and source are stored before the sprite is initialised, so a later call with the
    // same pair is skipped whatever that init did.
    storedName = name;
    storedSource = source;
    switch (source) {
    case TextureSource::FILE:
        renderer->initWithFile(name);
        break;
    case TextureSource::SPRITE_FRAME:
        renderer->initWithSpriteFrameName(name);
        break;
    }
    textureSize = renderer->getContentSize();
    // The new image takes the button's displayed colour and opacity.
    setColor(getColor());
    setOpacity(getOpacity());
    return true;
}

// With unifySize_ and nine-slice off the widget fits the larger of title and image; with
// unifySize_ and nine-slice on the size is left alone; otherwise it fits the image. For an image
// of 100x40 and a title of 120x20 under unifySize_, the fitted size is 120x40.
void Button::loadTextureNormal(const std::string& normal, TextureSource source) {
    if (!loadInto(buttonNormalRenderer_, normal, source, normalFileName_, normalTexType_, normalTextureSize_))
        return;
    if (unifySize_) {
        if (!scale9Enabled_) fitContentSize(getNormalSize());
    } else {
        fitContentSize(normalTextureSize_);
    }
    normalTextureLoaded_ = true;
    normalTextureAdaptDirty_ = true;
}

// The pressed and disabled images never change the content size; they are only marked for
// rescaling.
void Button::loadTexturePressed(const std::string& selected, TextureSource source) {
    if (!loadInto(buttonClickedRenderer_, selected, source, clickedFileName_, pressedTexType_,
                  pressedTextureSize_))
        return;
    pressedTextureLoaded_ = true;
    pressedTextureAdaptDirty_ = true;
}

void Button::loadTextureDisabled(const std::string& disabled, TextureSource source) {
    if (!loadInto(buttonDisabledRenderer_, disabled, source, disabledFileName_, disabledTexType_,
                  disabledTextureSize_))
        return;
    disabledTextureLoaded_ = true;
    disabledTextureAdaptDirty_ = true;
}

// When neither unifySize_ nor ignoreSize_ is set, the custom size wins and the argument is
// ignored.
void Button::fitContentSize(const Size& size) {
    if (unifySize_ || ignoreSize_) {
        setContentSize(size);
    } else {
        setContentSize(customSize_);
    }
}

// Fitting the images to the content size

void Button::adaptRenderers() {
    // Each image is rescaled at most once per call, and only after a load or a size change has
    // marked it.
    if (normalTextureAdaptDirty_) {
        normalTextureScaleChangedWithSize();
        normalTextureAdaptDirty_ = false;
    }
    if (pressedTextureAdaptDirty_) {
        pressedTextureScaleChangedWithSize();
        pressedTextureAdaptDirty_ = false;
    }
    if (disabledTextureAdaptDirty_) {
        disabledTextureScaleChangedWithSize();
        disabledTextureAdaptDirty_ = false;
    }
}

// Ignoring size without unifySize_ keeps the natural scale; nine-slice stretches the image through
// its preferred size at scale 1; otherwise each axis scales by content over texture, so content
// 200x50 over a 100x25 texture gives 2 and 2. The stored factors become the image's resting scale
// in the press-state handlers.
void Button::normalTextureScaleChangedWithSize() {
    Scale9Sprite* image = buttonNormalRenderer_;
    if (!image) return;
    if (ignoreSize_ && !unifySize_) {
        if (!scale9Enabled_) {
            image->setScale(1.0f);
            normalTextureScaleXInSize_ = normalTextureScaleYInSize_ = 1.0f;
        }
    } else if (scale9Enabled_) {
        image->setPreferredSize(contentSize_);
        normalTextureScaleXInSize_ = normalTextureScaleYInSize_ = 1.0f;
        image->setScale(1.0f, 1.0f);
    } else {
        const Size& textureSize = normalTextureSize_;
        // A texture with no area would divide by zero, so the scale resets to 1 and the image
        // keeps its previous position.
        if (textureSize.width <= 0 || textureSize.height <= 0) {
            image->setScale(1.0f);
            return;
        }
        normalTextureScaleXInSize_ = contentSize_.width / textureSize.width;
        normalTextureScaleYInSize_ = contentSize_.height / textureSize.height;
        image->setScaleX(normalTextureScaleXInSize_);
        image->setScaleY(normalTextureScaleYInSize_);
    }
    image->setPosition(contentSize_.width / 2, contentSize_.height / 2);
}

// Follows the same rules as the normal image, storing the factors that the pressed zoom adds
// zoomScale_ to.
void Button::pressedTextureScaleChangedWithSize() {
    Scale9Sprite* image = buttonClickedRenderer_;
    if (!image) return;
    if (ignoreSize_ && !unifySize_) {
        if (!scale9Enabled_) {
            image->setScale(1.0f);
            pressedTextureScaleXInSize_ = pressedTextureScaleYInSize_ = 1.0f;
        }
    } else if (scale9Enabled_) {
        image->setPreferredSize(contentSize_);
        pressedTextureScaleXInSize_ = pressedTextureScaleYInSize_ = 1.0f;
        image->setScale(1.0f, 1.0f);
    } else {
        const Size& textureSize = pressedTextureSize_;
        if (textureSize.width <= 0 || textureSize.height <= 0) {
            image->setScale(1.0f);
            return;
        }
        pressedTextureScaleXInSize_ = contentSize_.width / textureSize.width;
        pressedTextureScaleYInSize_ = contentSize_.height / textureSize.height;
        image->setScaleX(pressedTextureScaleXInSize_);
        image->setScaleY(pressedTextureScaleYInSize_);
    }
    image->setPosition(contentSize_.width / 2, contentSize_.height / 2);
}

// Follows the same rules but stores no factors, so the disabled handler never rescales this image.
void Button::disabledTextureScaleChangedWithSize() {
    Scale9Sprite* image = buttonDisabledRenderer_;
    if (!image) return;
    if (ignoreSize_ && !unifySize_) {
        if (!scale9Enabled_) image->setScale(1.0f);
    } else if (scale9Enabled_) {
        image->setScale(1.0f);
        image->setPreferredSize(contentSize_);
    } else {
        const Size& textureSize = disabledTextureSize_;
        if (textureSize.width <= 0 || textureSize.height <= 0) {
            image->setScale(1.0f);
            return;
        }
        image->setScaleX(contentSize_.width / textureSize.width);
        image->setScaleY(contentSize_.height / textureSize.height);
    }
    image->setPosition(contentSize_.width / 2, contentSize_.height / 2);
}

// The title is re-centred at once, while the images are only marked dirty and rescaled at the next
// adaptRenderers.
void Button::onSizeChanged() {
    Widget::onSizeChanged();
    if (titleRenderer_) titleRenderer_->setPosition(contentSize_.width / 2, contentSize_.height / 2);
    normalTextureAdaptDirty_ = pressedTextureAdaptDirty_ = disabledTextureAdaptDirty_ = true;
}

// Press states

void Button::onPressStateChangedToNormal() {
    // Setting the NORMAL state also undoes the grey that the disabled handler puts on the normal
    // image.
    if (!buttonNormalRenderer_) return;
    buttonNormalRenderer_->setVisible(true);
    buttonClickedRenderer_->setVisible(false);
    buttonDisabledRenderer_->setVisible(false);
    buttonNormalRenderer_->setState(Scale9Sprite::State::NORMAL);
    // With a pressed image and the pressed action off, the scales are left as they are. With it
    // on, both images snap back to their fit scales and the title returns to 1, eased over
    // ZOOM_ACTION_TIME only under unifySize_.
    if (pressedTextureLoaded_) {
        if (!pressedActionEnabled_) return;
        buttonNormalRenderer_->stopAllActions();
        buttonClickedRenderer_->stopAllActions();
        buttonNormalRenderer_->setScale(normalTextureScaleXInSize_, normalTextureScaleYInSize_);
        buttonClickedRenderer_->setScale(pressedTextureScaleXInSize_, pressedTextureScaleYInSize_);
        if (titleRenderer_) {
            titleRenderer_->stopAllActions();
            if (unifySize_) {
                titleRenderer_->runAction(ScaleTo::create(ZOOM_ACTION_TIME, 1.0f));
            } else {
                titleRenderer_->setScaleX(1.0f);
                titleRenderer_->setScaleY(1.0f);
            }
        }
    } else {
        // Without a pressed image the pressed handler scaled the normal image directly, so its fit
        // scale and a title scale of 1 are restored whatever pressedActionEnabled_ holds.
        buttonNormalRenderer_->stopAllActions();
        buttonNormalRenderer_->setScale(normalTextureScaleXInSize_, normalTextureScaleYInSize_);
        if (titleRenderer_) {
            titleRenderer_->stopAllActions();
            titleRenderer_->setScaleX(1.0f);
            titleRenderer_->setScaleY(1.0f);
        }
    }
}

// The zoom is added to the fit scale, not multiplied: fit scales 2 and 1 with zoomScale_ 0.1 give
// 2.1 and 1.1. The pressed image eases to that size while the normal image, now hidden, jumps
// straight to it.
void Button::onPressStateChangedToPressed() {
    if (!buttonNormalRenderer_) return;
    buttonNormalRenderer_->setState(Scale9Sprite::State::NORMAL);
    if (pressedTextureLoaded_) {
        buttonNormalRenderer_->setVisible(false);
        buttonClickedRenderer_->setVisible(true);
        buttonDisabledRenderer_->setVisible(false);
        if (!pressedActionEnabled_) return;
        buttonNormalRenderer_->stopAllActions();
        buttonClickedRenderer_->stopAllActions();
        const float x = pressedTextureScaleXInSize_ + zoomScale_;
        const float y = pressedTextureScaleYInSize_ + zoomScale_;
        buttonClickedRenderer_->runAction(ScaleTo::create(ZOOM_ACTION_TIME, x, y));
        buttonNormalRenderer_->setScale(x, y);
        if (titleRenderer_) {
            titleRenderer_->stopAllActions();
            titleRenderer_->runAction(
                ScaleTo::create(ZOOM_ACTION_TIME, 1.0f + zoomScale_, 1.0f + zoomScale_));
        }
    } else {
        // The empty pressed image draws nothing; the normal one grows.
        buttonNormalRenderer_->setVisible(true);
        buttonClickedRenderer_->setVisible(true);
        buttonDisabledRenderer_->setVisible(false);
        buttonNormalRenderer_->stopAllActions();
        // This zoom applies even when pressedActionEnabled_ is false; with fit scale 1 and the
        // default zoomScale_ the image goes to 1.1 at once.
        buttonNormalRenderer_->setScale(normalTextureScaleXInSize_ + zoomScale_,
                                        normalTextureScaleYInSize_ + zoomScale_);
        if (titleRenderer_) {
            titleRenderer_->stopAllActions();
            titleRenderer_->setScaleX(1.0f + zoomScale_);
            titleRenderer_->setScaleY(1.0f + zoomScale_);
        }
    }
}

// Shows the disabled image if loaded, else greys the normal image; with neither loaded the normal
// image's visibility is left as it was. Both resting scales are reapplied, cancelling any zoom.
void Button::onPressStateChangedToDisabled() {
    if (!buttonNormalRenderer_) return;
    if (disabledTextureLoaded_) {
        buttonNormalRenderer_->setVisible(false);
        buttonDisabledRenderer_->setVisible(true);
    } else if (normalTextureLoaded_) {
        buttonNormalRenderer_->setVisible(true);
        buttonNormalRenderer_->setState(Scale9Sprite::State::GRAY);
    }
    buttonClickedRenderer_->setVisible(false);
    buttonNormalRenderer_->setScale(normalTextureScaleXInSize_, normalTextureScaleYInSize_);
    buttonClickedRenderer_->setScale(pressedTextureScaleXInSize_, pressedTextureScaleYInSize_);
}

// A button that is not bright reports the disabled image in any press state; the NONE state, which
// setScale9Enabled sets, reports null.
Node* Button::getVirtualRenderer() {
    if (!bright_) return buttonDisabledRenderer_;
    switch (pressState_) {
    case PressState::NORMAL:
        return buttonNormalRenderer_;
    case PressState::PRESSED:
        return buttonClickedRenderer_;
    case PressState::NONE:
        break;
    }
    return nullptr;
}

// Sizes

Size Button::getNormalSize() const {
    // Takes the maximum on each axis separately, counting a missing renderer as zero, so a title
    // of 120x20 and an image of 100x40 give 120x40.
    Size title = titleRenderer_ ? titleRenderer_->getContentSize() : Size::ZERO;
    Size image = buttonNormalRenderer_ ? buttonNormalRenderer_->getContentSize() : Size::ZERO;
    return Size(std::max(title.width, image.width), std::max(title.height, image.height));
}

// Without unifySize_ or a normal image, a non-empty title supplies the size; otherwise the normal
// texture size is used, which is zero when none has loaded.
Size Button::getVirtualRendererSize() const {
    if (unifySize_) return getNormalSize();
    if (!normalTextureLoaded_ && titleRenderer_ && !titleRenderer_->getString().empty())
        return titleRenderer_->getContentSize();
    return normalTextureSize_;
}

// Under unifySize_ the ignore flag is never changed and only the size is recomputed. Otherwise the
// accepted choice is kept in prevIgnoreSize_ so that turning nine-slice off can restore it.
void Button::ignoreContentAdaptWithSize(bool ignore) {
    if (unifySize_) {
        updateContentSize();
        return;
    }
    // A stretched nine-slice has no natural size to follow.
    if (scale9Enabled_ && ignore) return;
    Widget::ignoreContentAdaptWithSize(ignore);
    prevIgnoreSize_ = ignore;
}

// The unified path sets the size through ProtectedNode directly and then calls onSizeChanged
// itself, keeping the custom size under nine-slice. Otherwise the size follows the renderer only
// while ignoring size.
void Button::updateContentSize() {
    if (unifySize_) {
        ProtectedNode::setContentSize(scale9Enabled_ ? customSize_ : getNormalSize());
        onSizeChanged();
        return;
    }
    if (ignoreSize_) setContentSize(getVirtualRendererSize());
}

// Switching nine-slice on forces size-ignoring off but keeps the earlier choice in
// prevIgnoreSize_, and switching it off restores that choice. The stored insets are then limited
// against the current texture sizes and pushed to the sprites, which the inset setters skip while
// nine-slice is off.
void Button::setScale9Enabled(bool enabled) {
    if (scale9Enabled_ == enabled) return;
    scale9Enabled_ = enabled;
    Scale9Sprite* images[] = {buttonNormalRenderer_, buttonClickedRenderer_, buttonDisabledRenderer_};
    for (Scale9Sprite* image : images) {
        if (image) image->setScale9Enabled(enabled);
    }
    if (scale9Enabled_) {
        const bool ignoreBefore = ignoreSize_;
        ignoreContentAdaptWithSize(false);
        prevIgnoreSize_ = ignoreBefore;
    } else {
        ignoreContentAdaptWithSize(prevIgnoreSize_);
    }
    setCapInsetsNormalRenderer(capInsetsNormal_);
    setCapInsetsPressedRenderer(capInsetsPressed_);
    setCapInsetsDisabledRenderer(capInsetsDisabled_);
    // The press state is cleared to NONE before bright_ is reapplied through setBright.
    pressState_ = PressState::NONE;
    setBright(bright_);
    normalTextureAdaptDirty_ = pressedTextureAdaptDirty_ = disabledTextureAdaptDirty_ = true;
}

// Cap insets

Rect Button::limitedCapInsets(const Rect& capInsets, const Size& textureSize) const {
    // Each axis is checked on its own and only the inset size is compared, not its origin. For a
    // 20x40 texture and insets 30 wide and 10 high, the width axis becomes 0 and the height is
    // kept. Before any image loads the texture size is zero, so any positive width or height is
    // dropped.
    Rect limited = capInsets;
    if (textureSize.width < capInsets.size.width) {
        limited.origin.x = 0;
        limited.size.width = 0;
    }
    if (textureSize.height < capInsets.size.height) {
        limited.origin.y = 0;
        limited.size.height = 0;
    }
    return limited;
}

void Button::setCapInsets(const Rect& capInsets) {
    setCapInsetsNormalRenderer(capInsets);
    setCapInsetsPressedRenderer(capInsets);
    setCapInsetsDisabledRenderer(capInsets);
}

// Kept even while nine-slice is off, so setScale9Enabled can apply it later.
void Button::setCapInsetsNormalRenderer(const Rect& capInsets) {
    capInsetsNormal_ = limitedCapInsets(capInsets, normalTextureSize_);
    if (scale9Enabled_ && buttonNormalRenderer_) buttonNormalRenderer_->setCapInsets(capInsetsNormal_);
}

void Button::setCapInsetsPressedRenderer(const Rect& capInsets) {
    capInsetsPressed_ = limitedCapInsets(capInsets, pressedTextureSize_);
    if (scale9Enabled_ && buttonClickedRenderer_) buttonClickedRenderer_->setCapInsets(capInsetsPressed_);
}

void Button::setCapInsetsDisabledRenderer(const Rect& capInsets) {
    capInsetsDisabled_ = limitedCapInsets(capInsets, disabledTextureSize_);
    if (scale9Enabled_ && buttonDisabledRenderer_) buttonDisabledRenderer_->setCapInsets(capInsetsDisabled_);
}

// Title

void Button::setTitleText(const std::string& text) {
    // Setting the same text returns early, so the content size is not recomputed.
    if (!titleRenderer_ || text == titleRenderer_->getString()) return;
    titleRenderer_->setString(text);
    updateContentSize();
}

std::string Button::getTitleText() const {
    return titleRenderer_ ? titleRenderer_->getString() : std::string();
}

void Button::setTitleColor(const Color3B& color) {
    if (titleRenderer_) titleRenderer_->setTextColor(Color4B(color));
}

Color3B Button::getTitleColor() const {
    // White when there is no title label.
    return titleRenderer_ ? Color3B(titleRenderer_->getTextColor()) : Color3B::WHITE;
}

// A font file's size is truncated to an integer, so 12.7 becomes 12. fontSize_ holds the same
// truncated value, and getTitleFontSize returns it as a float.
void Button::setTitleFontSize(float size) {
    if (!titleRenderer_) return;
    if (fontType_ == 1) {
        TTFConfig config = titleRenderer_->getTTFConfig();
        config.fontSize = static_cast<int32_t>(size);
        titleRenderer_->setTTFConfig(config);
    } else {
        titleRenderer_->setSystemFontSize(size);
    }
    updateContentSize();
    fontSize_ = static_cast<int>(size);
}

void Button::setTitleFontName(const std::string& fontName) {
    if (!titleRenderer_) return;
    FileUtils* files = FileUtils::getInstance();
    // An existing file becomes the outline font at the current fontSize_; any other name,
    // including an empty one, becomes a system font. The system font is refreshed only when
    // switching away from a font file, and fontName_ keeps the name in both cases.
    if (files && !fontName.empty() && files->isFileExist(fontName)) {
        TTFConfig config = titleRenderer_->getTTFConfig();
        config.fontFilePath = fontName;
        config.fontSize = fontSize_;
        titleRenderer_->setTTFConfig(config);
        fontType_ = 1;
    } else {
        titleRenderer_->setSystemFontName(fontName);
        if (fontType_ == 1) titleRenderer_->requestSystemFontRefresh();
        titleRenderer_->setSystemFontSize(static_cast<float>(fontSize_));
        fontType_ = 0;
    }
    fontName_ = fontName;
    updateContentSize();
}

// Cloning

Widget* Button::createCloneInstance() {
    // Clones start empty and take their settings from copySpecialProperties.
    return Button::create();
}

// Sources that are not buttons are ignored. Nine-slice is set before the images, and the insets
// after them, because limiting compares the insets against the loaded texture sizes. The font name
// is set before the size because setTitleFontName applies the clone's current fontSize_.
void Button::copySpecialProperties(Widget* source) {
    auto* button = dynamic_cast<Button*>(source);
    if (!button) return;
    prevIgnoreSize_ = button->prevIgnoreSize_;
    setScale9Enabled(button->scale9Enabled_);
    loadTextureNormal(button->normalFileName_, button->normalTexType_);
    loadTexturePressed(button->clickedFileName_, button->pressedTexType_);
    loadTextureDisabled(button->disabledFileName_, button->disabledTexType_);
    setCapInsetsNormalRenderer(button->capInsetsNormal_);
    setCapInsetsPressedRenderer(button->capInsetsPressed_);
    setCapInsetsDisabledRenderer(button->capInsetsDisabled_);
    setTitleText(button->getTitleText());
    setTitleFontName(button->getTitleFontName());
    setTitleFontSize(button->getTitleFontSize());
    setTitleColor(button->getTitleColor());
    setPressedActionEnabled(button->pressedActionEnabled_);
    setZoomScale(button->zoomScale_);
}

} // namespace ember::ui
