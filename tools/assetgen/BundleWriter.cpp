#include "tools/assetgen/BundleWriter.h"

#include "tools/assetgen/Canvas.h"
#include "tools/assetgen/InterfacePainter.h"
#include "tools/assetgen/PropPainter.h"
#include "tools/assetgen/ResourceTable.h"
#include "tools/assetgen/RoomPainter.h"
#include "tools/assetgen/SheetWriter.h"
#include "tools/assetgen/Shapes.h"
#include "tools/assetgen/SoundSynth.h"

#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace assetgen {
namespace {

bool isBackground(Art art) {
    return art == Art::TitleCover || art == Art::RoomHall || art == Art::RoomKitchen ||
           art == Art::StoryNight || art == Art::RoomDoorHall || art == Art::Ending;
}

// Arts whose picture already carries its words.
bool hasOwnText(Art art) {
    switch (art) {
    case Art::Button:
    case Art::BackButton:
    case Art::ResetDialog:
    case Art::AppIcon:
    case Art::Talisman:
    case Art::Nameplate:
    case Art::NoticeBoard:
    case Art::NoticeCloseUp:
    case Art::CalendarSmall:
    case Art::CalendarBig:
    case Art::BranchCloseUp:
    case Art::SteamerOpen:
    case Art::DoorClosed:
    case Art::DoorOpen:
    case Art::DoorSheet:
    case Art::SpeakerOn:
    case Art::SpeakerOff:
        return true;
    default:
        return isBackground(art);
    }
}

// A caption along the bottom, about 10 points high on screen; the English word only
// where it still fits the picture's width.
void addCaption(Canvas& canvas, const ImageEntry& entry) {
    if (!*entry.caption || hasOwnText(entry.art)) return;
    // Too small on screen for a legible word: the shape has to speak for itself.
    if (entry.height * entry.shownScale < 30 || entry.width * entry.shownScale < 50) return;
    const double size = std::min(10.0 / entry.shownScale, entry.height * 0.28);
    std::string text = entry.caption;
    if (*entry.english) {
        TextStyle style;
        style.size = size;
        double width = 0;
        const std::string both = text + " " + entry.english;
        canvas.measure(both, style, &width, nullptr);
        if (width + size <= entry.width) text = both;
    }
    captionTag(canvas, text.c_str(), entry.width / 2.0, entry.height - size * 0.75, size);
}

bool paint(Canvas& canvas, const ImageEntry& entry) {
    return paintRoom(canvas, entry) || paintInterface(canvas, entry) || paintProp(canvas, entry);
}

bool makeParent(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) {
        std::fprintf(stderr, "assetgen: cannot create %s: %s\n", path.parent_path().c_str(),
                     error.message().c_str());
        return false;
    }
    return true;
}

bool writeImage(const std::string& root, const ImageEntry& entry) {
    Canvas canvas(entry.width, entry.height, isBackground(entry.art));
    if (!canvas.ok() || !paint(canvas, entry)) {
        std::fprintf(stderr, "assetgen: no painter for %s\n", entry.name);
        return false;
    }
    addCaption(canvas, entry);
    if (!canvas.ok()) {
        std::fprintf(stderr, "assetgen: drawing %s failed\n", entry.name);
        return false;
    }
    const std::filesystem::path path = std::filesystem::path(root) / bundlePath(entry.folder, entry.name);
    return makeParent(path) && canvas.writePng(path.string());
}

bool writeText(const std::filesystem::path& path, const std::string& text) {
    if (!makeParent(path)) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) std::fprintf(stderr, "assetgen: cannot write %s\n", path.c_str());
    return static_cast<bool>(out);
}

} // namespace

bool writeBundle(const std::string& root) {
    if (!Canvas::setUpFonts()) return false;
    bool ok = true;
    for (const ImageEntry& entry : kImages)
        ok = writeImage(root, entry) && ok;
    ok = writeText(std::filesystem::path(root) / bundlePath(kSheetFolder, kSheetName), sheetPropertyList()) &&
         ok;
    for (const SoundEntry& entry : kSounds) {
        const std::filesystem::path path = std::filesystem::path(root) / bundlePath(entry.folder, entry.name);
        ok = makeParent(path) && writeSound(entry, synthesise(entry), path.string()) && ok;
    }
    Canvas::tearDownFonts();
    return ok;
}

bool writeContactSheet(const std::string& root, const std::string& path) {
    if (!Canvas::setUpFonts()) return false;
    constexpr int kCell = 220, kColumns = 8;
    const int count = static_cast<int>(std::size(kImages));
    Canvas sheet(kCell * kColumns, kCell * ((count + kColumns - 1) / kColumns), true);
    cairo_t* cr = sheet.cr();
    sheet.setColour({0.55, 0.6, 0.55});
    cairo_paint(cr);
    for (int i = 0; i < count; ++i) {
        const ImageEntry& entry = kImages[i];
        const std::string file =
            (std::filesystem::path(root) / bundlePath(entry.folder, entry.name)).string();
        cairo_surface_t* image = cairo_image_surface_create_from_png(file.c_str());
        const double x = (i % kColumns) * kCell, y = (i / kColumns) * kCell;
        const double scale =
            std::min(1.0, std::min((kCell - 10.0) / entry.width, (kCell - 30.0) / entry.height));
        if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
            cairo_save(cr);
            cairo_translate(cr, x + (kCell - entry.width * scale) / 2, y + 4);
            cairo_scale(cr, scale, scale);
            cairo_set_source_surface(cr, image, 0, 0);
            cairo_paint(cr);
            cairo_restore(cr);
        }
        cairo_surface_destroy(image);
        TextStyle label;
        label.size = 11;
        label.colour = {0, 0, 0};
        sheet.text(entry.name, x + kCell / 2.0, y + 16 + entry.height * scale, label);
    }
    const bool ok = sheet.writePng(path);
    Canvas::tearDownFonts();
    return ok;
}

} // namespace assetgen
