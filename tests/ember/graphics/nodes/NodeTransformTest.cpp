/*
 * Checks how a Node turns its position, anchor, rotation, scale and skew into a node-to-parent
 * matrix, how nested nodes compose that matrix into world space and back, and how visit hands the
 * results to draw. MatrixProbe records what each draw receives. TransformPaths exposes the full
 * and the 2-D ways of building the matrix so they can be compared element by element.
 * PlacementHookProbe reads the matrix from inside placementChanged. Nodes come from create and are
 * autoreleased; TearDown drains the current pool and resets process state, so nothing one test
 * builds reaches the next.
 */
#include "ember/graphics/nodes/Node.h"

#include "ember/foundation/base/AutoreleasePool.h"
#include "ember/graphics/director/Director.h"
#include "host/app/ProcessState.h"
#include "tests/support/RecordingNode.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace ember {
namespace {

using test::RecordingNode;

// Absolute tolerance for the approximate checks, wide enough for the rounding that trigonometry
// and matrix inversion add to float results.
constexpr float kTolerance = 1e-3f;

void expectNear(const Vec2& actual, const Vec2& expected) {
    EXPECT_NEAR(actual.x, expected.x, kTolerance);
    EXPECT_NEAR(actual.y, expected.y, kTolerance);
}

void expectNear(const Rect& actual, const Rect& expected) {
    EXPECT_NEAR(actual.origin.x, expected.origin.x, kTolerance);
    EXPECT_NEAR(actual.origin.y, expected.origin.y, kTolerance);
    EXPECT_NEAR(actual.size.width, expected.size.width, kTolerance);
    EXPECT_NEAR(actual.size.height, expected.size.height, kTolerance);
}

// Compares all 16 elements and tags any failure with its index, so a mismatch points to the exact
// cell.
void expectNear(const Mat4& actual, const Mat4& expected) {
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual.m[i], expected.m[i], kTolerance) << "element " << i;
}

// Remembers the model-view matrix it was drawn with and the director's
// model-view top at that moment.
class MatrixProbe : public RecordingNode {
public:
    // The new probe is autoreleased, so the pool owns it until TearDown clears that pool; callers
    // never delete it.
    static MatrixProbe* create() {
        auto* probe = new (std::nothrow) MatrixProbe();
        probe->autorelease();
        return probe;
    }
    // Stores the matrix passed in, the director's model-view top at this moment, the flags and a
    // draw count, so tests can check both the argument and the stack state.
    void draw(Renderer*, const Mat4& transform, uint32_t flags) override {
        drawnWith = transform;
        stackTop = Director::getInstance()->getMatrix(MatrixStackKind::MODELVIEW);
        lastFlags = flags;
        ++draws;
    }
    Mat4 drawnWith;
    Mat4 stackTop;
    int draws = 0;

private:
    // Private, so probes are only made through create and always end up in the autorelease pool.
    MatrixProbe() : RecordingNode(nullptr, nullptr) {}
};

class NodeTransformTest : public ::testing::Test {
protected:
    // Clearing the pool releases every node a test made with create before process-wide state is
    // reset.
    void TearDown() override {
        PoolManager::getInstance()->getCurrentPool()->clear();
        host::ProcessState::resetAll();
    }

    Node* make() { return MatrixProbe::create(); }
};

// place applies the setters; nodePoint and parentPoint are one pair mapped in both directions,
// which checks the matrix and its inverse together.
struct PlacementCase {
    const char* name;
    std::function<void(Node*)> place;
    Rect boundingBox;
    Vec2 nodePoint;   // a point in the node's space...
    Vec2 parentPoint; // ...and where it lands in the parent's
};

