#pragma once

// Every file of the game's resource bundle: where it lives, its pixel size and
// what the generator draws. The generator and the tests read this one table, so
// the sizes that decide hit tests and layout cannot drift apart. Header-only and
// free of cairo: a test includes it and needs nothing else.
//
// Sizes are pixels; the game runs at a content scale of 1, so a pixel is a design
// point. "Shown" sizes are pixel size x the scale the game gives the sprite.
// Screen coordinates in the comments are design points with the origin at the
// bottom left, for a 960x540 window.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace assetgen {

// The resource folders, in the order the game appends them to the file lookup's
// search paths after the bundle root. A name the game asks for ("1/changjin.png")
// is found as <folder>/<name>; each name lives in exactly one folder, so the
// lookup order never decides between two files.
inline constexpr const char* kSearchFolders[] = {
    "SelectLevel", "Level_1", "Game_Level_2", "Game_Level_3", "L_6",
    "Man2",        "RenWu",   "Music",        "music_new",    "OtherLayer",
};

// What the generator draws. `variant` in an entry picks a page, a ghost, a text.
enum class Art {
    // Backgrounds (opaque, 1280x540: the 960-point design width plus 160 each side,
    // so a wider screen under the fixed-height policy still shows painted wall).
    TitleCover,
    RoomHall,     // first room
    RoomKitchen,  // second room
    StoryNight,   // story scene
    RoomDoorHall, // third room
    Ending,       // last room
    // Interface
    Button,
    BackButton,
    SpeakerOn,
    SpeakerOff,
    ResetDialog,
    SlotFrame,
    SlotFrameSelected,
    ToastPanel,
    AppIcon,
    StatsDigits, // the director's statistics: one character a cell
    // Things in rooms and in the bag
    Talisman,
    Nameplate,
    Branch,
    BranchCloseUp,
    Sword,
    DryLeaves,
    WoodShavings,
    Rope,
    Flower,
    CandleStand,
    Coin,
    Barrier,
    NoticeBoard,
    NoticeCloseUp,
    SteamerOpen,
    Bun,
    Ladle,
    Machete,
    Mouse,
    Bowl,
    BowlOfRice,
    Compass,
    CalendarSmall,
    CalendarBig,
    OilLamp,
    Herb,
    Insect,
    FlowerBud,
    Ghost,
    DoorClosed,
    DoorOpen,
    DoorSheet, // both door frames side by side (the sprite sheet's texture)
};

struct ImageEntry {
    const char* name;   // as the game asks for it
    const char* folder; // search folder it lives in ("" = bundle root)
    int width;
    int height;
    Art art;
    int variant;
    const char* caption; // short Chinese caption drawn on the art ("" = none)
    const char* english; // short English word beside it ("" = none)
    uint32_t colour;     // main colour, 0xRRGGBB
    float shownScale;    // scale of the game's main use of the picture
    bool sizeMatters;    // the size decides a hit test or the layout
    const char* why;     // why this size
};

