#include "ember/graphics/textures/TextDrawing.h"

#include <atomic>

namespace ember {

namespace {
std::atomic<TextDrawing*> installedDrawing{nullptr};
} // namespace

void TextDrawing::install(TextDrawing* drawing) {
    installedDrawing.store(drawing);
}

TextDrawing* TextDrawing::installed() {
    return installedDrawing.load();
}

} // namespace ember