TEST_F(NodeTransformTest, PlacementMapsTheContentIntoTheParent) {
    const PlacementCase cases[] = {
        {"anchored in the centre",
         [](Node* n) {
             n->setContentSize(Size(100, 50));
             n->setAnchorPoint(Vec2(0.5f, 0.5f));
             n->setPosition(200, 100);
         },
         Rect(150, 75, 100, 50), Vec2(50, 25), Vec2(200, 100)},
        {"rotated 30 and scaled 2 about the centre",
         [](Node* n) {
             n->setContentSize(Size(100, 50));
             n->setAnchorPoint(Vec2(0.5f, 0.5f));
             n->setPosition(200, 100);
             n->setRotation(30);
             n->setScale(2);
         },
         Rect(88.3975f, 6.6987f, 223.2051f, 186.6025f), Vec2(50, 25), Vec2(200, 100)},
        {"rotated 90 (clockwise) and scaled 2 about the origin",
         [](Node* n) {
             n->setContentSize(Size(100, 50));
             n->setRotation(90);
             n->setScale(2);
         },
         Rect(0, -200, 100, 200), Vec2(1, 0), Vec2(0, -2)},
        {"rotated 90 and scaled 2 about the centre",
         [](Node* n) {
             n->setContentSize(Size(100, 50));
             n->setAnchorPoint(Vec2(0.5f, 0.5f));
             n->setRotation(90);
             n->setScale(2);
         },
         Rect(-50, -100, 100, 200), Vec2(100, 25), Vec2(0, -100)},
        {"x and y scaled apart",
         [](Node* n) {
             n->setContentSize(Size(10, 10));
             n->setPosition(5, 5);
             n->setScaleX(3);
             n->setScaleY(-1);
         },
         Rect(5, -5, 30, 10), Vec2(10, 10), Vec2(35, -5)},
        {"ignoring the anchor, scaled 2",
         [](Node* n) {
             n->setContentSize(Size(960, 540));
             n->setAnchorPoint(Vec2(0.5f, 0.5f));
             n->setIgnoreAnchorPointForPosition(true);
             n->setScale(2);
         },
         Rect(-480, -270, 1920, 1080), Vec2(480, 270), Vec2(480, 270)},
        {"skewed 45 along x",
         [](Node* n) {
             n->setContentSize(Size(10, 10));
             n->setSkewX(45);
         },
         Rect(0, 0, 20, 10), Vec2(0, 1), Vec2(1, 1)},
        {"skew rotations apart: the y axis leans 30 clockwise",
         [](Node* n) {
             n->setContentSize(Size(10, 10));
             n->setRotationSkewX(30);
         },
         Rect(0, 0, 15, 8.6603f), Vec2(0, 2), Vec2(1, 1.7321f)},
    };
    // Each case gets a fresh node so that no setting carries over between cases.
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = make();
        c.place(node);
        expectNear(node->getBoundingBox(), c.boundingBox);
        expectNear(node->convertToWorldSpace(c.nodePoint), c.parentPoint);
        expectNear(node->convertToNodeSpace(c.parentPoint), c.nodePoint);
    }
}

TEST_F(NodeTransformTest, NestedParentsComposeInOrder) {
    Node* parent = make();
    Node* child = make();
    parent->addChild(child);
    parent->setPosition(100, 0);
    parent->setRotation(90);
    child->setPosition(10, 0);
    // The child's origin, turned a quarter clockwise about the parent's.
    expectNear(child->convertToWorldSpace(Vec2::ZERO), Vec2(100, -10));
    // The inverse mapping must undo the composition, bringing the world point back to the child's
    // origin.
    expectNear(child->convertToNodeSpace(Vec2(100, -10)), Vec2::ZERO);

    // Moving an ancestor moves the answer at once, without a visit.
    parent->setPosition(0, 0);
    // With the parent back at the origin only the rotated offset remains: (10, 0) turned clockwise
    // gives (0, -10).
    expectNear(child->convertToWorldSpace(Vec2::ZERO), Vec2(0, -10));
}

