/*
 * Keeps the one process-wide text drawer in an atomic pointer; installing one registers a
 * process-state reset that clears it, and installing null unregisters that reset.
 */
#include "ember/graphics/textures/TextDrawing.h"

#include "host/app/ProcessState.h"

#include <atomic>

namespace ember {

namespace {
std::atomic<TextDrawing*> installedDrawing{nullptr};
} // namespace

void TextDrawing::install(TextDrawing* drawing) {
    if (drawing) {
        host::ProcessState::add("ember.TextDrawing", [] { installedDrawing.store(nullptr); });
    } else {
        host::ProcessState::remove("ember.TextDrawing");
    }
    installedDrawing.store(drawing);
}

TextDrawing* TextDrawing::installed() {
    return installedDrawing.load();
}

} // namespace ember
