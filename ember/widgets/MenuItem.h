#pragma once

#include "ember/foundation/math/Geometry.h"
#include "ember/graphics/nodes/Node.h"

#include <functional>
#include <string>

namespace ember {

// A node with a selected and an enabled state and a callback, activated by
// the menu that holds it.
class MenuItem : public Node {
public:
    using Callback = std::function<void(Ref*)>;

    static MenuItem* create();
    static MenuItem* create(const Callback& callback);

    ~MenuItem() override;

    // "<MenuItem | tag = %d>".
    std::string getDescription() const override;

    bool initWithCallback(const Callback& callback);
    void setCallback(const Callback& callback) { callback_ = callback; }

    // Calls the callback with the item when enabled. The item is held for
    // the call, so a callback may remove it (or its whole menu).
    virtual void activate();
    virtual void selected();
    virtual void unselected();
    virtual bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled) { enabled_ = enabled; }
    virtual bool isSelected() const { return selected_; }

    // The item's rectangle in its parent's space.
    Rect rect() const;

    void onExit() override;

protected:
    MenuItem() = default;

    bool selected_ = false;
    bool enabled_ = false;
    Callback callback_;
};

// A menu item showing one of three nodes: the normal one, the selected one
// while pressed, the disabled one while disabled. The nodes are the item's
// children (tags 1, 2 and 3); its size is the normal node's.
class MenuItemSprite : public MenuItem {
public:
    static MenuItemSprite* create(Node* normal, Node* selected, Node* disabled = nullptr,
                                  const Callback& callback = nullptr);

    // Nothing when node already fills that slot; the node replaced is
    // removed with cleanup.
    void setNormalImage(Node* image);
    void setSelectedImage(Node* image);
    void setDisabledImage(Node* image);
    Node* getNormalImage() const { return normalImage_; }
    Node* getSelectedImage() const { return selectedImage_; }
    Node* getDisabledImage() const { return disabledImage_; }

    bool initWithNormalSprite(Node* normal, Node* selected, Node* disabled, const Callback& callback);

    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

protected:
    MenuItemSprite() = default;

    virtual void updateImagesVisibility();
    // Puts image into slot as a child with tag; false when nothing changed.
    bool replaceImage(Node*& slot, Node* image, int tag);

    Node* normalImage_ = nullptr;   // held as a child
    Node* selectedImage_ = nullptr; // held as a child
    Node* disabledImage_ = nullptr; // held as a child
};

// A sprite menu item whose nodes are sprites made from image files. A file
// that cannot be loaded leaves that state without a node.
class MenuItemImage : public MenuItemSprite {
public:
    static MenuItemImage* create();
    static MenuItemImage* create(const std::string& normalImage, const std::string& selectedImage,
                                 const Callback& callback);
    static MenuItemImage* create(const std::string& normalImage, const std::string& selectedImage,
                                 const std::string& disabledImage, const Callback& callback);

    bool init() override;
    bool initWithNormalImage(const std::string& normalImage, const std::string& selectedImage,
                             const std::string& disabledImage, const Callback& callback);

protected:
    MenuItemImage() = default;
};

} // namespace ember
