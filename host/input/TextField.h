#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

union SDL_Event;

namespace host {

class TextField;

// A run of text in UTF-16 code units, as the platform counts text length.
struct TextRange {
    size_t location = 0;
    size_t length = 0;
};

class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField*) { return true; }
    virtual bool textFieldShouldEndEditing(TextField*) { return true; }
    virtual bool textFieldShouldReturn(TextField*) { return true; }
    virtual bool textFieldShouldChangeCharacters(TextField*, TextRange, const std::string&) { return true; }
};

// A one-line text field typed into through SDL2's text input: while it is
// first responder (one field at a time) the window's text-input and key
// events reach it; headless, tests type through insertText, deleteBackward
// and returnKey. The cursor stays at the end of the text. A delegate or
// callback may destroy the field while it is called. Main thread.
class TextField {
public:
    struct Rect {
        float x = 0, y = 0, width = 0, height = 0;
        bool operator==(const Rect& o) const {
            return x == o.x && y == o.y && width == o.width && height == o.height;
        }
    };

    explicit TextField(const Rect& frame);
    virtual ~TextField();
    TextField(const TextField&) = delete;
    TextField& operator=(const TextField&) = delete;

    const Rect& frame() const { return frame_; }
    void setFrame(const Rect& frame) { frame_ = frame; }
    Rect bounds() const { return {0, 0, frame_.width, frame_.height}; }
    virtual Rect textRectForBounds(const Rect& bounds) const { return bounds; }
    virtual Rect editingRectForBounds(const Rect& bounds) const { return bounds; }

    const std::string& text() const { return text_; }
    void setText(const std::string& text) { text_ = text; }
    // Length in UTF-16 code units.
    size_t textLength() const { return utf16Length(text_); }
    // Of any UTF-8 text; invalid text counts its bytes.
    static size_t utf16Length(const std::string& utf8);

    // How it looks, kept for the screen that shows it.
    uint32_t textColorRGBA() const { return textColor_; }
    void setTextColorRGBA(uint32_t rgba) { textColor_ = rgba; }
    float fontSize() const { return fontSize_; }
    void setFontSize(float size) { fontSize_ = size; }
    bool centredVertically() const { return centredVertically_; }
    void setCentredVertically(bool centred) { centredVertically_ = centred; }
    bool clearBackground() const { return clearBackground_; }
    void setClearBackground(bool clear) { clearBackground_ = clear; }
    bool bordered() const { return bordered_; }
    void setBordered(bool bordered) { bordered_ = bordered; }
    bool hidden() const { return hidden_; }
    void setHidden(bool hidden) { hidden_ = hidden; }

    TextFieldDelegate* delegate() const { return delegate_; }
    void setDelegate(TextFieldDelegate* delegate) { delegate_ = delegate; }
    // Called after every change that typing made.
    void setEditingChanged(std::function<void()> callback) { editingChanged_ = std::move(callback); }

    // Shown over the GL view (a field must be shown to take the focus).
    void addToView() { inView_ = true; }
    void removeFromSuperview();
    bool isInView() const { return inView_; }

    // Each asks the delegate first; false when it refused (or the field is
    // not shown).
    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const { return focused_ == this; }
    static TextField* firstResponder() { return focused_; }

    // Typing at the end of the text; invalid UTF-8 is ignored.
    void insertText(const std::string& utf8);
    void deleteBackward();
    void returnKey();

    // A text-input or key event from the window's queue for the field that
    // has the focus; false for other events.
    static bool handleEvent(const SDL_Event& event);

private:
    void replace(TextRange range, size_t byteStart, const std::string& replacement);

    Rect frame_;
    std::string text_;
    uint32_t textColor_ = 0x000000FF;
    float fontSize_ = 17.0f;
    bool centredVertically_ = false;
    bool clearBackground_ = false;
    bool bordered_ = true;
    bool hidden_ = false;
    bool inView_ = false;
    TextFieldDelegate* delegate_ = nullptr;
    std::function<void()> editingChanged_;
    std::shared_ptr<char> alive_ = std::make_shared<char>('\0');

    static TextField* focused_;
};

} // namespace host
