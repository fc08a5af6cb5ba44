/*
 * Builds a sprite-sheet property list as XML text by appending strings, one dict per entry of
 * kSheetFrames in table order, followed by a metadata dict. Each frame's rectangle comes from the
 * table, with a zero offset, no rotation and a source size equal to the frame size. The texture's
 * size is looked up in the image table by the sheet's texture name.
 */
#include "tools/assetgen/SheetWriter.h"

#include "tools/assetgen/ResourceTable.h"

namespace assetgen {
namespace {

// A frame at 10,20 that is 64 by 32 becomes "{{10,20},{64,32}}".
std::string rectText(const SheetFrame& f) {
    return "{{" + std::to_string(f.x) + "," + std::to_string(f.y) + "},{" + std::to_string(f.width) + "," +
           std::to_string(f.height) + "}}";
}

} // namespace

std::string sheetPropertyList() {
    const ImageEntry* texture = findImage(kSheetTexture);
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                      "<plist version=\"1.0\">\n<dict>\n    <key>frames</key>\n    <dict>\n";
    for (const SheetFrame& frame : kSheetFrames) {
        // The source size equals the frame size, so every frame is stored uncropped and its offset
        // is always {0,0}.
        const std::string size = "{" + std::to_string(frame.width) + "," + std::to_string(frame.height) + "}";
        out += "        <key>" + std::string(frame.name) + "</key>\n        <dict>\n";
        out += "            <key>frame</key>\n            <string>" + rectText(frame) + "</string>\n";
        out += "            <key>offset</key>\n            <string>{0,0}</string>\n";
        out += "            <key>rotated</key>\n            <false/>\n";
        out += "            <key>sourceSize</key>\n            <string>" + size + "</string>\n";
        out += "        </dict>\n";
    }
    out += "    </dict>\n    <key>metadata</key>\n    <dict>\n";
    out += "        <key>format</key>\n        <integer>" + std::to_string(kSheetFormat) + "</integer>\n";
    // When the table has no image under the texture name the size key is left out, but the texture
    // file name is still written.
    if (texture)
        out += "        <key>size</key>\n        <string>{" + std::to_string(texture->width) + "," +
               std::to_string(texture->height) + "}</string>\n";
    out +=
        "        <key>textureFileName</key>\n        <string>" + std::string(kSheetTexture) + "</string>\n";
    out += "    </dict>\n</dict>\n</plist>\n";
    return out;
}

} // namespace assetgen