inline constexpr ImageEntry kImages[] = {
    // ---- Title screen ----
    {"UI/fengmian.png", "SelectLevel", 1280, 540, Art::TitleCover, 0, "密室逃生", "Escape", 0x1b2440, 1.0f,
     false, "title picture centred at (480,270): 960 design width plus 160 each side for wider screens"},
    {"UI/ksyx.png", "SelectLevel", 320, 112, Art::Button, 0, "开始游戏", "Start", 0xc0392b, 0.5f, true,
     "start item at scale 0.5: hit rect 160x56 around (480,180), clear of the yes/no buttons' centres"},
    {"UI/pl.png", "SelectLevel", 160, 60, Art::Button, 1, "评分", "Rate", 0xd68910, 1.0f, true,
     "its width places the whole right column at x = W - 80 - 10 = 870; its height spaces share and reset"},
    {"UI/fx.png", "SelectLevel", 160, 60, Art::Button, 2, "分享", "Share", 0x2e86c1, 1.0f, true,
     "share item centred at (870,190): hit rect"},
    {"UI/cz.png", "SelectLevel", 160, 60, Art::Button, 3, "重置", "Reset", 0x7d3c98, 1.0f, true,
     "reset item centred at (870,80); height <= 110 keeps it on screen"},
    {"UI/sy.png", "SelectLevel", 60, 60, Art::SpeakerOn, 0, "音乐开", "Music on", 0x27ae60, 1.0f, true,
     "music item centred at y = 440 + h = 500: h <= 66 keeps it on screen; same size as jy (swapped)"},
    {"UI/jy.png", "SelectLevel", 60, 60, Art::SpeakerOff, 0, "音乐关", "Music off", 0x7f8c8d, 1.0f, true,
     "swapped with sy.png on the same item, so the same size"},
    {"UI/chongzhi.png", "SelectLevel", 300, 180, Art::ResetDialog, 0, "重置游戏进度？", "Reset progress?",
     0x3b2a1a, 1.2f, false,
     "shown x1.2 = 360x216 at (480,270); its lower band holds the yes/no buttons at y 210"},
    {"UI/shi.png", "SelectLevel", 88, 44, Art::Button, 4, "是", "Yes", 0xc0392b, 1.0f, true,
     "yes button at (430,210): x 386-474, apart from the no button"},
    {"UI/fou.png", "SelectLevel", 88, 44, Art::Button, 5, "否", "No", 0x566573, 1.0f, true,
     "no button at (530,210): x 486-574"},

    // ---- Shared by the rooms ----
    {"UI/fh.png", "OtherLayer", 88, 56, Art::BackButton, 0, "返回", "Back", 0x566573, 1.0f, true,
     "back button at (487.18,484): x 443-531, y 456-512, clear of the bag columns (x >= 586)"},
    {"UI/normal.png", "OtherLayer", 60, 60, Art::SlotFrame, 0, "", "", 0x8b6b3d, 1.0f, true,
     "bag slot frame: its content size is the slot's hit box, cell 60 at pitch 66"},
    {"UI/select.png", "OtherLayer", 60, 60, Art::SlotFrameSelected, 0, "", "", 0xf4d03f, 1.0f, true,
     "swapped with normal.png on the same prop, which resizes to the texture: must equal normal.png"},
    {"tping.png", "OtherLayer", 100, 40, Art::ToastPanel, 0, "", "", 0xffffff, 1.0f, false,
     "toast panel tinted black and stretched to the text (x label/100 + 0.4, y label/40 + 0.1)"},
    {"Icon-120.png", "", 120, 120, Art::AppIcon, 0, "密室", "Morvane", 0x1b2440, 1.0f, false,
     "the game's icon handed to sharing by full path; at the bundle root like a phone app's icon"},
    {"em_fps_images.png", "", 999, 54, Art::StatsDigits, 0, "", "", 0xffffff, 1.0f, true,
     "the engine's statistics digits, found from any search path: one row of 83 cells of 12x32 (999 / 12) "
     "for the codes '.' to 128; each glyph stays in its cell's top 22 rows, the lines' spacing, and the "
     "rows below the cells are clear, so a space (a cell past the image) draws nothing"},

    // ---- Bag icons: shown at 0.9 x fit of the 60x60 frame (80x80 -> 54x54), so any size fits. ----
    // No caption: the bag pops the selected item's name up over it.
    {"1/mingpaidjt.png", "OtherLayer", 80, 80, Art::Nameplate, 1, "", "", 0xb9770e, 0.675f, false,
     "bag icon"},
    {"1/shuzhidjt.png", "OtherLayer", 80, 80, Art::Branch, 1, "", "", 0x6e4b2a, 0.675f, false, "bag icon"},
    {"1/jiandjt.png", "OtherLayer", 80, 80, Art::Sword, 1, "", "", 0xc0703a, 0.675f, false, "bag icon"},
    {"1/kuyedjt.png", "OtherLayer", 80, 80, Art::DryLeaves, 1, "", "", 0xa0632b, 0.675f, false, "bag icon"},
    {"1/hongshengdjt.png", "OtherLayer", 80, 80, Art::Rope, 1, "", "", 0xc0392b, 0.675f, false, "bag icon"},
    {"1/huadjt.png", "OtherLayer", 80, 80, Art::Flower, 1, "", "", 0xe05a8a, 0.675f, false, "bag icon"},
    {"3/tongqiandtj.png", "OtherLayer", 80, 80, Art::Coin, 1, "", "", 0xc9a227, 0.675f, false, "bag icon"},
    {"2/chaidaodjt.png", "OtherLayer", 80, 80, Art::Machete, 1, "", "", 0x95a5a6, 0.675f, false, "bag icon"},
    {"2/mantdjt1.png", "OtherLayer", 80, 80, Art::Bun, 1, "", "", 0xf5eee0, 0.675f, false, "bag icon"},
    {"2/laoshudjt.png", "OtherLayer", 80, 80, Art::Mouse, 1, "", "", 0x7b7d7d, 0.675f, false, "bag icon"},
    {"2/wandjt.png", "OtherLayer", 80, 80, Art::BowlOfRice, 1, "", "", 0x5d8aa8, 0.675f, false, "bag icon"},
    {"3/jiuxiangchongdjt.png", "OtherLayer", 80, 80, Art::Insect, 1, "", "", 0x4a3426, 0.675f, false,
     "bag icon"},
    {"3/weilinxiandjt.png", "OtherLayer", 80, 80, Art::Herb, 1, "", "", 0x3c8d2f, 0.675f, false, "bag icon"},

    // ---- First room ----
    {"1/changjin.png", "Level_1", 1280, 540, Art::RoomHall, 0, "", "", 0x4a3728, 1.0f, false,
     "room background centred at (480,270); paints the door at (437,263), the nameplate niche at (128,278), "
     "the torch holders at (118,350) and (527,338), the barrier's archway at (647,271)"},
    {"1/gaoshidt.png", "Level_1", 120, 160, Art::NoticeBoard, 0, "告示", "Notice", 0x8b5a2b, 0.5f, false,
     "notice board at 0.5 (60x80) at (206.85,247): clear of the nameplate spot and the door area"},
    {"1/gaoshidat.png", "Level_1", 480, 360, Art::NoticeCloseUp, 0, "告示", "Notice", 0xf3e5c0, 0.5f, false,
     "the board's second picture at 0.5 (240x180); swallows taps while shown"},
    {"1/fuzhidtz.png", "Level_1", 64, 112, Art::Talisman, 0, "符", "", 0xf1c40f, 0.5f, true,
     "talisman tap target 32x56 at (843,216) in rooms 1 and 3; also the talisman's bag icon"},
    {"1/fuzhidty1.png", "Level_1", 64, 112, Art::Talisman, 1, "符", "", 0xf1c40f, 0.5f, true,
     "talisman tap target 32x56 at (761,197)"},
    {"1/fuzhidty2.png", "Level_1", 64, 112, Art::Talisman, 2, "符", "", 0xf1c40f, 0.5f, true,
     "talisman tap target 32x56 at (94,245)"},
    {"1/jiejiedt.png", "Level_1", 200, 360, Art::Barrier, 0, "结界", "Barrier", 0x8e44ad, 0.5f, true,
     "barrier 100x180 at (647,271): x 597-697, right of the door area (x <= 576.9)"},
    {"1/hongshengdt.png", "Level_1", 120, 60, Art::Rope, 0, "绳子", "Rope", 0xc0392b, 0.5f, false,
     "rope (never takeable) 60x30 at (352.77,203.87)"},
    {"1/huadt.png", "Level_1", 80, 100, Art::Flower, 0, "花", "Flower", 0xe05a8a, 0.5f, false,
     "flower (never takeable) 40x50 at (151.5,117)"},
    {"1/jidt.png", "Level_1", 80, 80, Art::CandleStand, 0, "烛台", "Candle", 0x7e5109, 0.5f, false,
     "decoration 40x40 at three floor spots"},
    {"1/mingpaidt.png", "Level_1", 56, 40, Art::Nameplate, 0, "铭牌", "", 0xb9770e, 0.5f, true,
     "nameplate 28x20; the door area is this picture at 5x2 = 280x80 centred at (436.87,263): "
     "width < 64 keeps it left of the barrier (x 597) and the bag (x 586); also the fire markers and the "
     "second room's nameplate pick"},
    {"1/shuzhidt.png", "Level_1", 160, 60, Art::Branch, 0, "树枝", "Branch", 0x6e4b2a, 0.5f, true,
     "branch tap target 80x30 at (285.2,412.3)"},
    {"1/shuzhidat.png", "Level_1", 360, 80, Art::BranchCloseUp, 0, "树枝", "Branch", 0x6e4b2a, 1.0f, true,
     "close-up branch at (480,270) turned -48 degrees: box x 330-630, y 110-430; the hidden hit area at x2 "
     "spans x 180-780, leaving the bag's two right columns (x >= 784) outside"},
    {"1/jiandat.png", "Level_1", 200, 60, Art::Sword, 0, "桃木剑", "Sword", 0xc0703a, 0.5f, false,
     "hidden close-up pick; only its position matters (the icons fly from it)"},
    {"1/kuyedat.png", "Level_1", 120, 90, Art::DryLeaves, 0, "枯叶", "Leaves", 0xa0632b, 1.0f, true,
     "story scene's hidden burn spot at x1 at (721.52,363): x 661-781, y 318-408, left of the bag columns "
     "(x >= 784) so the tap that selects the leaves already counts as outside"},
    {"1/muxuedt.png", "Level_1", 120, 60, Art::WoodShavings, 0, "木屑", "Shavings", 0xd2b48c, 1.0f, false,
     "hidden close-up picture, never shown"},

    // ---- Second room ----
    {"2/cj3.png", "Game_Level_2", 1280, 540, Art::RoomKitchen, 0, "", "", 0x5b4636, 1.0f, false,
     "kitchen background; paints the closed steamer at (140,132) and the rice jar at (389,165)"},
    {"2/zhenglongdt.png", "Game_Level_2", 200, 160, Art::SteamerOpen, 0, "蒸笼", "Steamer", 0xc8a165, 0.5f,
     true,
     "open steamer 100x80 at (140,131.98): x 90-190, y 92-172; its box is the closed steamer's tap area "
     "and holds the five buns"},
    {"2/mantdt1.png", "Game_Level_2", 40, 32, Art::Bun, 0, "", "", 0xf5eee0, 0.5f, true,
     "bun 20x16: with this size each bun's centre lies in its own box only"},
    {"2/mantdt2.png", "Game_Level_2", 40, 32, Art::Bun, 0, "", "", 0xf5eee0, 0.5f, true, "bun 20x16"},
    {"2/mantdt3.png", "Game_Level_2", 40, 32, Art::Bun, 0, "", "", 0xf5eee0, 0.5f, true, "bun 20x16"},
    {"2/mantdt4.png", "Game_Level_2", 40, 32, Art::Bun, 0, "", "", 0xf5eee0, 0.5f, true, "bun 20x16"},
    {"2/mantdt5.png", "Game_Level_2", 40, 32, Art::Bun, 0, "", "", 0xf5eee0, 0.5f, true, "bun 20x16"},
    {"2/shaozidt.png", "Game_Level_2", 100, 60, Art::Ladle, 0, "勺子", "Ladle", 0x8d6e63, 0.5f, false,
     "decoration 50x30 at (340,131.98)"},
    {"2/chaidaodt.png", "Game_Level_2", 160, 60, Art::Machete, 0, "柴刀", "Machete", 0x95a5a6, 0.5f, true,
     "machete tap target 80x30 at (592.13,101.79)"},
    {"2/laoshudt.png", "Game_Level_2", 80, 50, Art::Mouse, 0, "老鼠", "Mouse", 0x7b7d7d, 0.5f, true,
     "mouse tap target 40x25 at (521.69,229)"},
    {"2/wandt2.png", "Game_Level_2", 80, 50, Art::Bowl, 0, "空碗", "Bowl", 0x5d8aa8, 0.5f, true,
     "bowl tap target 40x25 at (219.07,111.85); also the empty bowl's bag icon"},
    {"2/wandt1.png", "Game_Level_2", 80, 50, Art::Bowl, 1, "空碗", "Bowl", 0x5d8aa8, 0.5f, true,
     "bowl tap targets 40x25 at (270,159) and (731,101)"},
    {"2/luopandt.png", "Game_Level_2", 80, 80, Art::Compass, 0, "罗盘", "Compass", 0x9a7d0a, 0.5f, true,
     "compass 40x40 at (173.07,344.75); the rice jar's hidden tap area is this picture at 1.3 = 104x104 "
     "at (389.43,165): x 337-441, y 113-217"},
    {"2/rilidt1.png", "Game_Level_2", 100, 120, Art::CalendarSmall, 0, "七月十三", "", 0xfdfefe, 0.5f, true,
     "small calendar 50x60 at (648,344): tap to open; the three pages must be one size"},
    {"2/rilidt2.png", "Game_Level_2", 100, 120, Art::CalendarSmall, 1, "七月十四", "", 0xfdfefe, 0.5f, true,
     "small calendar, page 1"},
    {"2/rilidt3.png", "Game_Level_2", 100, 120, Art::CalendarSmall, 2, "七月十五", "", 0xfdfefe, 0.5f, true,
     "small calendar, page 2 (the festival)"},
    {"2/rl13.png", "Game_Level_2", 180, 110, Art::CalendarBig, 0, "七月十三", "", 0xfdfefe, 2.0f, true,
     "open calendar at 2 = 360x220 at (648,344): x 468-828, y 234-454, the swipe area, on screen"},
    {"2/rl14.png", "Game_Level_2", 180, 110, Art::CalendarBig, 1, "七月十四", "", 0xfdfefe, 2.0f, true,
     "open calendar, page 1"},
    {"2/rl15.png", "Game_Level_2", 180, 110, Art::CalendarBig, 2, "七月十五", "中元节", 0xfdfefe, 2.0f, true,
     "open calendar, page 2: the festival"},
    {"2/youdengmdt.png", "Game_Level_2", 60, 100, Art::OilLamp, 0, "油灯", "Lamp", 0xd35400, 0.5f, false,
     "decoration 30x50 at (485.75,230)"},

    // ---- Story scene, third room, last room ----
    {"jq/cj3.png", "Man2", 1280, 540, Art::StoryNight, 0, "", "", 0x141a33, 1.0f, false,
     "story picture; paints the offering bowl at the burn spot (721,363)"},
    {"3/cj1.png", "Game_Level_3", 1280, 540, Art::RoomDoorHall, 0, "", "", 0x2c3e50, 1.0f, false,
     "third room; paints the stone door with its coin-shaped lock at (450,155)"},
    {"3/weilinxiandt.png", "Game_Level_3", 80, 80, Art::Herb, 0, "威灵仙", "Herb", 0x3c8d2f, 0.5f, false,
     "herb (never takeable) 40x40 at (788,96)"},
    {"3/jiuxiangchongdt.png", "Game_Level_3", 60, 60, Art::Insect, 0, "九香虫", "", 0x4a3426, 0.5f, true,
     "insect tap target 30x30 at (238,121)"},
    {"3/xiaoqiandt.png", "Game_Level_3", 100, 100, Art::Coin, 0, "铜钱", "", 0xc9a227, 0.3f, true,
     "coin tap target at 0.3 = 30x30 (third room; hidden in the first)"},
    {"3/huaguduodt.png", "Game_Level_3", 80, 80, Art::FlowerBud, 0, "花骨朵", "Bud", 0xc0392b, 0.5f, false,
     "bud (never takeable) 40x40 at (139,116)"},
    {"3/youhundt1.png", "RenWu", 80, 100, Art::Ghost, 0, "", "", 0xe8f4fa, 1.0f, true,
     "ghost 80x100 at x1; width >= 60 keeps its home x inside its box through the 30-point drift"},
    {"3/youhundt2.png", "RenWu", 80, 100, Art::Ghost, 1, "", "", 0xe3f9e5, 1.0f, true, "ghost 2"},
    {"3/youhundt3.png", "RenWu", 80, 100, Art::Ghost, 2, "", "", 0xf3e5f5, 1.0f, true, "ghost 3"},
    {"3/youhundt4.png", "RenWu", 80, 100, Art::Ghost, 3, "", "", 0xfff8e1, 1.0f, true, "ghost 4"},
    {"3/youhundt5.png", "RenWu", 80, 100, Art::Ghost, 4, "", "", 0xe1f5fe, 1.0f, true,
     "ghost 5 at (499,175): its centre stays right of the coin spot (x <= 480)"},
    {"3/tongqiandt.png", "Game_Level_3", 60, 60, Art::Coin, 2, "", "", 0xc9a227, 1.0f, true,
     "hidden coin spot 60x60 at (450,155): x 420-480, y 125-185, inside the door close-up's box"},
    {"3/mendat.png", "Game_Level_3", 640, 480, Art::DoorClosed, 0, "石门", "Door", 0x7f8c8d, 1.0f, true,
     "door close-up 640x480 at (480,270): x 160-800, y 30-510, holds the coin spot; the sheet's frames "
     "have this size"},
    {"L3.png", "Game_Level_3", 1280, 480, Art::DoorSheet, 0, "石门", "Door", 0x7f8c8d, 1.0f, true,
     "texture of L3.plist: the closed and the open door side by side, 640x480 each"},
    {"4/cj2.png", "L_6", 1280, 540, Art::Ending, 0, "", "", 0x0b1d2a, 1.0f, false,
     "last room; dark centre behind the white notice at (480,270)"},
};

