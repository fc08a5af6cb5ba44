#include "tools/assetgen/ResourceTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

namespace assetgen {
namespace {

// Each name the game asks for lives in one place, and only in the bundle root or a
// folder the game searches; otherwise the lookup order would pick between copies.
TEST(ResourceTableTest, EveryFileHasOnePlaceTheGameSearches) {
    const std::set<std::string> folders(std::begin(kSearchFolders), std::end(kSearchFolders));
    std::set<std::string> names, paths;
    auto check = [&](const char* folder, const char* name) {
        EXPECT_TRUE(*folder == '\0' || folders.count(folder)) << name << " in " << folder;
        EXPECT_TRUE(names.insert(name).second) << "two entries for " << name;
        EXPECT_TRUE(paths.insert(bundlePath(folder, name)).second) << bundlePath(folder, name);
    };
    for (const ImageEntry& image : kImages) {
        check(image.folder, image.name);
        EXPECT_GT(image.width, 0) << image.name;
        EXPECT_GT(image.height, 0) << image.name;
        EXPECT_GT(image.shownScale, 0) << image.name;
    }
    for (const SoundEntry& sound : kSounds) {
        check(sound.folder, sound.name);
        EXPECT_GT(sound.frames, 0) << sound.name;
    }
    check(kSheetFolder, kSheetName);
}

struct Box {
    double left, bottom, right, top;
    bool contains(double x, double y) const { return x >= left && x <= right && y >= bottom && y <= top; }
};

// The axis-aligned box of a picture centred at (x, y), scaled and turned by `degrees`.
Box boxOf(const char* name, double x, double y, double scaleX, double scaleY, double degrees = 0) {
    const ImageEntry* image = findImage(name);
    if (!image) return {0, 0, 0, 0};
    const double w = image->width * scaleX, h = image->height * scaleY, a = degrees * M_PI / 180;
    const double hullW = w * std::fabs(std::cos(a)) + h * std::fabs(std::sin(a));
    const double hullH = w * std::fabs(std::sin(a)) + h * std::fabs(std::cos(a));
    return {x - hullW / 2, y - hullH / 2, x + hullW / 2, y + hullH / 2};
}

// The rooms place these pictures at fixed points of a 960x540 screen; the table's
// sizes must keep touch areas apart and on screen. Bag slots: columns at
// x = 880, 814, 748, ... (60 wide), rows y = 468 ... 204.
TEST(ResourceTableTest, SizesKeepTheRoomsTouchAreasWorking) {
    const Box doorArea = boxOf("1/mingpaidt.png", 436.87, 263, 5, 2);
    const Box barrier = boxOf("1/jiejiedt.png", 647, 271, 0.5, 0.5);
    const Box closeUpHitArea = boxOf("1/shuzhidat.png", 480, 270, 2, 2, -48);
    const Box burnSpot = boxOf("1/kuyedat.png", 721.52, 363, 1, 1);
    const Box coinSpot = boxOf("3/tongqiandt.png", 450, 155, 1, 1);
    const Box doorCloseUp = boxOf("3/mendat.png", 480, 270, 1, 1);
    const Box bigCalendar = boxOf("2/rl13.png", 648, 344, 2, 2);
    const Box steamer = boxOf("2/zhenglongdt.png", 140, 131.98, 0.5, 0.5);
    const Box back = boxOf("UI/fh.png", 487.18, 484, 1, 1);
    const double bagTwoColumnsLeft = 814 - 30, bagLeft = 616 - 30;

    struct Case {
        const char* rule;
        bool holds;
    };
    const Case cases[] = {
        {"the first room's door area ends left of the barrier", doorArea.right < barrier.left},
        {"the first room's door area ends left of the bag", doorArea.right < bagLeft},
        {"the branch close-up's hit area leaves the bag's two right columns free",
         closeUpHitArea.right < bagTwoColumnsLeft},
        {"the story's burn spot lies left of the bag's two right columns",
         burnSpot.right < bagTwoColumnsLeft},
        {"the third room's coin spot lies inside the door close-up",
         doorCloseUp.contains(coinSpot.left, coinSpot.bottom) &&
             doorCloseUp.contains(coinSpot.right, coinSpot.top)},
        {"the coin spot stays clear of the fifth ghost's centre", !coinSpot.contains(499, 175)},
        {"the open calendar stays on screen", bigCalendar.bottom >= 0 && bigCalendar.top <= 540},
        {"the back button stays clear of the bag", back.right < bagLeft},
        {"the music item stays on screen (centre y 440 + h)",
         440 + 1.5 * findImage("UI/sy.png")->height <= 540},
        {"the reset item stays on screen (centre y 170 - h_rate - h/2)",
         170 - findImage("UI/pl.png")->height - findImage("UI/cz.png")->height >= 0},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(c.holds) << c.rule;

    // Every bun's centre hits its own box only, and all lie over the open steamer.
    const double buns[5][2] = {
        {152.22, 123.36}, {168.76, 123.36}, {179.534, 136.29}, {186, 127.96}, {163.72, 136.29}};
    for (int i = 0; i < 5; ++i) {
        const std::string name = "2/mantdt" + std::to_string(i + 1) + ".png";
        EXPECT_TRUE(steamer.contains(buns[i][0], buns[i][1])) << name;
        for (int j = 0; j < 5; ++j) {
            const Box other = boxOf(("2/mantdt" + std::to_string(j + 1) + ".png").c_str(), buns[j][0],
                                    buns[j][1], 0.5, 0.5);
            EXPECT_EQ(other.contains(buns[i][0], buns[i][1]), i == j)
                << "bun " << i + 1 << " in bun " << j + 1;
        }
    }
}

// Pictures that replace each other on one sprite take its size, so they must match.
TEST(ResourceTableTest, PicturesSwappedOnOneSpriteShareTheirSize) {
    const char* const groups[][3] = {
        {"UI/normal.png", "UI/select.png", nullptr},
        {"UI/sy.png", "UI/jy.png", nullptr},
        {"2/rilidt1.png", "2/rilidt2.png", "2/rilidt3.png"},
        {"2/rl13.png", "2/rl14.png", "2/rl15.png"},
    };
    for (const auto& group : groups) {
        const ImageEntry* first = findImage(group[0]);
        ASSERT_NE(first, nullptr) << group[0];
        for (const char* name : group) {
            if (!name) continue;
            const ImageEntry* other = findImage(name);
            ASSERT_NE(other, nullptr) << name;
            EXPECT_EQ(other->width, first->width) << name;
            EXPECT_EQ(other->height, first->height) << name;
        }
    }
    // The door close-up is made from 3/mendat.png and animated with the sheet's frames.
    const ImageEntry* door = findImage("3/mendat.png");
    const ImageEntry* sheet = findImage(kSheetTexture);
    ASSERT_NE(door, nullptr);
    ASSERT_NE(sheet, nullptr);
    for (const SheetFrame& frame : kSheetFrames) {
        EXPECT_EQ(frame.width, door->width) << frame.name;
        EXPECT_EQ(frame.height, door->height) << frame.name;
        EXPECT_LE(frame.x + frame.width, sheet->width) << frame.name;
        EXPECT_LE(frame.y + frame.height, sheet->height) << frame.name;
    }
}

} // namespace
} // namespace assetgen
