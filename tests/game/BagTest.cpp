#include "tests/game/GameFixture.h"

#include "game/DaoJu_Pick.h"
#include "game/Prop.h"
#include "game/PropLayer.h"

#include "ember/graphics/sprites/Sprite.h"
#include "ember/graphics/textures/Texture2D.h"
#include "ember/graphics/textures/TextureCache.h"
#include "ember/graphics/director/Director.h"
#include "ember/text/Label.h"
#include "tools/assetgen/ResourceTable.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace gametest {
namespace {

const ember::Vec2 kPlannedMachete(592, 102);
const ember::Vec2 kBunA(150, 120);
const ember::Vec2 kBunB(250, 120);
const ember::Rect kUseSpot(300, 150, 100, 100);
const ember::Vec2 kInsideUseSpot(350, 200);

RoomPlan kitchenCorner() {
    RoomPlan plan;
    plan.picks = {{"2/chaidaodt.png", 100, "l2chaidao", kPlannedMachete},
                  {"2/mantdt1.png", 101, "l2mantou0", kBunA},
                  {"2/mantdt2.png", 101, "l2mantou1", kBunB}};
    plan.spots = {{kUseSpot, 100, "test_machete_used"}, {kUseSpot, 101, "test_bun_used"}};
    return plan;
}

// Props the bag holds outside its slots: stacked pickups still flying in.
int messengers(PropLayer* bag) {
    int count = 0;
    for (ember::Node* child : bag->getChildren()) {
        Prop* prop = dynamic_cast<Prop*>(child);
        if (!prop) continue;
        bool inSlot = false;
        for (int k = 0; k < PropLayer::kSlotCount; ++k)
            inSlot = inSlot || bag->getSlot(k) == prop;
        if (!inSlot) ++count;
    }
    return count;
}

bool showsSelectedFrame(Prop* prop) {
    ember::Texture2D* selected =
        ember::Director::getInstance()->getTextureCache()->getTextureForKey("UI/select.png");
    return selected && prop->getTexture() == selected;
}

std::string countText(Prop* prop) {
    return prop->getCountLabel() ? prop->getCountLabel()->getString() : "(none)";
}

class BagTest : public GameTest {};

TEST_F(BagTest, PickingUpSelectingAndUsingAnItemThroughTouches) {
    launch(kitchenCorner());
    ASSERT_NE(bag(), nullptr);
    ASSERT_EQ(slot(0), nullptr);
    DaoJu_Pick* machete = testRoom()->picks()[0];

    // Pick up: the item leaves the room and lands in the first slot.
    int writes = storeWrites();
    tap(kPlannedMachete);
    EXPECT_FALSE(machete->isVisible());
    ASSERT_NE(slot(0), nullptr);
    EXPECT_EQ(slot(0)->getPropId(), 100);
    EXPECT_EQ(slot(0)->getCount(), 1);
    EXPECT_TRUE(savedBool("l2chaidao"));
    EXPECT_EQ(savedInt("pro_100"), 1);
    EXPECT_EQ(storeWrites() - writes, 1) << "the taken mark and the count reach the disk in one write";
    EXPECT_EQ(testRoom()->touchesSeen(), 1) << "the room sees the tap that took the item";
    seconds(0.5f);
    EXPECT_EQ(slot(0)->getPosition(), slotCentre(0));

    // Select: the frame changes and the name pops up; nothing is saved.
    writes = storeWrites();
    tap(slotCentre(0));
    EXPECT_TRUE(slot(0)->isSelected());
    EXPECT_TRUE(showsSelectedFrame(slot(0)));
    auto* name = dynamic_cast<ember::Label*>(bag()->getChildByTag(1));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->getString(), "柴刀");
    EXPECT_EQ(storeWrites(), writes);
    EXPECT_TRUE(hasSelectedProp(100));

