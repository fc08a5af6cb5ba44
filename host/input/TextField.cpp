#include "host/input/TextField.h"

#include "host/app/SdlLibrary.h"
#include "host/text/Utf8.h"

#include <SDL.h>

namespace host {

TextField* TextField::focused_ = nullptr;

namespace {

size_t unitsOf(const std::u32string& codePoints) {
    size_t length = 0;
    for (char32_t c : codePoints)
        length += c > 0xFFFF ? 2 : 1;
    return length;
}

// SDL not loaded means no window, and nothing to type into.
bool textInputReachable() {
    const SdlLibrary* sdl = loadedSdl();
    return sdl && sdl->WasInit(SDL_INIT_VIDEO) != 0;
}

} // namespace

TextField::TextField(const Rect& frame) : frame_(frame) {}

TextField::~TextField() {
    if (focused_ == this) {
        focused_ = nullptr;
        if (textInputReachable()) loadedSdl()->StopTextInput();
    }
}

size_t TextField::utf16Length(const std::string& utf8) {
    std::u32string codePoints;
    return decodeUtf8(utf8.data(), utf8.size(), &codePoints) ? unitsOf(codePoints) : utf8.size();
}

void TextField::removeFromSuperview() {
    if (focused_ == this) resignFirstResponder();
    inView_ = false;
}

bool TextField::becomeFirstResponder() {
    if (focused_ == this) return true;
    if (!inView_) return false;
    if (focused_ && !focused_->resignFirstResponder()) return false;
    const std::weak_ptr<char> alive = alive_;
    if (delegate_ && !delegate_->textFieldShouldBeginEditing(this)) return false;
    if (alive.expired() || !inView_) return false;
    focused_ = this;
    if (textInputReachable()) {
        const Rect area = editingRectForBounds(bounds());
        SDL_Rect rect{static_cast<int>(frame_.x + area.x), static_cast<int>(frame_.y + area.y),
                      static_cast<int>(area.width), static_cast<int>(area.height)};
        loadedSdl()->SetTextInputRect(&rect);
        loadedSdl()->StartTextInput();
    }
    return true;
}

bool TextField::resignFirstResponder() {
    if (focused_ != this) return true;
    const std::weak_ptr<char> alive = alive_;
    if (delegate_ && !delegate_->textFieldShouldEndEditing(this)) return false;
    // The delegate may have destroyed the field, which let the focus go.
    if (alive.expired()) return true;
    if (focused_ == this) {
        focused_ = nullptr;
        if (textInputReachable()) loadedSdl()->StopTextInput();
    }
    return true;
}

void TextField::replace(TextRange range, size_t byteStart, const std::string& replacement) {
    const std::weak_ptr<char> alive = alive_;
    if (delegate_ && !delegate_->textFieldShouldChangeCharacters(this, range, replacement)) return;
    if (alive.expired()) return;
    text_ = text_.substr(0, byteStart) + replacement;
    if (editingChanged_) {
        // A copy: the callback may replace itself or destroy the field.
        const std::function<void()> changed = editingChanged_;
        changed();
    }
}

void TextField::insertText(const std::string& utf8) {
    std::u32string codePoints;
    if (utf8.empty() || !decodeUtf8(utf8.data(), utf8.size(), &codePoints)) return;
    replace({textLength(), 0}, text_.size(), utf8);
}

void TextField::deleteBackward() {
    std::u32string codePoints;
    if (text_.empty() || !decodeUtf8(text_.data(), text_.size(), &codePoints)) return;
    const char32_t last = codePoints.back();
    const size_t units = last > 0xFFFF ? 2 : 1;
    const size_t bytes = last < 0x80 ? 1 : last < 0x800 ? 2 : last < 0x10000 ? 3 : 4;
    replace({unitsOf(codePoints) - units, units}, text_.size() - bytes, "");
}

void TextField::returnKey() {
    if (delegate_) delegate_->textFieldShouldReturn(this);
}

bool TextField::handleEvent(const SDL_Event& event) {
    if (event.type == SDL_TEXTINPUT) {
        if (focused_) focused_->insertText(event.text.text);
        return true;
    }
    if (event.type == SDL_TEXTEDITING) return true;
    if (event.type != SDL_KEYDOWN || focused_ == nullptr) return false;
    switch (event.key.keysym.sym) {
    case SDLK_BACKSPACE:
        focused_->deleteBackward();
        return true;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        focused_->returnKey();
        return true;
    default:
        return false;
    }
}

} // namespace host
