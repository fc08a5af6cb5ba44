/*
 * Tests Ref's reference counting. A new object has one owner and a serial number one above the
 * previous object's, and the release that ends the last hold destroys it. autorelease hands the
 * creator's reference to the current pool. safeAssign and safeRelease manage pointer slots. Widget
 * writes its create function by hand, while Gadget uses initAndAutorelease, which deletes an
 * object whose initialiser fails and autoreleases one that succeeds.
 */
#include "ember/foundation/base/Ref.h"

#include "ember/foundation/base/AutoreleasePool.h"
#include "tests/support/CountedRef.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

namespace ember {
namespace {

using test::CountedRef;

TEST(Ref, StartsWithOneOwnerAndTheNextSerialNumber) {
    auto* first = new CountedRef();
    auto* second = new CountedRef();
    EXPECT_EQ(first->getReferenceCount(), 1u);
    // Holds because no other Ref is made between the two allocations.
    EXPECT_EQ(second->getSerialNumber(), first->getSerialNumber() + 1);
    first->release();
    second->release();
}

TEST(Ref, ReleaseOfTheLastOwnerDestroysBeforeReturning) {
    int destroyed = 0;
    auto* object = new CountedRef(&destroyed);
    object->retain();
    // Retain and release cancel out, leaving the creator's single reference.
    object->release();
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(object->getReferenceCount(), 1u);
    object->release();
    EXPECT_EQ(destroyed, 1);
}

TEST(Ref, AutoreleaseHandsTheReferenceToTheCurrentPoolWithoutCounting) {
    int destroyed = 0;
    auto* object = new CountedRef(&destroyed);
    // The pool takes over the existing reference instead of adding one, so the count stays 1.
    EXPECT_EQ(object->autorelease(), object);
    EXPECT_EQ(object->getReferenceCount(), 1u);
    EXPECT_TRUE(PoolManager::getInstance()->isObjectInPools(object));
    // Clearing releases the pool's reference, the last one.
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
        // nothrow new gives null instead of throwing, so the check below covers a failed
        // allocation as well as a failed init; delete on null does nothing.
        auto* widget = new (std::nothrow) Widget(destroyed);
        if (widget && widget->init(succeed)) {
            widget->autorelease();
            return widget;
        }
        // The object never reached the pool, so it is deleted directly.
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
    // An unchanged pool size shows the failed object was never added.
    EXPECT_EQ(pool->size(), pending);
}

TEST(Ref, SafeAssignKeepsAnObjectAssignedToItselfAlive) {
    int destroyed = 0;
    auto* object = new CountedRef(&destroyed);
    CountedRef* slot = object; // the slot owns the creator's reference
    // The slot already holds object with its only reference; the test expects neither a
    // destruction nor a count change.
    safeAssign(slot, object);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(object->getReferenceCount(), 1u);
    // Releases the slot's reference and sets the slot to null.
    safeRelease(slot);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(destroyed, 1);
}

// Made the way engine classes are: constructor and initialisers private,
// reached only through the class's own create functions.
class Gadget : public Ref {
public:
    ~Gadget() override { ++*destroyed_; }

    // Fails for a negative size.
    static Gadget* create(int* destroyed, int size, const std::string& name) {
        // Passes the member pointer and its arguments through. &Gadget::initWith is formed inside
        // the class, so the private initialiser can be handed out; a plain member pointer only
        // works because initWith is not overloaded.
        return initAndAutorelease(new (std::nothrow) Gadget(destroyed), &Gadget::initWith, size, name);
    }
    // init is overloaded, so a lambda picks one.
    static Gadget* createPlain(int* destroyed, bool succeed) {
        return initAndAutorelease(new (std::nothrow) Gadget(destroyed),
                                  [succeed](Gadget* gadget) { return gadget->init(succeed); });
    }

    int size() const { return size_; }
    const std::string& name() const { return name_; }

private:
    explicit Gadget(int* destroyed) : destroyed_(destroyed) {}
    bool init() { return true; }
    // Chains to the no-argument init, so both must succeed.
    bool init(bool succeed) { return init() && succeed; }
    bool initWith(int size, const std::string& name) {
        // The failing case passes -1.
        if (size < 0) return false;
        size_ = size;
        name_ = name;
        return true;
    }

    int* destroyed_;
    int size_ = 0;
    std::string name_;
};

TEST(InitAndAutorelease, AFailedInitDeletesTheObjectAndReturnsNull) {
    struct Case {
        const char* what;
        Gadget* (*create)(int* destroyed);
    };
    const Case cases[] = {
        {"init with arguments", [](int* destroyed) { return Gadget::create(destroyed, -1, "lamp"); }},
        {"init through a lambda", [](int* destroyed) { return Gadget::createPlain(destroyed, false); }},
    };
    AutoreleasePool* pool = PoolManager::getInstance()->getCurrentPool();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int destroyed = 0;
        const size_t pending = pool->size();
        EXPECT_EQ(c.create(&destroyed), nullptr);
        EXPECT_EQ(destroyed, 1);
        EXPECT_EQ(pool->size(), pending);
    }
}

TEST(InitAndAutorelease, ASuccessfulInitHandsOutTheObjectAutoreleased) {
    AutoreleasePool* pool = PoolManager::getInstance()->getCurrentPool();
    int destroyed = 0;
    const size_t pending = pool->size();
    Gadget* gadget = Gadget::create(&destroyed, 3, "lamp");
    ASSERT_NE(gadget, nullptr);
    EXPECT_EQ(gadget->size(), 3);
    EXPECT_EQ(gadget->name(), "lamp");
    // The pool holds the creation reference without adding one.
    EXPECT_EQ(gadget->getReferenceCount(), 1u);
    EXPECT_TRUE(pool->contains(gadget));
    EXPECT_EQ(pool->size(), pending + 1);
    Gadget* plain = Gadget::createPlain(&destroyed, true);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getReferenceCount(), 1u);
    EXPECT_TRUE(pool->contains(plain));
    EXPECT_EQ(destroyed, 0);
    pool->clear();
    // Clearing the pool destroys both gadgets.
    EXPECT_EQ(destroyed, 2);
}

TEST(InitAndAutorelease, NoObjectIsNeverInitialised) {
    int calls = 0;
    // Would return true while counting calls; a count still at 0 shows a null object is never
    // passed to init.
    auto init = [&calls](CountedRef*) { return ++calls > 0; };
    EXPECT_EQ(initAndAutorelease(static_cast<CountedRef*>(nullptr), init), nullptr);
    EXPECT_EQ(calls, 0);
}

} // namespace
} // namespace ember