TEST_F(NodeTransformTest, WorldRoundTripsThroughADeepChain) {
    Node* root = make();
    Node* middle = make();
    Node* leaf = make();
    root->addChild(middle);
    middle->addChild(leaf);
    root->setPosition(100, 50);
    root->setRotation(30);
    root->setScale(2);
    middle->setContentSize(Size(40, 20));
    middle->setAnchorPoint(Vec2(0.5f, 0.5f));
    middle->setRotation(-45);
    middle->setScale(0.5f, 3);
    middle->setPosition(-7, 12);
    leaf->setContentSize(Size(8, 6));
    leaf->setAnchorPoint(Vec2(0.25f, 1));
    leaf->setPosition(3, 4);
    leaf->setRotation(100);

    // Points at the origin, at the far corner of the leaf's content and outside it, so the round
    // trip is tested on and off the content.
    const Vec2 points[] = {Vec2(0, 0), Vec2(8, 6), Vec2(-13.5f, 27.25f)};
    for (const Vec2& p : points) {
        // Labels each iteration with the point's x, which differs across the three points.
        SCOPED_TRACE(p.x);
        const Vec2 world = leaf->convertToWorldSpace(p);
        expectNear(leaf->convertToNodeSpace(world), p);
        // The affine chain must agree with the matrix chain.
        expectNear(pointApplyAffineTransform(p, leaf->getNodeToWorldAffineTransform()), world);
        expectNear(pointApplyAffineTransform(world, leaf->getWorldToNodeAffineTransform()), p);
        // The leaf's anchor (0.25, 1) on 8 by 6 content is (2, 6) in points; the AR forms treat
        // their point as relative to that anchor.
        expectNear(leaf->convertToWorldSpaceAR(p), leaf->convertToWorldSpace(p + Vec2(2, 6)));
        expectNear(leaf->convertToNodeSpaceAR(world), p - Vec2(2, 6));
    }
}

TEST_F(NodeTransformTest, ReplacedMatrixAlsoReplacesItsInverse) {
    Node* node = make();
    node->setPosition(10, 0);
    // Position (10, 0) makes the inverse's x translation, element 12, equal to -10.
    EXPECT_NEAR(node->getParentToNodeTransform().m[12], -10.0f, kTolerance);

    Mat4 moved;
    Mat4::createTranslation(0, 30, 0, &moved);
    node->setNodeToParentTransform(moved);
    EXPECT_EQ(node->getNodeToParentTransform(), moved);
    // The replaced matrix moves by (0, 30), so the inverse must map (0, 30) back to the origin
    // rather than use the old -10 shift.
    expectNear(node->convertToNodeSpace(Vec2(0, 30)), Vec2::ZERO);
    EXPECT_NEAR(node->getParentToNodeTransform().m[13], -30.0f, kTolerance) << "stale inverse";

    node->setPosition(1, 2); // the next placement change takes over again
    expectNear(node->convertToWorldSpace(Vec2::ZERO), Vec2(1, 2));
}

TEST_F(NodeTransformTest, AdditionalTransformAppliesInsideTheNodesOwn) {
    Node* node = make();
    node->setPosition(10, 0);
    node->setRotation(90);
    Mat4 shift;
    Mat4::createTranslation(5, 0, 0, &shift);
    node->setAdditionalTransform(shift);
    // The shift acts first in the node's space: the origin goes to (5, 0), turns clockwise to (0,
    // -5), then moves by (10, 0) to (10, -5).
    expectNear(node->convertToWorldSpace(Vec2::ZERO), Vec2(10, -5));

    // Passing nullptr drops the additional transform, leaving only the placement.
    node->setAdditionalTransform(nullptr);
    expectNear(node->convertToWorldSpace(Vec2::ZERO), Vec2(10, 0));
}

