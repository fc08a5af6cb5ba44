#pragma once

#include "ember/foundation/math/Geometry.h"
#include "ember/foundation/math/Vec2.h"
#include "host/input/TextField.h"

#include <memory>
#include <string>

namespace ember {

class Ref;

// The text field of an edit box: its text sits inset from the field's edges
// by 5 points of the design resolution, in view points.
class UICustomUITextField : public host::TextField {
public:
    using host::TextField::TextField;
    // (Rect is the field's own rectangle type here.)
    Rect textRectForBounds(const Rect& bounds) const override;
    Rect editingRectForBounds(const Rect& bounds) const override { return textRectForBounds(bounds); }
    // i = the GL view's horizontal scale x 5 / its content scale (5 without
    // a GL view).
    static float inset();
};

// The platform half of an edit box: it shows a text field over the GL view
// while the box is edited and reports editing to the box, its delegate and
// an installed script engine. Nothing in the program creates one.
class UIEditBoxImplIOS_objc : private host::TextFieldDelegate {
public:
    // What the edit box's delegate hears.
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void editBoxEditingDidBegin(Ref*) {}
        virtual void editBoxEditingDidEnd(Ref*) {}
        virtual void editBoxTextChanged(Ref*, const std::string&) {}
        virtual void editBoxReturn(Ref*) {}
    };
    // What the edit box's implementation provides.
    class EditBox {
    public:
        virtual ~EditBox() = default;
        virtual Delegate* getDelegate() const = 0; // may be null
        virtual Ref* getEditBoxNode() const = 0;
        virtual int getScriptHandler() const = 0; // 0 for none
        virtual int getMaxLength() const = 0;     // negative: no limit
        virtual std::string getText() const = 0;
        // Before and after the delegate and scripts hear that editing ended.
        virtual void editingWillEnd() = 0;
        virtual void editingDidEnd() = 0;
    };

    // frame in view points; the edit box is not owned.
    UIEditBoxImplIOS_objc(const Rect& frame, EditBox* editBox);
    ~UIEditBoxImplIOS_objc() override;
    UIEditBoxImplIOS_objc(const UIEditBoxImplIOS_objc&) = delete;
    UIEditBoxImplIOS_objc& operator=(const UIEditBoxImplIOS_objc&) = delete;

    UICustomUITextField* textField() const { return textField_.get(); }
    EditBox* editBox() const { return editBox_; }
    bool isEditState() const { return editState_; }

    void openKeyboard();
    void closeKeyboard();
    void setPosition(const Vec2& point);
    void setContentSize(const Size& size);
    void visit() {}
    // This host has no on-screen keyboard: nothing covers the field, so the
    // GL view never moves out of its way.
    void doAnimationWhenKeyboardMoveWithDuration(float duration, float distance);
    void animationSelector() {}

    bool textFieldShouldReturn(host::TextField* field) override;
    bool textFieldShouldBeginEditing(host::TextField* field) override;
    bool textFieldShouldEndEditing(host::TextField* field) override;
    bool textFieldShouldChangeCharacters(host::TextField* field, host::TextRange range,
                                         const std::string& replacement) override;
    void textChanged();

    static constexpr int kScriptEventNameCapacity = 64;

private:
    void sendScriptEvent(const char* name);

    std::unique_ptr<UICustomUITextField> textField_;
    EditBox* editBox_ = nullptr;
    bool editState_ = false;
    std::shared_ptr<char> alive_ = std::make_shared<char>('\0');
};

} // namespace ember