    // Tapping it again unselects it; a third tap selects it once more.
    tap(slotCentre(0));
    EXPECT_FALSE(slot(0)->isSelected());
    EXPECT_FALSE(showsSelectedFrame(slot(0)));
    EXPECT_FALSE(hasSelectedProp(100));
    tap(slotCentre(0));
    EXPECT_TRUE(slot(0)->isSelected());

    // Use: the room consumes the selected item and records what it did, in
    // one write.
    writes = storeWrites();
    tap(kInsideUseSpot);
    EXPECT_EQ(slot(0), nullptr);
    EXPECT_EQ(savedInt("pro_100"), 0);
    EXPECT_TRUE(savedBool("test_machete_used"));
    EXPECT_EQ(storeWrites() - writes, 1);
    EXPECT_FALSE(hasSelectedProp(100));

    // Using again with nothing selected changes nothing.
    writes = storeWrites();
    tap(kInsideUseSpot);
    EXPECT_EQ(storeWrites(), writes);
}

TEST_F(BagTest, ASecondItemOfAnIdStacksAndUsingOneKeepsTheOther) {
    launch(kitchenCorner());
    tap(kBunA);
    tap(kBunB);
    ASSERT_NE(slot(0), nullptr);
    EXPECT_EQ(slot(1), nullptr);
    EXPECT_EQ(slot(0)->getCount(), 2);
    EXPECT_EQ(countText(slot(0)), "2");
    EXPECT_EQ(savedInt("pro_101"), 2);
    EXPECT_TRUE(savedBool("l2mantou0"));
    EXPECT_TRUE(savedBool("l2mantou1"));
    EXPECT_EQ(messengers(bag()), 1) << "the second bun's icon flies in";
    seconds(0.6f);
    EXPECT_EQ(messengers(bag()), 0) << "and its messenger is gone once it has landed";

    tap(slotCentre(0));
    tap(kInsideUseSpot);
    ASSERT_NE(slot(0), nullptr);
    EXPECT_EQ(slot(0)->getCount(), 1);
    EXPECT_EQ(countText(slot(0)), "");
    EXPECT_TRUE(slot(0)->isSelected()) << "the last bun stays selected";
    EXPECT_EQ(savedInt("pro_101"), 1);
}

TEST_F(BagTest, TheBagIsRebuiltFromSavedCountsInIdOrder) {
    seedSavedInt("pro_200", 1);
    seedSavedInt("pro_8", 3);
    seedSavedInt("pro_2", 1);
    launch(RoomPlan());
    seconds(0.5f);
    const int expectedIds[] = {2, 8, 200};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        ASSERT_NE(slot(k), nullptr);
        EXPECT_EQ(slot(k)->getPropId(), expectedIds[k]);
        EXPECT_EQ(slot(k)->getPosition(), slotCentre(k));
    }
    EXPECT_EQ(slot(1)->getCount(), 3);
    EXPECT_EQ(countText(slot(1)), "3");
    EXPECT_EQ(slot(3), nullptr);
    // Slot centres: the rightmost column top to bottom first.
    EXPECT_EQ(bag()->slotPosition(0, 0), ember::Vec2(880, 468));
    EXPECT_EQ(bag()->slotPosition(4, 4), ember::Vec2(616, 204));
}

TEST_F(BagTest, UsingUpAnItemClosesTheGapAndTheRestStepHome) {
    seedSavedInt("pro_1", 1);
    seedSavedInt("pro_100", 1);
    for (int id : {101, 102, 103, 104})
        seedSavedInt("pro_" + std::to_string(id), 1);
    RoomPlan plan;
    plan.spots = {{kUseSpot, 1, "test_talisman_used"}};
    launch(plan);
    seconds(0.5f);
    Prop* sixth = slot(5); // top of the second column
    ASSERT_NE(sixth, nullptr);
    tap(slotCentre(0));
    tap(kInsideUseSpot);
    const int expectedIds[] = {100, 101, 102, 103, 104};
    for (int k = 0; k < 5; ++k) {
        ASSERT_NE(slot(k), nullptr) << k;
        EXPECT_EQ(slot(k)->getPropId(), expectedIds[k]);
    }
    EXPECT_EQ(slot(4), sixth);
    EXPECT_EQ(slot(5), nullptr);
    seconds(1.0f);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(slot(k)->getPosition(), slotCentre(k)) << k;
}