// The statistics digits: cell size and the code of the first cell.
inline constexpr const char* kStatsDigitsName = "em_fps_images.png";
inline constexpr int kStatsCellWidth = 12;
inline constexpr int kStatsCellHeight = 32;
inline constexpr char kStatsFirstChar = '.';
// Rows of a cell from its top that glyphs may use: the lines are this far apart.
inline constexpr int kStatsInkRows = 22;

// The third room's sprite sheet: a property list in format 2 naming two frames of
// "L3.png". Frames are never trimmed or rotated, so offset 0 and source size =
// frame size.
struct SheetFrame {
    const char* name;
    int x;
    int y;
    int width;
    int height;
};

inline constexpr const char* kSheetName = "L3.plist";
inline constexpr const char* kSheetFolder = "Game_Level_3";
inline constexpr const char* kSheetTexture = "L3.png";
inline constexpr int kSheetFormat = 2;
inline constexpr SheetFrame kSheetFrames[] = {
    {"mendat.png", 0, 0, 640, 480},
    {"menkaidat.png", 640, 0, 640, 480},
};

enum class SoundFormat { Wav16, Mp3 };

enum class SoundArt { Music, Click, Fire, Pickup, Put, StoneDoor, TextBlip, Crash };

struct SoundEntry {
    const char* name;
    const char* folder;
    SoundFormat format;
    SoundArt art;
    int sampleRate;
    int channels;
    int frames; // length in sample frames
    bool loops; // played looping: the last sample runs into the first without a step
    const char* why;
};

