/*
 * Parses brace texts into points, sizes and rectangles. splitWithForm checks the shape and cuts
 * out two parts, and utils::atof turns each part into a number. rectFromString first cuts its text
 * into a point part and a size part, then hands each to splitWithForm.
 */
#include "ember/foundation/math/BraceText.h"

#include "ember/foundation/utils/NumberUtils.h"

namespace ember {

namespace {

float toFloat(const std::string& text) {
    return static_cast<float>(utils::atof(text.c_str()));
}

} // namespace

bool splitWithForm(const std::string& text, std::string* first, std::string* second) {
    if (text.empty()) return false;
    const size_t open = text.find('{');
    const size_t close = text.find('}');
    if (open == std::string::npos || close == std::string::npos || close < open) return false;

    const std::string inner = text.substr(open + 1, close - open - 1);
    // A nested text fails here: for "{{0,0},{64,32}}" the first "}" ends the point, so inner is
    // "{0,0" and still holds a "{".
    if (inner.empty() || inner.find('{') != std::string::npos) return false;

    const size_t comma = inner.find(',');
    if (comma == std::string::npos || inner.find(',', comma + 1) != std::string::npos) return false;
    std::string a = inner.substr(0, comma);
    std::string b = inner.substr(comma + 1);
    // Spaces are not trimmed: "{ 1, 2}" yields the parts " 1" and " 2".
    if (a.empty() || b.empty()) return false;
    *first = std::move(a);
    *second = std::move(b);
    return true;
}

Vec2 pointFromString(const std::string& text) {
    std::string x, y;
    if (!splitWithForm(text, &x, &y)) return Vec2::ZERO;
    return Vec2(toFloat(x), toFloat(y));
}

Size sizeFromString(const std::string& text) {
    std::string w, h;
    if (!splitWithForm(text, &w, &h)) return Size::ZERO;
    return Size(toFloat(w), toFloat(h));
}

Rect rectFromString(const std::string& text) {
    const size_t open = text.find('{');
    size_t close = text.find('}');
    // The outer closing brace is the third "}" of the text.
    for (int i = 0; i < 2 && close != std::string::npos; ++i)
        close = text.find('}', close + 1);
    if (open == std::string::npos || close == std::string::npos || close <= open) return Rect::ZERO;

    // For "{{0,0},{64,32}}", content is "{0,0},{64,32}". Its first "}" is at 4, so the comma
    // searched from there is the one at 5 between the two parts, not the one inside the point.
    const std::string content = text.substr(open + 1, close - open - 1);
    const size_t pointEnd = content.find('}');
    if (pointEnd == std::string::npos) return Rect::ZERO;
    const size_t comma = content.find(',', pointEnd);
    if (comma == std::string::npos) return Rect::ZERO;

    std::string x, y, w, h;
    if (!splitWithForm(content.substr(0, comma), &x, &y)) return Rect::ZERO;
    if (!splitWithForm(content.substr(comma + 1), &w, &h)) return Rect::ZERO;
    return Rect(toFloat(x), toFloat(y), toFloat(w), toFloat(h));
}

} // namespace ember