TEST_F(NodeTransformTest, VisitHandsEachNodeItsWorldMatrixAndRestoresTheStack) {
    Director* director = Director::getInstance();
    const Mat4 before = director->getMatrix(MatrixStackKind::MODELVIEW);
    MatrixProbe* parent = MatrixProbe::create();
    MatrixProbe* child = MatrixProbe::create();
    parent->addChild(child);
    parent->setPosition(10, 20);
    parent->setScale(2);
    child->setPosition(1, 2);
    Mat4 camera;
    // A camera that moves only along z, so the x and y translations checked below come from the
    // nodes alone.
    Mat4::createTranslation(0, 0, -5, &camera);

    parent->visit(nullptr, camera, 0);
    const Mat4 expected = camera * child->getNodeToWorldTransform();
    expectNear(child->drawnWith, expected);
    expectNear(child->stackTop, expected);
    // Child (1, 2) scaled by 2 and moved by (10, 20) gives x 12 and y 24.
    EXPECT_NEAR(child->drawnWith.m[12], 12.0f, kTolerance);
    EXPECT_NEAR(child->drawnWith.m[13], 24.0f, kTolerance);
    // Visit must pop everything it pushed, so the model-view stack ends where it started.
    EXPECT_EQ(director->getMatrix(MatrixStackKind::MODELVIEW), before) << "stack left unbalanced";

    // Moving the parent refreshes the child's matrix in the next frame.
    parent->setPosition(0, 0);
    parent->visit(nullptr, camera, 0);
    EXPECT_EQ(child->lastFlags, Node::FLAGS_TRANSFORM_DIRTY);
    // Scaled by 2 with the parent at the origin, the child's x translation is 2 times 1 = 2.
    EXPECT_NEAR(child->drawnWith.m[12], 2.0f, kTolerance);
}

TEST_F(NodeTransformTest, HiddenSubtreeKeepsItsOldMatricesUntilShown) {
    MatrixProbe* parent = MatrixProbe::create();
    MatrixProbe* hidden = MatrixProbe::create();
    MatrixProbe* inside = MatrixProbe::create();
    parent->addChild(hidden);
    hidden->addChild(inside);
    // A first visit gives inside a model-view with zero x translation and one draw.
    parent->visit(nullptr, Mat4::IDENTITY, 0);

    hidden->setVisible(false);
    parent->setPosition(50, 0);
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    // Hiding stops the visit at the hidden node, so inside is neither drawn nor updated.
    EXPECT_EQ(inside->draws, 1);
    EXPECT_EQ(inside->getModelViewTransform().m[12], 0.0f) << "not visited, not updated";
    // The bounding box does not wait for a visit.
    hidden->setContentSize(Size(4, 4));
    hidden->setPosition(7, 0);
    EXPECT_EQ(hidden->getBoundingBox(), Rect(7, 0, 4, 4));

    hidden->setVisible(true);
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(inside->draws, 2);
    // After showing, the offsets add up: parent 50, hidden 7, inside 0, so 57.
    EXPECT_NEAR(inside->getModelViewTransform().m[12], 57.0f, kTolerance);
}

TEST_F(NodeTransformTest, SettersThatChangeNothingKeepTheCachedMatrix) {
    Node* node = make();
    node->setPosition(3, 4);
    node->setRotation(20);
    node->setScale(2);
    // A marker matrix survives exactly as long as nothing marks it dirty.
    Mat4 marker;
    Mat4::createTranslation(0, 0, 99, &marker);
    // Replacing the matrix leaves a value that no recomputation from position, rotation and scale
    // would give, so any dirty mark will show.
    node->setNodeToParentTransform(marker);

    // Each setter passes the value the node already holds; none of them may mark the matrix dirty.
    node->setPosition(3, 4);
    node->setRotation(20);
    node->setScale(2);
    node->setSkewX(0);
    node->setAnchorPoint(Vec2::ZERO);
    node->setContentSize(Size::ZERO);
    EXPECT_EQ(node->getNodeToParentTransform(), marker);

    node->setPositionZ(2);
    // A real change recomputes the matrix from the placement: z 2 into element 14, and the
    // unchanged x position 3 back into element 12.
    EXPECT_EQ(node->getNodeToParentTransform().m[14], 2.0f);
    EXPECT_NEAR(node->getNodeToParentTransform().m[12], 3.0f, kTolerance);
}