inline constexpr SoundEntry kSounds[] = {
    {"sound/bg.mp3", "Music", SoundFormat::Mp3, SoundArt::Music, 44100, 2, 44100 * 16, true,
     "background music, looped from each title screen: 16 s, eight bars of 2 s"},
    {"sound/click.mp3", "music_new", SoundFormat::Mp3, SoundArt::Click, 44100, 1, 2646, false,
     "60 ms click on every touch"},
    {"sound/fire.wav", "music_new", SoundFormat::Wav16, SoundArt::Fire, 44100, 1, 44100, false,
     "1 s whoosh and crackle when a fire is lit"},
    {"sound/get.wav", "music_new", SoundFormat::Wav16, SoundArt::Pickup, 44100, 1, 13230, false,
     "0.3 s rising chime on every pickup"},
    {"sound/put.wav", "music_new", SoundFormat::Wav16, SoundArt::Put, 44100, 1, 11025, false,
     "0.25 s wooden thud (preloaded only)"},
    {"sound/stonedoor.wav", "music_new", SoundFormat::Wav16, SoundArt::StoneDoor, 44100, 1, 52920, false,
     "1.2 s stone grinding (preloaded only)"},
    {"sound/text.wav", "music_new", SoundFormat::Wav16, SoundArt::TextBlip, 44100, 1, 6615, false,
     "0.15 s blip (preloaded only)"},
    {"sound/za.wav", "music_new", SoundFormat::Wav16, SoundArt::Crash, 44100, 1, 17640, false,
     "0.4 s crash (preloaded only)"},
};

