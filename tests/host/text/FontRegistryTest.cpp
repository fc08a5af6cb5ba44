/*
 * Tests FontRegistry, which loads a list of font files through FreeType, maps the names text asks
 * for onto those faces and keeps a system face as the fallback. bareFontName strips the folder and
 * the font-file suffix from a name before it is looked up. A registry built from a list holding a
 * bad file reports that file on stderr and still loads the good file beside it.
 */
#include "host/text/FontRegistry.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

namespace host {
namespace {

// For example, "fonts/Marker Felt.ttf" becomes "Marker Felt", a trailing slash yields the last
// folder's name, and a name starting with a dot is kept whole.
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

// Returns "none" for a null face, so a lookup that fails shows up in the failure message instead
// of being dereferenced.
std::string describeFace(FT_Face face) {
    if (!face) return "none";
    return std::string(face->family_name) + " " + face->style_name;
}

// Name matching ignores case and spaces, and a style suffix after a hyphen selects that style, as
// "dejavusans-bold" shows.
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

// Each font file that cannot be used is reported with what is wrong with it,
// and the good ones beside it still load.
TEST(FontRegistryTest, AFileThatCannotBeUsedIsReportedWithWhatIsWrong) {
    testing::TempFolder temp;
    ASSERT_TRUE(testing::writeFixture(temp / "damaged.ttf", std::string(300, 'x')));
    ASSERT_TRUE(testing::writeFixture(temp / "empty.ttf", ""));
    // A directory given a font name checks the "is not a file" report.
    ASSERT_EQ(::mkdir((temp / "folder.ttf").c_str(), 0700), 0);
    const char* const good = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    struct Case {
        std::string file;
        const char* says;
    };
    const Case cases[] = {
        {temp / "missing.ttf", "is missing"},
        {temp / "damaged.ttf", "is not a font file that can be read (damaged?)"},
        {temp / "empty.ttf", "is empty"},
        {temp / "folder.ttf", "is not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ::testing::internal::CaptureStderr();
        FontRegistry fonts({c.file, good});
        const std::string printed = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(printed, "morvane: font file " + c.file + " " + c.says + "; install the project's fonts\n");
        EXPECT_EQ(fonts.faceCount(), 1u);
        EXPECT_NE(fonts.find("DejaVu Sans"), nullptr);
    }
}

} // namespace
} // namespace host