// Both ways of making the node-to-parent matrix, side by side.
class TransformPaths : public Node {
public:
    static TransformPaths* create() {
        auto* node = new (std::nothrow) TransformPaths();
        node->autorelease();
        return node;
    }
    Mat4 full() const {
        Mat4 out;
        computeFullTransform(&out);
        return out;
    }
    bool fast(Mat4* out) const { return compute2DTransform(out); }
};

struct PathCase {
    const char* name;
    std::function<void(Node*)> place;
};

// A small 2-D placement with anchor (0, 1), scale 0.25 and a fractional position, used where a
// typical sprite placement is needed.
void placeSprite(Node* n) {
    n->setContentSize(Size(32, 32));
    n->setAnchorPoint(Vec2(0, 1));
    n->setScale(0.25f);
    n->setPosition(951.37f, 3.2109375f);
}

// Makes its node-to-parent matrix in its placement hook, as a subclass
// that keeps something made from the placement does.
class PlacementHookProbe : public Node {
public:
    static PlacementHookProbe* create() {
        auto* node = new (std::nothrow) PlacementHookProbe();
        node->autorelease();
        return node;
    }
    Mat4 madeInHook;
    int hooks = 0;

protected:
    void placementChanged() override {
        madeInHook = getNodeToParentTransform();
        ++hooks;
    }
};

TEST_F(NodeTransformTest, ThePlacementHookRunsAfterTheChange) {
    const PathCase cases[] = {
        {"z", [](Node* n) { n->setPositionZ(5); }},
        {"rotation", [](Node* n) { n->setRotation(30); }},
        {"3-D rotation", [](Node* n) { n->setRotation3D(Vec3(20, 10, 30)); }},
        {"x skew rotation", [](Node* n) { n->setRotationSkewX(25); }},
        {"y skew rotation", [](Node* n) { n->setRotationSkewY(-15); }},
        {"quaternion", [](Node* n) { n->setRotationQuat(Quaternion(0.0f, 0.0f, 0.5f, 0.8660254f)); }},
        {"scale", [](Node* n) { n->setScale(2, 3); }},
        {"anchor", [](Node* n) { n->setAnchorPoint(Vec2(0, 1)); }},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto place = [](Node* n) {
            n->setContentSize(Size(10, 6));
            n->setAnchorPoint(Vec2(0.5f, 0.5f));
            n->setPosition(40, 20);
        };
        PlacementHookProbe* probe = PlacementHookProbe::create();
        place(probe);
        // Builds the cached matrix before the change, so a hook that ran before the cache was
        // marked dirty would read the old matrix.
        probe->getNodeToParentTransform();
        // Resetting the count ensures only hooks fired by the change under test satisfy the check
        // below.
        probe->hooks = 0;
        c.place(probe);
        Node* fresh = make();
        place(fresh);
        c.place(fresh);

        ASSERT_GE(probe->hooks, 1);
        // The reference node goes through the same steps without a hook; the matrix read in the
        // hook must match its result exactly.
        EXPECT_EQ(probe->madeInHook, fresh->getNodeToParentTransform());
        EXPECT_EQ(probe->getNodeToParentTransform(), fresh->getNodeToParentTransform());
    }
}

