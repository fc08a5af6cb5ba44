#include "ember/foundation/base/Ref.h"

#include "ember/foundation/base/AutoreleasePool.h"
#include "tests/support/CountedRef.h"

#include <gtest/gtest.h>

#include <new>

namespace ember {
namespace {

using test::CountedRef;

TEST(Ref, StartsWithOneOwnerAndTheNextSerialNumber) {
    auto* first = new CountedRef();
    auto* second = new CountedRef();
    EXPECT_EQ(first->getReferenceCount(), 1u);
    EXPECT_EQ(second->getSerialNumber(), first->getSerialNumber() + 1);
    first->release();
    second->release();
}

TEST(Ref, ReleaseOfTheLastOwnerDestroysBeforeReturning) {
    int destroyed = 0;
    auto* object = new CountedRef(&destroyed);
    object->retain();
    object->release();
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(object->getReferenceCount(), 1u);
    object->release();
    EXPECT_EQ(destroyed, 1);
}

TEST(Ref, AutoreleaseHandsTheReferenceToTheCurrentPoolWithoutCounting) {
    int destroyed = 0;
    auto* object = new CountedRef(&destroyed);
    EXPECT_EQ(object->autorelease(), object);
    EXPECT_EQ(object->getReferenceCount(), 1u);
    EXPECT_TRUE(PoolManager::getInstance()->isObjectInPools(object));
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(destroyed, 1);
}

// The creation convention every factory follows: a failed initialiser
// destroys the half-made object at once; it never reaches the pool.
class Widget : public Ref {
public:
    explicit Widget(int* destroyed) : destroyed_(destroyed) {}
    ~Widget() override { ++*destroyed_; }
    static Widget* create(bool succeed, int* destroyed) {
        auto* widget = new (std::nothrow) Widget(destroyed);
        if (widget && widget->init(succeed)) {
            widget->autorelease();
            return widget;
        }
        delete widget;
        return nullptr;
    }

private:
    bool init(bool succeed) { return succeed; }
    int* destroyed_;
};

TEST(Ref, FactoryWithAFailingInitialiserReturnsNullAndDestroysOnce) {
    int destroyed = 0;
    AutoreleasePool* pool = PoolManager::getInstance()->getCurrentPool();
    size_t pending = pool->size();
    EXPECT_EQ(Widget::create(false, &destroyed), nullptr);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(pool->size(), pending);
}

TEST(Ref, SafeAssignKeepsAnObjectAssignedToItselfAlive) {
    int destroyed = 0;
    auto* object = new CountedRef(&destroyed);
    CountedRef* slot = object; // the slot owns the creator's reference
    safeAssign(slot, object);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(object->getReferenceCount(), 1u);
    safeRelease(slot);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(destroyed, 1);
}

} // namespace
} // namespace ember