TEST_F(BagTest, ADamagedStoreNeitherCrashesNorHangsTheBag) {
    seedSavedInt("pro_5", -4);           // negative: nothing
    seedSavedInt("pro_250", 3);          // no such item
    seedSavedInt("pro_101", 2000000000); // would take for ever: kept to the most a slot holds
    seedSavedInt("pro_300", 1);
    launch(RoomPlan());
    ASSERT_NE(slot(0), nullptr);
    EXPECT_EQ(slot(0)->getPropId(), 101);
    EXPECT_EQ(slot(0)->getCount(), PropLayer::kMaxCount);
    EXPECT_EQ(slot(1), nullptr);

    // An id outside the table never reaches a slot.
    EXPECT_FALSE(bag()->addProp(ember::Vec2::ZERO, 250, true));
    EXPECT_FALSE(bag()->addProp(ember::Vec2::ZERO, -1, false));
    EXPECT_EQ(slot(1), nullptr);
    EXPECT_FALSE(hasSavedKey("pro_-1"));
    // The table answers for it without a picture.
    EXPECT_EQ(Prop::getPropName(250), "无描述");
    EXPECT_EQ(Prop::getPropImage(250), "");
    Prop* bare = Prop::create(ember::Vec2(10, 10), ember::Vec2(100, 100), 1.0f, 250, true);
    ASSERT_NE(bare, nullptr);
    bare->retain();
    bag()->addChild(bare);
    seconds(0.6f);
    EXPECT_EQ(bare->getParent(), nullptr) << "a prop without an icon still finishes its flight";
    bare->release();
}

TEST_F(BagTest, AnItemThatCannotBeTakenIgnoresTapsAndTheRoomStillSeesThem) {
    RoomPlan plan = kitchenCorner();
    launch(plan);
    DaoJu_Pick* machete = testRoom()->picks()[0];
    DaoJu_Pick* bun = testRoom()->picks()[1];
    machete->setEnabled(false);
    bun->setVisible(false);
    tap(kPlannedMachete);
    tap(kBunA);
    EXPECT_TRUE(machete->isVisible());
    EXPECT_EQ(slot(0), nullptr);
    EXPECT_FALSE(hasSavedKey("l2chaidao"));
    EXPECT_FALSE(hasSavedKey("l2mantou0"));
    EXPECT_EQ(testRoom()->touchesSeen(), 2);
    // In a hidden parent it is out of reach too.
    machete->setEnabled(true);
    testRoom()->setVisible(false);
    tap(kPlannedMachete);
    EXPECT_EQ(slot(0), nullptr);
}

TEST_F(BagTest, ATakenItemStaysHiddenWhenItsRoomIsBuilt) {
    seedSavedBool("l2chaidao", true);
    seedSavedInt("pro_100", 1);
    launch(kitchenCorner());
    EXPECT_FALSE(testRoom()->picks()[0]->isVisible());
    EXPECT_TRUE(testRoom()->picks()[1]->isVisible());
    ASSERT_NE(slot(0), nullptr);
    EXPECT_EQ(slot(0)->getPropId(), 100);
}

// The places under `node` that show `name`: a visible label saying it, or a
// visible picture whose generated caption says it.
int timesShown(ember::Node* node, const std::string& name) {
    if (!node->isVisible()) return 0;
    int count = 0;
    if (auto* label = dynamic_cast<ember::Label*>(node); label && label->getString() == name) ++count;
    if (auto* sprite = dynamic_cast<ember::Sprite*>(node)) {
        ember::TextureCache* textures = ember::Director::getInstance()->getTextureCache();
        for (const assetgen::ImageEntry& entry : assetgen::kImages) {
            if (assetgen::showsCaption(entry) && name == entry.caption &&
                sprite->getTexture() == textures->getTextureForKey(entry.name))
                ++count;
        }
    }
    for (ember::Node* child : node->getChildren())
        count += timesShown(child, name);
    return count;
}