// Exact equality, not tolerance, is required: the 2-D path must reproduce the full path's floats
// for placements with no 3-D part, including z scale, turns past 360 and a quaternion about z.
TEST_F(NodeTransformTest, TwoDimensionalPathGivesTheFullPathsFloats) {
    const PathCase cases[] = {
        {"untouched", [](Node*) {}},
        {"moved", [](Node* n) { n->setPosition(-17.25f, 1e4f / 3); }},
        {"a bunnymark sprite", placeSprite},
        {"anchored in the centre, rotated 30, scaled 2",
         [](Node* n) {
             n->setContentSize(Size(100, 50));
             n->setAnchorPoint(Vec2(0.5f, 0.5f));
             n->setPosition(200.1f, 100.7f);
             n->setRotation(30);
             n->setScale(2);
         }},
        {"rotated -123.4, scaled apart, odd anchor",
         [](Node* n) {
             n->setContentSize(Size(7.5f, 13));
             n->setAnchorPoint(Vec2(0.3f, -1.25f));
             n->setPosition(0.1f, -0.2f);
             n->setRotation(-123.4f);
             n->setScaleX(-3);
             n->setScaleY(0.01f);
         }},
        {"rotated 720.5 with a z scale",
         [](Node* n) {
             n->setContentSize(Size(10, 10));
             n->setAnchorPoint(Vec2(1, 1));
             n->setRotation(720.5f);
             n->setScaleZ(4);
         }},
        {"ignoring the anchor",
         [](Node* n) {
             n->setContentSize(Size(960, 540));
             n->setAnchorPoint(Vec2(0.5f, 0.5f));
             n->setIgnoreAnchorPointForPosition(true);
             n->setPosition(3, 5);
             n->setRotation(45);
             n->setScale(1.5f);
         }},
        {"a quaternion turning about z only",
         [](Node* n) {
             n->setContentSize(Size(20, 10));
             n->setAnchorPoint(Vec2(0.5f, 0.5f));
             n->setRotationQuat(Quaternion(0, 0, 0.6f, 0.8f));
         }},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        TransformPaths* node = TransformPaths::create();
        c.place(node);
        Mat4 fast;
        ASSERT_TRUE(node->fast(&fast));
        const Mat4 full = node->full();
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(fast.m[i], full.m[i]) << "element " << i;
        // The cached matrix the node builds for itself must equal the full path's result too.
        EXPECT_EQ(node->getNodeToParentTransform(), full);
    }
}

// Skew, z position, tilts about x or y, separate skew rotations and an additional transform all
// make the 2-D path decline.
TEST_F(NodeTransformTest, ThreeDimensionalPlacementsTakeTheFullPath) {
    const PathCase cases[] = {
        {"skewed along x", [](Node* n) { n->setSkewX(10); }},
        {"skewed along y", [](Node* n) { n->setSkewY(-5); }},
        {"raised in z", [](Node* n) { n->setPositionZ(2); }},
        {"turned about x", [](Node* n) { n->setRotation3D(Vec3(30, 0, 0)); }},
        {"turned about y", [](Node* n) { n->setRotation3D(Vec3(0, 0.5f, 10)); }},
        {"skew rotations apart", [](Node* n) { n->setRotationSkewY(15); }},
        {"with an additional transform",
         [](Node* n) {
             Mat4 shift;
             Mat4::createTranslation(5, 0, 0, &shift);
             n->setAdditionalTransform(shift);
         }},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        TransformPaths* node = TransformPaths::create();
        placeSprite(node);
        c.place(node);
        Mat4 untouched = Mat4::ZERO;
        EXPECT_FALSE(node->fast(&untouched));
        // A declined 2-D computation must leave its output untouched.
        EXPECT_EQ(untouched, Mat4::ZERO);
        EXPECT_EQ(node->getNodeToParentTransform(), node->full());
    }
}

TEST_F(NodeTransformTest, SwitchingPathsLeavesNothingOfTheOtherBehind) {
    TransformPaths* node = TransformPaths::create();
    placeSprite(node);
    node->setRotation(30);
    EXPECT_EQ(node->getNodeToParentTransform(), node->full());
    // The full path fills the elements the 2-D form keeps at the identity's.
    node->setPositionZ(7);
    node->setSkewX(20);
    node->setRotation3D(Vec3(10, 20, 30));
    EXPECT_EQ(node->getNodeToParentTransform(), node->full());
    node->setPositionZ(0);
    node->setSkewX(0);
    node->setRotation3D(Vec3(0, 0, 30));
    EXPECT_EQ(node->getNodeToParentTransform(), node->full());
    // After the 3-D settings are cleared, the z translation and the x column's z element return to
    // zero.
    EXPECT_EQ(node->getNodeToParentTransform().m[14], 0.0f);
    EXPECT_EQ(node->getNodeToParentTransform().m[2], 0.0f);
    // A replaced matrix is not of the 2-D form either, even when it
    // replaces one whose translation was waiting to be made.
    node->setPosition(8, 9);
    Mat4 tilted;
    Mat4::createRotation(Quaternion(0.1f, 0.2f, 0.3f, 0.9f), &tilted);
    node->setNodeToParentTransform(tilted);
    EXPECT_EQ(node->getNodeToParentTransform(), tilted);
    node->setPosition(1, 2);
    // The setter after a replacement rebuilds from the placement, with position (1, 2) and all
    // earlier settings.
    EXPECT_EQ(node->getNodeToParentTransform(), node->full());
}

