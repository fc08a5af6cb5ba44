/*
 * Implements the platform side of an edit box on the host's text field. UICustomUITextField insets
 * its text by a margin that follows the GL view's scale. UIEditBoxImplIOS_objc owns that field and
 * acts as its delegate. As editing begins, changes and ends, it tells the edit box, its delegate
 * and the installed script engine, in a fixed order. Any listener may destroy the object, so each
 * step checks a weak pointer to alive_, which expires only when the object is destroyed.
 */
#include "ember/platform/ios/UIEditBoxImplIOS_objc.h"

#include "ember/foundation/base/ScriptEngineManager.h"
#include "ember/graphics/director/Director.h"
#include "ember/graphics/view/GLView.h"

#include <cstdint>
#include <cstring>

namespace ember {

float UICustomUITextField::inset() {
    GLView* view = Director::getInstance()->getOpenGLView();
    if (view == nullptr) return 5.0f;
    const float contentScale = view->getContentScaleFactor();
    // Example: horizontal scale 1.5 and content scale 3 give 1.5 × 5 / 3 = 2.5 points; a
    // non-positive content scale counts as 1.
    return view->getScaleX() * 5.0f / (contentScale > 0.0f ? contentScale : 1.0f);
}

UICustomUITextField::Rect UICustomUITextField::textRectForBounds(const Rect& bounds) const {
    const float i = inset();
    // Shrinks on all sides: bounds 0,0,100,40 with an inset of 5 give 5,5,90,30.
    return {bounds.x + i, bounds.y + i, bounds.width - 2 * i, bounds.height - 2 * i};
}

UIEditBoxImplIOS_objc::UIEditBoxImplIOS_objc(const Rect& frame, EditBox* editBox) : editBox_(editBox) {
    editState_ = false;
    textField_ = std::make_unique<UICustomUITextField>(
        host::TextField::Rect{frame.origin.x, frame.origin.y, frame.size.width, frame.size.height});
    textField_->setTextColorRGBA(0xFFFFFFFF);
    // The font takes two thirds of the frame height: a 30-point frame gives a 20-point font.
    textField_->setFontSize(frame.size.height * 2.0f / 3.0f);
    textField_->setCentredVertically(true);
    textField_->setClearBackground(true);
    textField_->setBordered(false);
    textField_->setDelegate(this);
    textField_->setHidden(true);
    textField_->setEditingChanged([this] { textChanged(); });
}

UIEditBoxImplIOS_objc::~UIEditBoxImplIOS_objc() {
    // Leaving quietly: the box that is going away hears nothing more.
    textField_->setDelegate(nullptr);
    textField_->setEditingChanged(nullptr);
    textField_->resignFirstResponder();
    textField_->removeFromSuperview();
}

void UIEditBoxImplIOS_objc::openKeyboard() {
    textField_->addToView();
    textField_->becomeFirstResponder();
}

void UIEditBoxImplIOS_objc::closeKeyboard() {
    const std::weak_ptr<char> alive = alive_;
    textField_->resignFirstResponder();
    // Resigning may end editing and run listeners that destroy this object; the field is then not
    // touched again.
    if (!alive.expired()) textField_->removeFromSuperview();
}

void UIEditBoxImplIOS_objc::setPosition(const Vec2& point) {
    host::TextField::Rect frame = textField_->frame();
    frame.x = point.x;
    frame.y = point.y;
    textField_->setFrame(frame);
}

void UIEditBoxImplIOS_objc::setContentSize(const Size& size) {
    host::TextField::Rect frame = textField_->frame();
    frame.width = size.width;
    frame.height = size.height;
    textField_->setFrame(frame);
}

void UIEditBoxImplIOS_objc::doAnimationWhenKeyboardMoveWithDuration(float, float) {}

bool UIEditBoxImplIOS_objc::textFieldShouldReturn(host::TextField* field) {
    if (field == textField_.get()) field->resignFirstResponder();
    // Returning false keeps the return key out of the text; resigning the field is what ends
    // editing.
    return false;
}

// Each step below may run code that destroys this object (a delegate closing
// the box); the rest is then skipped.
bool UIEditBoxImplIOS_objc::textFieldShouldBeginEditing(host::TextField*) {
    const std::weak_ptr<char> alive = alive_;
    // Set before any listener runs, so isEditState already reads true inside them.
    editState_ = true;
    if (Delegate* delegate = editBox_ ? editBox_->getDelegate() : nullptr) {
        delegate->editBoxEditingDidBegin(editBox_->getEditBoxNode());
        if (alive.expired()) return true;
    }
    sendScriptEvent("began");
    return true;
}

bool UIEditBoxImplIOS_objc::textFieldShouldEndEditing(host::TextField*) {
    const std::weak_ptr<char> alive = alive_;
    // Cleared before the listeners run. Returning true always lets editing end, even when the
    // object is gone.
    editState_ = false;
    if (editBox_ == nullptr) return true;
    editBox_->editingWillEnd();
    if (alive.expired()) return true;
    if (Delegate* delegate = editBox_->getDelegate()) {
        delegate->editBoxEditingDidEnd(editBox_->getEditBoxNode());
        if (alive.expired()) return true;
        // Fetched again because editBoxEditingDidEnd may have changed the delegate.
        if ((delegate = editBox_->getDelegate()) != nullptr)
            delegate->editBoxReturn(editBox_->getEditBoxNode());
        if (alive.expired()) return true;
    }
    // Scripts hear "ended" and then "return", and the edit box's editingDidEnd comes last of all.
    sendScriptEvent("ended");
    if (alive.expired()) return true;
    sendScriptEvent("return");
    if (alive.expired()) return true;
    editBox_->editingDidEnd();
    return true;
}

bool UIEditBoxImplIOS_objc::textFieldShouldChangeCharacters(host::TextField* field, host::TextRange range,
                                                            const std::string& replacement) {
    const int maxLength = editBox_ ? editBox_->getMaxLength() : -1;
    if (maxLength < 0) return true;
    // Counted in signed 64 bits so a replaced range longer than the rest cannot wrap. Example:
    // with 8 units of text, replacing 1 unit with "ab" gives 9. That is allowed for a limit of 9
    // and refused for 8.
    const int64_t length = static_cast<int64_t>(field->textLength()) +
                           static_cast<int64_t>(host::TextField::utf16Length(replacement)) -
                           static_cast<int64_t>(range.length);
    return length <= maxLength;
}

void UIEditBoxImplIOS_objc::textChanged() {
    const std::weak_ptr<char> alive = alive_;
    if (Delegate* delegate = editBox_ ? editBox_->getDelegate() : nullptr) {
        delegate->editBoxTextChanged(editBox_->getEditBoxNode(), editBox_->getText());
        if (alive.expired()) return;
    }
    sendScriptEvent("changed");
}

void UIEditBoxImplIOS_objc::sendScriptEvent(const char* name) {
    if (editBox_ == nullptr) return;
    const int handler = editBox_->getScriptHandler();
    ScriptEngineProtocol* engine = ScriptEngineManager::installedEngine();
    if (handler == 0 || engine == nullptr) return;
    CommonScriptData data{};
    data.handler = handler;
    // Bounded: the name always ends within the record.
    std::strncpy(data.eventName, name, sizeof(data.eventName) - 1);
    data.eventName[sizeof(data.eventName) - 1] = '\0';
    data.eventSource = editBox_->getEditBoxNode();
    // The event points at the local record, so the engine can use it only during sendEvent.
    ScriptEvent event{ScriptEventType::COMMON_EVENT, &data};
    engine->sendEvent(&event);
}

} // namespace ember
