#include "host/text/FontRegistry.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

namespace host {
namespace {

TEST(FontRegistryTest, BareFontName) {
    const std::pair<const char*, const char*> cases[] = {
        {"Verdana-Bold", "Verdana-Bold"},
        {"Marker Felt", "Marker Felt"},
        {"fonts/x.ttf", "x"},
        {"fonts/Marker Felt.ttf", "Marker Felt"},
        {"x.ttf", "x"},
        {"/abs/path/fonts/", "fonts"},
        {"fonts/.hidden", ".hidden"},
        {"宋体", "宋体"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FontRegistry::bareFontName(c.first), c.second) << c.first;
}

std::string describeFace(FT_Face face) {
    if (!face) return "none";
    return std::string(face->family_name) + " " + face->style_name;
}

TEST(FontRegistryTest, NamesTheGameAsksForResolveToTheProjectFaces) {
    FontRegistry fonts;
    ASSERT_NE(fonts.systemFace(), nullptr) << "fonts-wqy-microhei is not installed";
    const std::pair<const char*, const char*> cases[] = {
        {"宋体", "WenQuanYi Micro Hei Regular"}, {"文泉驿微米黑", "WenQuanYi Micro Hei Regular"},
        {"Verdana-Bold", "DejaVu Sans Bold"},    {"Helvetica", "DejaVu Sans Book"},
        {"Arial", "DejaVu Sans Book"},           {"Marker Felt", "DejaVu Sans Book"},
        {"DejaVu Sans", "DejaVu Sans Book"}, // a family picks its regular face
        {"dejavusans-bold", "DejaVu Sans Bold"}, {"DejaVu Serif Bold", "DejaVu Serif Bold"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describeFace(fonts.find(c.first)), c.second) << c.first;
    EXPECT_EQ(describeFace(fonts.systemFace()), "WenQuanYi Micro Hei Regular");
}

TEST(FontRegistryTest, OnlyTheProjectsOwnFilesAreKnown) {
    FontRegistry fonts;
    // The configuration never reads the machine's font list, so faces that
    // may well be installed there stay unknown.
    const char* unknown[] = {"", "NoSuchFont", "DejaVu Sans Condensed", "DejaVu Sans Light",
                             "Liberation Sans"};
    for (const char* name : unknown)
        EXPECT_EQ(fonts.find(name), nullptr) << name;
}

} // namespace
} // namespace host