TEST_F(NodeTransformTest, MovingA2DNodeKeepsTheRestOfItsPlacement) {
    // Each step changes one thing after the matrix was made; after each
    // move only the translation is made again.
    const PathCase steps[] = {
        {"moved", [](Node* n) { n->setPosition(10.5f, -3.25f); }},
        {"turned", [](Node* n) { n->setRotation(33); }},
        {"moved again", [](Node* n) { n->setPosition(-1e3f / 7, 2); }},
        {"scaled", [](Node* n) { n->setScale(3, -0.5f); }},
        {"moved in x", [](Node* n) { n->setPositionX(4); }},
        {"re-anchored", [](Node* n) { n->setAnchorPoint(Vec2(0.75f, 0.1f)); }},
        {"moved in y", [](Node* n) { n->setPositionY(-8.125f); }},
        {"resized", [](Node* n) { n->setContentSize(Size(64, 3)); }},
        {"moved by a vector", [](Node* n) { n->setPosition(Vec2(0.3f, 0.7f)); }},
        {"anchor ignored", [](Node* n) { n->setIgnoreAnchorPointForPosition(true); }},
        {"moved with the anchor ignored", [](Node* n) { n->setPosition(100, 200); }},
        {"anchor at the origin", [](Node* n) { n->setAnchorPoint(Vec2::ZERO); }},
        {"moved without an anchor", [](Node* n) { n->setPosition(-5, -6); }},
    };
    TransformPaths* node = TransformPaths::create();
    placeSprite(node);
    for (const PathCase& step : steps) {
        SCOPED_TRACE(step.name);
        // Each step starts from a cached matrix, so it tests updating an existing matrix, not
        // building one from scratch.
        node->getNodeToParentTransform();
        step.place(node);
        EXPECT_EQ(node->getNodeToParentTransform(), node->full());
        // The world mapping and its inverse must still round-trip (1, 2) after every step.
        expectNear(node->convertToNodeSpace(node->convertToWorldSpace(Vec2(1, 2))), Vec2(1, 2));
    }
}

TEST_F(NodeTransformTest, ModelViewOfA2DNodeIsTheFullProductUnderAnyParent) {
    MatrixProbe* parent = MatrixProbe::create();
    TransformPaths* child = TransformPaths::create();
    MatrixProbe* grandchild = MatrixProbe::create();
    parent->addChild(child);
    child->addChild(grandchild);
    parent->setRotation3D(Vec3(20, -35, 12));
    parent->setPosition3D(Vec3(4, 5, -6));
    placeSprite(child);
    child->setRotation(-70);
    grandchild->setPosition(2.5f, 1.25f);
    Mat4 camera;
    Mat4::createPerspective(60, 16.0f / 9, 1, 1000, &camera);

    parent->visit(nullptr, camera, 0);
    // The parent's 3-D rotation and position leave the child on the 2-D path; its model-view must
    // still be exactly camera times parent times the full child matrix.
    const Mat4 expected = camera * parent->getNodeToParentTransform() * child->full();
    EXPECT_EQ(child->getModelViewTransform(), expected);
    // The grandchild's draw matrix extends the child's model-view by its own placement, so the
    // exact 2-D values carry down a level.
    EXPECT_EQ(grandchild->drawnWith, expected * grandchild->getNodeToParentTransform());
}

} // namespace
} // namespace ember
