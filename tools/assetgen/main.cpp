// assetgen: draws the game's whole resource bundle (images, the sprite sheet and
// the sounds) from tools/assetgen/ResourceTable.h into a folder.
#include "tools/assetgen/BundleWriter.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") != 0) return assetgen::writeBundle(argv[1]) ? 0 : 1;
    if (argc == 4 && std::strcmp(argv[1], "--contact-sheet") == 0)
        return assetgen::writeContactSheet(argv[2], argv[3]) ? 0 : 1;
    std::fprintf(stderr, "usage: assetgen BUNDLE_FOLDER\n"
                         "       assetgen --contact-sheet BUNDLE_FOLDER OUTPUT.png\n");
    return 2;
}
