/*
 * Implements menu items and their image-based variants. MenuItem holds the callback and the
 * selected and enabled flags that a menu drives through selected, unselected and activate.
 * MenuItemSprite keeps up to three child nodes, normal, selected and disabled, each under its own
 * tag, and switches which one is visible as the flags change. The normal image sets the item's
 * content size, which is the box a menu hit-tests. MenuItemImage builds those nodes as sprites
 * from file names and hands them to the sprite item's initialiser.
 */
#include "ember/widgets/MenuItem.h"

#include "ember/graphics/sprites/Sprite.h"

#include <cstdio>
#include <new>

namespace ember {

namespace {

// Child tags for the three image slots of MenuItemSprite.
constexpr int NORMAL_TAG = 1;
constexpr int SELECTED_TAG = 2;
constexpr int DISABLED_TAG = 3;

} // namespace

// MenuItem

MenuItem* MenuItem::create() {
    // With no callback, activate does nothing.
    return create(nullptr);
}

MenuItem* MenuItem::create(const Callback& callback) {
    return initAndAutorelease(new (std::nothrow) MenuItem(), &MenuItem::initWithCallback, callback);
}

MenuItem::~MenuItem() = default;

std::string MenuItem::getDescription() const {
    char text[48];
    std::snprintf(text, sizeof(text), "<MenuItem | tag = %d>", tag_);
    return text;
}

bool MenuItem::initWithCallback(const Callback& callback) {
    // With the centre anchor, the item's position is the middle of its box, as rect computes it.
    setAnchorPoint(Vec2::ANCHOR_CENTRE);
    callback_ = callback;
    selected_ = false;
    enabled_ = true;
    return true;
}

void MenuItem::activate() {
    // A disabled item, or one without a callback, ignores activation.
    if (!enabled_ || !callback_) return;
    // The callback may remove this item, or the menu, or set a new callback:
    // both the item and the function being run stay alive until it returns.
    retain();
    Callback callback = callback_;
    callback(this);
    release();
}

void MenuItem::selected() {
    selected_ = true;
}

void MenuItem::unselected() {
    selected_ = false;
}

Rect MenuItem::rect() const {
    // The box in the parent's space: position (100, 50), size 40 by 20 and anchor (0.5, 0.5) give
    // a rect from (80, 40), 40 by 20.
    const Vec2& anchor = getAnchorPoint();
    return Rect(position_.x - contentSize_.width * anchor.x, position_.y - contentSize_.height * anchor.y,
                contentSize_.width, contentSize_.height);
}

void MenuItem::onExit() {
    Node::onExit();
}

// MenuItemSprite

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Node* disabled,
                                       const Callback& callback) {
    return initAndAutorelease(new (std::nothrow) MenuItemSprite(), &MenuItemSprite::initWithNormalSprite,
                              normal, selected, disabled, callback);
}

