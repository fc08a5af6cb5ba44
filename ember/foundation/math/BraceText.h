#pragma once

#include "ember/foundation/math/Geometry.h"

#include <string>

namespace ember {

// Texts such as "{12,34}" and "{{0,0},{64,32}}", as sprite-sheet property
// lists store points, sizes and rectangles. Malformed texts give zero values.

// The two comma-separated parts between the first "{" and the first "}".
// False, with parts untouched, unless there are exactly two non-empty parts.
bool splitWithForm(const std::string& text, std::string* first, std::string* second);

Vec2 pointFromString(const std::string& text);
Size sizeFromString(const std::string& text);
Rect rectFromString(const std::string& text);

} // namespace ember
