/*
 * Builds the game's bundle from the resource table: each image entry gets a canvas, opaque when
 * its art is a background, is painted by the first room, interface or prop painter that accepts
 * it, gets its caption drawn on top and is saved as a PNG at its bundle path under the root. The
 * sprite sheet's property list and the synthesised sounds follow. Both entry points set up the
 * shared fonts first and tear them down at the end. The contact sheet reads back the PNGs under
 * the root, so it only shows what a prior bundle write left there.
 */
#include "tools/assetgen/BundleWriter.h"

#include "tools/assetgen/Canvas.h"
#include "tools/assetgen/Caption.h"
#include "tools/assetgen/InterfacePainter.h"
#include "tools/assetgen/PropPainter.h"
#include "tools/assetgen/ResourceTable.h"
#include "tools/assetgen/RoomPainter.h"
#include "tools/assetgen/SheetWriter.h"
#include "tools/assetgen/SoundSynth.h"

#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace assetgen {
namespace {

// The painters are tried in this order and the `||` stops at the first that returns true, so that
// painter claims the entry; false means none knows it.
bool paint(Canvas& canvas, const ImageEntry& entry) {
    return paintRoom(canvas, entry) || paintInterface(canvas, entry) || paintProp(canvas, entry);
}

// The error_code overload reports failure instead of throwing, and folders that already exist are
// not an error.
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
    // Drawn after the painter so the caption lies over the art.
    drawCaption(canvas, entry);
    if (!canvas.ok()) {
        std::fprintf(stderr, "assetgen: drawing %s failed\n", entry.name);
        return false;
    }
    const std::filesystem::path path = std::filesystem::path(root) / bundlePath(entry.folder, entry.name);
    return makeParent(path) && canvas.writePng(path.string());
}

// Truncating makes a rerun replace the old file; the stream is checked after close() so a failed
// final flush also counts as a failure.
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
    // Cells are 220 pixels square, eight to a row, with rows rounded up: 17 images give 3 rows, a
    // 1760x660 sheet.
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
        // A missing or unreadable file leaves its cell blank but still labelled; the surface is
        // destroyed either way.
        cairo_surface_t* image = cairo_image_surface_create_from_png(file.c_str());
        const double x = (i % kColumns) * kCell, y = (i / kColumns) * kCell;
        // Fits the picture into 210x190, leaving room for the label, and never enlarges it: a
        // 960x540 picture gets min(210/960, 190/540) = 0.21875, about 210x118.
        const double scale =
            std::min(1.0, std::min((kCell - 10.0) / entry.width, (kCell - 30.0) / entry.height));
        if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
            cairo_save(cr);
            // Centred across the cell, 4 pixels below its top.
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
        // Canvas::text centres on y, so the label's middle sits 12 pixels below the scaled
        // picture's bottom edge.
        sheet.text(entry.name, x + kCell / 2.0, y + 16 + entry.height * scale, label);
    }
    const bool ok = sheet.writePng(path);
    Canvas::tearDownFonts();
    return ok;
}

} // namespace assetgen