bool MenuItemSprite::initWithNormalSprite(Node* normal, Node* selected, Node* disabled,
                                          const Callback& callback) {
    // The callback initialiser always returns true, so its result is not checked.
    initWithCallback(callback);
    setNormalImage(normal);
    setSelectedImage(selected);
    setDisabledImage(disabled);
    if (normalImage_) setContentSize(normalImage_->getContentSize());
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

// Each setter does nothing for the node already in its slot: adding it
// again would be refused (it has a parent) and the removal of "the old
// node" would then drop the very node the slot keeps pointing at. A node
// refused as a child (it belongs to another parent) is not taken either.
bool MenuItemSprite::replaceImage(Node*& slot, Node* image, int tag) {
    if (image == slot) return false;
    if (image) {
        addChild(image, 0, tag);
        if (image->getParent() != this) return false;
        // A bottom-left anchor makes the image's box start at the item's origin and cover the
        // item's box.
        image->setAnchorPoint(Vec2::ZERO);
    }
    // The old node is removed only once the new one is in, and it is removed with cleanup.
    if (slot) removeChild(slot, true);
    slot = image;
    return true;
}

void MenuItemSprite::setNormalImage(Node* image) {
    if (!replaceImage(normalImage_, image, NORMAL_TAG)) return;
    // Content size tracks the normal image; with no normal image the size is zero, and a menu's
    // hit box for the item is empty.
    setContentSize(normalImage_ ? normalImage_->getContentSize() : Size::ZERO);
    updateImagesVisibility();
}

void MenuItemSprite::setSelectedImage(Node* image) {
    // The normal node cannot also fill this slot, because one node in two slots would be shown and
    // hidden by the same visibility update.
    if (image && image == normalImage_) return;
    if (replaceImage(selectedImage_, image, SELECTED_TAG)) updateImagesVisibility();
}

void MenuItemSprite::setDisabledImage(Node* image) {
    if (image && image == normalImage_) return;
    if (replaceImage(disabledImage_, image, DISABLED_TAG)) updateImagesVisibility();
}

void MenuItemSprite::selected() {
    MenuItem::selected();
    // Without a normal image, only the flag changes.
    if (!normalImage_) return;
    if (disabledImage_) disabledImage_->setVisible(false);
    // Swaps to the selected image when there is one; otherwise the normal image stays as the
    // pressed look.
    if (selectedImage_) {
        normalImage_->setVisible(false);
        selectedImage_->setVisible(true);
    } else {
        normalImage_->setVisible(true);
    }
}

void MenuItemSprite::unselected() {
    MenuItem::unselected();
    if (!normalImage_) return;
    normalImage_->setVisible(true);
    if (selectedImage_) selectedImage_->setVisible(false);
    if (disabledImage_) disabledImage_->setVisible(false);
}

void MenuItemSprite::setEnabled(bool enabled) {
    // Skips the visibility reset when the state is unchanged; the reset would otherwise hide a
    // selected image while the item is pressed.
    if (enabled_ == enabled) return;
    MenuItem::setEnabled(enabled);
    updateImagesVisibility();
}

void MenuItemSprite::updateImagesVisibility() {
    // The disabled look needs a disabled image; a disabled item without one keeps showing its
    // normal image.
    if (!enabled_ && disabledImage_) {
        if (normalImage_) normalImage_->setVisible(false);
        if (selectedImage_) selectedImage_->setVisible(false);
        disabledImage_->setVisible(true);
        return;
    }
    // Enabled items return to the normal look, which hides any selected image shown at that
    // moment.
    if (normalImage_) normalImage_->setVisible(true);
    if (selectedImage_) selectedImage_->setVisible(false);
    if (disabledImage_) disabledImage_->setVisible(false);
}

// MenuItemImage

MenuItemImage* MenuItemImage::create() {
    return initAndAutorelease(new (std::nothrow) MenuItemImage(), &MenuItemImage::init);
}

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage,
                                     const Callback& callback) {
    // Without a disabled image, a disabled item keeps its normal look.
    return create(normalImage, selectedImage, std::string(), callback);
}

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage,
                                     const std::string& disabledImage, const Callback& callback) {
    return initAndAutorelease(new (std::nothrow) MenuItemImage(), &MenuItemImage::initWithNormalImage,
                              normalImage, selectedImage, disabledImage, callback);
}

bool MenuItemImage::init() {
    // With all names empty, the item has no images and zero size.
    return initWithNormalImage(std::string(), std::string(), std::string(), nullptr);
}

bool MenuItemImage::initWithNormalImage(const std::string& normalImage, const std::string& selectedImage,
                                        const std::string& disabledImage, const Callback& callback) {
    auto sprite = [](const std::string& file) -> Node* {
        // An empty name gives no node, which leaves that slot empty.
        return file.empty() ? nullptr : Sprite::create(file);
    };
    return initWithNormalSprite(sprite(normalImage), sprite(selectedImage), sprite(disabledImage), callback);
}

} // namespace ember