// Selecting an item pops its name up over it; the item's picture does not
// say it a second time.
TEST_F(BagTest, ASelectedItemShowsItsNameOnce) {
    std::vector<int> ids;
    for (int id = 1; id <= PropLayer::kLastSavedId; ++id) {
        if (!Prop::isKnownProp(id)) continue;
        seedSavedInt("pro_" + std::to_string(id), 1);
        ids.push_back(id);
    }
    launch(RoomPlan());
    seconds(0.6f);
    for (size_t k = 0; k < ids.size(); ++k) {
        Prop* prop = slot(static_cast<int>(k));
        ASSERT_NE(prop, nullptr);
        const std::string name = Prop::getPropName(prop->getPropId());
        SCOPED_TRACE(name);
        tap(slotCentre(static_cast<int>(k)));
        seconds(0.3f);
        EXPECT_TRUE(prop->isSelected());
        EXPECT_EQ(timesShown(bag(), name), 1);
    }
}

TEST_F(BagTest, EveryIdOfThePropTableHasItsPictureInTheBundle) {
    for (int id = 0; id <= PropLayer::kLastSavedId; ++id) {
        if (!Prop::isKnownProp(id)) continue;
        SCOPED_TRACE(id);
        EXPECT_NE(assetgen::findImage(Prop::getPropImage(id)), nullptr);
    }
    EXPECT_EQ(Prop::getPropName(101), "馒头");
    EXPECT_EQ(Prop::getPropName(202), "无描述") << "the bud of the third room is not in the table";
}

} // namespace
} // namespace gametest

namespace gametest {
namespace {

// What a player sees: the hall with its items, and the bag holding what was
// taken, one item selected with its name showing. EMBER_TEST_SHOTS=DIR keeps
// the picture as DIR/room-with-bag.png.
TEST_F(BagTest, TheRoomWithItsBagAsThePlayerSeesIt) {
    for (int id : {1, 2, 3, 8, 100})
        seedSavedInt("pro_" + std::to_string(id), id == 8 ? 3 : 1);
    RoomPlan plan = kitchenCorner();
    plan.picks.push_back({"1/fuzhidty1.png", 1, "l1fu1", ember::Vec2(761, 197)});
    launch(plan);
    seconds(0.6f);
    tap(kBunA);
    tap(slotCentre(1));
    room()->showMessage("百鬼夜行，当在佳节");
    seconds(0.4f);
    if (const char* shots = std::getenv("EMBER_TEST_SHOTS"))
        writeShot(std::string(shots) + "/room-with-bag.png");

    // Each frame drawn in its slot, in the colour of its state; an empty
    // slot shows the room.
    const uint32_t frame = assetgen::findImage("UI/normal.png")->colour;
    const uint32_t selected = assetgen::findImage("UI/select.png")->colour;
    const ember::Vec2 frameEdge(-27, 0); // inside the frame's border, outside the icon
    EXPECT_EQ(pixel(slotCentre(0) + frameEdge), frame) << std::hex << pixel(slotCentre(0) + frameEdge);
    EXPECT_EQ(pixel(slotCentre(1) + frameEdge), selected) << std::hex << pixel(slotCentre(1) + frameEdge);
    EXPECT_EQ(pixel(slotCentre(5) + frameEdge), frame) << "the bun, in the second column";
    EXPECT_NE(pixel(slotCentre(6) + frameEdge), frame);
    EXPECT_EQ(slot(3)->getCountLabel()->getString(), "3");
    EXPECT_NE(bag()->getChildByTag(1), nullptr) << "the selected item's name";
}

} // namespace
} // namespace gametest