// Backgrounds: opaque pictures filling the screen.
inline constexpr bool isBackground(Art art) {
    return art == Art::TitleCover || art == Art::RoomHall || art == Art::RoomKitchen ||
           art == Art::StoryNight || art == Art::RoomDoorHall || art == Art::Ending;
}

// Arts whose picture already carries its words.
inline constexpr bool hasOwnText(Art art) {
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

// Captions: text this many pixels high on screen (Chinese glyphs about 15 high)
// at every scale a picture is shown at, on a dark tag padded by these fractions
// of it. A line of text is at most 1.25 of it high; a Chinese character is 1 wide.
inline constexpr double kCaptionSize = 16;
inline constexpr double kCaptionPadX = 0.35;
inline constexpr double kCaptionPadY = 0.1;
inline constexpr double kCaptionLineHeight = 1.25;

// Whether the generator draws the entry's caption on its picture: its Chinese
// (three bytes a character) fits on screen with a pixel to spare on each side. Pictures
// smaller on screen than 50x30 let the shape speak for itself.
inline constexpr bool showsCaption(const ImageEntry& entry) {
    const double width = entry.width * entry.shownScale, height = entry.height * entry.shownScale;
    const double characters = static_cast<double>(std::char_traits<char>::length(entry.caption) / 3);
    return *entry.caption && !hasOwnText(entry.art) && height >= 30 && width >= 50 &&
           (characters + 2 * kCaptionPadX) * kCaptionSize + 2 <= width &&
           (kCaptionLineHeight + 2 * kCaptionPadY) * kCaptionSize + 2 <= height;
}

// Bundle-relative path of a file: its folder and its name.
inline std::string bundlePath(const char* folder, const char* name) {
    return *folder ? std::string(folder) + "/" + name : std::string(name);
}

inline const ImageEntry* findImage(std::string_view name) {
    for (const ImageEntry& entry : kImages)
        if (name == entry.name) return &entry;
    return nullptr;
}

inline const SoundEntry* findSound(std::string_view name) {
    for (const SoundEntry& entry : kSounds)
        if (name == entry.name) return &entry;
    return nullptr;
}

} // namespace assetgen
